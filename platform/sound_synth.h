// The game's sounds, synthesised from a small recipe table (no sound files), and the rule for
// which sound gives way when every channel plays: shared by every front end's sound.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace q {

// One sound's samples: mono, signed 16-bit, at `rate` samples a second; empty for an unknown name.
std::vector<std::int16_t> synthesise_sound(const std::string& name, int rate);
// The names the recipe table knows.
std::vector<std::string> sound_names();

// What each channel plays. With every channel busy a new sound takes the channel playing the
// lowest priority, if that is not above its own; else it is dropped.
class ChannelPriorities {
 public:
  explicit ChannelPriorities(int channels) : priority_(std::size_t(channels), 0) {}
  // The channel to stop for a sound of `priority`, or -1 to drop the sound.
  int channel_for(int priority) const {
    int lowest = -1;
    for (int i = 0; i < int(priority_.size()); ++i)
      if (priority_[i] <= priority && (lowest < 0 || priority_[i] < priority_[lowest])) lowest = i;
    return lowest;
  }
  void started(int channel, int priority) { priority_[std::size_t(channel)] = priority; }

 private:
  std::vector<int> priority_;
};

}  // namespace q
