/*
 * Runs the session log operations (naming, listing, clean-up, rename, protect, delete and reveal)
 * against real files in a temporary working directory. Protection lives in the file name alone, as
 * a `_protected` ending before `.txt`, so protecting a log is a rename and can fail like one.
 * LogFolder sets up the folder and dates each file, since listing and clean-up go by modification
 * time. Most tests then check both the returned value and what is left on disk.
 */
#include "recording/log_files.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>

#include "temp_cwd.h"

namespace ostrelws {
namespace {

namespace fs = std::filesystem;

// The log folder of a fresh working directory, with files written and dated by the test.
struct LogFolder {
  // Constructed before the constructor body runs, so the relative LOG_DIR is created inside the
  // temporary directory and not where the tests were started.
  test::TempCwd cwd;
  LogFolder() { fs::create_directories(LOG_DIR); }

  void write(const std::string& name, const std::string& content, int age_s = 0) {
    // The temporary stream closes at the end of this statement, so its data is written before the
    // date is set; a later flush would move the date back to now. Binary mode keeps the byte sizes
    // exact.
    std::ofstream(fs::path(LOG_DIR) / name, std::ios::binary) << content;
    fs::last_write_time(fs::path(LOG_DIR) / name, fs::file_time_type::clock::now() - std::chrono::seconds(age_s));
  }
  bool has(const std::string& name) const { return fs::exists(fs::path(LOG_DIR) / name); }
};

const std::string A = "session_commands_20240131_142530123.txt";
const std::string A_PROTECTED = "session_commands_20240131_142530123_protected.txt";

// Starting at 10 keeps the number at two digits, so all names have the same length. For i = 0 the
// time part is 000010000, for i = 24 it is 000034000.
std::string fmt_name(int i) { return "session_commands_20240101_0000" + std::to_string(10 + i) + "000.txt"; }

TEST(LogNames, StampsTheLocalStartTimeToTheMillisecond) {
  std::tm local{};
  local.tm_year = 2024 - 1900;
  local.tm_mon = 0;
  local.tm_mday = 31;
  local.tm_hour = 14;
  local.tm_min = 25;
  local.tm_sec = 30;
  // -1 lets mktime work out whether daylight saving applies. As the fields are read as local time,
  // the expected name is the same in every time zone.
  local.tm_isdst = -1;
  const auto start = std::chrono::system_clock::from_time_t(std::mktime(&local)) + std::chrono::milliseconds(123);
  EXPECT_EQ(session_file_name(start), A);
}

TEST(LogFiles, ListsSessionLogsNewestFirst) {
  LogFolder logs;
  // Written first but older, so the expected order cannot come from the order of creation.
  logs.write(A, "{}\n{}\n{}\n", 30);
  logs.write(A_PROTECTED, "{}\n{}", 10);  // a last line without its newline still counts
  logs.write("notes.txt", "x\n");
  logs.write("session_commands_x.json", "x\n");

  const auto files = list_log_files(LOG_DIR);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].name, A_PROTECTED);
  EXPECT_TRUE(files[0].is_protected);
  EXPECT_EQ(files[0].commands, 2);
  EXPECT_EQ(files[0].size, 5u);
  EXPECT_EQ(files[1].name, A);
  EXPECT_EQ(files[1].path, "logs/" + A);
  EXPECT_EQ(files[1].commands, 3);
  EXPECT_FALSE(files[1].is_protected);
  EXPECT_GT(files[0].modified, files[1].modified);
  // Five seconds of slack, as the clock moves on between writing the file and this check.
  EXPECT_NEAR(files[1].modified, static_cast<double>(std::time(nullptr)) - 30, 5);

  // The time varies from run to run, so it is taken from the result itself; everything else,
  // including the key order, is compared as exact text. Three lines of 3 bytes give the size 9.
  const auto json = log_file_json(files[1]);
  EXPECT_EQ(json.dump(), R"({"name":")" + A + R"(","path":"logs/)" + A + R"(","size":9,"modified":)" +
                             json["modified"].dump() + R"(,"commands":3,"protected":false})");
}

TEST(LogFiles, NoFolderListsNothing) {
  test::TempCwd cwd;
  EXPECT_TRUE(list_log_files(LOG_DIR).empty());
}

TEST(LogFiles, CleanUpKeepsTheNewestUnprotectedAndEveryProtectedFile) {
  LogFolder logs;
  // A higher i means a newer file: i = 0 is 100 seconds old and i = 24 is 76. Of the 25 files the
  // newest 20 stay, so 0 to 4 go. The protected files are older than all of these and take up none
  // of the 20 places.
  for (int i = 0; i < 25; ++i) logs.write(fmt_name(i), "{}\n", 100 - i);
  logs.write("session_commands_old_protected.txt", "{}\n", 1000);
  logs.write("session_commands_older_protected.txt", "{}\n", 2000);
  logs.write("other.txt", "{}\n", 3000);

  cleanup_old_logs(LOG_DIR);

  for (int i = 0; i < 5; ++i) EXPECT_FALSE(logs.has(fmt_name(i))) << i;
  for (int i = 5; i < 25; ++i) EXPECT_TRUE(logs.has(fmt_name(i))) << i;
  EXPECT_TRUE(logs.has("session_commands_old_protected.txt"));
  EXPECT_TRUE(logs.has("session_commands_older_protected.txt"));
  EXPECT_TRUE(logs.has("other.txt"));
}

TEST(LogFiles, RenameAddsTheEndingAndNeverReplaces) {
  LogFolder logs;
  logs.write("a.txt", "1\n");
  logs.write("c.txt", "3\n");
  EXPECT_TRUE(rename_log("a.txt", "b", LOG_DIR));
  EXPECT_TRUE(logs.has("b.txt"));
  EXPECT_FALSE(logs.has("a.txt"));
  // `c.txt` already has its ending and is taken as it is, so it meets the existing file. The
  // rename must fail and leave both files, which is why the content of `c.txt` is read back.
  EXPECT_FALSE(rename_log("b.txt", "c.txt", LOG_DIR));
  EXPECT_TRUE(logs.has("b.txt"));
  std::ifstream c(fs::path(LOG_DIR) / "c.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(c), {}), "3\n");
  EXPECT_FALSE(rename_log("missing.txt", "d", LOG_DIR));
}

TEST(LogFiles, ProtectRenamesAndDeleteRefusesProtected) {
  LogFolder logs;
  logs.write(A, "{}\n");
  EXPECT_EQ(protect_log(A, true, LOG_DIR), A_PROTECTED);
  EXPECT_TRUE(logs.has(A_PROTECTED));
  // Asking for the state a file already has succeeds and returns the unchanged name, without a
  // second ending.
  EXPECT_EQ(protect_log(A_PROTECTED, true, LOG_DIR), A_PROTECTED);
  EXPECT_FALSE(delete_log(A_PROTECTED, LOG_DIR));
  EXPECT_TRUE(logs.has(A_PROTECTED));

  EXPECT_EQ(protect_log(A_PROTECTED, false, LOG_DIR), A);
  EXPECT_EQ(protect_log(A, false, LOG_DIR), A);
  EXPECT_TRUE(delete_log(A, LOG_DIR));
  EXPECT_FALSE(logs.has(A));
  EXPECT_FALSE(delete_log(A, LOG_DIR));
  // The file is gone by now, and a missing log gives no name rather than the one it would have
  // had.
  EXPECT_EQ(protect_log(A, true, LOG_DIR), std::nullopt);
}

TEST(LogFiles, ProtectFailsWhenTheNewNameIsTaken) {
  LogFolder logs;
  logs.write(A, "new\n");
  logs.write(A_PROTECTED, "kept\n");
  EXPECT_EQ(protect_log(A, true, LOG_DIR), std::nullopt);
  // The two contents differ in length, 4 and 5 bytes, so the size alone shows that the existing
  // file was not overwritten.
  EXPECT_EQ(fs::file_size(fs::path(LOG_DIR) / A_PROTECTED), 5u);
}

TEST(LogFiles, RevealGivesThePathOfAnExistingLog) {
  LogFolder logs;
  logs.write(A, "{}\n");
  EXPECT_EQ(reveal_log(A, LOG_DIR), fs::path(LOG_DIR) / A);
  EXPECT_EQ(reveal_log("missing.txt", LOG_DIR), std::nullopt);
}

// Every operation refuses names that could reach outside the folder, and touches nothing.
TEST(LogFiles, NamesOutsideTheFolderAreRefused) {
  LogFolder logs;
  logs.write("inside.txt", "{}\n");
  std::ofstream("outside.txt") << "precious\n";
  fs::create_directories("logs/sub");
  std::ofstream("logs/sub/nested.txt") << "nested\n";
  // The name looks like any log in the folder, but the file it leads to lies outside, so checking
  // the text of the name is not enough. The target is absolute because a relative one would be
  // resolved from `logs`.
  fs::create_symlink(fs::absolute("outside.txt"), "logs/link.txt");

  const std::string bad[] = {"../outside.txt", "..", "sub/nested.txt", "/etc/passwd",
                             fs::absolute("outside.txt").string(), "a\\b.txt", "", "..txt", "link.txt"};
  for (const std::string& name : bad) {
    EXPECT_FALSE(rename_log(name, "taken", LOG_DIR)) << name;
    // The bad name is also tried as the new name, since a rename could move a file out of the
    // folder as well as bring one in.
    EXPECT_FALSE(rename_log("inside.txt", name, LOG_DIR)) << name;
    EXPECT_FALSE(delete_log(name, LOG_DIR)) << name;
    EXPECT_EQ(protect_log(name, true, LOG_DIR), std::nullopt) << name;
    EXPECT_EQ(reveal_log(name, LOG_DIR), std::nullopt) << name;
    EXPECT_FALSE(confined_log_path(LOG_DIR, name)) << name;
  }
  EXPECT_TRUE(fs::exists("outside.txt"));
  EXPECT_TRUE(fs::exists("logs/sub/nested.txt"));
  EXPECT_TRUE(logs.has("inside.txt"));
  EXPECT_FALSE(logs.has("taken.txt"));
}

}  // namespace
}  // namespace ostrelws
