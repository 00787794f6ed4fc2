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

 private:
  void load_chunks();

  bool open_ = false;
  bool subsystem_ = false;
  // The sounds are synthesised on another thread while the game starts; the first play
  // waits for them.
  std::future<std::map<std::string, std::vector<std::uint8_t>>> synthesised_;
  std::map<std::string, Mix_Chunk*> chunks_;
  std::map<std::string, std::vector<std::uint8_t>> wavs_;  // the chunks' bytes live here
  ChannelPriorities priorities_{kChannels};
  int started_ = 0;
};

}  // namespace q
