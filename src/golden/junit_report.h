#pragma once
// The outcome of checking a session's marks against their golden pictures, as the JUnit XML
// report that CI servers read: one test case per mark.
#include <cstddef>
#include <string>
#include <vector>

namespace ostrelws {

enum class MarkOutcome {
  passed,          // the picture matches its golden one
  written,         // --update wrote the golden picture afresh
  differs,         // more pixels differ than allowed
  missing_golden,  // no golden picture to compare with
  error,           // the mark could not be checked (its name, a size mismatch, a broken file)
};

struct MarkCheck {
  std::string name;
  MarkOutcome outcome = MarkOutcome::passed;
  std::string detail;  // the summary line, and where the difference picture is
  double seconds = 0.0;
};

struct CheckReport {
  std::string suite;  // the log's file name
  std::vector<MarkCheck> marks;
  double seconds = 0.0;
};

// The marks that did not pass (passed and written ones do); the check fails with any.
std::size_t failed_marks(const CheckReport& report);
bool check_failed(const CheckReport& report);

// A whole XML document; every text escaped, anything XML cannot carry replaced.
std::string junit_xml(const CheckReport& report);

}  // namespace ostrelws
