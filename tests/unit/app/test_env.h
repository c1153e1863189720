#pragma once
// Process state the tests change and must put back: the working directory and
// environment variables.
#include <filesystem>
#include <optional>
#include <string>

namespace ostrelws::test {

// A fresh empty folder as the working directory for the object's lifetime.
class ScopedWorkDir {
 public:
  ScopedWorkDir();
  ~ScopedWorkDir();
  ScopedWorkDir(const ScopedWorkDir&) = delete;
  ScopedWorkDir& operator=(const ScopedWorkDir&) = delete;

 private:
  std::filesystem::path previous_;
  std::filesystem::path dir_;
};

// Sets (or, with nullopt, unsets) one variable; restores the old state afterwards.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

std::string read_text(const std::filesystem::path& path);
void write_text(const std::filesystem::path& path, const std::string& text);
// A file of the fixtures folder.
std::string fixture(const std::string& name);

}  // namespace ostrelws::test
