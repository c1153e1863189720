/*
 * Implements the scoped working directory and environment variable, whose destructors put the old
 * state back, and the small file helpers. Both change state of the whole process, so tests using
 * them must not overlap in one process.
 */
#include "test_env.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace ostrelws::test {

namespace fs = std::filesystem;

ScopedWorkDir::ScopedWorkDir() : previous_(fs::current_path()) {
  // mkdtemp writes the final name over the X characters, so it needs a writable buffer, and the
  // string holds the real path afterwards.
  std::string pattern = (fs::temp_directory_path() / "app_tests_XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  fs::current_path(dir_);
}

ScopedWorkDir::~ScopedWorkDir() {
  // Errors are dropped because a destructor must not throw. The old directory is restored before
  // the temporary one is deleted.
  std::error_code ignored;
  fs::current_path(previous_, ignored);
  fs::remove_all(dir_, ignored);
}

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
  // The old value is copied at once, since the pointer from getenv may not survive the change
  // below.
  if (const char* old = std::getenv(name_.c_str())) previous_ = old;
  if (value) {
    ::setenv(name_.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

ScopedEnv::~ScopedEnv() {
  if (previous_) {
    ::setenv(name_.c_str(), previous_->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_text(const fs::path& path, const std::string& text) {
  // A bare name such as "cache" has no parent folder to create.
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  // The temporary stream closes at the end of the statement, so the text can be read back straight
  // away.
  std::ofstream(path, std::ios::binary) << text;
}

std::string fixture(const std::string& name) { return read_text(fs::path(APP_FIXTURE_DIR) / name); }

}  // namespace ostrelws::test
