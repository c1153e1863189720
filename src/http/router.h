#pragma once
// The route table: method and path pattern to handler. A pattern is made of literal
// segments, {name} (one segment) and a final {name*} that takes the rest of the path,
// slashes included. The first matching route in registration order wins.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "http/types.h"

namespace ostrelws::http {

class WebSocket;
class RequestGate;

using Handler = std::function<boost::asio::awaitable<Response>(Request&)>;  // runs on the event loop
using WorkerHandler = std::function<Response(Request&)>;                     // runs on the worker pool
using WsHandler = std::function<boost::asio::awaitable<void>(std::shared_ptr<WebSocket>, Request&)>;

struct RouteOptions {
  // The body must be a JSON object (then in Request::json); otherwise 422 before the handler.
  bool json_object_body = false;
  // Query parameters that must be present; otherwise 422 before the handler.
  std::vector<std::string> required_query{};
  // The handler (one on the event loop) is cancelled when the client closes its connection
  // before the reply: for handlers that wait, so that a client that gave up ends its wait.
  bool ends_with_client = false;
};

struct PatternSegment {
  enum class Kind { Literal, Param, Rest };
  Kind kind;
  std::string text;  // the literal, or the parameter's name
};

struct Route {
  std::string method;  // empty for WebSocket routes
  std::vector<PatternSegment> pattern;
  std::variant<Handler, WorkerHandler, WsHandler> handler;
  RouteOptions options;
};

struct RouteLookup {
  // NotFound: no route has this path. MethodNotAllowed: only other methods do.
  // UpgradeRequired: only a WebSocket route does and the request is a plain one.
  enum class Outcome { Found, NotFound, MethodNotAllowed, UpgradeRequired };
  Outcome outcome = Outcome::NotFound;
  const Route* route = nullptr;
  std::map<std::string, std::string> params;
};

class Router {
 public:
  // A malformed pattern (no leading slash, unclosed brace, {name*} before the end) throws
  // std::invalid_argument.
  void add(std::string method, std::string pattern, Handler handler, RouteOptions options = {});
  void add_worker(std::string method, std::string pattern, WorkerHandler handler, RouteOptions options = {});
  void add_websocket(std::string pattern, WsHandler handler);

  // Every request and WebSocket handshake passes the gate before its route is looked at;
  // without one, every route is open (the framework's own tests).
  void set_gate(std::shared_ptr<RequestGate> gate) { gate_ = std::move(gate); }
  RequestGate* gate() const { return gate_.get(); }

  // path is percent-decoded and without the query.
  RouteLookup find(std::string_view method, std::string_view path) const;
  RouteLookup find_websocket(std::string_view path) const;

 private:
  void add_route(std::string method, std::string_view pattern,
                 std::variant<Handler, WorkerHandler, WsHandler> handler, RouteOptions options);

  std::vector<Route> routes_;
  std::shared_ptr<RequestGate> gate_;
};

}  // namespace ostrelws::http
