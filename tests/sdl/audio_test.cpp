// The synthesised sounds, and playing them with and without a sound device.
#include <cmath>
#include <cstdlib>

#include "platform/sdl/sdl_audio.h"
#include "tests/sdl/sdl_fixture.h"

namespace q::test {
namespace {

TEST(Sounds, EachIsShortAudibleCleanAndEndsInSilence) {
  const int rate = 44100;
  ASSERT_EQ(sound_names(), (std::vector<std::string>{"sound0", "glod_m", "win_m", "pal_m"}));
  for (const std::string& name : sound_names()) {
    auto s = synthesise_sound(name, rate);
    ASSERT_FALSE(s.empty()) << name;
    double seconds = double(s.size()) / rate;
    EXPECT_LE(seconds, name == "win_m" ? 1.0 : 0.5) << name;
    int peak = 0;
    for (auto v : s) peak = std::max(peak, std::abs(int(v)));
    EXPECT_GT(peak, 32767 / 8) << name;   // audible
    EXPECT_LT(peak, 32767) << name;       // never clipped
    EXPECT_LT(std::abs(int(s.front())), 600) << name;  // no click at either end
    EXPECT_LT(std::abs(int(s.back())), 600) << name;
  }
  // The click is the shortest: it sounds under every tap.
  EXPECT_LT(synthesise_sound("sound0", rate).size(), synthesise_sound("glod_m", rate).size());
  EXPECT_TRUE(synthesise_sound("no_such_sound", rate).empty());
}

TEST(Sounds, PlayStartsEachKnownSoundAndHonoursPriority) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlAudio audio;
  ASSERT_TRUE(audio.has_device());
  audio.play("no_such_sound", 10, false);
  EXPECT_EQ(audio.started(), 0);
  for (int i = 0; i < SdlAudio::kChannels; ++i) audio.play("win_m", 10, false);
  EXPECT_EQ(audio.started(), SdlAudio::kChannels);
  audio.play("sound0", 5, false);  // every channel busy with something more important
  EXPECT_EQ(audio.started(), SdlAudio::kChannels);
  audio.play("sound0", 10, false);  // takes a channel of the same priority
  EXPECT_EQ(audio.started(), SdlAudio::kChannels + 1);
}

// Voices add up, clipped to the sample range as each is added (as SDL mixes); a looping
// voice starts over, and a voice that ends falls silent and frees itself.
TEST(Sounds, TheMixerSumsItsVoicesLoopsAndFreesWhatEnded) {
  SoundMixer m;
  const SoundMixer::Samples ramp{100, 200, 300}, loud{32700, 32700}, beat{-7, 7};
  m.start(0, &ramp, false);
  m.start(1, &loud, false);
  m.start(2, &beat, true);
  EXPECT_EQ(m.free_voice(), 3);
  std::vector<std::int16_t> out(5, 1234);
  m.mix(out.data(), int(out.size()));
  EXPECT_EQ(out, (std::vector<std::int16_t>{32760, 32767, 293, 7, -7}));
  EXPECT_FALSE(m.busy(0));
  EXPECT_FALSE(m.busy(1));
  EXPECT_TRUE(m.busy(2));
  m.stop(2);
  m.mix(out.data(), int(out.size()));
  EXPECT_EQ(out, std::vector<std::int16_t>(5, 0));
  EXPECT_EQ(m.free_voice(), 0);
}

// An idle game lets the device rest once a sound has ended, and the next sound opens it again.
TEST(Sounds, TheDeviceRestsOnlyAfterTheLastSoundAndWakesForTheNext) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlAudio audio;
  ASSERT_TRUE(audio.has_device());
  audio.play("win_m", 10, false);
  const Uint64 now = SDL_GetTicks64();
  Uint64 wait = audio.rest(now);
  EXPECT_GT(wait, SdlAudio::kRestAfterMs);  // the sound's own length first
  EXPECT_FALSE(audio.resting());
  for (int i = 0; i < 3000 && audio.playing() > 0; ++i) SDL_Delay(1);  // the dummy device plays in real time
  ASSERT_EQ(audio.playing(), 0);
  EXPECT_EQ(audio.rest(now + wait), 0u);
  EXPECT_TRUE(audio.resting());
  audio.play("sound0", 10, false);
  EXPECT_FALSE(audio.resting());
  EXPECT_EQ(audio.started(), 2);
  EXPECT_EQ(audio.playing(), 1);
  EXPECT_GT(audio.rest(SDL_GetTicks64()), 0u);  // awake a while after the sound
}

// A device that cannot be had again for a moment after a rest (another program holds it, a
// headset is switching) leaves the game silent only for that moment: a later sound opens it.
TEST(Sounds, ADeviceMissingAtOneWakeIsOpenedAgainByALaterSound) {
  TempDir dir;
  const std::string out = dir.file("out.raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);  // SDL's file "device", opened anew at each open
  setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  {
    SdlAudio audio;
    ASSERT_TRUE(audio.has_device());
    ASSERT_EQ(audio.rest(SDL_GetTicks64() + 2 * SdlAudio::kRestAfterMs), 0u);
    ASSERT_TRUE(audio.resting());
    const std::string gone = dir.file("no_such_folder/out.raw");
    setenv("SDL_DISKAUDIOFILE", gone.c_str(), 1);
    audio.play("sound0", 10, false);
    EXPECT_EQ(audio.started(), 0);  // nothing to play it on
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    SDL_Delay(Uint32(SdlAudio::kRetryAfterMs + 50));
    audio.play("sound0", 10, false);
    EXPECT_EQ(audio.started(), 1);
    EXPECT_EQ(audio.playing(), 1);
  }
  unsetenv("SDL_DISKAUDIOFILE");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

TEST(Sounds, WithoutASoundDevicePlayingIsSilent) {
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  {
    SdlAudio audio;
    EXPECT_FALSE(audio.has_device());
    for (const std::string& name : sound_names()) audio.play(name, 10, false);
    EXPECT_EQ(audio.started(), 0);
  }
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
}  // namespace q::test
