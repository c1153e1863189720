/*
 * Turns a finished check report into JUnit XML and counts the marks that failed. The totals are
 * attributes that come ahead of the test cases, so junit_xml counts the outcomes first and then
 * appends one element per mark. Names, details and the suite name go through one escaping function
 * before they reach the document.
 */
#include "golden/junit_report.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/utf8.h"

namespace ostrelws {

namespace {

// Characters XML 1.0 allows.
bool xml_char(uint32_t cp) {
  // Leaves out the control characters other than tab, line feed and carriage return, the
  // surrogates D800 to DFFF, and FFFE and FFFF.
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
         cp >= 0x10000;
}

// Copies the text one decoded character at a time, so "a<b" becomes "a&lt;b" and other characters
// keep their original bytes. The loop moves on by read.length, which must therefore be at least 1
// for malformed bytes too.
std::string escaped(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t at = 0; at < raw.size();) {
    const Utf8Read read = read_utf8(raw, at);
    const std::string_view bytes = raw.substr(at, read.length);
    at += read.length;
    if (!read.well_formed || !xml_char(read.code_point)) {
      // The UTF-8 bytes of U+FFFD, the replacement character.
      out += "\xEF\xBF\xBD";
      continue;
    }
    switch (read.code_point) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += bytes;
    }
  }
  return out;
}

// Leaves out `error`, which JUnit counts apart from failures.
bool is_failure(MarkOutcome outcome) {
  return outcome == MarkOutcome::differs || outcome == MarkOutcome::missing_golden;
}

std::string test_case(const std::string& classname, const MarkCheck& mark) {
  // The tag stays open so that each outcome can close it as an empty element or go on with a
  // child. `classname` must arrive escaped already, while the mark's name is escaped here.
  const std::string head =
      fmt::format("    <testcase name=\"{}\" classname=\"{}\" time=\"{:.3f}\"", escaped(mark.name), classname, mark.seconds);
  // Quotes are escaped as well, so the same text fits both the message attribute and the element's
  // body.
  const std::string detail = escaped(mark.detail);
  switch (mark.outcome) {
    case MarkOutcome::passed:
      return head + "/>\n";
    case MarkOutcome::written:
      return fmt::format("{}>\n      <system-out>{}</system-out>\n    </testcase>\n", head, detail);
    case MarkOutcome::differs:
    case MarkOutcome::missing_golden:
      return fmt::format("{}>\n      <failure message=\"{}\" type=\"{}\">{}</failure>\n    </testcase>\n", head,
                         detail, mark.outcome == MarkOutcome::differs ? "differs" : "missing golden", detail);
    case MarkOutcome::error:
      return fmt::format("{}>\n      <error message=\"{}\" type=\"error\">{}</error>\n    </testcase>\n", head, detail,
                         detail);
  }
  return head + "/>\n";
}

}  // namespace

std::size_t failed_marks(const CheckReport& report) {
  return static_cast<std::size_t>(std::count_if(report.marks.begin(), report.marks.end(), [](const MarkCheck& mark) {
    // Equals failures plus errors in the XML: marks that passed, differ and hit an error give
    // tests 3, failures 1, errors 1, and 2 here.
    return mark.outcome != MarkOutcome::passed && mark.outcome != MarkOutcome::written;
  }));
}

bool check_failed(const CheckReport& report) { return failed_marks(report) > 0; }

std::string junit_xml(const CheckReport& report) {
  const auto count = [&](auto pick) { return std::count_if(report.marks.begin(), report.marks.end(), pick); };
  const auto failures = count([](const MarkCheck& m) { return is_failure(m.outcome); });
  const auto errors = count([](const MarkCheck& m) { return m.outcome == MarkOutcome::error; });
  const std::string suite = escaped(report.suite);
  // Used for both the outer and the inner element, since the report holds a single suite.
  const std::string counts =
      fmt::format("tests=\"{}\" failures=\"{}\" errors=\"{}\" time=\"{:.3f}\"", report.marks.size(), failures, errors,
                  report.seconds);
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += fmt::format("<testsuites name=\"ostrel-sim check\" {}>\n", counts);
  out += fmt::format("  <testsuite name=\"{}\" {} skipped=\"0\">\n", suite, counts);
  for (const MarkCheck& mark : report.marks) out += test_case(suite, mark);
  out += "  </testsuite>\n</testsuites>\n";
  return out;
}

}  // namespace ostrelws
