// A log replayed offline: commands at their packets' moments, animations on the log's own
// time however long the gaps, a step's packet cut after it, the interpreter's stamps on the
// log's time, and the same picture however the moment was reached.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "phone_commands.h"
#include "replay_log_lines.h"
#include "viewer/offline_render.h"
#include "viewer/offline_replay.h"

namespace ostrelws {
namespace {

using namespace phone;
using Rgb = std::array<int, 3>;

constexpr uint16_t BOX = 1;
constexpr double START = 1.8e9;  // a recorded log's times are seconds since 1970

Rgb at(const RgbaImage& image, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * image.w + x) * 4;
  return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
}

const Rgb BLACK{0, 0, 0};
const Rgb RED{255, 0, 0};
const Rgb GREEN{0, 255, 0};

// A red 20 x 20 box at (10, 100) that an X animator moves half a pixel per 15 ms frame
// (33.3 pixels a second), and nothing else for 20 s.
ReplayLog moving_box() {
  return test::parse_lines({
      test::log_line(START, add_object(OBJ_TYPE_RECT_FILLED, BOX, DRAW_OBJ_ID_ALL), 1),
      test::log_line(START, set_rect(BOX, 20, 20, 0, 0), 1),
      test::log_line(START, set_xy(BOX, 10, 100), 1),
      test::log_line(START, set_color(BOX, 0xFFFF0000), 1),
      test::log_line(START + 1.0, set_animator(BOX, 1, 1, ANIM_FLAG_FULL, 0, 0.5, 1e6), 2),
      test::log_line(START + 21.0, set_color(BOX, 0xFFFF0000), 3),
  });
}

// The box's left edge on its row: the first red pixel.
int box_left(const RgbaImage& picture) {
  for (int x = 0; x < picture.w; ++x) {
    if (at(picture, x, 110) == RED) return x;
  }
  return -1;
}

TEST(OfflineReplay, AnimationsRunOnTheLogsTimeAcrossGapsLongerThanTheClocksCap) {
  const struct {
    double t;
    int left;  // 10 + 0.5 px per frame since the animator came at 1 s
  } cases[] = {{0.5, 10}, {1.0, 10}, {4.0, 110}, {12.0, 376}};
  OfflineReplay replay(moving_box(), nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    replay.play_to(c.t);
    const int left = box_left(replay.picture(1));
    // The frame that falls on the moment itself may or may not have run: half a pixel.
    EXPECT_GE(left, c.left - 1);
    EXPECT_LE(left, c.left + 1);
  }
}

TEST(OfflineReplay, OneMomentGivesOnePictureHoweverItWasReached) {
  OfflineReplay straight(moving_box(), nullptr);
  straight.play_to(7.25);
  const RgbaImage direct = straight.picture(2);
  OfflineReplay stepped(moving_box(), nullptr);
  for (const double t : {0.0, 0.7, 1.0, 3.3333, 7.0}) {
    stepped.play_to(t);
    stepped.picture(1);
  }
  stepped.play_to(7.25);
  EXPECT_EQ(stepped.picture(2).pixels, direct.pixels);
  EXPECT_EQ(direct.w, 1280);
  stepped.play_to(3.0);  // forward only: an earlier moment changes nothing
  EXPECT_EQ(stepped.picture(2).pixels, direct.pixels);
}

TEST(OfflineReplay, AStepsPacketIsCutAfterIt) {
  const ReplayLog log = test::parse_lines({
      test::log_line(START, add_object(OBJ_TYPE_RECT_FILLED, BOX, DRAW_OBJ_ID_ALL), 1),
      test::log_line(START, set_rect(BOX, 20, 20, 0, 0), 1),
      test::log_line(START, set_xy(BOX, 10, 100), 1),
      test::log_line(START, set_color(BOX, 0xFFFF0000), 1),
      test::log_line(START + 2.5, set_color(BOX, 0xFF00FF00), 2),
      test::log_line(START + 2.5, set_xy(BOX, 200, 100), 2),
  });
  const struct {
    int64_t step;
    double moment;
    Rgb at_10;
    Rgb at_200;
  } cases[] = {{3, 0.0, RED, BLACK}, {4, 2.5, GREEN, BLACK}, {5, 2.5, BLACK, GREEN}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    OfflineReplay replay(log, nullptr);
    EXPECT_DOUBLE_EQ(replay.step_time(c.step), c.moment);
    replay.play_to_step(c.step);
    const RgbaImage picture = replay.picture(1);
    EXPECT_EQ(at(picture, 15, 110), c.at_10);
    EXPECT_EQ(at(picture, 205, 110), c.at_200);
  }
  OfflineReplay replay(log, nullptr);
  EXPECT_THROW(replay.step_time(6), std::out_of_range);
}

// A warm ring that turns another colour within 0.35 s stays warm until then: the hold is
// stamped by the interpreter's clock and ended by the document's, both the log's time.
TEST(OfflineReplay, TheInterpreterStampsWithTheLogsTime) {
  const ReplayLog log = test::parse_lines({
      test::log_line(START, add_object(OBJ_TYPE_ELLIPSE, BOX, DRAW_OBJ_ID_ALL), 1),
      test::log_line(START, set_xy(BOX, 320, 200), 1),
      test::log_line(START, set_radial(BOX, 50, 50, 0, 0), 1),
      test::log_line(START, set_pen(BOX, 0, 0, 6), 1),
      test::log_line(START + 1.0, set_color(BOX, 0xFFFF0000), 2),
      test::log_line(START + 1.1, set_color(BOX, 0xFF00FF00), 3),
  });
  const auto count = [](const RgbaImage& picture, const Rgb& colour) {
    int n = 0;
    for (int y = 0; y < picture.h; ++y) {
      for (int x = 0; x < picture.w; ++x) n += at(picture, x, y) == colour;
    }
    return n;
  };
  OfflineReplay replay(log, nullptr);
  replay.play_to(1.2);
  const RgbaImage held = replay.picture(1);
  EXPECT_GT(count(held, RED), 100);
  EXPECT_EQ(count(held, GREEN), 0);
  replay.play_to(1.5);
  const RgbaImage after = replay.picture(1);
  EXPECT_EQ(count(after, RED), 0);
  EXPECT_GT(count(after, GREEN), 100);
}

TEST(OfflineReplay, ALogWithoutCommandsIsRefused) {
  EXPECT_THROW(OfflineReplay(test::parse_lines({"not json", ""}), nullptr), std::invalid_argument);
}

TEST(VideoSpan, WhatARequestAsksOfALog) {
  const struct {
    VideoRequest request;
    double from, to;
    int64_t frames;  // 0: refused
  } cases[] = {
      {{}, 0.0, 6.0, 180},  // the whole log at 30 fps, its last picture held for a second
      {{.from = 1.0, .to = 2.5, .fps = 24}, 1.0, 2.5, 36},
      {{.from = 4.0, .to = 64.0}, 4.0, 64.0, 1800},  // past the log's end
      {{.from = 2.0, .to = 2.0}, 2.0, 2.0, 1},  // one still
      {{.to = {}, .fps = 0}, 0, 0, 0},
      {{.to = {}, .fps = 121}, 0, 0, 0},
      {{.to = {}, .scale = 5}, 0, 0, 0},
      {{.from = -1.0, .to = {}}, 0, 0, 0},
      {{.from = 3.0, .to = 2.0}, 0, 0, 0},
      {{.to = 1e12}, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request.fps);
    const auto span = video_span(5.0, c.request);
    if (c.frames == 0) {
      EXPECT_TRUE(std::holds_alternative<std::string>(span));
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<render::VideoSpan>(span)) << std::get<std::string>(span);
    const render::VideoSpan& s = std::get<render::VideoSpan>(span);
    EXPECT_EQ(s.from, c.from);
    EXPECT_EQ(s.to, c.to);
    EXPECT_EQ(s.frame_count(), c.frames);
  }
}

}  // namespace
}  // namespace ostrelws
