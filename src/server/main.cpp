// The simulator's main entry; `ostrel-sim render ...` makes pictures and videos of a log,
// `ostrel-sim check ...` compares its marks with approved pictures.
#include <string_view>

#include "server/check_program.h"
#include "server/render_program.h"
#include "server/simulator.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "render") return ostrelws::run_render_program(argc - 1, argv + 1);
  if (argc > 1 && std::string_view(argv[1]) == "check") return ostrelws::run_check_program(argc - 1, argv + 1);
  return ostrelws::run_simulator(argc, argv);
}
