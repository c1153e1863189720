/*
 * Checks how one text frame is decoded into a kind, a type name, its fields and, when it cannot be
 * used, a problem text. A parameterised test puts a list of frames through the same comparisons,
 * and a single test looks at how field values are kept.
 */
#include "protocol/viewer_sync_message.h"

#include <gtest/gtest.h>

#include <string>

namespace ostrelws {
namespace {

struct FrameCase {
  std::string text;
  ViewerSyncKind kind;
  std::string type;  // for frames that are not ignored
  std::string problem_start;  // for ignored ones
};

class ViewerSyncFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(ViewerSyncFrames, DecodesKindTypeAndProblem) {
  const FrameCase& c = GetParam();
  const ViewerSyncMessage m = decode_viewer_sync_message(c.text);
  EXPECT_EQ(m.kind, c.kind) << c.text;
  EXPECT_EQ(m.type, c.type) << c.text;
  // Only the start is compared, because the text after it can carry the details of a JSON error.
  // An empty start matches everything, so the next check makes sure a problem is present exactly
  // when one is expected.
  EXPECT_EQ(m.problem.substr(0, c.problem_start.size()), c.problem_start) << c.text;
  EXPECT_EQ(m.problem.empty(), c.problem_start.empty()) << c.text;
  // An Unknown message must carry an object as well, so its fields can be looked up like those of
  // a known one.
  if (m.kind != ViewerSyncKind::Ignored) {
    EXPECT_TRUE(m.fields.is_object());
  }
}

// Valid JSON that is not an object and text that is not JSON get different problem texts. A raw ff
// byte counts as malformed because it is not UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Frames, ViewerSyncFrames,
    ::testing::Values(FrameCase{R"({"type":"hello"})", ViewerSyncKind::Hello, "hello", ""},
                      FrameCase{R"({"type":"battery","level":"57"})", ViewerSyncKind::Battery, "battery", ""},
                      FrameCase{R"({"type":"ambient","lux":3})", ViewerSyncKind::Ambient, "ambient", ""},
                      FrameCase{R"({"type":"power_button"})", ViewerSyncKind::PowerButton, "power_button", ""},
                      FrameCase{R"({"type":"quaternion","w":1})", ViewerSyncKind::Quaternion, "quaternion", ""},
                      FrameCase{R"({"type":"display","on":false})", ViewerSyncKind::Display, "display", ""},
                      // Names are matched exactly, and a missing or non-text type is named for the log.
                      FrameCase{R"({"type":"Hello"})", ViewerSyncKind::Unknown, "Hello", ""},
                      FrameCase{R"({"lux":3})", ViewerSyncKind::Unknown, "None", ""},
                      FrameCase{R"({"type":null})", ViewerSyncKind::Unknown, "null", ""},
                      FrameCase{R"({"type":["hello"]})", ViewerSyncKind::Unknown, R"(["hello"])", ""},
                      FrameCase{"[1,2]", ViewerSyncKind::Ignored, "", "non-object frame ignored"},
                      FrameCase{R"("hello")", ViewerSyncKind::Ignored, "", "non-object frame ignored"},
                      FrameCase{R"({"type":"hello")", ViewerSyncKind::Ignored, "", "malformed JSON ignored: "},
                      FrameCase{"", ViewerSyncKind::Ignored, "", "malformed JSON ignored: "},
                      FrameCase{"{\"type\":\"\xff\"}", ViewerSyncKind::Ignored, "", "malformed JSON ignored: "}));

TEST(ViewerSyncMessage, KeepsTheOtherFieldsForTheServer) {
  const ViewerSyncMessage m = decode_viewer_sync_message(R"({"type":"quaternion","x":0.5,"w":"0.25"})");
  // Values keep their JSON type: x stays a number and w stays the text 0.25, so turning text into
  // a number is left to whoever reads the field.
  EXPECT_EQ(m.fields.at("x"), 0.5);
  EXPECT_EQ(m.fields.at("w"), "0.25");
}

}  // namespace
}  // namespace ostrelws
