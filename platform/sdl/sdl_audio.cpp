#include "platform/sdl/sdl_audio.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <numbers>
#include <span>

namespace q {
namespace {

constexpr int kRate = 44100;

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

std::vector<std::uint8_t> wav_file(const std::vector<std::int16_t>& samples, int rate) {
  auto u32 = [](std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
  };
  auto u16 = [](std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
  };
  std::vector<std::uint8_t> b;
  std::uint32_t data = std::uint32_t(samples.size() * 2);
  for (char c : std::string("RIFF")) b.push_back(std::uint8_t(c));
  u32(b, 36 + data);
  for (char c : std::string("WAVEfmt ")) b.push_back(std::uint8_t(c));
  u32(b, 16);
  u16(b, 1);  // PCM
  u16(b, 1);  // mono
  u32(b, std::uint32_t(rate));
  u32(b, std::uint32_t(rate * 2));
  u16(b, 2);
  u16(b, 16);
  for (char c : std::string("data")) b.push_back(std::uint8_t(c));
  u32(b, data);
  for (std::int16_t s : samples) u16(b, std::uint16_t(s));
  return b;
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

namespace {
// ALSA's library writes each step of a failed search for a device to stderr: nine lines on a
// machine with no sound card. SDL loads it on its own, so its messages are held back through
// the same library while the device is looked for, and let through again afterwards.
class QuietAlsa {
 public:
  QuietAlsa() {
    lib_ = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (lib_) set_ = reinterpret_cast<SetHandler>(dlsym(lib_, "snd_lib_error_set_handler"));
    if (set_) set_(&quiet);
  }
  ~QuietAlsa() {
    if (set_) set_(nullptr);  // ALSA's own handler again
    if (lib_) dlclose(lib_);
  }
  QuietAlsa(const QuietAlsa&) = delete;
  QuietAlsa& operator=(const QuietAlsa&) = delete;

 private:
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  static void quiet(const char*, int, const char*, int, const char*, ...) {}
  void* lib_ = nullptr;
  SetHandler set_ = nullptr;
};
}  // namespace

SdlAudio::SdlAudio() {
  {
    QuietAlsa quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      subsystem_ = true;
      open_ = Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, 1024) == 0;
    }
  }
  if (!open_) {
    std::fprintf(stderr, "quillaro: no sound device (%s); playing without sound\n", SDL_GetError());
    return;
  }
  Mix_AllocateChannels(kChannels);
  synthesised_ = std::async(std::launch::async, [] {
    std::map<std::string, std::vector<std::uint8_t>> wavs;
    for (const auto& r : kRecipes) wavs[r.name] = wav_file(synthesise_sound(r.name, kRate), kRate);
    return wavs;
  });
}

void SdlAudio::load_chunks() {
  if (!synthesised_.valid()) return;
  wavs_ = synthesised_.get();
  for (auto& [name, bytes] : wavs_) {
    SDL_RWops* in = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    if (Mix_Chunk* c = in ? Mix_LoadWAV_RW(in, 1) : nullptr) chunks_[name] = c;
  }
}

SdlAudio::~SdlAudio() {
  if (synthesised_.valid()) synthesised_.wait();
  if (open_) {
    Mix_HaltChannel(-1);
    for (auto& [name, c] : chunks_) Mix_FreeChunk(c);
    Mix_CloseAudio();
  }
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::play(const std::string& sound, int priority, bool loop) {
  if (!open_) return;
  load_chunks();
  auto it = chunks_.find(sound);
  if (it == chunks_.end()) return;
  int loops = loop ? -1 : 0;
  int ch = Mix_PlayChannel(-1, it->second, loops);
  if (ch < 0) {
    int lowest = -1;
    for (int i = 0; i < kChannels; ++i)
      if (priority_[i] <= priority && (lowest < 0 || priority_[i] < priority_[lowest])) lowest = i;
    if (lowest < 0) return;
    Mix_HaltChannel(lowest);
    ch = Mix_PlayChannel(lowest, it->second, loops);
  }
  if (ch < 0 || ch >= kChannels) return;
  priority_[ch] = priority;
  ++started_;
}

}  // namespace q
