#pragma once
// Runs a test inside a fresh, empty working directory, so the "cache" folder it writes is
// its own and disappears afterwards.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

namespace ostrelws::test {

class TempCwd {
 public:
  TempCwd() {
    static std::atomic<int> counter{0};
    dir_ = std::filesystem::temp_directory_path() /
           ("ostrel_cwd_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(dir_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  ~TempCwd() {
    std::filesystem::current_path(previous_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  TempCwd(const TempCwd&) = delete;
  TempCwd& operator=(const TempCwd&) = delete;

  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::filesystem::path previous_;
};

}  // namespace ostrelws::test
