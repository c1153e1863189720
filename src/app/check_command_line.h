#pragma once
// The command line of `ostrel-sim check`: a session log replayed offline and its HUD at each
// mark compared with the approved picture of that mark.
#include <cstdint>
#include <filesystem>
#include <variant>

namespace ostrelws {

struct CheckCommandLine {
  std::filesystem::path log;
  std::filesystem::path golden;  // the folder of approved pictures, "<mark>.png" each
  bool update = false;           // write the pictures afresh instead of comparing
  int tolerance = 0;             // levels per channel a pixel may move
  int64_t max_differing = 0;     // pixels that may differ
  std::filesystem::path junit;   // the JUnit XML report; empty: none
};

// argv[0] is the subcommand's own name ("check"). On --help or a parse error the text is
// printed and the exit code to end the process with is returned instead.
std::variant<CheckCommandLine, int> parse_check_command_line(int argc, const char* const* argv);

}  // namespace ostrelws
