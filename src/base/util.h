#pragma once
// Small host and content helpers shared across the program.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"

namespace ostrelws {

// First 16 lower-case hex characters of the SHA-256: names texture content.
std::string _short_digest(ByteView bytes);
// Full MD5 in lower-case hex: a cache key, not a security measure.
std::string _md5_hex(ByteView bytes);

// "image/png", "image/jpeg" or "application/octet-stream", from the leading bytes.
std::string_view _mime_from_image_bytes(ByteView bytes);

// Shortest text that reads back as the same double, always with a point or exponent
// ("-50.0", "0.1", "1e+16"), the way the phone-side tools print reals.
std::string real_text(double value);
// The same text appended to `out`, for writers that build long lines in one buffer.
void append_real_text(std::string& out, double value);

// Wall-clock seconds since 1970.
double wall_time_s();

// Seconds on the steady clock: for intervals, never for dates.
double monotonic_s();
// Seconds as a steady-clock duration, for a timer's expiry.
std::chrono::steady_clock::duration steady_duration(double seconds);

// Folder of the running executable; read-only data lives beside it.
std::filesystem::path program_dir();

// Lower case, no separators.
std::string to_hex(ByteView bytes);
void append_hex(std::string& out, ByteView bytes);
// Either case, whitespace ignored; nullopt on an odd digit count or a non-hex character.
std::optional<Bytes> from_hex(std::string_view text);

// A count fed from outside: it stops at INT_MAX instead of wrapping.
int saturating_add(int a, int b);

// An integer written as text ("12", " -3", "+7") that uses every character after the
// leading blanks; none otherwise, also when it does not fit.
std::optional<int64_t> whole_number_text(const std::string& text);

}  // namespace ostrelws
