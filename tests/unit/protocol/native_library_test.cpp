// Our modules in native/: each way of not loading says which file and why, and asking a
// module that did not load for its table throws that message.
#include <dlfcn.h>
#include <link.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "base/native_library.h"
#include "base/util.h"
#include "temp_cwd.h"

namespace ostrelws {
namespace {

namespace fs = std::filesystem;

struct Table {
  int unused;
};

// A library that surely is there and exports no module entry: the C library.
fs::path c_library() {
  void* handle = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
  link_map* map = nullptr;
  if (handle == nullptr || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0) throw std::runtime_error("no C library");
  const fs::path path = map->l_name;
  dlclose(handle);
  return path;
}

TEST(NativeModule, EachFailureNamesTheFileAndTheReason) {
  test::TempCwd dir;
  std::ofstream("libostrel_broken.so") << "not a library";
  fs::create_symlink(c_library(), dir.dir() / "libostrel_plain.so");
  setenv("OSTRELWS_NATIVE_LIB_DIR", dir.dir().c_str(), 1);
  const std::string here = dir.dir().string();
  const struct {
    const char* file;
    std::string starts;
  } cases[] = {
      {"libostrel_missing.so", "libostrel_missing.so not found (checked " + here + "/libostrel_missing.so, " +
                                   (program_dir() / "native" / "libostrel_missing.so").string() + ", "},
      {"libostrel_broken.so", here + "/libostrel_broken.so could not be loaded: "},
      {"libostrel_plain.so", here + "/libostrel_plain.so has no ostrel_test_module: "},
  };
  for (const auto& c : cases) {
    const NativeModule<Table> module(c.file, "ostrel_test_module");
    EXPECT_FALSE(module.loaded()) << c.file;
    EXPECT_TRUE(module.error().starts_with(c.starts)) << module.error();
    try {
      module.table();
      ADD_FAILURE() << c.file << " gave a table";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), module.error());
    }
  }
  unsetenv("OSTRELWS_NATIVE_LIB_DIR");
}

}  // namespace
}  // namespace ostrelws
