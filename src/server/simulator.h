#pragma once
// Process start: configuration, application state, routes, and the server's run until
// SIGINT or SIGTERM.
namespace ostrelws {

int run_simulator(int argc, const char* const* argv);

}  // namespace ostrelws
