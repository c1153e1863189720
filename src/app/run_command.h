#pragma once
// Runs a host program directly (no shell) and collects its standard output.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace ostrelws {

// The full path of a program: a name with a slash is taken as it is, others are looked up
// in PATH. nullopt when no executable file is found.
std::optional<std::string> find_program(const std::string& name);

// argv[0] is looked up in PATH unless it contains a slash. Standard input and error go to
// /dev/null. nullopt when the program cannot be started, exits with a failure status, or
// outlives the time limit (it is then killed). Output beyond 1 MiB is dropped.
std::optional<std::string> run_command(const std::vector<std::string>& argv,
                                       std::chrono::milliseconds time_limit = std::chrono::seconds(3));

}  // namespace ostrelws
