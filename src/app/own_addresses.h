#pragma once
// Every address of this computer's interfaces (IPv4 and IPv6, loopback included), for
// telling a Host header that names us by address from one that names another machine.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ostrelws {

// Canonical text (inet_ntop), without IPv6 zone ids; empty when the interfaces cannot be read.
std::vector<std::string> read_interface_addresses();

// The list read again when an address is asked for that it lacks, at most once a second,
// so an address the computer gains while running is known at once and a stream of
// unknown ones costs one read a second.
class OwnAddresses {
 public:
  bool contains(std::string_view address);

 private:
  std::mutex mutex_;
  std::vector<std::string> addresses_;
  double read_at_ = -1.0;  // monotonic seconds; never read yet
};

}  // namespace ostrelws
