/*
 * Compares the XML that junit_xml writes for hand-made check reports, and the verdict of
 * check_failed on the same kind of report. Both depend on each mark's outcome: passed and written
 * count as success, differs and missing_golden as failures, and error separately. The first test
 * fixes the whole document, so a change in layout or attribute order has to be made there too.
 */
#include "golden/junit_report.h"

#include <gtest/gtest.h>

namespace ostrelws {
namespace {

TEST(JunitReport, OneTestCasePerMarkWithFailuresAndErrorsCounted) {
  const CheckReport report{
      .suite = "session_commands_1.jsonl",
      .marks = {{"home", MarkOutcome::passed, "match", 0.0125},
                {"menu", MarkOutcome::differs, "12 pixels differ, too many (PSNR 31.2 dB)", 0.02},
                {"new", MarkOutcome::missing_golden, "no golden picture golden/new.png", 0.001},
                {"fresh", MarkOutcome::written, "written golden/fresh.png", 0.001},
                {"../x", MarkOutcome::error, "the mark's name cannot name a file", 0.0}},
      .seconds = 0.5,
  };
  EXPECT_TRUE(check_failed(report));
  // The same counts and time stand in both the outer and the inner suite element. The time is the
  // report's own 0.5 seconds, not the sum of its marks, and is written with three decimals.
  const std::string suite = "tests=\"5\" failures=\"2\" errors=\"1\" time=\"0.500\"";
  EXPECT_EQ(junit_xml(report),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<testsuites name=\"ostrel-sim check\" " + suite + ">\n"
            "  <testsuite name=\"session_commands_1.jsonl\" " + suite + " skipped=\"0\">\n"
            "    <testcase name=\"home\" classname=\"session_commands_1.jsonl\" time=\"0.013\"/>\n"
            "    <testcase name=\"menu\" classname=\"session_commands_1.jsonl\" time=\"0.020\">\n"
            "      <failure message=\"12 pixels differ, too many (PSNR 31.2 dB)\" type=\"differs\">"
            "12 pixels differ, too many (PSNR 31.2 dB)</failure>\n    </testcase>\n"
            "    <testcase name=\"new\" classname=\"session_commands_1.jsonl\" time=\"0.001\">\n"
            "      <failure message=\"no golden picture golden/new.png\" type=\"missing golden\">"
            "no golden picture golden/new.png</failure>\n    </testcase>\n"
            "    <testcase name=\"fresh\" classname=\"session_commands_1.jsonl\" time=\"0.001\">\n"
            "      <system-out>written golden/fresh.png</system-out>\n    </testcase>\n"
            "    <testcase name=\"../x\" classname=\"session_commands_1.jsonl\" time=\"0.000\">\n"
            "      <error message=\"the mark&apos;s name cannot name a file\" type=\"error\">"
            "the mark&apos;s name cannot name a file</error>\n    </testcase>\n"
            "  </testsuite>\n</testsuites>\n");
}

// XML 1.0 does not allow the control character 0x07, and a lone 0xC3 is an incomplete UTF-8
// sequence; each becomes U+FFFD, the bytes EF BF BD. The complete sequence C3 A9 passes unchanged.
TEST(JunitReport, TextsAreEscapedAndWhatXmlCannotCarryIsReplaced) {
  const struct {
    const char* name;
    const char* written;
  } cases[] = {
      {"a<b>&\"c\"", "a&lt;b&gt;&amp;&quot;c&quot;"},
      {"bell\x07", "bell\xEF\xBF\xBD"},
      {"cut \xC3", "cut \xEF\xBF\xBD"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
  };
  for (const auto& c : cases) {
    const CheckReport report{.suite = "s", .marks = {{c.name, MarkOutcome::passed, "", 0.0}}, .seconds = 0.0};
    const std::string xml = junit_xml(report);
    // The suite is called "s", so this attribute can only come from the mark.
    EXPECT_NE(xml.find(std::string("name=\"") + c.written + "\""), std::string::npos) << xml;
  }
}

// Names, messages and times are fillers here, since only the outcomes matter to the verdict.
CheckReport marks_of(std::vector<MarkOutcome> outcomes) {
  CheckReport report;
  for (const MarkOutcome outcome : outcomes) report.marks.push_back({"a", outcome, "", 0.0});
  return report;
}

TEST(JunitReport, OnlyPassedAndWrittenMarksPass) {
  EXPECT_FALSE(check_failed(marks_of({MarkOutcome::passed, MarkOutcome::written})));
  // A report without marks does not count as failed.
  EXPECT_FALSE(check_failed(marks_of({})));
  for (const MarkOutcome failing : {MarkOutcome::differs, MarkOutcome::missing_golden, MarkOutcome::error}) {
    // The failing mark follows a passed one, so a verdict taken from the first mark alone would be
    // caught.
    EXPECT_TRUE(check_failed(marks_of({MarkOutcome::passed, failing})));
  }
}

}  // namespace
}  // namespace ostrelws
