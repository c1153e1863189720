#pragma once
// Who may reach the routes: run before any handler, for plain requests and WebSocket
// handshakes alike. Three checks, in order:
// - Host: a name that is not this computer's is refused (403), so a site whose name
//   resolves to us (DNS rebinding) cannot read our answers;
// - Origin: a WebSocket handshake or a request other than GET/HEAD that names another
//   site than the one it was sent to is refused (403); no Origin header is allowed;
// - token: a client that is not on this computer must present the access token (401).
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "http/types.h"

namespace ostrelws::http {

struct GatePolicy {
  // Names this computer answers to besides "localhost" and its loopback and own addresses
  // (its host name, <hostname>.local, names the user allowed); lower case.
  std::vector<std::string> host_names;
  // Whether an address, in canonical text, is one of this computer's own.
  std::function<bool(std::string_view address)> is_own_address;
  // Compares with the access token in constant time; the gate never holds the token.
  std::function<bool(std::string_view presented)> token_matches;
  // Paths with a check of their own (the phone link): the gate lets everything through.
  std::vector<std::string> open_paths;
  // Paths that also take the token as ?token=: a browser page that then keeps it in a
  // cookie, and sockets whose clients cannot set headers.
  std::vector<std::string> query_token_paths;
  std::string cookie_name;
  std::function<void(const std::string& line)> log;
};

struct GateDecision {
  std::optional<Response> refusal;
  // A Set-Cookie value to add to the reply: the token came in the query of a page.
  std::optional<std::string> set_cookie;
};

class RequestGate {
 public:
  explicit RequestGate(GatePolicy policy) : policy_(std::move(policy)) {}

  GateDecision check(const Request& request, bool websocket);

 private:
  std::optional<Response> check_host(const Request& request);
  std::optional<Response> check_origin(const Request& request, bool websocket);
  // `query_token`: the query carried the token where the policy takes it there.
  std::optional<Response> check_token(const Request& request, bool query_token);
  bool host_allowed(const std::string& host_header) const;
  bool presents_token(const Request& request, bool query_token) const;
  // Each refusal is logged once per key (a name, an origin, an address), not per request.
  void log_once(const std::string& key, const std::string& line);

  const GatePolicy policy_;
  std::mutex logged_mutex_;
  std::set<std::string> logged_;
};

}  // namespace ostrelws::http
