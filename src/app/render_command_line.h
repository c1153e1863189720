#pragma once
// The command line of `ostrel-sim render`: a picture or a video of a session log, made
// without a server or a phone.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <variant>

namespace ostrelws {

struct RenderCommandLine {
  std::filesystem::path log;
  std::filesystem::path out;    // the picture (PNG); empty when a video is asked for
  std::filesystem::path video;  // the video (MP4); empty when a picture is asked for
  std::optional<int64_t> at;    // the picture after this step of the replay list
  std::optional<double> time;   // the picture at this moment (seconds of the log)
  int scale = 1;
  int fps = 30;
  double from = 0.0;
  std::optional<double> to;  // none: a second past the log's last command
};

// argv[0] is the subcommand's own name ("render"). Exactly one of --out (with exactly one
// of --at and --time) and --video (with --fps, --from, --to). On --help or a parse error
// the text is printed and the exit code to end the process with is returned instead.
std::variant<RenderCommandLine, int> parse_render_command_line(int argc, const char* const* argv);

}  // namespace ostrelws
