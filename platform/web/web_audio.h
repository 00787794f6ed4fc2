// Sound in the browser: Web Audio, each sound an AudioBuffer made once from the game's own
// synthesised samples and played by a fresh AudioBufferSourceNode. The AudioContext starts on
// the player's first touch or key, as browsers require; until then plays are dropped, as
// they are on a desktop without a sound device.
#pragma once
#include <string>

#include "platform/audio.h"
#include "platform/event_log.h"

namespace q {

class WebAudio : public Audio {
 public:
  void play(const std::string& sound, int priority, bool loop) override;
  // The game's sounds, handed to the page once at start.
  void prepare();
  EventLog* log = nullptr;  // where plays are recorded, when anyone listens
};

}  // namespace q
