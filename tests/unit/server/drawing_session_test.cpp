// A drawing session as a phone sends it, through the real /ws link on loopback, checked on
// the scene after a known number of animation frames.
#include <gtest/gtest.h>

#include "live_server.h"
#include "phone_commands.h"
#include "protocol/vocabulary.h"
#include "scene/scene.h"

namespace ostrelws {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using namespace phone;

// Reads until the acknowledgement of a compressed block arrives.
void wait_zlib_ack(beast::websocket::stream<asio::ip::tcp::socket>& ws, uint8_t index) {
  for (;;) {
    beast::flat_buffer buffer;
    ws.read(buffer);
    const auto* p = static_cast<const uint8_t*>(buffer.data().data());
    if (buffer.size() == 7 && p[0] == IN_OPCODE_STATUS_ACK && p[1] == OUT_OPCODE_ZLIB && p[3] == index) {
      ASSERT_EQ(p[2], ERROR_OK);
      return;
    }
  }
}

TEST(DrawingSession, ObjectsAndAnimatorsThroughTheLink) {
  test::LiveServer sim;
  asio::io_context io;
  test::PhoneSocket ws(io);
  test::connect_phone(ws, sim);

  // First stream: a panel with a text, and an animator that the next reset must remove.
  Deflater first;
  ws.write(asio::buffer(zlib_block(
      0, true,
      first.compress(concat({add_object(OBJ_TYPE_RECT_FILLED, 1, 0), set_xy(1, 10, 20), set_rect(1, 100, 40, 4, 0),
                             set_color(1, 0xFF00FF00), add_object(OBJ_TYPE_TEXT, 2, 0xFFFF), set_xy(2, 16, 24),
                             set_text(2, 0, 1.0, 0, "Speed 42"),
                             set_animator_small(1, 7, 2, 0, 0, 1.0, 300)})))));
  wait_zlib_ack(ws, 0);
  // A new stream: the reset drops animator 7 before this block's animator is made.
  Deflater second;
  ws.write(asio::buffer(zlib_block(1, true, second.compress(set_animator_small(1, 1, 1, 0, 0, 2.0, 1000)))));
  wait_zlib_ack(ws, 1);

  Scene& scene = sim.app.scene;
  std::lock_guard lock(scene.lock);  // the tick sender advances the same clock
  const std::string tree = scene.get_ascii_tree();
  EXPECT_NE(tree.find("[ID:  1]RECT_FILLED"), std::string::npos) << tree;
  EXPECT_NE(tree.find("text='Speed 42'"), std::string::npos) << tree;
  EXPECT_EQ(scene.tree.order, (std::vector<uint16_t>{DRAW_OBJ_ID_ROOT_SCREEN, 1, 2}));
  ASSERT_EQ(scene.animators.size(), 1u);
  ASSERT_NE(scene.animators.find(1), nullptr);

  // Frames already run by the ticks moved x; count ten more from here, on a clock that has
  // started and has no time left over.
  if (scene.virt_time == 0.0) scene.advance_to_time(1.0);
  scene.anim_accumulator = 0.0;
  const double x0 = scene.tree.objects.at(1).x;
  const double y0 = scene.tree.objects.at(1).y;
  const int64_t frames0 = scene.frame_count;
  EXPECT_TRUE(scene.advance_to_time(scene.virt_time + 10 * FRAME_TIME_S + 0.001));
  EXPECT_EQ(scene.frame_count, frames0 + 10);
  EXPECT_DOUBLE_EQ(scene.tree.objects.at(1).x, x0 + 10 * 2.0);
  EXPECT_DOUBLE_EQ(scene.tree.objects.at(1).y, y0);
}

}  // namespace
}  // namespace ostrelws
