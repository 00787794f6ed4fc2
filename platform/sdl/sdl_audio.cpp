#include "platform/sdl/sdl_audio.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace q {
namespace {
constexpr int kRate = 44100;
}  // namespace

void SoundMixer::start(int voice, const Samples* samples, bool loop) {
  voices_[std::size_t(voice)] = Voice{samples && !samples->empty() ? samples : nullptr, 0, loop};
}

int SoundMixer::free_voice() const {
  for (int v = 0; v < kVoices; ++v)
    if (!busy(v)) return v;
  return -1;
}

void SoundMixer::mix(std::int16_t* out, int count) {
  std::fill(out, out + count, std::int16_t(0));
  for (Voice& v : voices_) {
    for (int done = 0; v.samples && done < count;) {
      int n = int(std::min<std::size_t>(std::size_t(count - done), v.samples->size() - v.at));
      SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out + done), reinterpret_cast<const Uint8*>(v.samples->data() + v.at),
                         AUDIO_S16SYS, Uint32(n) * 2, SDL_MIX_MAXVOLUME);
      done += n;
      v.at += std::size_t(n);
      if (v.at == v.samples->size()) {
        if (v.loop) v.at = 0;
        else v = {};
      }
    }
  }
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
    subsystem_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    usable_ = subsystem_ && open();
  }
  if (!usable_) {
    std::fprintf(stderr, "quillaro: no sound device (%s); playing without sound\n", SDL_GetError());
    return;
  }
  synthesised_ = std::async(std::launch::async, [] {
    std::map<std::string, SoundMixer::Samples> sounds;
    for (const auto& name : sound_names()) sounds[name] = synthesise_sound(name, kRate);
    return sounds;
  });
}

bool SdlAudio::open() {
  // Mono at the sounds' own rate; SDL converts to whatever the device plays.
  SDL_AudioSpec want{};
  want.freq = kRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  want.callback = fill;
  want.userdata = this;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (!device_) return false;
  mixer_ = SoundMixer();
  priorities_ = ChannelPriorities(kChannels);
  quiet_at_ = SDL_GetTicks64();
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

SdlAudio::~SdlAudio() {
  if (synthesised_.valid()) synthesised_.wait();
  if (device_) SDL_CloseAudioDevice(device_);
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int SdlAudio::playing() {
  if (!device_) return 0;
  SDL_LockAudioDevice(device_);
  int n = 0;
  for (int v = 0; v < kChannels; ++v) n += mixer_.busy(v);
  SDL_UnlockAudioDevice(device_);
  return n;
}

Uint64 SdlAudio::rest(Uint64 now_ms) {
  if (!device_) return 0;
  if (now_ms < quiet_at_ + kRestAfterMs) return quiet_at_ + kRestAfterMs - now_ms;
  if (playing() > 0) return 0;  // a looped sound: the device stays
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  return 0;
}

void SdlAudio::fill(void* self, Uint8* stream, int bytes) {
  static_cast<SdlAudio*>(self)->mixer_.mix(reinterpret_cast<std::int16_t*>(stream), bytes / 2);
}

void SdlAudio::play(const std::string& sound, int priority, bool loop) {
  if (!usable_) return;
  if (!device_) {
    // Held by another program, or switching: this sound is lost, not every later one.
    if (SDL_GetTicks64() < retry_at_) return;
    if (!open()) {
      retry_at_ = SDL_GetTicks64() + kRetryAfterMs;
      return;
    }
  }
  if (synthesised_.valid()) sounds_ = synthesised_.get();
  auto it = sounds_.find(sound);
  if (it == sounds_.end() || it->second.empty()) return;
  SDL_LockAudioDevice(device_);
  int ch = mixer_.free_voice();
  if (ch < 0) ch = priorities_.channel_for(priority);
  if (ch >= 0) mixer_.start(ch, &it->second, loop);
  SDL_UnlockAudioDevice(device_);
  if (ch < 0) return;
  priorities_.started(ch, priority);
  ++started_;
  quiet_at_ = std::max(quiet_at_, SDL_GetTicks64() + it->second.size() * 1000 / kRate + 1);
}

}  // namespace q
