#pragma once
// A whole file in and out, for the command-line tools that read and write pictures.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace ostrelws {

// The file's bytes; none when it cannot be read or holds more than `max_bytes`.
std::optional<std::string> read_file_bytes(const std::filesystem::path& path, std::uintmax_t max_bytes);

// Replaces the file with `bytes`. Throws std::runtime_error naming the file.
void write_file_bytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace ostrelws
