// Sound in the browser: Web Audio, each of the game's synthesised sounds an AudioBuffer made
// once and played by a fresh AudioBufferSourceNode on one of eight channels, with the desktop's
// rule for which sound gives way when all are busy. The AudioContext starts on the player's
// first touch or key, as browsers require; until then plays are dropped, as they are on a
// desktop without a sound device.
#pragma once
#include <string>

#include "platform/audio.h"
#include "platform/event_log.h"
#include "platform/sound_synth.h"

namespace q {

class WebAudio : public Audio {
 public:
  static constexpr int kChannels = 8, kRate = 44100;
  void play(const std::string& sound, int priority, bool loop) override;
  // The game's sounds, synthesised and handed to the page once at start.
  void prepare();
  // [Page] the sound on a channel has ended.
  void ended(int channel);
  EventLog* log = nullptr;  // where plays are recorded, when anyone listens

 private:
  ChannelPriorities priorities_{kChannels};
  bool busy_[kChannels] = {};
};

}  // namespace q
