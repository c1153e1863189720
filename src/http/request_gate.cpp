/*
 * Decides, before routing, whether a request goes on or is answered with a refusal. Each check
 * returns nullopt to pass or a finished Response to refuse, and check() stops at the first
 * refusal, so later checks can rely on earlier ones having passed. The policy is fixed at
 * construction; the set of logged keys is the one thing that changes, and it has its own mutex.
 */
#include "http/request_gate.h"

#include <algorithm>
#include <cctype>

#include "base/text.h"
#include "http/authority.h"

namespace ostrelws::http {

namespace {

// Past this many distinct refused names, origins and addresses, new ones go unlogged: a
// peer that sends a fresh name with every request cannot grow the set or flood the log.
constexpr size_t MAX_LOGGED = 256;

// The view points into the request's own map, so it must not outlive the request. Names must be
// given in lower case, as the map stores them.
std::string_view header(const Request& request, const char* name) {
  const auto it = request.headers.find(name);
  return it == request.headers.end() ? std::string_view{} : std::string_view(it->second);
}

// Tells an absent header from an empty one, which header() reports alike.
bool has_header(const Request& request, const char* name) { return request.headers.contains(name); }

bool contains(const std::vector<std::string>& list, std::string_view item) {
  return std::ranges::find(list, item) != list.end();
}

// The scheme is matched without regard to case: "Bearer abc" gives "abc". A bare "Bearer" has 6
// characters against the scheme's 7 and gives nullopt.
std::optional<std::string_view> bearer_token(std::string_view authorization) {
  authorization = trim_blanks(authorization);
  constexpr std::string_view SCHEME = "bearer ";
  if (authorization.size() <= SCHEME.size()) return std::nullopt;
  for (size_t i = 0; i < SCHEME.size(); ++i) {
    // The cast matters: std::tolower is undefined for negative char values, which bytes above 127
    // can be.
    if (std::tolower(static_cast<unsigned char>(authorization[i])) != SCHEME[i]) return std::nullopt;
  }
  return trim_blanks(authorization.substr(SCHEME.size()));
}

// The values of every cookie of that name ("a=1; b=2" may repeat a name).
std::vector<std::string_view> cookie_values(std::string_view cookies, std::string_view name) {
  std::vector<std::string_view> values;
  while (!cookies.empty()) {
    const size_t end = cookies.find(';');
    const std::string_view pair = trim_blanks(cookies.substr(0, end));
    const size_t equals = pair.find('=');
    // Only the first '=' splits the pair, so a value may itself contain '='. Pieces without one
    // are skipped.
    if (equals != std::string_view::npos && trim_blanks(pair.substr(0, equals)) == name) {
      values.push_back(trim_blanks(pair.substr(equals + 1)));
    }
    // The last pair has no ';'. Without this break, npos + 1 would wrap to 0, nothing would be
    // removed and the loop would never end.
    if (end == std::string_view::npos) break;
    cookies.remove_prefix(end + 1);
  }
  return values;
}

Response refused(int status, std::string text) { return Response::detail(text, status); }

// Header values the peer chose, cut short for a log line or a reply.
std::string shown(std::string_view text) {
  constexpr size_t MAX_SHOWN = 100;
  std::string out(text.substr(0, MAX_SHOWN));
  if (text.size() > MAX_SHOWN) out.append("...");
  return out;
}

}  // namespace

GateDecision RequestGate::check(const Request& request, bool websocket) {
  // Open paths match exactly and skip the Host and Origin checks too, not just the token.
  if (contains(policy_.open_paths, request.path)) return {};
  if (auto refusal = check_host(request)) return {std::move(refusal), std::nullopt};
  if (auto refusal = check_origin(request, websocket)) return {std::move(refusal), std::nullopt};
  // The query's token counts only where the policy takes it there.
  const auto query = request.query.find("token");
  const bool query_token = query != request.query.end() && contains(policy_.query_token_paths, request.path) &&
                           policy_.token_matches(query->second);
  if (auto refusal = check_token(request, query_token)) return {std::move(refusal), std::nullopt};
  GateDecision decision;
  // query_token implies that the iterator is valid, so query->second can be read here. Later page
  // requests then pass through the cookie branch of presents_token().
  if (!websocket && query_token) {
    decision.set_cookie = policy_.cookie_name + "=" + query->second + "; Path=/; HttpOnly; SameSite=Strict";
  }
  return decision;
}

// The port plays no part. Names are tried first; a host that is neither a listed name nor an IP
// literal is refused.
bool RequestGate::host_allowed(const std::string& host_header) const {
  const auto authority = parse_host_header(host_header);
  if (!authority) return false;
  if (authority->host == "localhost" || contains(policy_.host_names, authority->host)) return true;
  const auto address = ip_literal(*authority);
  return address && (is_loopback_address(*address) || policy_.is_own_address(*address));
}

// A request without a Host header (HTTP/1.0, some scripts) names no site, so nothing is rebound.
std::optional<Response> RequestGate::check_host(const Request& request) {
  if (!has_header(request, "host")) return std::nullopt;
  const std::string host(header(request, "host"));
  if (host_allowed(host)) return std::nullopt;
  const std::string name = shown(host);
  // The key holds the full host while the line shows the shortened one. The "host " prefix keeps
  // it apart from origin and peer keys in the shared set.
  log_once("host " + host, "HTTP: refused a request for Host '" + name +
                               "': not a name of this computer (allow it with --allowed-host)");
  return refused(403, "Host '" + name + "' is not a name of this computer; start the simulator with --allowed-host to allow it");
}

std::optional<Response> RequestGate::check_origin(const Request& request, bool websocket) {
  const bool reads_only = request.method == "GET" || request.method == "HEAD";
  // A handshake is itself a GET, so it needs the websocket flag to be checked: browsers let a page
  // open sockets to other sites and leave the decision to the server.
  if ((!websocket && reads_only) || !has_header(request, "origin")) return std::nullopt;
  const std::string origin_text(header(request, "origin"));
  const auto origin = parse_origin(origin_text);
  const auto host = parse_host_header(header(request, "host"));
  if (origin && host && origin->authority.host == host->host) {
    // A Host without a port was sent to the default port of the page's scheme.
    const auto host_port = host->port ? host->port : origin->effective_port();
    if (host_port && origin->effective_port() == host_port) return std::nullopt;
  }
  const std::string name = shown(origin_text);
  log_once("origin " + origin_text, "HTTP: refused a request from Origin '" + name + "': another site");
  return refused(403, "Origin '" + name + "' is another site than this one");
}

bool RequestGate::presents_token(const Request& request, bool query_token) const {
  // A wrong bearer token does not refuse by itself; the cookies and the query still get their
  // turn.
  if (const auto bearer = bearer_token(header(request, "authorization")); bearer && policy_.token_matches(*bearer)) {
    return true;
  }
  // One match is enough, so a stale cookie of the same name cannot hide a good one.
  for (std::string_view value : cookie_values(header(request, "cookie"), policy_.cookie_name)) {
    if (policy_.token_matches(value)) return true;
  }
  return query_token;
}

std::optional<Response> RequestGate::check_token(const Request& request, bool query_token) {
  if (is_loopback_address(request.remote_address) || presents_token(request, query_token)) {
    return std::nullopt;
  }
  // Keyed by address alone: the method and path logged are those of the first refused request from
  // that peer.
  log_once("peer " + request.remote_address,
           "HTTP: refused " + request.remote_address + " without the access token (" + request.method + " " +
               shown(request.path) + ")");
  Response response = refused(401, "Access token required: send Authorization: Bearer <token>, or open /?token=<token> once");
  response.headers.emplace_back("WWW-Authenticate", "Bearer");
  return response;
}

void RequestGate::log_once(const std::string& key, const std::string& line) {
  {
    std::lock_guard lock(logged_mutex_);
    // The size test comes first, so once the set is full nothing more is logged. All three kinds
    // of key share the limit.
    if (logged_.size() >= MAX_LOGGED || !logged_.insert(key).second) return;
  }
  // Called after the lock is released, so a slow log does not hold up other refusals. The log
  // function may be unset.
  if (policy_.log) policy_.log(line);
}

}  // namespace ostrelws::http
