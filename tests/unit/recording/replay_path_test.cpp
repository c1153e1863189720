/*
 * Builds a small log folder in a temporary working directory, with a subfolder and links leading
 * in and out, and asks replay_log_path about many spellings of a path. What counts is where a path
 * ends up once links and dots are resolved: it must lie directly in the log folder.
 */
#include "recording/replay_path.h"

#include <gtest/gtest.h>

#include <fstream>

#include "recording/log_names.h"
#include "temp_cwd.h"

namespace ostrelws {
namespace {

namespace fs = std::filesystem;

// Creates or overwrites the file; its folder must exist already.
void touch(const fs::path& path) { std::ofstream(path) << "{}\n"; }

TEST(ReplayPath, OnlyFilesOfTheLogFolderAreAccepted) {
  test::TempCwd cwd;
  fs::create_directories(fs::path(LOG_DIR) / "sub");
  touch(fs::path(LOG_DIR) / "session_commands_1.txt");
  touch(fs::path(LOG_DIR) / "sub" / "inner.txt");
  touch("outside.txt");
  // Link targets are absolute, since a relative one would be resolved from the folder that holds
  // the link.
  fs::create_symlink(cwd.dir() / "outside.txt", fs::path(LOG_DIR) / "link_out.txt");
  fs::create_directory_symlink(cwd.dir(), fs::path(LOG_DIR) / "dir_out");
  fs::create_symlink(cwd.dir() / LOG_DIR / "session_commands_1.txt", fs::path(LOG_DIR) / "link_in.txt");
  const std::string inside_abs = (cwd.dir() / LOG_DIR / "session_commands_1.txt").string();
  const std::string outside_abs = (cwd.dir() / "outside.txt").string();

  struct Case {
    std::string requested;
    bool accepted;
  };
  // The last case passes its length, 27 characters plus a NUL and an x, so the string does not end
  // at the NUL.
  const Case cases[] = {
      {"logs/session_commands_1.txt", true},
      {"./logs/session_commands_1.txt", true},
      {"logs/sub/../session_commands_1.txt", true},
      {inside_abs, true},
      {"logs/link_in.txt", true},
      {"logs/not_yet_there.txt", true},  // reading it fails later, with its own message
      {"../x", false},
      {"logs/../outside.txt", false},
      {"outside.txt", false},
      {outside_abs, false},
      {"/etc/passwd", false},
      {"logs/link_out.txt", false},
      {"logs/dir_out/outside.txt", false},
      {"logs/sub/inner.txt", false},
      {"logs", false},
      {"logs/", false},
      {"", false},
      {std::string("logs/session_commands_1.txt\0x", 29), false},
  };
  for (const Case& c : cases) {
    const auto path = replay_log_path(LOG_DIR, c.requested);
    EXPECT_EQ(path.has_value(), c.accepted) << "'" << c.requested << "'";
    if (path) {
      // Both sides are resolved, so an accepted link is judged by its target's folder.
      EXPECT_EQ(fs::weakly_canonical(*path).parent_path(), fs::weakly_canonical(LOG_DIR)) << c.requested;
    }
  }
}

// The folder is never created here, so the refusal cannot depend on its existence.
TEST(ReplayPath, NoLogFolderAcceptsNothingOutside) {
  test::TempCwd cwd;
  touch("x.txt");
  EXPECT_FALSE(replay_log_path(LOG_DIR, "x.txt"));
  EXPECT_FALSE(replay_log_path(LOG_DIR, "logs/../x.txt"));
}

}  // namespace
}  // namespace ostrelws
