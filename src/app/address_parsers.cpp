/*
 * Turns the text printed by network commands into pairs of interface name and IPv4 address. The
 * text is walked line by line while the last header seen is remembered, and an address found later
 * is filed under that name. The ifconfig and ip readers share one loop and differ in how they
 * recognise a header, while ipconfig and networksetup have loops of their own. Text that matches
 * nothing yields an empty result, or en0 for networksetup. No state outlives a call.
 */
#include "app/address_parsers.h"

#include <algorithm>
#include <cctype>

#include "base/text.h"

namespace ostrelws {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

bool contains_ignoring_case(std::string_view text, std::string_view word) {
  return !std::ranges::search(text, word, [](unsigned char a, unsigned char b) {
            return std::tolower(a) == std::tolower(b);
          }).empty();
}

// Calls fn for each line, without its line break (LF or CRLF).
template <typename Fn>
void for_each_line(std::string_view text, Fn fn) {
  // A break at the end of the text adds no empty last line, but blank lines in between are passed
  // on: "a\n\nb\n" gives "a", "" and "b".
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    fn(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

std::string_view skip_blanks(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  return s;
}

// A dotted quad of 1-3 digit groups at the start of s.
std::optional<std::string> ipv4_at(std::string_view s) {
  size_t pos = 0;
  for (int group = 0; group < 4; ++group) {
    if (group > 0) {
      if (pos >= s.size() || s[pos] != '.') return std::nullopt;
      ++pos;
    }
    const size_t start = pos;
    while (pos < s.size() && pos - start < 3 && is_digit(s[pos])) ++pos;
    if (pos == start) return std::nullopt;
  }
  return std::string(s.substr(0, pos));
}

// "inet a.b.c.d" or "inet addr:a.b.c.d"; "inet6" does not count.
std::optional<std::string> inet_address(std::string_view line) {
  for (size_t at = line.find("inet"); at != std::string_view::npos; at = line.find("inet", at + 1)) {
    const bool word_start = at == 0 || !std::isalnum(static_cast<unsigned char>(line[at - 1]));
    const std::string_view rest = line.substr(at + 4);
    // The blank required after the word rules out "inet6", where the next character is 6. The
    // search then goes on, as a later "inet" in the same line may still fit.
    if (!word_start || rest.empty() || !is_blank(rest.front())) continue;
    std::string_view value = skip_blanks(rest);
    if (value.starts_with("addr:")) value = skip_blanks(value.substr(5));
    if (auto address = ipv4_at(value)) return address;
  }
  return std::nullopt;
}

// "eth0: flags=..." -> eth0
std::optional<std::string> ifconfig_header(std::string_view line) {
  // Indented lines are details of the interface above them and must not replace the current name.
  if (line.empty() || is_blank(line.front())) return std::nullopt;
  const size_t end = line.find_first_of(": \t");
  if (end == 0 || end == std::string_view::npos || line[end] != ':') return std::nullopt;
  return std::string(line.substr(0, end));
}

// "2: eth0    inet ..." -> eth0
std::optional<std::string> ip_header(std::string_view line) {
  size_t pos = 0;
  while (pos < line.size() && is_digit(line[pos])) ++pos;
  if (pos == 0 || pos >= line.size() || line[pos] != ':') return std::nullopt;
  const std::string_view after = line.substr(pos + 1);
  const std::string_view rest = skip_blanks(after);
  // Equal sizes mean that no blank was skipped after the colon, so "2:eth0" is no header.
  if (rest.size() == after.size() || rest.empty()) return std::nullopt;
  std::string_view name = rest.substr(0, std::min(rest.find_first_of(" \t"), rest.size()));
  if (name.ends_with(':')) name.remove_suffix(1);
  if (name.empty()) return std::nullopt;
  return std::string(name);
}

template <typename HeaderFn>
InterfaceAddresses parse_inet_lines(std::string_view text, HeaderFn header) {
  InterfaceAddresses out;
  std::string current;
  for_each_line(text, [&](std::string_view line) {
    if (auto name = header(line)) current = std::move(*name);
    if (auto address = inet_address(line)) out.emplace_back(current, std::move(*address));
  });
  return out;
}

// "Wireless LAN adapter Wi-Fi:" -> "Wireless LAN adapter Wi-Fi"
std::optional<std::string> ipconfig_header(std::string_view line) {
  if (line.empty() || is_blank(line.front())) return std::nullopt;
  const std::string_view trimmed = trim_blanks(line);
  if (!trimmed.ends_with(':')) return std::nullopt;
  const std::string_view name = trim_blanks(trimmed.substr(0, trimmed.size() - 1));
  // "adapter" has to stand as a word with a name after it; the 7 below is its length.
  const size_t word = name.find("adapter");
  if (word == std::string_view::npos || (word > 0 && !is_blank(name[word - 1]))) return std::nullopt;
  const std::string_view after = name.substr(word + 7);
  if (after.empty() || !is_blank(after.front()) || trim_blanks(after).empty()) return std::nullopt;
  return std::string(name);
}

// "   IPv4 Address. . . . : 192.168.1.20(Preferred)"
std::optional<std::string> ipconfig_ipv4(std::string_view line) {
  const size_t tag = line.find("IPv4");
  if (tag == std::string_view::npos) return std::nullopt;
  // The colon is looked for after the tag, which steps over the dotted filler between label and
  // value.
  const size_t colon = line.find(':', tag);
  if (colon == std::string_view::npos) return std::nullopt;
  return ipv4_at(skip_blanks(line.substr(colon + 1)));
}

}  // namespace

InterfaceAddresses parse_ifconfig(std::string_view text) { return parse_inet_lines(text, ifconfig_header); }

InterfaceAddresses parse_ip_addr(std::string_view text) { return parse_inet_lines(text, ip_header); }

IpconfigInterfaces parse_ipconfig(std::string_view text) {
  IpconfigInterfaces out;
  std::string current;
  for_each_line(text, [&](std::string_view line) {
    if (auto name = ipconfig_header(line)) {
      current = std::move(*name);
    } else if (auto address = ipconfig_ipv4(line)) {
      // Windows lists disconnected virtual "Wireless LAN adapter Local Area Connection*"
      // entries before the real one; only an adapter with an address can be the Wi-Fi.
      const bool wifi = contains_ignoring_case(current, "wireless") || contains_ignoring_case(current, "wi-fi");
      if (wifi && !out.wifi_interface) out.wifi_interface = current;
      out.interfaces.emplace_back(current, std::move(*address));
    }
  });
  return out;
}

// The list holds interfaces that have an address, so a wireless one without IPv4 is not found
// here.
std::optional<std::string> wifi_by_name_prefix(const InterfaceAddresses& interfaces) {
  for (const auto& [name, address] : interfaces) {
    if (name.starts_with("wl")) return name;
  }
  return std::nullopt;
}

std::string parse_networksetup_wifi(std::string_view text) {
  std::optional<std::string> found;
  bool in_wifi_port = false;
  for_each_line(text, [&](std::string_view line) {
    const std::string_view trimmed = trim_blanks(line);
    if (trimmed.starts_with("Hardware Port:")) {
      // Each port line sets this anew, so a Device line counts only within the Wi-Fi block. The 14
      // is the length of "Hardware Port:".
      in_wifi_port = trim_blanks(trimmed.substr(14)) == "Wi-Fi";
    } else if (in_wifi_port && !found && trimmed.starts_with("Device:")) {
      found = std::string(trim_blanks(trimmed.substr(7)));
    }
  });
  // An empty Device value falls back to en0 as well.
  return found && !found->empty() ? *found : "en0";
}

bool is_loopback_or_link_local(std::string_view address) {
  return address.starts_with("127.") || address.starts_with("169.254.");
}

}  // namespace ostrelws
