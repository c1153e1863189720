#pragma once
// Small host and content helpers shared across the program.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/bytes.h"

namespace ostrelws {

// First 16 lower-case hex characters of the SHA-256: names texture content.
std::string _short_digest(ByteView bytes);

// "image/png", "image/jpeg" or "application/octet-stream", from the leading bytes.
std::string_view _mime_from_image_bytes(ByteView bytes);

// Wall-clock seconds since 1970.
double wall_time_s();

// Folder of the running executable; read-only data lives beside it.
std::filesystem::path program_dir();

// Lower case, no separators.
std::string to_hex(ByteView bytes);
// Either case, whitespace ignored; nullopt on an odd digit count or a non-hex character.
std::optional<Bytes> from_hex(std::string_view text);

}  // namespace ostrelws
