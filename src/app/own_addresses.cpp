/*
 * Lists the addresses of the network interfaces and answers whether a given text is one of them,
 * from a remembered list that a miss may refresh. The comparison is by exact text, so an address
 * has to come in the form inet_ntop writes.
 */
#include "app/own_addresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <algorithm>

#include "base/util.h"

namespace ostrelws {

namespace {

constexpr double REREAD_AFTER_S = 1.0;

}  // namespace

std::vector<std::string> read_interface_addresses() {
  std::vector<std::string> out;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return out;
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    // getifaddrs may list an interface without an address.
    if (!entry->ifa_addr) continue;
    char text[INET6_ADDRSTRLEN] = {};
    const int family = entry->ifa_addr->sa_family;
    const void* address = nullptr;
    // Entries of other families leave the pointer null and are skipped.
    if (family == AF_INET) address = &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
    if (family == AF_INET6) address = &reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr)->sin6_addr;
    if (address && ::inet_ntop(family, address, text, sizeof text)) out.emplace_back(text);
  }
  ::freeifaddrs(list);
  return out;
}

bool OwnAddresses::contains(std::string_view address) {
  std::lock_guard lock(mutex_);
  const auto known = [&] { return std::ranges::find(addresses_, address) != addresses_.end(); };
  if (known()) return true;
  const double now = monotonic_s();
  // The negative start value lets the first miss read the interfaces whatever the clock shows.
  if (read_at_ >= 0.0 && now - read_at_ < REREAD_AFTER_S) return false;
  addresses_ = read_interface_addresses();
  read_at_ = now;
  return known();
}

}  // namespace ostrelws
