/*
 * Checks the protocol's name tables: which numbers have a name, and which names are not simply the
 * constant's own with its prefix removed.
 */
#include "protocol/vocabulary.h"

#include "protocol/command_table.h"

#include <gtest/gtest.h>

namespace ostrelws {
namespace {

static_assert(is_known_out_opcode(OUT_OPCODE_SET_OBJECT_SCREEN), "usable in constant expressions");

TEST(Vocabulary, KnownOutOpcodesAreExactlyTheNamedOnes) {
  // Goes one past each end of the byte range, so -1 and 256 are tested as well.
  for (int op = -1; op <= 256; ++op) {
    EXPECT_EQ(is_known_out_opcode(op), OUT_OPCODE_NAMES.contains(op)) << "opcode " << op;
  }
}

TEST(Vocabulary, NamesThatDifferFromTheConstants) {
  struct Case {
    // Pointing at the map lets one list of cases cover several tables.
    const std::map<int, std::string_view>* names;
    int key;
    std::string_view expected;
  };
  const Case cases[] = {
      {&OUT_OPCODE_NAMES, OUT_OPCODE_SET_OBJECT_COLOR, "SET_COLOR"},
      {&OUT_OPCODE_NAMES, OUT_OPCODE_UPLOAD_OTA_V2, "UPLOAD_OTA"},
      {&IN_OPCODE_NAMES, IN_OPCODE_SYSTEM_STATUS_TINY, "SYS_STATUS_TINY"},
      {&IN_OPCODE_NAMES, IN_OPCODE_DOWNLOAD_MIC0, "DOWNLOAD_MIC"},
      {&ERROR_NAMES, ERROR_WRONG_OBJECT_TYPE, "WRONG_OBJECT_TYPE"},
      {&DEV_NAMES, DEV_TYPE_MIC, "MIC0"},
      {&CACHE_TYPE_NAMES, 7, "USER_BLOB"},
      {&SYSINFO_NAMES, SYSINFO_GET_CACHE, "GET_CACHE_LIST"},
      {&OBJ_TYPE_NAMES, OBJ_TYPE_LIGHT_3D, "LIGHT_3D"},
  };
  for (const auto& c : cases) {
    const auto it = c.names->find(c.key);
    // Stops the test before the next line would read through the end iterator.
    ASSERT_NE(it, c.names->end()) << c.expected;
    EXPECT_EQ(it->second, c.expected);
  }
}

TEST(Vocabulary, UnnamedValues) {
  EXPECT_FALSE(IN_OPCODE_NAMES.contains(7));
  EXPECT_FALSE(IN_OPCODE_NAMES.contains(IN_OPCODE_DOWNLOAD_MIC1));
  EXPECT_FALSE(OBJ_TYPE_NAMES.contains(2));
  // These are exact counts, so adding or removing a name means changing the number here.
  EXPECT_EQ(DEV_NAMES.size(), 27u);
  EXPECT_EQ(ERROR_NAMES.size(), 20u);
}

}  // namespace
}  // namespace ostrelws
