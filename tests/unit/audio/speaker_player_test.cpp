// The speaker playing into a speaker file (the machine has no sound card), or discarding
// when it has no output.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <thread>

#include "base/clock.h"
#include "audio/lc3_codec.h"
#include "audio/pcm16.h"
#include "audio/pcm_frame.h"
#include "audio/speaker_player.h"
#include "audio_test_support.h"

namespace ostrelws {
namespace {

using namespace std::chrono_literals;

// A speaker writing to a file in a folder of its own, on a clock the test moves.
struct FileSpeaker {
  // The order of these members matters: path needs dir, and the speaker uses the log, clock and
  // path. Being last, the speaker is destroyed first, while the others still exist.
  test::TempDir dir;
  std::filesystem::path path = dir / "speaker.wav";
  DebugLog log{nullptr};
  SetClock clock;
  SpeakerPlayer speaker{log, clock, AudioRoute::wav_file(path)};

  // Several tests call this while the speaker is still running, so they rely on the file being
  // readable as soon as the frames are counted as played.
  std::vector<int16_t> written() const { return test::read_wav_16k_mono(path); }
  // Waits until `n` frames have been played and nothing more comes.
  void wait_played(int64_t n) {
    // A failed ASSERT here returns from this helper only; the calling test goes on with its next
    // line.
    ASSERT_TRUE(test::wait_until([&] { return speaker.frames_played() >= n; })) << speaker.frames_played();
    // Gives a surplus frame time to show up before the exact count is checked.
    std::this_thread::sleep_for(50ms);
    ASSERT_EQ(speaker.frames_played(), n);
  }
};

// Distinct LC3 frames: a tone that rises 100 Hz per frame.
std::vector<Bytes> distinct_frames(int count) {
  std::vector<Bytes> frames;
  // Each tone is encoded by a call of its own and 160 samples make one frame. Frame 2, for
  // example, is 500 Hz, so playing the wrong frame gives different samples.
  for (int i = 0; i < count; ++i) frames.push_back(test::lc3_frames(test::tone(300.0 + 100 * i, 6000, 160), 40)[0]);
  return frames;
}

Bytes lc3f_resource(const std::vector<Bytes>& frames) {
  // The last header byte is the frame size, taken from the first frame. The list must therefore
  // not be empty, and all frames need the same length.
  Bytes data{'L', 'C', '3', 'F', 0x80, 0x3E, 32, 0, 10, 1, static_cast<uint8_t>(frames[0].size())};
  for (const Bytes& f : frames) data.insert(data.end(), f.begin(), f.end());
  data.insert(data.end(), {0, 0xDE, 0xAD, 0xBE, 0xEF});  // alignment and CRC
  return data;
}

TEST(SpeakerPlayer, ToneComesOutAtItsFrequencyAndTheVolumesLevel) {
  FileSpeaker s;
  s.speaker.start(50);
  for (const Bytes& f : test::lc3_frames(test::tone(1000.0, 12000.0, 160 * 60), 80)) s.speaker.play(f);
  s.wait_played(60);
  const auto out = s.written();
  ASSERT_EQ(out.size(), 160u * 60);
  // Leaves out the first ten frames (100 ms), where the codec is still settling.
  const std::vector<int16_t> steady(out.begin() + 1600, out.end());
  EXPECT_NEAR(test::zero_crossing_hz(steady), 1000.0, 10.0);
  // A sine with a peak of 12000 has an RMS of 12000 / sqrt(2), about 8485. Volume 50 halves that
  // to about 4243, and level() reports it as a share of full scale, about 0.129.
  const double expected_rms = 0.5 * 12000.0 / std::sqrt(2.0);
  EXPECT_NEAR(test::rms(steady), expected_rms, 0.05 * expected_rms);
  EXPECT_NEAR(s.speaker.level(), expected_rms / 32768.0, 0.05 * expected_rms / 32768.0);
}

TEST(SpeakerPlayer, PlaySoundWindowPlaysTheThirdFrameAtTheLastVolume) {
  const auto frames = distinct_frames(5);
  for (const int volume : {0 /* never set: 80 */, 40}) {
    FileSpeaker s;
    test::LogCapture log(s.log);
    if (volume != 0) s.speaker.set_volume(volume);
    const int expected_volume = volume != 0 ? volume : 80;
    // Both times are cut to whole 10 ms frames: an offset of 25 ms skips two frames and a length
    // of 15 ms plays one, so exactly frames[2] is heard.
    s.speaker.play_sound_resource(7, lc3f_resource(frames), false, 25, 15);
    s.wait_played(1);
    // No start() was called; playing a sound turns the speaker on by itself.
    EXPECT_TRUE(s.speaker.enabled());

    // The comparison is exact to the sample, so the speaker must decode this frame with a fresh
    // decoder too. Running the two skipped frames through it first would leave state behind that
    // changes the result.
    std::array<int16_t, 160> third{};
    Lc3Decoder().decode(frames[2], third);
    apply_volume(third, expected_volume);
    EXPECT_EQ(s.written(), std::vector<int16_t>(third.begin(), third.end())) << "volume " << expected_volume;
    EXPECT_EQ(log.count("SPEAKER_START volume=" + std::to_string(expected_volume)), 1);
    EXPECT_EQ(log.count("PLAY_SOUND slot=7: 1 frames (10ms) repeat=False vol=" + std::to_string(expected_volume) +
                        " -> speaker queue"),
              1);
  }
}

TEST(SpeakerPlayer, SoundWithoutFramesIsNamedAndPlaysNothing) {
  FileSpeaker s;
  test::LogCapture log(s.log);
  s.speaker.play_sound_resource(3, Bytes(14, 1));
  EXPECT_EQ(log.lines(), std::vector<std::string>{"PLAY_SOUND slot=3: no LC3 frames parsed from 14 bytes"});
  // A sound that yields no frames must not turn the speaker on as a playable one does.
  EXPECT_FALSE(s.speaker.enabled());
}

TEST(SpeakerPlayer, FramesQueuedFasterThanTheyPlayLoseTheOldest) {
  FileSpeaker s;
  s.speaker.start(100);
  // 260 frames are 60 more than the 200 that the bounds below allow for, apart from a few taken
  // early.
  const auto frames = test::lc3_frames(test::tone(440.0, 5000.0, 160 * 260), 40);
  for (const Bytes& f : frames) s.speaker.play(f);
  ASSERT_TRUE(test::wait_until([&] { return s.speaker.frames_played() >= 200; }, 4s));
  std::this_thread::sleep_for(100ms);
  // The playback thread may have taken a frame or two before the queue filled up.
  EXPECT_LE(s.speaker.frames_played(), 203);
}

TEST(SpeakerPlayer, ResetEmptiesBothQueuesAndTheLevel) {
  FileSpeaker s;
  // Capture has to be on before the frames play, or the far-end queue would be empty even without
  // the reset.
  s.speaker.enable_farend_capture(true);
  s.speaker.start(100);
  const auto frames = test::lc3_frames(test::tone(440.0, 5000.0, 160 * 100), 40);
  for (int i = 0; i < 20; ++i) s.speaker.play(frames[static_cast<std::size_t>(i)]);
  s.wait_played(20);
  EXPECT_GT(s.speaker.level(), 0.0);
  s.speaker.reset();
  EXPECT_EQ(s.speaker.level(), 0.0);
  EXPECT_EQ(s.speaker.get_farend_block(), std::nullopt);

  for (const Bytes& f : frames) s.speaker.play(f);
  s.speaker.reset();
  std::this_thread::sleep_for(100ms);
  // Leaves room for two frames beyond the 20 already played, which the playback thread may take
  // before the reset. The rest of the hundred must be dropped.
  EXPECT_LE(s.speaker.frames_played(), 22);
}

TEST(SpeakerPlayer, FarEndCaptureHoldsWhatWasPlayedAfterVolume) {
  FileSpeaker s;
  s.speaker.start(60);
  s.speaker.enable_farend_capture(true);
  for (const Bytes& f : test::lc3_frames(test::tone(800.0, 10000.0, 160 * 10), 40)) s.speaker.play(f);
  s.wait_played(10);
  const auto out = s.written();
  for (std::size_t i = 0; i < 10; ++i) {
    const auto block = s.speaker.get_farend_block();
    ASSERT_TRUE(block.has_value()) << i;
    // Block i must equal samples 160 * i up to 160 * (i + 1) of the file, so block 3 is samples
    // 480 to 639. The file holds the sound after volume 60 was applied, and so must the capture.
    EXPECT_EQ(pcm_to_samples(*block), std::vector<int16_t>(out.begin() + 160 * i, out.begin() + 160 * (i + 1))) << i;
  }
  EXPECT_EQ(s.speaker.get_farend_block(), std::nullopt);

  s.speaker.play(test::lc3_frames(test::tone(800.0, 10000.0, 160), 40)[0]);
  s.wait_played(11);
  // The eleventh frame has been captured but not fetched. Turning capture off must discard it too.
  s.speaker.enable_farend_capture(false);
  EXPECT_EQ(s.speaker.get_farend_block(), std::nullopt);
}

TEST(SpeakerPlayer, IsPlayingForAQuarterSecondAfterTheLastFrame) {
  FileSpeaker s;
  const Bytes frame = test::lc3_frames(test::tone(800.0, 10000.0, 160), 40)[0];
  s.speaker.start(80);
  EXPECT_FALSE(s.speaker.is_playing()) << "nothing played yet";
  s.speaker.play(frame);
  s.wait_played(1);
  EXPECT_TRUE(s.speaker.is_playing());
  // Only this clock counts, so the real pause in wait_played() does not use up the quarter second.
  // The two steps land at 0.249 s and 0.251 s, on either side of the limit.
  s.clock.advance(0.249);
  EXPECT_TRUE(s.speaker.is_playing());
  s.clock.advance(0.002);
  EXPECT_FALSE(s.speaker.is_playing());

  // Plays a new frame so that the quarter second is running again; only then does the check after
  // stop() show that stopping overrides it.
  s.speaker.play(frame);
  s.wait_played(2);
  s.speaker.stop();
  EXPECT_FALSE(s.speaker.is_playing()) << "a stopped speaker plays nothing";
}

TEST(SpeakerPlayer, SpeakerFileKeepsWhatEachRunPlayed) {
  FileSpeaker s;
  const auto frames = test::lc3_frames(test::tone(600.0, 8000.0, 160 * 10), 40);
  for (int run = 1; run <= 2; ++run) {
    s.speaker.start(100);
    for (const Bytes& f : frames) s.speaker.play(f);
    // The count starts from zero with each start(), so both runs wait for 10, while the file grows
    // from 1600 to 3200 samples.
    s.wait_played(10);
    s.speaker.stop();
    EXPECT_EQ(s.written().size(), 160u * 10 * run);
  }
}

// A speaker started again right after a stop: the new run plays only once the old one
// ended, so the speaker file holds a prefix of the old run's sound and then all of the new
// run's, never a frame of one taken, decoded or written among the other's.
TEST(SpeakerPlayer, AStartRightAfterAStopPlaysTheNewRunAfterTheOldOne) {
  struct Case {
    const char* name;
    int queued;              // frames of the old run
    int played_before_stop;  // at least
  };
  // In the second row the stop comes after at least 5 of 50 frames, so the old part of the file
  // may be anywhere from 800 to 8000 samples long.
  const Case cases[] = {
      {"old run idle", 10, 10},
      {"old run still playing", 50, 5},
  };
  const auto old_frames = test::lc3_frames(test::tone(500.0, 8000.0, 160 * 50), 40);
  const auto new_frames = test::lc3_frames(test::tone(1500.0, 8000.0, 160 * 10), 40);
  // Each sound is decoded separately, so the match below also requires the new run to begin
  // without decoder state from the old one.
  const std::vector<int16_t> old_sound = test::lc3_decode_all(old_frames);
  const std::vector<int16_t> new_sound = test::lc3_decode_all(new_frames);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileSpeaker s;
    s.speaker.start(100);
    for (int i = 0; i < c.queued; ++i) s.speaker.play(old_frames[static_cast<std::size_t>(i)]);
    ASSERT_TRUE(test::wait_until([&] { return s.speaker.frames_played() >= c.played_before_stop; }));
    s.speaker.stop();
    s.speaker.start(100);
    for (const Bytes& f : new_frames) s.speaker.play(f);
    s.wait_played(10);

    const auto out = s.written();
    // Also keeps the unsigned subtraction below from wrapping around when the file is too short.
    ASSERT_GE(out.size(), new_sound.size());
    // The new run is known to be complete, so whatever precedes its samples belongs to the old
    // run.
    const std::size_t old_part = out.size() - new_sound.size();
    EXPECT_EQ(old_part % 160, 0u);
    EXPECT_GE(old_part, 160u * c.played_before_stop);
    EXPECT_LE(old_part, 160u * c.queued);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(old_part), old_sound.begin()));
    EXPECT_TRUE(std::equal(out.begin() + static_cast<std::ptrdiff_t>(old_part), out.end(), new_sound.begin()));
  }
}

TEST(SpeakerPlayer, WithoutAnOutputFramesAreAcceptedAndDiscarded) {
  test::TempDir dir;
  struct Case {
    AudioRoute route;
    std::string log;
  };
  // The second route points into a folder that does not exist, so the file cannot be created.
  const Case cases[] = {
      {AudioRoute::no_device(), "SPEAKER: no audio output; frames are dropped silently"},
      {AudioRoute::wav_file(dir / "missing" / "speaker.wav"), "SPEAKER: cannot write speaker file"},
  };
  for (const Case& c : cases) {
    DebugLog quiet(nullptr);
    test::LogCapture log(quiet);
    SpeakerPlayer speaker(quiet, system_clock(), c.route);
    speaker.start(80);
    for (const Bytes& f : test::lc3_frames(test::tone(440.0, 5000.0, 160 * 30), 40)) speaker.play(f);
    EXPECT_TRUE(test::wait_until([&] { return log.count(c.log) == 1; })) << c.log;
    std::this_thread::sleep_for(50ms);
    // Discarded frames do not count as played and do not make the speaker appear to be playing,
    // although it stays enabled.
    EXPECT_EQ(speaker.frames_played(), 0);
    EXPECT_FALSE(speaker.is_playing());
    EXPECT_TRUE(speaker.enabled());
    speaker.stop();
    EXPECT_EQ(log.count("SPEAKER_STOP frames=0"), 1);
  }
}

// On a machine with a sound card this plays a short tone; without one it discards.
TEST(SpeakerPlayer, HostOutputPlaysOrFallsBackToDiscarding) {
  DebugLog quiet(nullptr);
  test::LogCapture log(quiet);
  SpeakerPlayer speaker(quiet, system_clock(), AudioRoute::host_default());
  speaker.start(10);
  for (const Bytes& f : test::lc3_frames(test::tone(440.0, 3000.0, 160 * 10), 40)) speaker.play(f);
  // Either message means there is no usable output. If neither appears within a second, the output
  // is taken as open and all ten frames must play.
  const bool fell_back = test::wait_until([&] {
    return log.count("SPEAKER: audio output failed to open") + log.count("SPEAKER: host audio unavailable") > 0;
  }, 1s);
  if (!fell_back) {
    EXPECT_TRUE(test::wait_until([&] { return speaker.frames_played() == 10; }));
  }
  speaker.stop();
  EXPECT_FALSE(speaker.enabled());
}

}  // namespace
}  // namespace ostrelws
