// The phone's speaker commands: enables and volume, streamed frames and cached sounds,
// with what the scene shows of the speaker.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "audio/speaker_commands.h"
#include "audio_test_support.h"
#include "protocol/vocabulary.h"
#include "test_scene.h"

namespace ostrelws {
namespace {

using namespace std::chrono_literals;

struct Speaker {
  test::TempDir dir;
  test::TestScene scene;
  SpeakerPlayer speaker{scene.log, system_clock(), AudioRoute::wav_file(dir / "speaker.wav")};

  void enable(int enable, int value) { on_speaker_enable(speaker, scene, EvEnableDevice{DEV_TYPE_SPEAKER, enable, value}); }
};

TEST(SpeakerCommands, EnableValuesStartSetVolumeOrStop) {
  struct Step {
    int enable;
    int value;
    bool enabled;
    int volume;
  };
  const Step steps[] = {
      {2, 150, false, 100},  // only the volume, clamped
      {1, 50, true, 50},     //
      {1, 30, true, 30},     // already on: only the volume
      {2, 70, true, 70},     //
      {0, 20, false, 70},    // off keeps the volume
      {3, 20, false, 70},    //
      {1, 255, true, 100},
  };
  Speaker s;
  test::LogCapture log(s.scene.log);
  for (const Step& step : steps) {
    s.enable(step.enable, step.value);
    EXPECT_EQ(s.speaker.enabled(), step.enabled) << step.enable << "," << step.value;
    EXPECT_EQ(s.speaker.volume(), step.volume) << step.enable << "," << step.value;
    EXPECT_EQ(s.scene.device.speaker_volume, step.volume) << step.enable << "," << step.value;
  }
  EXPECT_EQ(log.count("SPEAKER_START"), 2);
  EXPECT_EQ(log.count("SPEAKER_STOP frames=0"), 1);
}

TEST(SpeakerCommands, AudioBeforeTheEnableIsDroppedAndAnEmptyFrameResets) {
  Speaker s;
  const auto frames = test::lc3_frames(test::tone(500.0, 9000.0, 160 * 20), 40);
  on_speaker_audio(s.speaker, s.scene, EvSpeakerAudio{frames[0]});
  s.enable(1, 100);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(s.speaker.frames_played(), 0);

  for (const Bytes& f : frames) on_speaker_audio(s.speaker, s.scene, EvSpeakerAudio{f});
  ASSERT_TRUE(test::wait_until([&] { return s.speaker.frames_played() == 20; }));
  on_speaker_audio(s.speaker, s.scene, EvSpeakerAudio{frames[0]});
  EXPECT_GT(s.scene.device.speaker_level, 0.05);
  on_speaker_audio(s.speaker, s.scene, EvSpeakerAudio{Bytes{}});
  EXPECT_EQ(s.scene.device.speaker_level, 0.0);
}

// A repeating sound on slot 4, then a second PLAY_SOUND for the slot that must end it:
// after the queue is emptied nothing more may play.
TEST(SpeakerCommands, PlaySoundThatEndsARepeatingSoundOnItsSlot) {
  struct Case {
    const char* name;
    EvPlaySound ev;
  };
  const Case cases[] = {
      {"stop flag wins over repeat", {4, SOUND_FLAG_STOP | SOUND_FLAG_REPEAT, 0, 0}},
      {"offset past the end", {4, SOUND_FLAG_PLAY, 1000, 0}},
  };
  for (const Case& c : cases) {
    Speaker s;
    Bytes resource;
    for (const Bytes& f : test::lc3_frames(test::tone(500.0, 9000.0, 160 * 3), 40)) {
      resource.insert(resource.end(), f.begin(), f.end());
    }
    resource.insert(resource.end(), {1, 2, 3, 4});  // headerless frames and the CRC
    {
      std::lock_guard lock(s.scene.lock);
      s.scene.sounds.slots[4] = resource;
    }
    on_play_sound(s.speaker, s.scene, EvPlaySound{4, SOUND_FLAG_REPEAT, 0, 0});
    ASSERT_TRUE(test::wait_until([&] { return s.speaker.frames_played() > 5; })) << c.name;
    test::LogCapture log(s.scene.log);
    on_play_sound(s.speaker, s.scene, c.ev);
    std::this_thread::sleep_for(150ms);  // a feeder waiting for room looks at its stop event every 0.1 s
    s.speaker.reset();
    std::this_thread::sleep_for(50ms);
    const int64_t played = s.speaker.frames_played();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(s.speaker.frames_played(), played) << c.name;
    EXPECT_EQ(log.count("PLAY_SOUND"), 0) << c.name;
  }
}

TEST(SpeakerCommands, PlaySoundOnAnEmptySlotIsIgnored) {
  Speaker s;
  test::LogCapture log(s.scene.log);
  on_play_sound(s.speaker, s.scene, EvPlaySound{9, SOUND_FLAG_PLAY, 0, 0});
  EXPECT_EQ(log.lines(), std::vector<std::string>{"PLAY_SOUND slot=9: no cached sound resource for this slot (ignored)"});
  EXPECT_FALSE(s.speaker.enabled());
}

}  // namespace
}  // namespace ostrelws
