#pragma once
// `ostrel-sim check LOG --golden DIR ...`: a session log's marks against approved pictures.

namespace ostrelws {

// Exit code: 0 when every mark matches (or was written with --update), 1 when any differs,
// has no golden picture or cannot be checked, 2 when the log or the command line is wrong.
int run_check_program(int argc, const char* const* argv);

}  // namespace ostrelws
