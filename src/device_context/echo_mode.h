#pragma once
// How the host-microphone uplink treats the speaker's echo. Held as an atomic enum because
// the microphone thread and snapshot builds read it while the event loop may change it.
#include <cstdint>
#include <optional>
#include <string_view>

namespace ostrelws {

enum class EchoMode : uint8_t { off, gate, aec };

// "off", "gate" or "aec": the word the page and the logs show.
std::string_view echo_mode_name(EchoMode mode);

// The word in any letter case; nullopt for any other text.
std::optional<EchoMode> parse_echo_mode(std::string_view word);

// --aec wins over --half-duplex.
EchoMode resolve_echo_mode(bool aec, bool half_duplex);

}  // namespace ostrelws
