#include "platform/sdl/sdl_audio.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace q {
namespace {

constexpr int kRate = 44100;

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
  Mix_QuerySpec(&freq_, &format_, &channels_);
  quiet_at_ = SDL_GetTicks64();
  synthesised_ = std::async(std::launch::async, [] {
    std::map<std::string, std::vector<std::uint8_t>> wavs;
    for (const auto& name : sound_names()) wavs[name] = wav_file(synthesise_sound(name, kRate), kRate);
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
    if (!resting_) Mix_HaltChannel(-1);
    for (auto& [name, c] : chunks_) Mix_FreeChunk(c);
    if (!resting_) Mix_CloseAudio();
  }
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Uint64 SdlAudio::rest(Uint64 now_ms) {
  if (!open_ || resting_) return 0;
  if (now_ms < quiet_at_ + kRestAfterMs) return quiet_at_ + kRestAfterMs - now_ms;
  if (Mix_Playing(-1) > 0) return 0;  // a looped sound: the device stays
  Mix_CloseAudio();
  resting_ = true;
  return 0;
}

bool SdlAudio::wake() {
  if (!resting_) return true;
  resting_ = false;
  int freq = 0, channels = 0;
  Uint16 format = 0;
  if (Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, 1024) != 0 || !Mix_QuerySpec(&freq, &format, &channels)) {
    open_ = false;  // the device has gone: the game plays on without sound
    for (auto& [name, c] : chunks_) Mix_FreeChunk(c);
    chunks_.clear();
    return false;
  }
  Mix_AllocateChannels(kChannels);
  priorities_ = ChannelPriorities(kChannels);
  quiet_at_ = SDL_GetTicks64();
  if (freq != freq_ || format != format_ || channels != channels_) {
    // Another device format: the chunks are converted again from their bytes.
    freq_ = freq, format_ = format, channels_ = channels;
    for (auto& [name, c] : chunks_) Mix_FreeChunk(c);
    chunks_.clear();
    for (auto& [name, bytes] : wavs_) {
      SDL_RWops* in = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
      if (Mix_Chunk* c = in ? Mix_LoadWAV_RW(in, 1) : nullptr) chunks_[name] = c;
    }
  }
  return true;
}

void SdlAudio::play(const std::string& sound, int priority, bool loop) {
  if (!open_ || !wake()) return;
  load_chunks();
  auto it = chunks_.find(sound);
  if (it == chunks_.end()) return;
  int loops = loop ? -1 : 0;
  int ch = Mix_PlayChannel(-1, it->second, loops);
  if (ch < 0) {
    int taken = priorities_.channel_for(priority);
    if (taken < 0) return;
    Mix_HaltChannel(taken);
    ch = Mix_PlayChannel(taken, it->second, loops);
  }
  if (ch < 0 || ch >= kChannels) return;
  priorities_.started(ch, priority);
  ++started_;
  const Uint64 per_second = Uint64(freq_) * Uint64(channels_) * (SDL_AUDIO_BITSIZE(format_) / 8);
  if (per_second > 0) quiet_at_ = std::max(quiet_at_, SDL_GetTicks64() + it->second->alen * 1000 / per_second + 1);
}

}  // namespace q
