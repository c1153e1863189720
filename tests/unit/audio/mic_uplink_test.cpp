// The microphone's enables, opcodes and frame sizes, and its silent uplink when there is
// no input to capture (as on a machine without a microphone).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "audio_test_support.h"
#include "mic_fixture.h"

namespace ostrelws {
namespace {

using namespace std::chrono_literals;

// An empty vector gives a peak of 0, so a test that relies on this must check separately that
// frames were sent.
int max_abs(const std::vector<int16_t>& pcm) {
  int peak = 0;
  for (const int16_t s : pcm) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return peak;
}

// Each packet is two header bytes, the opcode and the frame length, followed by one LC3 frame, so
// every expected packet size is the out= size of the log line plus 2.
TEST(MicrophoneUplink, PacketSizesAndOpcodesFromTheEnable) {
  struct Case {
    int device;
    int bitrate_kbps;
    int opcode;
    std::size_t packet_bytes;
    std::string start_log;
  };
  // A frame lasts 10 ms, so 32 kbps gives 320 bits, which is 40 bytes, or 42 with the header. 80
  // kbps would come to 100 bytes, but the row expects 96, which pins the upper limit. A bitrate of
  // 0 still has to give a usable size, 25 bytes.
  const Case cases[] = {
      {DEV_TYPE_MIC0, 32, IN_OPCODE_DOWNLOAD_MIC0, 42, "MIC_START mode=silent ops=['0xc'] out=40B req_kbps=32"},
      {DEV_TYPE_MIC1, 0, IN_OPCODE_DOWNLOAD_MIC1, 27, "MIC_START mode=silent ops=['0x9'] out=25B req_kbps=0"},
      {DEV_TYPE_MIC0, 80, IN_OPCODE_DOWNLOAD_MIC0, 98, "MIC_START mode=silent ops=['0xc'] out=96B req_kbps=80"},
  };
  for (const Case& c : cases) {
    test::MicFixture f(AudioRoute::no_device());
    test::LogCapture log(f.app.log);
    f.enable(c.device, 1, c.bitrate_kbps);
    f.run_for(100ms);
    // Without a packet the loop below would check nothing and the row would pass.
    ASSERT_FALSE(f.sink.packets.empty()) << c.start_log;
    for (const test::SentPacket& p : f.sink.packets) {
      EXPECT_EQ(p.bytes.size(), c.packet_bytes) << c.start_log;
      EXPECT_EQ(p.bytes[0], c.opcode) << c.start_log;
      EXPECT_EQ(p.bytes[1], c.packet_bytes - 2) << c.start_log;
    }
    EXPECT_EQ(log.count(c.start_log), 1);
  }
}

TEST(MicrophoneUplink, WithoutAnInputSilentFramesGoOutAHundredASecond) {
  test::MicFixture f(AudioRoute::no_device());
  test::LogCapture log(f.app.log);
  // Starts above zero so that the final check for 0.0 proves the uplink wrote the level itself.
  f.app.scene.device.mic_level = 0.5;
  // If the loop waited a full 10 ms after each 3 ms send, a frame would take 13 ms and 1200 ms
  // would yield only about 92 packets, below the 100 required further down.
  f.sink.send_delay = 3ms;
  f.enable(DEV_TYPE_MIC0, 1, 32);
  f.run_for(1200ms);
  f.enable(DEV_TYPE_MIC0, 0, 0);
  // The disable only asks the loop to end. The loop has to run on before it writes the closing
  // lines checked below.
  f.drain();

  const auto& packets = f.sink.packets;
  ASSERT_GT(packets.size(), 100u);
  // N packets span N - 1 intervals: 121 packets at 10 ms apart cover 1.2 s, hence the minus one in
  // the comparison.
  const double span_s = packets.back().at_s - packets.front().at_s;
  // Paced by a deadline, so the time sending takes does not add up to fewer frames.
  EXPECT_NEAR(static_cast<double>(packets.size() - 1), span_s * 100.0, 2.0) << span_s << " s";
  const auto pcm = test::lc3_decode_all(f.sink.frames(IN_OPCODE_DOWNLOAD_MIC0));
  EXPECT_LE(max_abs(pcm), 1);
  EXPECT_EQ(f.app.scene.device.mic_level, 0.0);

  EXPECT_EQ(log.count("MIC: no audio input; using a silent fallback"), 1);
  const auto lines = log.lines();
  // The frame number in the middle of the line is left open; only its start and end are matched.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) {
                            return line.starts_with("MIC: sent ") &&
                                   line.ends_with(" frames (mode=silent ops=['0xc'])");
                          }),
            1);
  EXPECT_EQ(log.count("MIC: disable MIC0; active ops now []"), 1);
  // The list is empty because the disable removed MIC0 before the loop ended. After a bare stop()
  // the opcode is still listed.
  EXPECT_EQ(log.count("MIC_STOP ops=[] total_frames=" + std::to_string(packets.size())), 1);
}

TEST(MicrophoneUplink, AnUnreadableMicFileFallsBackToSilence) {
  test::TempDir dir;
  test::MicFixture f(AudioRoute::wav_file(dir / "missing.wav"));
  test::LogCapture log(f.app.log);
  f.enable(DEV_TYPE_MIC1, 1, 16);
  f.run_for(100ms);
  EXPECT_EQ(log.count("MIC: cannot read mic file " + (dir / "missing.wav").string()), 1);
  EXPECT_EQ(log.count("MIC_START mode=silent ops=['0x9'] out=20B req_kbps=16"), 1);
  EXPECT_FALSE(f.sink.frames(IN_OPCODE_DOWNLOAD_MIC1).empty());
}

// The frame size is fixed when the loop starts. 64 kbps would mean 80-byte frames, but the second
// enable only adds an opcode to the running loop, so frames stay at 40 bytes and MIC_START is
// logged once.
TEST(MicrophoneUplink, BothMicrophonesShareTheFramesOfTheFirstEnable) {
  test::MicFixture f(AudioRoute::no_device());
  test::LogCapture log(f.app.log);
  f.enable(DEV_TYPE_MIC0, 1, 32);
  f.run_for(50ms);
  f.enable(DEV_TYPE_MIC1, 1, 64);
  // Drops the packets sent for MIC0 alone, which would otherwise make its list longer than that of
  // MIC1.
  f.sink.packets.clear();
  f.run_for(100ms);
  const auto mic0 = f.sink.frames(IN_OPCODE_DOWNLOAD_MIC0);
  const auto mic1 = f.sink.frames(IN_OPCODE_DOWNLOAD_MIC1);
  ASSERT_GT(mic0.size(), 3u);
  EXPECT_EQ(mic0, mic1);
  EXPECT_EQ(mic0[0].size(), 40u);

  // Disabling one of two microphones must leave the loop running for the other.
  f.enable(DEV_TYPE_MIC0, 0, 0);
  f.sink.packets.clear();
  f.run_for(50ms);
  EXPECT_TRUE(f.mic.running());
  EXPECT_TRUE(f.sink.frames(IN_OPCODE_DOWNLOAD_MIC0).empty());
  EXPECT_FALSE(f.sink.frames(IN_OPCODE_DOWNLOAD_MIC1).empty());
  EXPECT_EQ(log.count("MIC: disable MIC0; active ops now ['0x9']"), 1);
  EXPECT_EQ(log.count("MIC_START"), 1);
  EXPECT_EQ(log.count("MIC: ENABLE_DEVICE dev=MIC1 (0x16) enable=1 bitrate_kbps=64 -> download_op=0x09"), 1);
}

TEST(MicrophoneUplink, AnEnableRightAfterTheLastDisableStartsANewLoop) {
  test::MicFixture f(AudioRoute::no_device());
  test::LogCapture log(f.app.log);
  f.enable(DEV_TYPE_MIC0, 1, 32);
  f.run_for(50ms);
  f.enable(DEV_TYPE_MIC0, 0, 0);
  f.enable(DEV_TYPE_MIC1, 1, 0);  // before the first loop has seen its stop event
  f.sink.packets.clear();
  f.run_for(100ms);
  EXPECT_EQ(log.count("MIC_STOP"), 1);
  EXPECT_EQ(log.count("MIC_START mode=silent ops=['0x9'] out=25B req_kbps=0"), 1);
  const auto mic1 = f.sink.frames(IN_OPCODE_DOWNLOAD_MIC1);
  ASSERT_FALSE(mic1.empty());
  EXPECT_EQ(mic1[0].size(), 25u);
  // Equal counts show that the stopped loop sent nothing more under the MIC0 opcode.
  EXPECT_EQ(f.sink.packets.size(), mic1.size());
}

TEST(MicrophoneUplink, ViewerModeSuppressesTheEnable) {
  test::MicFixture f(AudioRoute::no_device());
  test::LogCapture log(f.app.log);
  f.app.viewer.viewer_mode = true;
  f.enable(DEV_TYPE_MIC0, 1, 32);
  // The direct call has a viewer mode check of its own, with its own log line, so it is tested
  // apart from the enable.
  f.mic.ensure_mic_task(32);
  f.run_for(50ms);
  EXPECT_TRUE(f.sink.packets.empty());
  EXPECT_TRUE(f.mic.mic_ops().empty());
  EXPECT_EQ(log.count("MIC: MIC0 enable suppressed (viewer_mode; glasses are master)"), 1);
  EXPECT_EQ(log.count("MIC: ensure_mic_task suppressed (viewer_mode)"), 1);
}

TEST(MicrophoneUplink, TheStopEventEndsTheLoopAtItsNextFrame) {
  test::MicFixture f(AudioRoute::no_device());
  test::LogCapture log(f.app.log);
  f.enable(DEV_TYPE_MIC0, 1, 32);
  f.run_for(50ms);
  f.mic.stop();
  EXPECT_FALSE(f.mic.running());
  // running() turns false at once, while the loop itself ends only in drain(). Taking the count in
  // between shows that no further frame slips out.
  const std::size_t sent = f.sink.packets.size();
  f.drain();
  EXPECT_EQ(f.sink.packets.size(), sent);
  EXPECT_EQ(log.count("MIC_STOP ops=['0xc'] total_frames=" + std::to_string(sent)), 1);
}

// With a microphone this captures it for a moment; without one it falls back to silence.
// Either way the phone gets well-formed frames of the negotiated size.
TEST(MicrophoneUplink, HostInputCapturesOrFallsBackToSilence) {
  test::MicFixture f(AudioRoute::host_default());
  f.enable(DEV_TYPE_MIC0, 1, 32);
  f.run_for(300ms);
  ASSERT_FALSE(f.sink.packets.empty());
  for (const test::SentPacket& p : f.sink.packets) EXPECT_EQ(p.bytes.size(), 42u);
}

}  // namespace
}  // namespace ostrelws
