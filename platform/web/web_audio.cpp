#include "platform/web/web_audio.h"

#include "platform/web/js_bridge.h"

namespace q {

void WebAudio::play(const std::string& sound, int priority, bool loop) {
  if (log) log->add("sound", sound);
  qw_sound_play(sound.c_str(), priority, loop ? 1 : 0);
}

void WebAudio::prepare() {}

}  // namespace q
