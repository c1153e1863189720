/*
 * Finds a library in the native folders, opens it and looks up its entry function.
 * find_module_entry builds the candidate list, lets NativeLibrary load the first that exists, and
 * turns its state into one error text. Failures are kept as state and text instead of being
 * thrown, so callers test for null.
 */
#include "base/native_library.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

#include "base/util.h"

namespace ostrelws {

namespace fs = std::filesystem;

namespace {

// dlerror() may return null, which must not be made into a string; it also clears the error, so it
// is called once.
std::string loader_error(const char* fallback) {
  const char* error = dlerror();
  return error != nullptr ? error : fallback;
}

std::vector<fs::path> module_candidates(std::string_view file_name) {
  std::optional<fs::path> env_dir;
  if (const char* dir = std::getenv("OSTRELWS_NATIVE_LIB_DIR")) env_dir = dir;
  std::vector<fs::path> candidates;
  for (const fs::path& dir : native_library_dirs(env_dir, program_dir())) candidates.push_back(dir / file_name);
  return candidates;
}

}  // namespace

std::vector<fs::path> native_library_dirs(const std::optional<fs::path>& env_dir, const fs::path& program_dir) {
  std::vector<fs::path> dirs;
  if (env_dir) dirs.push_back(*env_dir);
  // For a program in /opt/app/bin this gives /opt/app/bin/native, then /opt/app/native.
  dirs.push_back(program_dir / "native");
  dirs.push_back(program_dir.parent_path() / "native");
  return dirs;
}

NativeLibrary::NativeLibrary(const std::vector<fs::path>& candidates, Lifetime lifetime) {
  std::error_code ec;
  const auto found =
      std::find_if(candidates.begin(), candidates.end(), [&ec](const fs::path& p) { return fs::exists(p, ec); });
  if (found == candidates.end()) {
    for (const fs::path& p : candidates) error_ += (error_.empty() ? "" : ", ") + p.string();
    return;
  }
  path_ = *found;
  // RTLD_NOW resolves undefined functions here, so a missing one makes the library unloadable
  // instead of failing at a later call. With RTLD_NODELETE the code stays mapped even after the
  // destructor's dlclose.
  handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL | (lifetime == Lifetime::process ? RTLD_NODELETE : 0));
  if (handle_ == nullptr) {
    state_ = State::unloadable;
    error_ = loader_error("unknown error");
    return;
  }
  state_ = State::loaded;
}

NativeLibrary::~NativeLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

void* NativeLibrary::symbol(const char* name, std::string& error) const {
  if (handle_ == nullptr) {
    error = "not loaded";
    return nullptr;
  }
  // Clears any older error, so that the reason read after dlsym belongs to this lookup.
  dlerror();
  void* found = dlsym(handle_, name);
  if (found == nullptr) error = loader_error("symbol not found");
  return found;
}

void* find_module_entry(std::unique_ptr<NativeLibrary>& library, std::string_view file_name, const char* entry,
                        std::string& error) {
  // Replaces what the caller's pointer held; the new object stays there on failure too, with its
  // state and path.
  library = std::make_unique<NativeLibrary>(module_candidates(file_name), NativeLibrary::Lifetime::process);
  switch (library->state()) {
    case NativeLibrary::State::not_found:
      error = fmt::format("{} not found (checked {})", file_name, library->error());
      return nullptr;
    case NativeLibrary::State::unloadable:
      error = fmt::format("{} could not be loaded: {}", library->path().string(), library->error());
      return nullptr;
    case NativeLibrary::State::loaded:
      break;
  }
  std::string reason;
  void* found = library->symbol(entry, reason);
  if (found == nullptr) error = fmt::format("{} has no {}: {}", library->path().string(), entry, reason);
  return found;
}

}  // namespace ostrelws
