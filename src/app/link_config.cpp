/*
 * Reads the pacing rate and the access token from the environment, makes a random token when none
 * is given, and compares a presented token with the expected one. A malformed rate or a lack of
 * random bytes ends the reading with an exception, so no half-filled configuration is returned.
 */
#include "app/link_config.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <stdexcept>

#include <fmt/format.h>

#include "base/text.h"

namespace ostrelws {

namespace {

constexpr size_t TOKEN_BYTES = 32;

double read_ble_rate() {
  const char* raw = std::getenv("GLASSES_SIM_BLE_BYTES_PER_SEC");
  if (!raw) return DEFAULT_BLE_BYTES_PER_SEC;
  const std::string_view text = trim_blanks(raw);
  // Set but blank turns pacing off, unlike an unset variable, which gives the default above.
  if (text.empty()) return 0.0;
  unsigned long long rate = 0;
  const bool digits_only = std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), rate);
  // The whole text must be used up, so "100k" is refused, and a number too large for the type is
  // refused through ec.
  if (!digits_only || ec != std::errc() || end != text.data() + text.size()) {
    throw std::invalid_argument(
        fmt::format("GLASSES_SIM_BLE_BYTES_PER_SEC must be a whole number of bytes per second, got '{}'", raw));
  }
  return static_cast<double>(rate);
}

// URL-safe base64 without padding, so the token can travel in a query string unescaped.
std::string random_token() {
  std::array<unsigned char, TOKEN_BYTES> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    throw std::runtime_error("no random bytes available for the access token");
  }
  // Base64 makes 4 characters of each started group of 3 bytes: 32 bytes give 11 groups and 44
  // characters, one of them the '=' dropped below. The NUL that EVP_EncodeBlock adds lands on the
  // string's own terminator.
  std::string text(4 * ((bytes.size() + 2) / 3), '\0');
  const int written =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(), static_cast<int>(bytes.size()));
  text.resize(static_cast<size_t>(written));
  while (!text.empty() && text.back() == '=') text.pop_back();
  std::ranges::replace(text, '+', '-');
  std::ranges::replace(text, '/', '_');
  return text;
}

}  // namespace

LinkConfig read_link_config() {
  LinkConfig out{.ble_bytes_per_sec = read_ble_rate(), .auth_token = {}, .auth_token_generated = false};
  const char* token = std::getenv("GLASSES_SIM_AUTH_TOKEN");
  // Unlike the rate, the token is not trimmed: blanks are part of it.
  if (token && *token) {
    out.auth_token = token;
  } else {
    out.auth_token = random_token();
    out.auth_token_generated = true;
  }
  return out;
}

bool tokens_equal(std::string_view expected, std::string_view presented) {
  // On a length mismatch the presented token is compared with itself, so the work done
  // never depends on how much of the expected token it matches.
  const bool same_length = expected.size() == presented.size();
  const std::string_view left = same_length ? expected : presented;
  // Both buffers are read for the full presented length, so they must be equally long. The
  // self-comparison gives 0, which is why same_length is needed in the result.
  const int differs = CRYPTO_memcmp(left.data(), presented.data(), presented.size());
  return same_length && differs == 0;
}

}  // namespace ostrelws
