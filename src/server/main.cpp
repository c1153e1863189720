// Process entry. The server, its routes and the phone link are wired here as they arrive;
// for now the program reports what it is.
#include <cstdio>

#include <CLI/CLI.hpp>

namespace ostrelws {
inline constexpr const char* SIMULATOR_VERSION = "0.2.0";
}

int main(int argc, char** argv) {
  CLI::App app{"Ostrel Glasses Simulator - WebSocket Server with Desktop/Web Viewer"};
  bool show_version = false;
  app.add_flag("--version", show_version, "Print the simulator version and exit");
  CLI11_PARSE(app, argc, argv);
  std::printf("ostrel-sim %s\n", ostrelws::SIMULATOR_VERSION);
  return 0;
}
