#pragma once
// Libraries of our own in native/, loaded with dlopen when first needed, so that the
// outside libraries behind them (and everything those pull in) cost nothing before.
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ostrelws {

// The folders looked in, in order: `env_dir` (OSTRELWS_NATIVE_LIB_DIR) when set, native/
// beside the program, native/ beside the program's folder.
std::vector<std::filesystem::path> native_library_dirs(const std::optional<std::filesystem::path>& env_dir,
                                                       const std::filesystem::path& program_dir);

// One library, loaded from the first of its candidates that exists. Only that one is
// tried: a broken library is reported, not silently passed over.
class NativeLibrary {
 public:
  enum class State { not_found, unloadable, loaded };
  enum class Lifetime { until_destroyed, process };

  explicit NativeLibrary(const std::vector<std::filesystem::path>& candidates,
                         Lifetime lifetime = Lifetime::until_destroyed);
  ~NativeLibrary();
  NativeLibrary(const NativeLibrary&) = delete;
  NativeLibrary& operator=(const NativeLibrary&) = delete;

  State state() const { return state_; }
  // The candidate tried; empty when none existed.
  const std::filesystem::path& path() const { return path_; }
  // Not found: the candidates, comma-separated. Unloadable: the loader's reason.
  const std::string& error() const { return error_; }
  // The named symbol; null with the loader's reason in `error`.
  void* symbol(const char* name, std::string& error) const;

 private:
  void* handle_ = nullptr;
  State state_ = State::not_found;
  std::filesystem::path path_;
  std::string error_;
};

// The symbol `entry` of `file_name`, found in the native folders (OSTRELWS_NATIVE_LIB_DIR
// read now) and loaded into `library`; null with `error` saying which file and why.
void* find_module_entry(std::unique_ptr<NativeLibrary>& library, std::string_view file_name, const char* entry,
                        std::string& error);

// A module of ours: a library in the native folders whose one exported function returns
// its table of functions. It stays loaded for the life of the process, also past the
// module object: threads and pictures may still use its code at exit.
template <class Table>
class NativeModule {
 public:
  NativeModule(std::string_view file_name, const char* entry) {
    if (void* found = find_module_entry(library_, file_name, entry, error_)) {
      table_ = reinterpret_cast<const Table* (*)()>(found)();
    }
  }

  // Throws std::runtime_error saying what is missing when the module did not load.
  const Table& table() const {
    if (table_ == nullptr) throw std::runtime_error(error_);
    return *table_;
  }
  bool loaded() const { return table_ != nullptr; }
  const std::string& error() const { return error_; }

 private:
  std::unique_ptr<NativeLibrary> library_;
  const Table* table_ = nullptr;
  std::string error_;
};

}  // namespace ostrelws
