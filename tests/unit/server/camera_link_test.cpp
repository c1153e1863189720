// The camera through the real /ws link on loopback, with the GFWX library built beside
// the tests: photographs come back as one DOWNLOAD_CAM transfer carrying the request's
// metadata; requests before an enable and a broken library get the glasses' answers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "live_server.h"
#include "protocol/vocabulary.h"
#include "temp_cwd.h"

namespace ostrelws {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;

Bytes camera_snap(int x, int y, int w, int h, int quality) {
  Bytes b{static_cast<uint8_t>(OUT_OPCODE_CAMERA_SNAP)};
  for (int v : {x, y, w, h, quality, 2400, 384}) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>(v >> 8));
  }
  return b;
}

uint32_t word_at(const Bytes& data, std::size_t word) {
  const std::size_t i = word * 4;
  return data[i] | (data[i + 1] << 8) | (data[i + 2] << 16) | (static_cast<uint32_t>(data[i + 3]) << 24);
}

struct CameraPhone {
  test::LiveServer& sim;
  asio::io_context io;
  test::PhoneSocket ws{io};

  explicit CameraPhone(test::LiveServer& s) : sim(s) { test::connect_phone(ws, sim); }

  void send(const Bytes& command) { ws.write(asio::buffer(command)); }

  // The next DOWNLOAD_CAM transfer, reassembled; a STATUS_ACK for CAMERA_SNAP instead
  // ends the wait with its error code.
  std::optional<Bytes> next_transfer(int* ack_error = nullptr) {
    Bytes payload;
    for (;;) {
      beast::flat_buffer buffer;
      ws.read(buffer);
      const auto* p = static_cast<const uint8_t*>(buffer.data().data());
      const std::size_t n = buffer.size();
      if (n == 7 && p[0] == IN_OPCODE_STATUS_ACK && p[1] == OUT_OPCODE_CAMERA_SNAP && ack_error) {
        *ack_error = p[2];
        return std::nullopt;
      }
      if (n < 7 || p[0] != IN_OPCODE_DOWNLOAD_CAM) continue;
      payload.insert(payload.end(), p + 7, p + n);
      if (p[4] & 0x80) return payload;
    }
  }
};

TEST(CameraLink, SnapBeforeEnableIsABadState) {
  test::LiveServer sim;
  CameraPhone phone(sim);
  phone.send(camera_snap(0, 0, 320, 240, 60));
  int error = -1;
  EXPECT_FALSE(phone.next_transfer(&error));
  EXPECT_EQ(error, ERROR_BAD_STATE);
}

TEST(CameraLink, PhotographCarriesTheRequestInItsMetadata) {
  test::LiveServer sim;
  CameraPhone phone(sim);
  phone.send(Bytes{OUT_OPCODE_ENABLE_DEVICE, DEV_TYPE_CAMERA, 1, 0x00});
  phone.send(camera_snap(64, 32, 320, 240, 60));
  const std::optional<Bytes> frame = phone.next_transfer();
  ASSERT_TRUE(frame);
  ASSERT_GT(frame->size(), 64u);
  EXPECT_EQ(word_at(*frame, 7), 8u);                          // metadata words after the header
  EXPECT_EQ(word_at(*frame, 8 + 7), 64u | (32u << 16));       // crop position
  EXPECT_EQ(word_at(*frame, 8 + 2) & 0xFFFF, 2400u);          // exposure lines as asked
  std::lock_guard lock(sim.app.scene.lock);
  EXPECT_TRUE(sim.app.scene.device.camera_preview_jpeg);
}

// Frames of a stream and orientation events over `seconds`.
struct StreamCounts {
  int frames = 0;
  int quat = 0;
};

StreamCounts count_stream(test::PhoneSocket& ws, double seconds) {
  StreamCounts c;
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    beast::flat_buffer buffer;
    ws.read(buffer);
    const auto* p = static_cast<const uint8_t*>(buffer.data().data());
    if (buffer.size() >= 7 && p[0] == IN_OPCODE_DOWNLOAD_CAM && (p[4] & 0x80)) ++c.frames;
    if (buffer.size() > 1 && p[0] == IN_OPCODE_SENSOR_EVENT && p[1] == DEV_TYPE_QUAT) ++c.quat;
  }
  return c;
}

TEST(CameraLink, StreamPacedByTheFrameRateCapWithSlowOrientation) {
  setenv("GLASSES_SIM_CAM_MAX_FPS", "5", 1);
  test::LiveServer sim;
  CameraPhone phone(sim);
  phone.send(Bytes{OUT_OPCODE_ENABLE_DEVICE, DEV_TYPE_CAMERA, 1, 0x88});  // stream, 15 fps
  phone.send(camera_snap(0, 0, 640, 480, 60));
  ASSERT_TRUE(phone.next_transfer());  // the first frame waits for the webcam to be given up
  const StreamCounts c = count_stream(phone.ws, 3.0);
  unsetenv("GLASSES_SIM_CAM_MAX_FPS");
  EXPECT_GE(c.frames, 10);
  EXPECT_LE(c.frames, 16);
  EXPECT_GE(c.quat, 3);  // the camera started the orientation stream at 1.32 Hz
  EXPECT_LE(c.quat, 5);
  EXPECT_EQ(sim.ctx.phones.diag_copy().quat_div, 50);

  phone.send(Bytes{OUT_OPCODE_ENABLE_DEVICE, DEV_TYPE_CAMERA, 0, 0});
  count_stream(phone.ws, 0.5);
  EXPECT_EQ(count_stream(phone.ws, 1.0).frames, 0);
}

TEST(CameraLink, ABrokenLibraryAnswersPhotographsWithOneZeroByte) {
  test::TempCwd cwd;
  std::ofstream("libgfwx_sim.so") << "not a library";
  setenv("OSTRELWS_NATIVE_LIB_DIR", std::filesystem::current_path().c_str(), 1);
  test::LiveServer sim;
  CameraPhone phone(sim);
  phone.send(Bytes{OUT_OPCODE_ENABLE_DEVICE, DEV_TYPE_CAMERA, 1, 0x00});
  phone.send(camera_snap(0, 0, 320, 240, 60));
  const std::optional<Bytes> frame = phone.next_transfer();
  unsetenv("OSTRELWS_NATIVE_LIB_DIR");
  ASSERT_TRUE(frame);
  EXPECT_EQ(*frame, Bytes{0x00});
}

}  // namespace
}  // namespace ostrelws
