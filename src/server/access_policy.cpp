/*
 * Gathers the host names this computer answers to and fills in the request gate's policy.
 * allowed_host_names merges and checks the configured names; make_gate_policy puts them after the
 * computer's own names and adds the address, token and logging callbacks.
 */
#include "server/access_policy.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <stdexcept>

#include <fmt/format.h>

#include "app/own_addresses.h"
#include "base/text.h"
#include "http/authority.h"
#include "base/debug_log.h"

namespace ostrelws {

namespace {

std::string host_name() {
  char name[HOST_NAME_MAX + 1] = {};
  // The buffer starts zeroed and its last byte is never offered, so the name ends in a zero even
  // if it was cut short.
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return ascii_lower(name);
}

std::vector<std::string> split_names(const char* text) {
  std::vector<std::string> out;
  std::string current;
  // A null text gives an empty list. Runs of separators add no empty names: "a, b" gives "a" and
  // "b".
  for (const char* c = text; c && *c; ++c) {
    if (*c == ',' || std::isspace(static_cast<unsigned char>(*c))) {
      if (!current.empty()) out.push_back(std::move(current));
      current.clear();
    } else {
      current += *c;
    }
  }
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}

}  // namespace

std::vector<std::string> allowed_host_names(const std::vector<std::string>& from_command_line, const char* env) {
  std::vector<std::string> given = from_command_line;
  for (std::string& name : split_names(env)) given.push_back(std::move(name));
  std::vector<std::string> out;
  for (const std::string& name : given) {
    const auto authority = http::parse_host_header(name);
    if (!authority) {
      throw std::invalid_argument(fmt::format("'{}' is not a host name (--allowed-host, GLASSES_SIM_ALLOWED_HOSTS)", name));
    }
    // Compared after parsing, so two spellings that parse to the same host are kept once, in the
    // order first given.
    if (std::ranges::find(out, authority->host) == out.end()) out.push_back(authority->host);
  }
  return out;
}

http::GatePolicy make_gate_policy(std::vector<std::string> allowed_hosts, const LinkConfig& link, DebugLog& log) {
  http::GatePolicy policy;
  if (const std::string name = host_name(); !name.empty()) {
    policy.host_names.push_back(name);
    // A host called desk is listed as desk and desk.local; one already ending in .local is not
    // extended again.
    if (!name.ends_with(".local")) policy.host_names.push_back(name + ".local");
  }
  policy.host_names.insert(policy.host_names.end(), allowed_hosts.begin(), allowed_hosts.end());
  auto own = std::make_shared<OwnAddresses>();
  // The shared_ptr lets copies of this callback use one OwnAddresses and keeps it alive with them.
  policy.is_own_address = [own](std::string_view address) { return own->contains(address); };
  policy.token_matches = [token = link.auth_token](std::string_view presented) {
    return tokens_equal(token, presented);
  };
  // The phone link checks the token in its own AUTH frame and must take any Host and Origin.
  policy.open_paths = {"/ws"};
  policy.query_token_paths = {"/", "/viewer_sync", "/viewer_camera"};
  policy.cookie_name = TOKEN_COOKIE;
  // Holds the log by reference, so the log must outlive the policy; the token above is a copy.
  policy.log = [&log](const std::string& line) { log(line); };
  return policy;
}

}  // namespace ostrelws
