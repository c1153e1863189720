#pragma once
// Readers of the host's network command output: which IPv4 address belongs to which
// interface, and which interface is the Wi-Fi one. Text in, lists out; nothing runs here.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrelws {

// (interface name, IPv4 address) in the order the command printed them.
using InterfaceAddresses = std::vector<std::pair<std::string, std::string>>;

// `ifconfig`: "name:" at the start of a line opens an interface; "inet a.b.c.d" or
// "inet addr:a.b.c.d" adds an address to it.
InterfaceAddresses parse_ifconfig(std::string_view text);

// `ip -4 -o addr`: "N: name" at the start of a line opens an interface; inet as above.
InterfaceAddresses parse_ip_addr(std::string_view text);

struct IpconfigInterfaces {
  InterfaceAddresses interfaces;
  std::optional<std::string> wifi_interface;
};

// Windows `ipconfig`: "... adapter NAME:" headers and "IPv4 ...: a.b.c.d" lines. The Wi-Fi
// interface is the first adapter with an address whose name holds "wireless" or "wi-fi"
// in any letter case.
IpconfigInterfaces parse_ipconfig(std::string_view text);

// Linux naming: the first interface whose name begins with "wl".
std::optional<std::string> wifi_by_name_prefix(const InterfaceAddresses& interfaces);

// macOS `networksetup -listallhardwareports`: the device of "Hardware Port: Wi-Fi",
// "en0" when there is none.
std::string parse_networksetup_wifi(std::string_view text);

// Loopback (127.x) and link-local (169.254.x) addresses cannot reach a phone.
bool is_loopback_or_link_local(std::string_view address);

}  // namespace ostrelws
