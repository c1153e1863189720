// The embedded entry a desktop shell starts: bind address and port come from
// GLASSES_SIM_HOST and GLASSES_SIM_PORT, the web UI is forced on without opening a
// browser, and this program's own arguments come last so they can override all that.
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "server/simulator.h"

int main(int argc, char** argv) {
  const std::vector<std::string> own(argv + 1, argv + argc);
  const auto args = ostrelws::backend_arguments(std::getenv("GLASSES_SIM_HOST"), std::getenv("GLASSES_SIM_PORT"), own);
  std::vector<const char*> forwarded{argv[0]};
  for (const auto& a : args) forwarded.push_back(a.c_str());
  return ostrelws::run_simulator(static_cast<int>(forwarded.size()), forwarded.data());
}
