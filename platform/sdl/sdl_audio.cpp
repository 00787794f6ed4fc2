#include "platform/sdl/sdl_audio.h"

#include <SDL2/SDL.h>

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

SdlAudio::SdlAudio() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  subsystem_ = true;
  if (Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, 1024) != 0) return;
  open_ = true;
  Mix_AllocateChannels(kChannels);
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
    int taken = priorities_.channel_for(priority);
    if (taken < 0) return;
    Mix_HaltChannel(taken);
    ch = Mix_PlayChannel(taken, it->second, loops);
  }
  if (ch < 0 || ch >= kChannels) return;
  priorities_.started(ch, priority);
  ++started_;
}

}  // namespace q
