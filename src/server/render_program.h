#pragma once
// `ostrel-sim render LOG ...`: a picture or a video of a session log, made offline.
namespace ostrelws {

// argv[0] is "render". Returns the process's exit code: 0 done, 1 a failure (the log,
// the file, the encoder), 2 or CLI11's code for a bad command line.
int run_render_program(int argc, const char* const* argv);

}  // namespace ostrelws
