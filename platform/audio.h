// Sound playback; each sound is played once at a priority. Nothing is reported back.
#pragma once
#include <string>

namespace q {

class Audio {
 public:
  virtual ~Audio() = default;
  virtual void play(const std::string& sound, int priority, bool loop) = 0;
};

}  // namespace q
