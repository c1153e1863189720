/*
 * Checks which files read_stock_fonts accepts from a folder and the slot each one fills. Every
 * test works in its own temporary folder, writes small files there and compares the returned map
 * of slots to bytes. Unsuitable entries are left out without affecting the others, and a folder
 * that does not exist gives an empty map.
 */
#include "scene/stock_fonts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace ostrelws {
namespace {

namespace fs = std::filesystem;

constexpr const char* SMALL = "stock_slot0_22px.sif2";
constexpr const char* MEDIUM = "stock_slot1_43px.sif2";

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

class StockFontFolder : public testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the path, so tests in this fixture do not share files.
    dir_ = fs::path(testing::TempDir()) /
           testing::UnitTest::GetInstance()->current_test_info()->name();
    empty_folder();
  }
  void TearDown() override { fs::remove_all(dir_); }

  void empty_folder() {
    // Clearing first removes anything an interrupted earlier run left behind.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }

  void write(const std::string& name, const std::string& content) {
    // Binary mode stops line ending translation from changing the bytes. The temporary stream
    // closes at the end of the statement, so the file is complete before it is read.
    std::ofstream(dir_ / name, std::ios::binary) << content;
  }

  fs::path dir_;
};

struct FolderCase {
  const char* name;
  std::map<std::string, std::string> files;
  std::map<int, std::string> expected;
};

TEST_F(StockFontFolder, TakesOnlyNamedSif2FilesOfAtLeastEightBytes) {
  // Eight bytes is the shortest accepted file: SIF2abcd passes and SIF2abc, with seven, does not.
  // The magic and the file names are case-sensitive.
  const FolderCase cases[] = {
      {"both fonts", {{SMALL, "SIF2\x01\x02\x03\x04"}, {MEDIUM, "SIF2 medium font"}},
       {{STOCK_FONT_SLOT_SMALL, "SIF2\x01\x02\x03\x04"}, {STOCK_FONT_SLOT_MEDIUM, "SIF2 medium font"}}},
      {"one byte short", {{SMALL, "SIF2abc"}, {MEDIUM, "SIF2abcd"}},
       {{STOCK_FONT_SLOT_MEDIUM, "SIF2abcd"}}},
      {"wrong magic", {{SMALL, "SIF1abcdefgh"}, {MEDIUM, "sif2abcdefgh"}}, {}},
      {"empty file", {{SMALL, ""}}, {}},
      {"other names are ignored",
       {{"stock_slot2_60px.sif2", "SIF2abcdefgh"}, {"STOCK_SLOT0_22PX.SIF2", "SIF2abcdefgh"}},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Files from the previous case would otherwise be picked up by this one.
    empty_folder();
    for (const auto& [file, content] : c.files) write(file, content);
    std::map<int, Bytes> expected;
    for (const auto& [slot, content] : c.expected) expected[slot] = bytes_of(content);
    EXPECT_EQ(read_stock_fonts(dir_), expected);
  }
}

TEST_F(StockFontFolder, AFolderWhereAFontShouldBeIsSkipped) {
  // The name matches but the entry is a directory, and the medium font must still load.
  fs::create_directories(dir_ / SMALL);
  write(MEDIUM, "SIF2abcd");
  EXPECT_EQ(read_stock_fonts(dir_), (std::map<int, Bytes>{{1, bytes_of("SIF2abcd")}}));
}

TEST_F(StockFontFolder, AMissingFolderGivesNoFonts) {
  EXPECT_TRUE(read_stock_fonts(dir_ / "absent").empty());
}

}  // namespace
}  // namespace ostrelws
