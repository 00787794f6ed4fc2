// Desktop sound on SDL2's own audio device: the game's four sounds are synthesised at start from
// a small recipe table (no sound files) and mixed here, eight voices into one stream, so no
// decoder library is loaded for them. Without a sound device every play is silently dropped.
#pragma once
#include <SDL2/SDL.h>

#include <array>
#include <cstdint>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/sound_synth.h"

namespace q {

// The voices sounding now, summed into the device's buffer (SDL's own mixing, which clips).
class SoundMixer {
 public:
  static constexpr int kVoices = 8;
  using Samples = std::vector<std::int16_t>;
  // Starts `samples` (kept by the caller while they sound) on a voice.
  void start(int voice, const Samples* samples, bool loop);
  void stop(int voice) { voices_[std::size_t(voice)] = {}; }
  bool busy(int voice) const { return voices_[std::size_t(voice)].samples != nullptr; }
  int free_voice() const;
  // Fills `out` with the next `count` samples of every voice together; a voice that ends falls silent.
  void mix(std::int16_t* out, int count);

 private:
  struct Voice {
    const Samples* samples = nullptr;
    std::size_t at = 0;
    bool loop = false;
  };
  std::array<Voice, kVoices> voices_{};
};

class SdlAudio : public Audio {
 public:
  static constexpr int kChannels = SoundMixer::kVoices;
  SdlAudio();
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // A sound plays on a free channel; with every channel busy, as ChannelPriorities says.
  void play(const std::string& sound, int priority, bool loop) override;
  bool has_device() const { return usable_; }
  int started() const { return started_; }  // sounds actually started, for tests
  int playing();                            // voices sounding now, for tests

  // [Rest] An open device's thread wakes some forty times a second even in silence. An idle
  // game lets it rest: rest() closes it once nothing has sounded for kRestAfterMs (now given
  // in SDL ticks) and returns 0; before then it returns the ms left to wait. The next play()
  // opens it again. 0 too when there is nothing to close. A device that cannot be had again
  // then is asked for by the sounds that come after kRetryAfterMs, not at every sound.
  static constexpr Uint64 kRestAfterMs = 1000;
  static constexpr Uint64 kRetryAfterMs = 1000;
  Uint64 rest(Uint64 now_ms);
  bool resting() const { return usable_ && !device_; }

 private:
  static void fill(void* self, Uint8* stream, int bytes);
  bool open();  // false when no device can be had

  bool usable_ = false;  // a device was had, and could be again
  SDL_AudioDeviceID device_ = 0;
  bool subsystem_ = false;
  Uint64 quiet_at_ = 0;  // SDL ticks when the last sound started ends (or the device opened)
  Uint64 retry_at_ = 0;  // SDL ticks from which a device that could not be opened is asked for again
  // The sounds are synthesised on another thread while the game starts; the first play
  // waits for them.
  std::future<std::map<std::string, SoundMixer::Samples>> synthesised_;
  std::map<std::string, SoundMixer::Samples> sounds_;
  SoundMixer mixer_;  // under the device's lock
  ChannelPriorities priorities_{kChannels};
  int started_ = 0;
};

}  // namespace q
