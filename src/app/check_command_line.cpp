/*
 * Declares the options of the check subcommand with CLI11, parses the arguments and returns either
 * the filled structure or an exit code. The update flag and the two limits are written straight
 * into the result, while the paths pass through local strings that are copied over once parsing
 * has succeeded.
 */
#include "app/check_command_line.h"

#include <string>

#include <CLI/CLI.hpp>

namespace ostrelws {

std::variant<CheckCommandLine, int> parse_check_command_line(int argc, const char* const* argv) {
  CheckCommandLine out;
  CLI::App app{"Checks a session log's marks against approved pictures: the log is replayed on its own time "
               "without a server or a phone, and the HUD at each mark is compared with <golden>/<mark>.png",
               "ostrel-sim check"};
  std::string log;
  std::string golden;
  std::string junit;
  app.add_option("LOG", log, "The session log (logs/session_commands_*.txt)")->required();
  app.add_option("--golden", golden, "The folder of approved pictures")->required();
  app.add_flag("--update", out.update, "Write the pictures of every mark afresh, for review, instead of comparing");
  app.add_option("--tolerance", out.tolerance, "Levels per channel a pixel may differ and still count as equal (0..255)")
      ->check(CLI::Range(0, 255));
  app.add_option("--max-differing", out.max_differing, "Pixels that may differ and the pictures still match")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--junit", junit, "Write a JUnit XML report here, one test case per mark");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 reports --help as a ParseError too; exit prints the matching text and returns 0 for
    // help, nonzero for a real error.
    return app.exit(e);
  }
  out.log = log;
  out.golden = golden;
  out.junit = junit;
  return out;
}

}  // namespace ostrelws
