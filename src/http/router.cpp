/*
 * Parses each pattern into typed segments at registration, so a malformed one throws there and not
 * during a request. The three public add methods end in add_route, and the handler's variant type
 * later tells WebSocket routes from plain ones. Lookups walk the table in order and return a
 * pointer into routes_, which adding another route may invalidate, so a lookup result must not be
 * kept across an add.
 */
#include "http/router.h"

#include <optional>
#include <stdexcept>

namespace ostrelws::http {

namespace {

// Starts after the leading slash, so the path must not be empty. "/a/b" gives "a" and "b", "/a/"
// gives "a" and an empty segment, and "/" gives one empty segment. The views point into the
// caller's string.
std::vector<std::string_view> split_segments(std::string_view path) {
  std::vector<std::string_view> segments;
  size_t start = 1;
  for (;;) {
    size_t slash = path.find('/', start);
    segments.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) {
      return segments;
    }
    start = slash + 1;
  }
}

std::vector<PatternSegment> parse_pattern(std::string_view pattern) {
  if (pattern.empty() || pattern.front() != '/') {
    throw std::invalid_argument("route pattern must start with '/': " + std::string(pattern));
  }
  std::vector<PatternSegment> segments;
  for (std::string_view text : split_segments(pattern)) {
    // The check runs when a further segment follows, so even a trailing slash, as in "/{p*}/", is
    // rejected.
    if (!segments.empty() && segments.back().kind == PatternSegment::Kind::Rest) {
      throw std::invalid_argument("{name*} must end the route pattern: " + std::string(pattern));
    }
    // An empty segment counts as a literal, which is why the pattern "/a/" matches only a path
    // with the trailing slash.
    if (text.empty() || text.front() != '{') {
      if (text.find_first_of("{}") != std::string_view::npos) {
        throw std::invalid_argument("braces inside a literal segment: " + std::string(pattern));
      }
      segments.push_back({PatternSegment::Kind::Literal, std::string(text)});
      continue;
    }
    // The shortest valid parameter is "{a}"; "{}" fails here, while "{*}" passes and is caught
    // below once its star is removed.
    if (text.size() < 3 || text.back() != '}') {
      throw std::invalid_argument("malformed parameter in route pattern: " + std::string(pattern));
    }
    std::string_view name = text.substr(1, text.size() - 2);
    bool rest = name.back() == '*';
    if (rest) {
      name.remove_suffix(1);
    }
    if (name.empty()) {
      throw std::invalid_argument("unnamed parameter in route pattern: " + std::string(pattern));
    }
    segments.push_back({rest ? PatternSegment::Kind::Rest : PatternSegment::Kind::Param, std::string(name)});
  }
  return segments;
}

// {name} needs a non-empty segment; {name*} takes everything after its slash, which may be
// empty ("/asset/new-design/") but must exist ("/asset/new-design" does not match).
std::optional<std::map<std::string, std::string>> match(const std::vector<PatternSegment>& pattern,
                                                        std::string_view path) {
  std::map<std::string, std::string> params;
  // Between segments pos stands on a slash or at the end of the path. For "/a/{x}" and "/a/b" it
  // goes from 0 to 2 after the literal and to 4, the path's size, after the parameter.
  size_t pos = 0;
  for (const PatternSegment& segment : pattern) {
    if (pos >= path.size() || path[pos] != '/') {
      return std::nullopt;
    }
    ++pos;
    if (segment.kind == PatternSegment::Kind::Rest) {
      params[segment.text] = std::string(path.substr(pos));
      return params;
    }
    size_t end = path.find('/', pos);
    if (end == std::string_view::npos) {
      end = path.size();
    }
    std::string_view text = path.substr(pos, end - pos);
    if (segment.kind == PatternSegment::Kind::Literal ? text != segment.text : text.empty()) {
      return std::nullopt;
    }
    if (segment.kind == PatternSegment::Kind::Param) {
      params[segment.text] = std::string(text);
    }
    pos = end;
  }
  // Text left over means the path is longer than the pattern: "/a" against "/a/b" stops at 2 of 4.
  if (pos != path.size()) {
    return std::nullopt;
  }
  return params;
}

bool is_websocket(const Route& route) { return std::holds_alternative<WsHandler>(route.handler); }

}  // namespace

void Router::add(std::string method, std::string pattern, Handler handler, RouteOptions options) {
  add_route(std::move(method), pattern, std::move(handler), std::move(options));
}

void Router::add_worker(std::string method, std::string pattern, WorkerHandler handler, RouteOptions options) {
  add_route(std::move(method), pattern, std::move(handler), std::move(options));
}

void Router::add_websocket(std::string pattern, WsHandler handler) {
  // The empty method is never compared, because find checks for a WebSocket handler first.
  add_route({}, pattern, std::move(handler), {});
}

void Router::add_route(std::string method, std::string_view pattern,
                       std::variant<Handler, WorkerHandler, WsHandler> handler, RouteOptions options) {
  routes_.push_back({std::move(method), parse_pattern(pattern), std::move(handler), std::move(options)});
}

RouteLookup Router::find(std::string_view method, std::string_view path) const {
  RouteLookup lookup;
  for (const Route& route : routes_) {
    auto params = match(route.pattern, path);
    if (!params) {
      continue;
    }
    if (is_websocket(route)) {
      // A WebSocket match replaces only NotFound, while a wrong method overwrites either outcome.
      // A GET on a path with both a WebSocket and a POST route thus ends as MethodNotAllowed in
      // whichever order they were added.
      if (lookup.outcome == RouteLookup::Outcome::NotFound) {
        lookup.outcome = RouteLookup::Outcome::UpgradeRequired;
      }
    } else if (route.method != method) {
      lookup.outcome = RouteLookup::Outcome::MethodNotAllowed;
    } else {
      return {RouteLookup::Outcome::Found, &route, std::move(*params)};
    }
  }
  return lookup;
}

RouteLookup Router::find_websocket(std::string_view path) const {
  for (const Route& route : routes_) {
    if (!is_websocket(route)) {
      continue;
    }
    if (auto params = match(route.pattern, path)) {
      return {RouteLookup::Outcome::Found, &route, std::move(*params)};
    }
  }
  // The default result has a null route, which is what serve_connection tests.
  return {};
}

}  // namespace ostrelws::http
