/*
 * Checks general helpers: digests, number and hex text, image type detection, the program folder,
 * wall time and whole-number parsing. Several tests run a table of inputs against the exact
 * result, including inputs that must be refused.
 */
#include "base/util.h"

#include <ctime>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace ostrelws {
namespace {

Bytes ascii(std::string_view s) { return Bytes(s.begin(), s.end()); }

TEST(Util, ShortDigestIsTheSha256Prefix) {
  // Sixteen digits are the first 8 of the 32 bytes in a SHA-256 digest.
  EXPECT_EQ(_short_digest(ascii("abc")), "ba7816bf8f01cfea");
  EXPECT_EQ(_short_digest({}), "e3b0c44298fc1c14");
}

TEST(Util, Md5HexIsTheFullDigest) {
  EXPECT_EQ(_md5_hex(ascii("abc")), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(_md5_hex({}), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(Util, RealTextKeepsAPoint) {
  // A whole value gets .0 added so that it still reads as a real number, but 1e+16, which has an
  // exponent, stays as it is.
  const std::pair<double, std::string_view> cases[] = {
      {-50.0, "-50.0"}, {0.0, "0.0"}, {0.1, "0.1"}, {-12.5, "-12.5"}, {1e16, "1e+16"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(real_text(value), text) << value;
  // Only the appended number decides whether a point is added, not the text before it.
  std::string line = "x=1.5, y=";
  append_real_text(line, 2.0);
  EXPECT_EQ(line, "x=1.5, y=2.0");
}

TEST(Util, MimeFromLeadingBytes) {
  struct Case {
    Bytes data;
    std::string_view mime;
  };
  // PNG needs all 8 signature bytes, so 7 of them give the general type, while two bytes are
  // enough for JPEG. Data shorter than a signature, even empty, has to be handled.
  const Case cases[] = {
      {{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00}, "image/png"},
      {{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A}, "application/octet-stream"},
      {{0xFF, 0xD8}, "image/jpeg"},
      {{0xFF}, "application/octet-stream"},
      {ascii("GIF89a"), "application/octet-stream"},
      {{}, "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(_mime_from_image_bytes(c.data), c.mime);
}

TEST(Util, HexRoundTrip) {
  const Bytes all = [] {
    Bytes b;
    for (int v = 0; v < 256; ++v) b.push_back(static_cast<uint8_t>(v));
    return b;
  }();
  EXPECT_EQ(to_hex(Bytes{0x00, 0xAB, 0x7F}), "00ab7f");
  std::string line = "data=";
  append_hex(line, Bytes{0x10, 0xFF});
  EXPECT_EQ(line, "data=10ff");
  EXPECT_EQ(from_hex(to_hex(all)), all);
}

TEST(Util, FromHex) {
  struct Case {
    std::string_view text;
    // No value means the text was refused, which differs from the empty Bytes that empty text
    // gives.
    std::optional<Bytes> bytes;
  };
  // Whitespace is skipped even between the two digits of a byte, so F, tab, F is 0xFF. An odd
  // number of digits, a 0x prefix or a dash refuses the whole text.
  const Case cases[] = {
      {"00aB7F", Bytes{0x00, 0xAB, 0x7F}},
      {" 0a\n F\tF ", Bytes{0x0A, 0xFF}},
      {"", Bytes{}},
      {"abc", std::nullopt},
      {"zz", std::nullopt},
      {"0x12", std::nullopt},
      {"12-34", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(from_hex(c.text), c.bytes) << c.text;
}

TEST(Util, ProgramDirHoldsTheRunningExecutable) {
  // Holds only while the test executable is named protocol_tests.
  EXPECT_TRUE(std::filesystem::exists(program_dir() / "protocol_tests"));
}

TEST(Util, WallTimeIsSecondsSince1970) {
  const double before = static_cast<double>(std::time(nullptr));
  const double now = wall_time_s();
  EXPECT_GE(now, before);
  EXPECT_LT(now, before + 2);
}

TEST(WholeNumberText, TakesOnlyTextThatIsAllOneInteger) {
  // A leading space or plus sign is accepted, a trailing space is not, and twenty nines are
  // refused because they do not fit int64_t.
  const std::pair<std::string, std::optional<int64_t>> cases[] = {
      {"12", 12},       {"-3", -3},         {"+7", 7},           {" 5", 5},
      {"", std::nullopt}, {"5 ", std::nullopt}, {"0 > 1", std::nullopt}, {"1.5", std::nullopt},
      {"x", std::nullopt}, {"99999999999999999999", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(whole_number_text(text), want) << '"' << text << '"';
}

}  // namespace
}  // namespace ostrelws
