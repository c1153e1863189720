/*
 * Collects this machine's interface addresses by running system tools and parsing their text, then
 * picks the one a phone should connect to. The gathering reaches the host only through the probes,
 * so it runs the same way with substituted ones. The cache keeps the last result under its mutex
 * and hands out copies, on which the choice then works without the lock.
 */
#include "app/local_addresses.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string_view>

#include "app/address_parsers.h"
#include "app/run_command.h"
#include "base/util.h"

namespace ostrelws {

namespace {

// Any routable address: connecting a datagram socket only makes the kernel pick a route,
// nothing is sent.
constexpr const char* ROUTE_PROBE_ADDRESS = "8.8.8.8";
constexpr uint16_t ROUTE_PROBE_PORT = 80;

constexpr HostKind THIS_HOST =
#if defined(_WIN32)
    HostKind::windows;
#elif defined(__APPLE__)
    HostKind::macos;
#else
    HostKind::other;
#endif

std::optional<std::string> default_route_address() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_port = htons(ROUTE_PROBE_PORT);
  ::inet_pton(AF_INET, ROUTE_PROBE_ADDRESS, &remote.sin_addr);
  std::optional<std::string> out;
  sockaddr_in local{};
  socklen_t len = sizeof local;
  // After connect, getsockname tells which source address the kernel chose for the route. Without
  // a route connect fails and the result stays empty.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) == 0 && local.sin_addr.s_addr != INADDR_ANY) {
    char text[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text)) out = text;
  }
  ::close(fd);
  return out;
}

// Up to the third dot: the /24 of a dotted quad.
std::string_view first_three_parts(std::string_view address) {
  size_t pos = 0;
  for (int dots = 0; dots < 3; ++dots) {
    pos = address.find('.', pos);
    if (pos == std::string_view::npos) return address;
    ++pos;
  }
  return address.substr(0, pos - 1);
}

InterfaceAddresses gather_interfaces(const AddressProbes& probes, std::optional<std::string>& wifi) {
  if (probes.host == HostKind::windows) {
    const auto text = probes.run({"ipconfig"});
    if (!text) return {};
    IpconfigInterfaces parsed = parse_ipconfig(*text);
    wifi = std::move(parsed.wifi_interface);
    return std::move(parsed.interfaces);
  }
  InterfaceAddresses found;
  // The ip tool is asked only when ifconfig is missing or fails, not when it runs and lists
  // nothing.
  if (const auto text = probes.run({"ifconfig"})) {
    found = parse_ifconfig(*text);
  } else if (const auto ip_text = probes.run({"ip", "-4", "-o", "addr"})) {
    found = parse_ip_addr(*ip_text);
  }
  if (probes.host == HostKind::macos) {
    const auto ports = probes.run({"networksetup", "-listallhardwareports"});
    // The name en0 is assumed only when the command itself gave nothing; otherwise the parser's
    // answer stands.
    wifi = ports ? parse_networksetup_wifi(*ports) : "en0";
  } else {
    // This has to follow the parsing above, because the guess is made from the interfaces found.
    wifi = wifi_by_name_prefix(found);
  }
  return found;
}

}  // namespace

AddressProbes host_address_probes() {
  return AddressProbes{
      .host = THIS_HOST,
      .run = [](const std::vector<std::string>& argv) { return run_command(argv); },
      .default_route = default_route_address,
      .now = monotonic_s,
  };
}

LocalAddresses gather_local_addresses(const AddressProbes& probes) {
  LocalAddresses out;
  out.default_route = probes.default_route();
  out.interfaces = gather_interfaces(probes, out.wifi_interface);
  // The Wi-Fi name is kept even if its only address is dropped here; choose_phone_connect_ip then
  // finds no entry for it and moves on to the default route.
  std::erase_if(out.interfaces, [](const auto& entry) { return is_loopback_or_link_local(entry.second); });
  // Stamped after the commands have ended, so their running time does not count toward the age.
  out.filled_at = probes.now();
  return out;
}

LocalAddresses LocalAddressCache::get() {
  std::lock_guard guard(mutex_);
  // A refresh that found nothing is kept like any other, so failing commands are not run again
  // before MAX_AGE_S has passed.
  if (!cached_ || probes_.now() - cached_->filled_at > MAX_AGE_S) cached_ = gather_local_addresses(probes_);
  return *cached_;
}

std::string choose_phone_connect_ip(const LocalAddresses& local, const std::vector<std::string>& phone_peer_addresses) {
  for (const std::string& peer : phone_peer_addresses) {
    if (peer.empty() || peer.starts_with("127.")) continue;
    for (const auto& [name, address] : local.interfaces) {
      if (first_three_parts(address) == first_three_parts(peer)) return address;
    }
  }
  if (local.wifi_interface) {
    for (const auto& [name, address] : local.interfaces) {
      if (name == *local.wifi_interface) return address;
    }
  }
  if (local.default_route) return *local.default_route;
  if (!local.interfaces.empty()) return local.interfaces.front().second;
  return "<this-computer-ip>";
}

std::string _phone_connect_ip(LocalAddressCache& local, const std::vector<std::string>& phone_peer_addresses) {
  return choose_phone_connect_ip(local.get(), phone_peer_addresses);
}

}  // namespace ostrelws
