/*
 * Checks that a log size limit given as text in whole mebibytes becomes bytes, with a warning when
 * the text is unusable.
 */
#include "app/log_size_cap.h"

#include <gtest/gtest.h>

#include <string>

namespace ostrelws {
namespace {

TEST(LogSizeCap, WholeMebibytesFromTheEnvironment) {
  struct Case {
    const char* raw;
    uint64_t bytes;
    bool warned;
  };
  // "200" becomes 200 << 20, or 209715200 bytes. Zero is a valid value of its own, while missing
  // or blank text quietly gives 64 MiB. Bad or overflowing text gives the same 64 MiB with a
  // warning.
  const Case cases[] = {
      {nullptr, 64ull << 20, false}, {"", 64ull << 20, false},    {"  ", 64ull << 20, false},
      {"1", 1ull << 20, false},      {" 200 ", 200ull << 20, false}, {"0", 0, false},
      {"1.5", 64ull << 20, true},    {"-3", 64ull << 20, true},    {"lots", 64ull << 20, true},
      {"99999999999999999999", 64ull << 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw ? c.raw : "(unset)");
    std::string warning;
    EXPECT_EQ(log_size_cap_from(c.raw, &warning), c.bytes);
    EXPECT_EQ(!warning.empty(), c.warned) << warning;
  }
}

}  // namespace
}  // namespace ostrelws
