/*
 * Checks how JSON values become the text sent to the page, both through the document serializer
 * and through the writer's pixel format. The output must be plain ASCII that a strict parser
 * accepts, whatever the input holds: non-finite reals, broken UTF-8 or binary values. Records
 * written in advance pass through without being encoded again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "viewer/snapshot_json.h"
#include "viewer/snapshot_text.h"
#include "viewer/snapshot_writer.h"

namespace ostrelws {
namespace {

using nlohmann::ordered_json;

// The nesting of objects and arrays shows that the replacement is made at each level, not only at
// the top.
TEST(SnapshotText, NonFiniteRealsBecomeZeroAtAnyDepth) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  ordered_json doc = {{"a", nan}, {"b", {{"c", ordered_json::array({1.5, -inf, ordered_json::array({inf})})}}}};
  EXPECT_EQ(_snapshot_to_json_text(doc), R"({"a":0.0,"b":{"c":[1.5,0.0,[0.0]]}})");
}

// An integer and a real of equal value stay distinct, as 640 and 640.0, and negative zero keeps
// its sign.
TEST(SnapshotText, NumbersKeepTheirKind) {
  const ordered_json doc = ordered_json::array({640, 640.0, -3, 4294967295u, 0.1, 1e-7, 1e300, -0.0, true, nullptr});
  const std::string text = _snapshot_to_json_text(doc);
  EXPECT_EQ(text, "[640,640.0,-3,4294967295,0.1,1e-07,1e+300,-0.0,true,null]");
  EXPECT_EQ(ordered_json::parse(text), doc);
}

TEST(SnapshotText, StringsAreAsciiWithEscapes) {
  struct Case {
    const char* name;
    std::string text;
    std::string json;
  };
  // One replacement stands for each broken piece, not each byte: E2 82 is a valid start cut short
  // and gives one, while A0 cannot follow ED, so all three bytes of the surrogate are replaced
  // separately. The split literal stops the hex escape from swallowing the letter b.
  const Case cases[] = {
      {"plain", "HUD 42", R"("HUD 42")"},
      {"quote and backslash", "a\"b\\c", R"("a\"b\\c")"},
      {"control characters", "\n\t\r\b\f\x01\x1f", R"("\n\t\r\b\f\u0001\u001f")"},
      {"two-byte", "caf\xc3\xa9", R"("caf\u00e9")"},
      {"three-byte", "\xe2\x82\xac", R"("\u20ac")"},
      {"beyond the BMP", "\xf0\x9f\x98\x80", R"("\ud83d\ude00")"},
      {"invalid byte", "a\xff" "b", R"("a\ufffdb")"},
      {"truncated sequence", "a\xe2\x82", R"("a\ufffd")"},
      {"overlong slash", "\xc0\xaf", R"("\ufffd\ufffd")"},
      {"encoded surrogate", "\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The key has a non-ASCII letter too, because keys must be escaped just like values.
    const std::string text = _snapshot_to_json_text(ordered_json{{"k\xc3\xa9", c.text}});
    EXPECT_EQ(text, "{\"k\\u00e9\":" + c.json + "}");
    for (unsigned char byte : text) EXPECT_LT(byte, 0x80);
  }
}

TEST(SnapshotText, ValidTextReadsBackUnchanged) {
  const ordered_json doc = {{"text", "H\xc3\xa9llo \xf0\x9f\x98\x80 \"\\\n"}, {"order", {1, 2}}};
  EXPECT_EQ(ordered_json::parse(_snapshot_to_json_text(doc)), doc);
}

TEST(SnapshotText, PrewrittenRecordsAreCopiedOutAsTheyAre) {
  ordered_json doc = ordered_json::object();
  doc["objects"]["5"] = prewritten(R"({"id":5,"x":1.5})");
  doc["other"] = ordered_json::binary({1, 2, 3});  // not ours: no JSON text
  EXPECT_EQ(_snapshot_to_json_text(doc), R"({"objects":{"5":{"id":5,"x":1.5}},"other":null})");
}

TEST(SnapshotWriter, PixelsToAThousandthOfAPixel) {
  struct Case {
    double value;
    const char* text;
  };
  // Values are rounded to three decimals with trailing zeros removed, but one digit always stays
  // after the point. A small negative that rounds to nothing loses its sign, so -0.0004 gives 0.0.
  // Large values are written out in full without an exponent.
  const Case cases[] = {
      {256.94, "256.94"},
      {12.0, "12.0"},
      {-3.25, "-3.25"},
      {0.005, "0.005"},
      {204.6249, "204.625"},
      {-0.0004, "0.0"},
      {-12.0001, "-12.0"},
      {2e9, "2000000000.0"},
      {std::numeric_limits<double>::quiet_NaN(), "0.0"},
      {-std::numeric_limits<double>::infinity(), "0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string out;
    JsonWriter writer(out);
    writer.pixel(c.value);
    EXPECT_EQ(writer.view(), c.text);
  }
}

}  // namespace
}  // namespace ostrelws
