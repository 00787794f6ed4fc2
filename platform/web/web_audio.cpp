/*
 * Gives the page the synthesised sounds once, then puts each play on a free channel or on one
 * whose sound gives way; busy_ is set on a start and cleared when the page reports the end.
 */
#include "platform/web/web_audio.h"

#include "platform/web/js_bridge.h"

namespace q {

void WebAudio::play(const std::string& sound, int priority, bool loop) {
  if (log) log->add("sound", sound);
  int ch = 0;
  while (ch < kChannels && busy_[ch]) ++ch;
  // Among equal lowest priorities the first channel is taken; -1 means all of them outrank the new
  // sound.
  if (ch == kChannels) ch = priorities_.channel_for(priority);
  if (ch < 0) return;
  if (!qw_sound_play(sound.c_str(), ch, loop ? 1 : 0)) return;  // no sound yet, or none by that name
  busy_[ch] = true;
  priorities_.started(ch, priority);
}

void WebAudio::ended(int channel) {
  if (channel >= 0 && channel < kChannels) busy_[channel] = false;
}

void WebAudio::prepare() {
  for (const std::string& name : sound_names()) {
    std::vector<std::int16_t> samples = synthesise_sound(name, kRate);
    qw_sound_add(name.c_str(), samples.data(), int(samples.size()), kRate);
  }
}

}  // namespace q
