#pragma once
// This computer's IPv4 addresses as the user sees them (for the startup lines, the status
// endpoint and the snapshot), and the one address to type into the phone application.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ostrelws {

struct LocalAddresses {
  // Loopback and link-local addresses are already dropped.
  std::vector<std::pair<std::string, std::string>> interfaces;
  std::optional<std::string> wifi_interface;
  std::optional<std::string> default_route;
  double filled_at = 0.0;  // monotonic seconds
};

enum class HostKind { windows, macos, other };

// What a refresh asks of the host; tests substitute their own.
struct AddressProbes {
  HostKind host = HostKind::other;
  std::function<std::optional<std::string>(const std::vector<std::string>& argv)> run;
  std::function<std::optional<std::string>()> default_route;
  std::function<double()> now;
};

// Probes of the machine we run on: real commands with a 3 s limit, the default-route
// lookup and the monotonic clock.
AddressProbes host_address_probes();

// One refresh. A command that fails or times out only shortens the result.
LocalAddresses gather_local_addresses(const AddressProbes& probes);

// Refills when never filled or older than MAX_AGE_S. Callers on several threads share one
// refresh: the others wait for it rather than run the commands again. A refresh may take a
// few seconds: keep it off the event loop.
class LocalAddressCache {
 public:
  static constexpr double MAX_AGE_S = 30.0;

  explicit LocalAddressCache(AddressProbes probes) : probes_(std::move(probes)) {}
  LocalAddresses get();

 private:
  std::mutex mutex_;
  AddressProbes probes_;
  std::optional<LocalAddresses> cached_;
};

// First match wins: a local address on a connected phone's /24 (phones at 127.x and
// unknown peers, given as "", are passed over), the Wi-Fi interface's address, the
// default-route address, the first local address, "<this-computer-ip>".
std::string choose_phone_connect_ip(const LocalAddresses& local, const std::vector<std::string>& phone_peer_addresses);

// choose_phone_connect_ip of what `local` holds.
std::string _phone_connect_ip(LocalAddressCache& local, const std::vector<std::string>& phone_peer_addresses);

}  // namespace ostrelws
