#include "platform/sound_synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

namespace q {
namespace {

enum class Wave { sine, triangle, soft_square };

// One tone of a sound: when it starts and how long it lasts (seconds), its pitch gliding from
// `freq` to `freq_end` (Hz), its peak level (0..1) and its timbre.
struct Tone {
  double at, length, freq, freq_end, level;
  Wave wave;
};

constexpr Tone kClick[] = {
    {0.000, 0.045, 1760, 1320, 0.32, Wave::sine},
    {0.000, 0.018, 3520, 2640, 0.08, Wave::sine},
};
constexpr Tone kCoin[] = {
    {0.000, 0.085, 987.77, 987.77, 0.22, Wave::soft_square},    // B5
    {0.075, 0.340, 1318.51, 1318.51, 0.22, Wave::soft_square},  // E6
};
constexpr Tone kWin[] = {
    {0.00, 0.18, 523.25, 523.25, 0.26, Wave::triangle},   // C5
    {0.09, 0.18, 659.25, 659.25, 0.26, Wave::triangle},   // E5
    {0.18, 0.18, 783.99, 783.99, 0.26, Wave::triangle},   // G5
    {0.27, 0.55, 1046.50, 1046.50, 0.30, Wave::triangle},  // C6, held
    {0.27, 0.55, 1318.51, 1318.51, 0.10, Wave::sine},      // E6 above it
};
constexpr Tone kRefusal[] = {
    {0.00, 0.13, 311.13, 293.66, 0.30, Wave::triangle},  // E flat 4 sliding to D4
    {0.12, 0.24, 246.94, 220.00, 0.30, Wave::triangle},  // B3 sliding to A3
};

struct Recipe {
  const char* name;
  std::span<const Tone> tones;
};
constexpr Recipe kRecipes[] = {
    {"sound0", kClick}, {"glod_m", kCoin}, {"win_m", kWin}, {"pal_m", kRefusal},
};

double wave(Wave w, double phase) {  // phase in turns
  double p = phase - std::floor(phase);
  switch (w) {
    case Wave::sine: return std::sin(2 * std::numbers::pi * p);
    case Wave::triangle: return p < 0.5 ? 4 * p - 1 : 3 - 4 * p;
    case Wave::soft_square: {
      // The first three odd harmonics only: a square's brightness without its harshness.
      double x = 2 * std::numbers::pi * p;
      return (std::sin(x) + std::sin(3 * x) / 3 + std::sin(5 * x) / 5) / 1.1;
    }
  }
  return 0;
}

// A quick rise, an exponential fall, and a short fade to silence at the end: no clicks.
double envelope(double t, double length) {
  const double attack = 0.004, release = 0.012;
  if (t < 0 || t >= length) return 0;
  double e = t < attack ? t / attack : std::exp(-(t - attack) * 4.0 / length);
  if (t > length - release) e *= (length - t) / release;
  return e;
}

}  // namespace

std::vector<std::string> sound_names() {
  std::vector<std::string> out;
  for (const auto& r : kRecipes) out.push_back(r.name);
  return out;
}

std::vector<std::int16_t> synthesise_sound(const std::string& name, int rate) {
  const Recipe* recipe = nullptr;
  for (const auto& r : kRecipes)
    if (name == r.name) recipe = &r;
  if (!recipe || rate <= 0) return {};
  double length = 0;
  for (const Tone& t : recipe->tones) length = std::max(length, t.at + t.length);
  std::vector<double> mix(std::size_t(std::ceil(length * rate)), 0.0);
  for (const Tone& t : recipe->tones) {
    double phase = 0;
    std::size_t first = std::size_t(t.at * rate);
    for (std::size_t i = first; i < mix.size(); ++i) {
      double local = double(i - first) / rate;
      if (local >= t.length) break;
      double freq = t.freq + (t.freq_end - t.freq) * (local / t.length);
      phase += freq / rate;
      mix[i] += t.level * envelope(local, t.length) * wave(t.wave, phase);
    }
  }
  std::vector<std::int16_t> out(mix.size());
  for (std::size_t i = 0; i < mix.size(); ++i)
    out[i] = std::int16_t(std::lround(std::clamp(mix[i], -1.0, 1.0) * 32767));
  return out;
}

}  // namespace q
