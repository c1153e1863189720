/*
 * Turns bytes and numbers into text and back, hashes content through OpenSSL, and reads the clocks
 * and the executable's location. The string-returning writers wrap the appending ones, so both
 * forms give the same text, and the digests use the same hex writer. The parsers return nullopt
 * rather than a partial result.
 */
#include "base/util.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <charconv>
#include <chrono>
#include <exception>
#include <iterator>

#include <fmt/compile.h>
#include <fmt/format.h>
#include <openssl/evp.h>

namespace ostrelws {

namespace {

constexpr std::string_view HEX_DIGITS = "0123456789abcdef";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::string _short_digest(ByteView bytes) {
  std::array<uint8_t, EVP_MAX_MD_SIZE> md{};
  unsigned int md_len = 0;
  EVP_Digest(bytes.data(), bytes.size(), md.data(), &md_len, EVP_sha256(), nullptr);
  // Eight of the 32 digest bytes make the 16 characters.
  return to_hex(ByteView(md.data(), 8));
}

std::string _md5_hex(ByteView bytes) {
  std::array<uint8_t, EVP_MAX_MD_SIZE> md{};
  unsigned int md_len = 0;
  EVP_Digest(bytes.data(), bytes.size(), md.data(), &md_len, EVP_md5(), nullptr);
  return to_hex(ByteView(md.data(), md_len));
}

std::string_view _mime_from_image_bytes(ByteView bytes) {
  static constexpr std::array<uint8_t, 8> PNG_SIGNATURE{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  // The size test comes first because std::equal reads eight bytes whatever the length of the
  // input.
  if (bytes.size() >= PNG_SIGNATURE.size() && std::equal(PNG_SIGNATURE.begin(), PNG_SIGNATURE.end(), bytes.begin())) {
    return "image/png";
  }
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) return "image/jpeg";
  return "application/octet-stream";
}

std::string real_text(double value) {
  std::string text;
  append_real_text(text, value);
  return text;
}

void append_real_text(std::string& out, double value) {
  // Only the text added here is searched: with "1.5 " already in the buffer, appending 2 must
  // still give "2.0".
  const size_t from = out.size();
  fmt::format_to(std::back_inserter(out), FMT_COMPILE("{}"), value);
  // n: nan and inf
  if (std::string_view(out).substr(from).find_first_of(".eEn") == std::string_view::npos) out += ".0";
}

double monotonic_s() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::chrono::steady_clock::duration steady_duration(double seconds) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

double wall_time_s() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration<double>(since_epoch).count();
}

std::filesystem::path program_dir() {
  std::error_code ec;
  // The error_code overload reports a failed read in ec instead of throwing.
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Without /proc there is no better guess than where we were started.
  return ec ? std::filesystem::current_path() : exe.parent_path();
}

std::string to_hex(ByteView bytes) {
  std::string out;
  append_hex(out, bytes);
  return out;
}

void append_hex(std::string& out, ByteView bytes) {
  size_t at = out.size();
  out.resize(at + bytes.size() * 2);
  for (const uint8_t b : bytes) {
    out[at++] = HEX_DIGITS[b >> 4];
    out[at++] = HEX_DIGITS[b & 0x0F];
  }
}

std::optional<Bytes> from_hex(std::string_view text) {
  Bytes out;
  out.reserve(text.size() / 2);
  int high = -1;
  for (char c : text) {
    if (is_space(c)) continue;
    const int v = hex_value(c);
    if (v < 0) return std::nullopt;
    // high holds the first digit of a pair, or -1 between pairs. For "4a" it becomes 4, then 4 <<
    // 4 | 10 gives 0x4A; blanks may even split a pair.
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<uint8_t>(high << 4 | v));
      high = -1;
    }
  }
  if (high >= 0) return std::nullopt;
  return out;
}

// The sum is formed in 64 bits, so INT_MAX + 1 exists as a value before it is cut back.
int saturating_add(int a, int b) { return static_cast<int>(std::min<int64_t>(int64_t{a} + b, INT_MAX)); }

std::optional<int64_t> whole_number_text(const std::string& text) {
  size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  if (at < text.size() && text[at] == '+') {
    ++at;
    // from_chars accepts a minus but no plus, so the plus is skipped by hand; without this test
    // "+-3" would read as -3.
    if (at < text.size() && text[at] == '-') return std::nullopt;
  }
  int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data() + at, end, value);
  // A stop short of the end refuses "12x" and trailing blanks; empty text and values out of range
  // arrive as an error in ec.
  if (ec != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace ostrelws
