/*
 * Checks which names a mark may have and how mark lines in a session log show up after parsing.
 * Marks become rows in the display list and records in log.marks, but never steps, so step numbers
 * stay the same with or without them. Each mark is tied to the last step before it, or to -1 when
 * there is none.
 */
#include "recording/mark_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "phone_commands.h"
#include "recording/replay_log.h"
#include "recording/replay_seek_map.h"
#include "replay_log_lines.h"

namespace ostrelws {
namespace {

using namespace phone;
using test::log_line;
using test::parse_lines;

std::string mark_line(double ts, const std::string& name) {
  return nlohmann::ordered_json{{"ts", ts}, {"event", "mark"}, {"name", name}}.dump();
}

TEST(MarkLine, NamesThatAlsoNameAPictureFile) {
  const struct {
    std::string name;
    bool ok;
  } cases[] = {
      {"home", true},           {"after-tap_2.v1", true}, {std::string(64, 'a'), true},
      {"", false},              {std::string(65, 'a'), false}, {".hidden", false},
      {"a/b", false},           {"..", false},            {"with space", false},
      {"caf\xc3\xa9", false},   {"a\\b", false},          {"x:y", false},
  };
  // The length limit is inclusive: 64 characters pass and 65 fail. A dot is accepted inside a name
  // but not at its start.
  for (const auto& c : cases) EXPECT_EQ(is_mark_name(c.name), c.ok) << c.name;
}

// Marks are rows of the replay list after the step they followed (after a compressed
// block's inner rows too), add no step, and a click on one seeks to that step.
TEST(MarkLine, ReplayListsMarksAfterTheStepTheyFollowed) {
  Deflater deflater;
  const Bytes block = zlib_block(0, true, deflater.compress(concat({set_xy(3, 1, 2), set_xy(3, 4, 5)})));
  // The `link_drop` event and the mark without a name leave no row and no record, and they do not
  // disturb the marks around them.
  const ReplayLog log = parse_lines({
      mark_line(0.5, "start"),
      log_line(1, set_xy(1, 0, 0), 1),
      mark_line(1.5, "first"),
      R"({"ts": 1.6, "event": "link_drop", "reconnect_delay_s": 1})",
      log_line(2, block, 2),
      mark_line(2.5, "after-block"),
      R"({"ts": 2.6, "event": "mark"})",
  });

  ASSERT_EQ(log.steps.size(), 2u);
  std::vector<std::string> rows;
  for (const auto& entry : log.display) {
    rows.push_back(entry.value("is_mark", false) ? "mark " + entry["explanation"].get<std::string>()
                                                 : entry["idx"].dump());
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"mark start", "0", "mark first", "1", "\"1 > 0\"", "\"1 > 1\"",
                                            "mark after-block"}));
  const struct {
    int64_t row;
    int64_t step;
  } seeks[] = {{0, -1}, {2, 0}, {6, 1}};
  // Rows are positions in the display list, not step numbers. Row 6 follows the container at row 3
  // and its inner rows 4 and 5, and so leads to step 1; row 0 comes before any step and gives -1.
  for (const auto& s : seeks) EXPECT_EQ(seek_step_for_row(log.display, s.row), s.step) << "row " << s.row;
  EXPECT_EQ(log.display[2]["op_name"], "MARK");
  EXPECT_DOUBLE_EQ(log.display[2]["ts"].get<double>(), 1.5);

  // The same marks as records, for the check of a log at its marks.
  ASSERT_EQ(log.marks.size(), 3u);
  const struct {
    const char* name;
    int64_t after_step;
    double ts;
  } marks[] = {{"start", -1, 0.5}, {"first", 0, 1.5}, {"after-block", 1, 2.5}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(log.marks[i].name, marks[i].name);
    EXPECT_EQ(log.marks[i].after_step, marks[i].after_step) << marks[i].name;
    EXPECT_DOUBLE_EQ(log.marks[i].ts, marks[i].ts) << marks[i].name;
  }
}

}  // namespace
}  // namespace ostrelws
