// Desktop sound through SDL2_mixer. The game's four sounds are synthesised at start from a
// small recipe table (no sound files). Without a sound device every play is silently dropped.
#pragma once
#include <SDL2/SDL_mixer.h>

#include <cstdint>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/sound_synth.h"

namespace q {

class SdlAudio : public Audio {
 public:
  static constexpr int kChannels = 8;
  SdlAudio();
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // A sound plays on a free channel; with every channel busy, as ChannelPriorities says.
  void play(const std::string& sound, int priority, bool loop) override;
  bool has_device() const { return open_; }
  int started() const { return started_; }  // sounds actually started, for tests

  // [Rest] An open device's thread wakes some forty times a second even in silence. An idle
  // game lets it rest: rest() closes it once nothing has sounded for kRestAfterMs (now given
  // in SDL ticks) and returns 0; before then it returns the ms left to wait. The next play()
  // opens it again. 0 too when there is nothing to close.
  static constexpr Uint64 kRestAfterMs = 1000;
  Uint64 rest(Uint64 now_ms);
  bool resting() const { return resting_; }

 private:
  void load_chunks();
  bool wake();  // the device open again; false when it cannot be had

  bool open_ = false;
  bool subsystem_ = false;
  // The sounds are synthesised on another thread while the game starts; the first play
  // waits for them.
  std::future<std::map<std::string, std::vector<std::uint8_t>>> synthesised_;
  std::map<std::string, Mix_Chunk*> chunks_;
  std::map<std::string, std::vector<std::uint8_t>> wavs_;  // the chunks' bytes live here
  ChannelPriorities priorities_{kChannels};
  int started_ = 0;
  bool resting_ = false;
  Uint64 quiet_at_ = 0;  // SDL ticks when the last sound started ends (or the device opened)
  int freq_ = 0, channels_ = 0;
  Uint16 format_ = 0;  // the device's, which the chunks were converted to
};

}  // namespace q
