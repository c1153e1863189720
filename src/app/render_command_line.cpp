/*
 * Declares the options with CLI11, which checks their ranges and conflicts, and adds the rules
 * about what must be present by throwing CLI11's own errors. All of these failures meet in one
 * handler that prints the text and returns the exit code. Options whose absence has a meaning are
 * parsed into locals and copied to the result only when they were given.
 */
#include "app/render_command_line.h"

#include <string>

#include <CLI/CLI.hpp>

namespace ostrelws {

std::variant<RenderCommandLine, int> parse_render_command_line(int argc, const char* const* argv) {
  RenderCommandLine out;
  CLI::App app{"Pictures and videos of a session log, replayed on the log's own time without a server or a phone",
               "ostrel-sim render"};
  std::string log;
  app.add_option("LOG", log, "The session log (logs/session_commands_*.txt)")->required();
  std::string still;
  std::string video;
  CLI::Option* still_option = app.add_option("--out", still, "Write the HUD as a PNG picture");
  CLI::Option* video_option = app.add_option("--video", video, "Write the session as an H.264 MP4 video");
  // A plain number cannot show that it was left out, so count() decides later: "--at 0" gives 0,
  // no --at gives nullopt.
  int64_t at = 0;
  double time = 0.0;
  CLI::Option* at_option =
      app.add_option("--at", at, "The picture after this command (its number in the replay list)")
          ->check(CLI::NonNegativeNumber);
  CLI::Option* time_option =
      app.add_option("--time", time, "The picture at this moment, in seconds from the log's first command")
          ->check(CLI::NonNegativeNumber);
  app.add_option("--scale", out.scale, "Each HUD pixel as N x N pixels (1..4)")->check(CLI::Range(1, 4));
  CLI::Option* fps_option =
      app.add_option("--fps", out.fps, "Frames per second of the video (1..120)")->check(CLI::Range(1, 120));
  CLI::Option* from_option = app.add_option("--from", out.from, "The video's start, in seconds of the log (default 0)")
                                 ->check(CLI::NonNegativeNumber);
  double to = 0.0;
  CLI::Option* to_option = app.add_option("--to", to,
                                          "The video's end, in seconds of the log (default: a second past its last "
                                          "command; later, animations go on)");
  // CLI11 records an exclusion on both options, so each pair is declared once.
  still_option->excludes(video_option);
  at_option->excludes(time_option)->excludes(video_option);
  time_option->excludes(video_option);
  // --scale is not in this list because it goes with a picture as well as a video.
  for (CLI::Option* option : {fps_option, from_option, to_option}) option->excludes(still_option);
  try {
    app.parse(argc, argv);
    // Exclusions only forbid pairs; that one output is present is checked here, inside the try so
    // that it is reported like a parse error.
    if (still_option->count() == 0 && video_option->count() == 0) {
      throw CLI::RequiredError("--out or --video");
    }
    if (still_option->count() > 0 && at_option->count() == 0 && time_option->count() == 0) {
      throw CLI::RequiredError("--at or --time with --out");
    }
  } catch (const CLI::ParseError& e) {
    // --help arrives here too: CLI11 throws it as a ParseError, for which exit prints the help and
    // returns 0.
    return app.exit(e);
  }
  out.log = log;
  out.out = still;
  out.video = video;
  if (at_option->count() > 0) out.at = at;
  if (time_option->count() > 0) out.time = time;
  if (to_option->count() > 0) out.to = to;
  return out;
}

}  // namespace ostrelws
