/*
 * Checks how a scene's image and font slots go to the cache folder and come back, together with
 * their CRCs in the cache index. Tests either fill slots, call save_cache and look at the files,
 * or write files by hand, call load_cache and look at slots, index and log. Both functions use the
 * relative path cache, so each test gets a working folder of its own from TempCwd. An image's CRC
 * is read from the end of its bytes, a font's from a .crc file beside it.
 */
#include "scene/cache_persistence.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "log_capture.h"
#include "scene/scene.h"
#include "temp_cwd.h"
#include "test_scene.h"

namespace ostrelws {
namespace {

namespace fs = std::filesystem;

const Bytes PNG_WITH_CRC = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0x42, 0x78, 0x56, 0x34, 0x12};
const Bytes SIF2 = {'S', 'I', 'F', '2', 1, 2, 3, 4, 5};

Bytes read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const fs::path& path, const Bytes& data) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                              static_cast<std::streamsize>(data.size()));
}

// Keeps the order of the index, so that a test can check it along with the keys.
std::vector<std::pair<int, int>> meta_keys(const Scene& scene) {
  std::vector<std::pair<int, int>> keys;
  for (const auto& [key, crc] : scene.cache_index.crcs) keys.push_back(key);
  return keys;
}

// Members are built in this order and destroyed in reverse, so the temporary working folder is
// there for the scene's whole life.
struct CachePersistence : ::testing::Test {
  test::TempCwd cwd;
  test::TestScene scene;
};

TEST_F(CachePersistence, RestartKeepsImagesFontsAndTheirUploadCrcs) {
  scene.images.slots[5] = PNG_WITH_CRC;
  scene.cache_index.crcs.insert_or_assign({CACHE_TYPE_IMAGE, 5}, 0x12345678);
  scene.fonts.slots[9] = SIF2;
  scene.cache_index.crcs.insert_or_assign({CACHE_TYPE_FONT, 9}, 0xCAFEF00D);
  scene.images.slots[CACHE_NON_PERSISTENT_SLOT] = PNG_WITH_CRC;
  save_cache(scene);

  EXPECT_EQ(read_bytes("cache/image_5.bin"), PNG_WITH_CRC);
  EXPECT_EQ(read_bytes("cache/font_9.bin"), SIF2);
  // The side file holds the four bytes of 0xCAFEF00D with the low byte first.
  EXPECT_EQ(read_bytes("cache/font_9.crc"), (Bytes{0x0D, 0xF0, 0xFE, 0xCA}));
  EXPECT_FALSE(fs::exists("cache/image_127.bin"));

  // A second scene in the same working folder plays the restart: it shares nothing with the first
  // but the files.
  test::TestScene restarted;
  test::LogCapture log(restarted.log);
  load_cache(restarted);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"SCENE: Loaded 1 images and 1 fonts from cache"});
  EXPECT_EQ(restarted.images.slots.at(5), PNG_WITH_CRC);
  EXPECT_EQ(restarted.fonts.slots.at(9), SIF2);
  EXPECT_EQ(*restarted.cache_index.crcs.find({CACHE_TYPE_IMAGE, 5}), 0x12345678u);
  EXPECT_EQ(*restarted.cache_index.crcs.find({CACHE_TYPE_FONT, 9}), 0xCAFEF00Du);
  // Loaded items are cached, not bound.
  EXPECT_FALSE(restarted.textures.picture(5));
  EXPECT_FALSE(restarted.fonts.active.contains(9));
}

TEST_F(CachePersistence, LoadOrderAndFilesWithoutACrc) {
  fs::create_directory("cache");
  write_bytes("cache/font_3.bin", SIF2);  // no side file: the phone will upload it again
  write_bytes("cache/image_12.bin", PNG_WITH_CRC);
  write_bytes("cache/image_2.bin", {0xAA, 0xBB});  // too short for a trailer
  write_bytes("cache/image_127.bin", PNG_WITH_CRC);
  write_bytes("cache/font_7.crc", {1, 2, 3, 4});  // a side file without its font
  load_cache(scene);

  // Slot 2 comes before 12, by number; sorted as text, image_12.bin would be first. Image 127 and
  // font 3 are loaded as well but get no index entry.
  EXPECT_EQ(meta_keys(scene), (std::vector<std::pair<int, int>>{{CACHE_TYPE_IMAGE, 2}, {CACHE_TYPE_IMAGE, 12}}));
  // An image without room for a CRC is still indexed, with 0, while a font without a side file is
  // not indexed at all.
  EXPECT_EQ(*scene.cache_index.crcs.find({CACHE_TYPE_IMAGE, 2}), 0u);
  EXPECT_EQ(scene.images.slots.at(CACHE_NON_PERSISTENT_SLOT), PNG_WITH_CRC);
  EXPECT_EQ(scene.fonts.slots.at(3), SIF2);
  EXPECT_FALSE(scene.fonts.slots.contains(7));
}

TEST_F(CachePersistence, JunkNamesAreReportedOrIgnoredAndTheRestLoads) {
  fs::create_directories("cache/inspected");
  write_bytes("cache/image_4.bin", PNG_WITH_CRC);
  write_bytes("cache/font_6.bin", SIF2);
  write_bytes("cache/font_6.crc", {1, 2});  // broken side file: font loads, CRC does not
  // These have the right beginning and ending but no acceptable slot number: a leading zero, a
  // sign, a fraction, letters, nothing, or a value beyond 127. Such names are reported, whereas
  // names outside the pattern, as in the next list, are passed over.
  for (const char* name : {"image_abc.bin", "image_.bin", "image_05.bin", "image_128.bin", "image_-1.bin",
                           "image_+3.bin", "font_99999999999.bin", "image_1.5.bin"}) {
    write_bytes(fs::path("cache") / name, PNG_WITH_CRC);
  }
  for (const char* name : {"simulator_settings.json", "image_4.bin.tmp", "notes.txt", "image_8.png", "fontx_1.bin"}) {
    write_bytes(fs::path("cache") / name, PNG_WITH_CRC);
  }
  // A folder under an image's name must be reported like a bad file and not end the load.
  fs::create_directory("cache/image_9.bin");
  write_bytes("cache/image_10.bin", {});
  // One byte over the limit is enough for a refusal; resizing gets there without writing the
  // content.
  fs::resize_file("cache/image_10.bin", MAX_CACHE_FILE_BYTES + 1);

  test::LogCapture log(scene.log);
  load_cache(scene);
  std::string out;
  for (const std::string& line : log.lines()) out += line + "\n";

  for (const char* name : {"image_abc.bin", "image_.bin", "image_05.bin", "image_128.bin", "image_-1.bin",
                           "image_+3.bin", "font_99999999999.bin", "image_1.5.bin", "image_9.bin", "image_10.bin",
                           "font_6.crc"}) {
    EXPECT_NE(out.find(std::string("ERROR: Failed to load cache file ") + name + ": "), std::string::npos) << name;
  }
  for (const char* name : {"simulator_settings.json", "image_4.bin.tmp", "notes.txt", "image_8.png", "inspected"}) {
    EXPECT_EQ(out.find(name), std::string::npos) << name;
  }
  EXPECT_NE(out.find("SCENE: Loaded 1 images and 1 fonts from cache"), std::string::npos);
  EXPECT_EQ(scene.images.slots.size(), 1u);
  EXPECT_EQ(scene.images.slots.at(4), PNG_WITH_CRC);
  EXPECT_EQ(scene.fonts.slots.size(), 1u);
  // Font 6 is loaded but missing here, because its two-byte side file gave no CRC.
  EXPECT_EQ(meta_keys(scene), (std::vector<std::pair<int, int>>{{CACHE_TYPE_IMAGE, 4}}));
}

TEST_F(CachePersistence, MissingFolderLoadsNothingSilently) {
  test::LogCapture log(scene.log);
  load_cache(scene);
  // A missing folder is a normal start: no error, and no line about 0 images either.
  EXPECT_TRUE(log.lines().empty());
  EXPECT_TRUE(scene.cache_index.crcs.empty());
}

TEST_F(CachePersistence, OneSlotWritesOnlyWhatItNames) {
  scene.images.slots[5] = PNG_WITH_CRC;
  scene.fonts.slots[5] = SIF2;
  scene.images.slots[CACHE_NON_PERSISTENT_SLOT] = PNG_WITH_CRC;
  // Filled so that the sound case shows sounds are not saved, rather than just finding an empty
  // slot.
  scene.sounds.slots[5] = SIF2;
  struct Case {
    int slot;
    int typ;
    std::vector<std::string> files;
  };
  const std::vector<Case> cases = {
      {5, CACHE_TYPE_IMAGE, {"image_5.bin"}},
      {5, CACHE_TYPE_FONT, {"font_5.bin"}},  // no CRC known, so no side file
      {5, CACHE_TYPE_SOUND, {}},
      {6, CACHE_TYPE_IMAGE, {}},
      {CACHE_NON_PERSISTENT_SLOT, CACHE_TYPE_IMAGE, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.slot << "/" << c.typ);
    // Starting without the folder means that the listing shows only what this one call wrote. The
    // call may write nothing, so the folder need not exist afterwards.
    fs::remove_all("cache");
    save_cache(scene, c.slot, c.typ);
    std::vector<std::string> files;
    if (fs::exists("cache")) {
      for (const auto& e : fs::directory_iterator("cache")) files.push_back(e.path().filename().string());
    }
    // No case expects more than one file, so the unspecified order of directory_iterator does not
    // matter.
    EXPECT_EQ(files, c.files);
  }
}

TEST_F(CachePersistence, FilesAreReplacedWholeAndStaleCrcsDropped) {
  scene.fonts.slots[9] = SIF2;
  scene.cache_index.crcs.insert_or_assign({CACHE_TYPE_FONT, 9}, 7);
  save_cache(scene, 9, CACHE_TYPE_FONT);
  ASSERT_TRUE(fs::exists("cache/font_9.crc"));

  // Four bytes after nine: writing over the old file without cutting it would leave its tail
  // behind.
  scene.fonts.slots[9] = {'S', 'I', 'F', '2'};
  scene.cache_index.crcs.erase({CACHE_TYPE_FONT, 9});
  save_cache(scene, 9, CACHE_TYPE_FONT);
  EXPECT_EQ(read_bytes("cache/font_9.bin"), (Bytes{'S', 'I', 'F', '2'}));
  // A side file left from the first save would give the new bytes the old CRC, 7, at the next
  // load.
  EXPECT_FALSE(fs::exists("cache/font_9.crc"));
  EXPECT_FALSE(fs::exists("cache/font_9.bin.tmp"));
}

TEST_F(CachePersistence, APlantedLinkIsNotFollowedOutOfTheFolder) {
  const fs::path outside = cwd.dir() / "outside.txt";
  write_bytes(outside, {'k', 'e', 'e', 'p'});
  fs::create_directory("cache");
  // One link sits on the temporary name of slot 5, the other on the final name of slot 6. Writing
  // through either would change outside.txt.
  fs::create_symlink(outside, "cache/image_5.bin.tmp");
  fs::create_symlink(outside, "cache/image_6.bin");
  scene.images.slots[5] = PNG_WITH_CRC;
  scene.images.slots[6] = PNG_WITH_CRC;
  save_cache(scene);
  EXPECT_EQ(read_bytes(outside), (Bytes{'k', 'e', 'e', 'p'}));
  EXPECT_EQ(read_bytes("cache/image_5.bin"), PNG_WITH_CRC);
  // The link itself is replaced by a regular file; its target stays as it was.
  EXPECT_FALSE(fs::is_symlink("cache/image_6.bin"));
  EXPECT_EQ(read_bytes("cache/image_6.bin"), PNG_WITH_CRC);
}

TEST_F(CachePersistence, WriteFailuresReachTheCaller) {
  scene.images.slots[5] = PNG_WITH_CRC;
  write_bytes("cache", {1});  // a file where the folder belongs
  EXPECT_ANY_THROW(save_cache(scene, 5, CACHE_TYPE_IMAGE));
  fs::remove("cache");
  fs::create_directories("cache/image_5.bin");  // a folder where the file belongs
  EXPECT_ANY_THROW(save_cache(scene, 5, CACHE_TYPE_IMAGE));
  // The failed save also has to remove its temporary file.
  EXPECT_FALSE(fs::exists("cache/image_5.bin.tmp"));
}

}  // namespace
}  // namespace ostrelws
