/*
 * Runs the cache inspector over throwaway directories and checks both what it prints and what it
 * writes. Each test moves into a temporary working directory, fills it with small files, and calls
 * inspect, which captures standard output and returns it as lines. The assertions then look up a
 * file's "Processing" line and the result line after it, and read the PNGs back from
 * cache/inspected. Paths are relative, so the temporary directory must exist before the first
 * write.
 */
#include "tools/cache_inspector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "codecs/png_codec.h"
#include "scene/cache_persistence.h"
#include "temp_cwd.h"
#include "test_fonts.h"
#include "tools/sif2_builder.h"

namespace ostrelws {
namespace {

namespace fs = std::filesystem;

// The eight bytes that begin every PNG file.
const std::string PNG_SIGNATURE = "\x89PNG\r\n\x1a\n";

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before the inspector can open it.
void write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string, so a missing output fails the signature
// check instead of throwing.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The line printed right after `line`, or "" when `line` is missing or last.
std::string line_after(const std::vector<std::string>& lines, const std::string& line) {
  auto it = std::find(lines.begin(), lines.end(), line);
  return it == lines.end() || it + 1 == lines.end() ? "" : *(it + 1);
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A PNG holds its width big-endian in bytes 16 to 19. The low two are enough for widths below
// 65536, and the casts keep a byte of 0x80 or more from turning negative. The string must have at
// least 20 bytes.
int png_width(const std::string& png) {
  return (static_cast<uint8_t>(png[18]) << 8) | static_cast<uint8_t>(png[19]);
}

// EXPECT lets the function go on after a wrong result, so the capture is ended in either case and
// the output is still returned.
std::vector<std::string> inspect(const fs::path& directory, bool expected_result = true) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(inspect_dir(directory), expected_result);
  return lines_of(testing::internal::GetCapturedStdout());
}

TEST(CacheInspector, WritesImagesAndFontTablesAndReportsBrokenFiles) {
  test::TempCwd cwd;
  fs::create_directory("cache");
  const uint8_t rgb[3 * 2 * 3] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9, 90, 90, 90, 200, 200, 200};
  // Four extra bytes follow the PNG, as in an uploaded image with its checksum trailer.
  write("cache/image_3.bin", encode_png_rgb(rgb, 3, 2) + "\x12\x34\x56\x78");
  const Bytes font = build_sif2(test::DEJAVU_SANS, {16, {{0x20, 0x7E}}, 4}).file;
  write("cache/font_5.bin", test::as_string(font));
  write("cache/image_7.bin", "not an image at all");
  write("cache/image_9.bin", "ZUK " + std::string(40, '\x01'));
  // Promises 95 glyph records and holds none.
  write("cache/font_8.bin", test::as_string(font).substr(0, 12));
  write("cache/notes.txt", "skipped");
  // Sparse: larger than any upload, without costing the disk.
  write("cache/image_11.bin", "");
  fs::resize_file("cache/image_11.bin", MAX_CACHE_FILE_BYTES + 1);

  const std::vector<std::string> lines = inspect("cache");

  EXPECT_EQ(lines.front(), "Inspecting cache directory: cache");
  EXPECT_EQ(line_after(lines, "Processing image: image_3.bin"), "  -> Saved to cache/inspected/image_3.png");
  const std::string image = read("cache/inspected/image_3.png");
  // This has to stop the test on failure, because png_width indexes bytes 18 and 19 and an empty
  // file has none.
  ASSERT_TRUE(image.starts_with(PNG_SIGNATURE));
  // The end chunk's type and checksum are the last bytes of a PNG, so ending here proves the four
  // trailer bytes were not copied.
  EXPECT_TRUE(image.ends_with(std::string("IEND\xae\x42\x60\x82", 8)));
  EXPECT_EQ(png_width(image), 3);

  EXPECT_TRUE(contains(lines, "Processing font: font_5.bin"));
  EXPECT_TRUE(read("cache/inspected/font_5_table.png").starts_with(PNG_SIGNATURE));

  const struct {
    std::string kind;
    std::string name;
  } broken[] = {{"image", "image_7.bin"}, {"image", "image_9.bin"}, {"image", "image_11.bin"}, {"font", "font_8.bin"}};
  for (const auto& file : broken) {
    // Just the prefix is compared, which leaves the wording of the decoder's error free to change.
    EXPECT_TRUE(line_after(lines, "Processing " + file.kind + ": " + file.name)
                    .starts_with("  -> Error decoding " + file.kind + " " + file.name + ": "))
        << file.name;
  }
  // Four images and two fonts: a broken file does not end the run, and notes.txt is not counted.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("Processing"); }),
            6);
  std::set<std::string> written;
  for (const auto& entry : fs::directory_iterator("cache/inspected")) written.insert(entry.path().filename());
  // Comparing the whole set shows that no broken file left a partial output behind. A set is used
  // because directory iteration has no fixed order.
  EXPECT_EQ(written, (std::set<std::string>{"font_5_table.png", "image_3.png"}));
  for (const std::string& line : lines) EXPECT_EQ(line.find("notes.txt"), std::string::npos);
}

TEST(CacheInspector, AMissingDirectoryIsReportedAndNothingIsWritten) {
  test::TempCwd cwd;
  write("plain_file", "not a folder");
  // A path that exists but is a plain file gets the same message as one that is absent, and that
  // message is the entire output.
  for (const char* directory : {"cache", "plain_file"}) {
    const std::string expected = std::string("Error: Directory ") + directory + " does not exist.";
    EXPECT_EQ(inspect(directory, false), std::vector<std::string>{expected});
  }
  EXPECT_FALSE(fs::exists("cache"));
}

}  // namespace
}  // namespace ostrelws
