/*
 * Takes a plain request from route lookup through the route's own requirements to its handler, and
 * yields a Response at whichever step ends it. Path parameters and the parsed JSON body are stored
 * in the request on the way, so the handler finds them there. A handler is either a coroutine
 * awaited in place or a blocking function run on the worker pool.
 */
#include "http/dispatch.h"

#include <exception>
#include <optional>

#include <boost/asio/experimental/awaitable_operators.hpp>

#include "base/on_worker.h"

namespace ostrelws::http {

namespace {

// Returns the reply that turns the request down, or nullopt when it may go on. It also fills
// request.json, but only for routes that ask for a JSON object.
std::optional<Response> refusal(const RouteOptions& options, Request& request) {
  for (const std::string& name : options.required_query) {
    if (!request.query.contains(name)) {
      return Response::detail("Missing query parameter: " + name, 422);
    }
  }
  if (options.json_object_body) {
    // With `false` the parser does not throw but returns a discarded value; an empty body ends
    // that way too.
    request.json = nlohmann::json::parse(request.body, nullptr, false);
    if (request.json.is_discarded()) {
      return Response::detail("Request body is not valid JSON", 422);
    }
    if (!request.json.is_object()) {
      return Response::detail("Request body must be a JSON object", 422);
    }
  }
  return std::nullopt;
}

boost::asio::awaitable<Response> run_handler(const Route& route, boost::asio::thread_pool& workers,
                                             Request& request, const ClientGone& client_gone) {
  using namespace boost::asio::experimental::awaitable_operators;
  try {
    if (const auto* handler = std::get_if<Handler>(&route.handler)) {
      // Without the option, or with an empty `client_gone`, there is nothing to race.
      if (!route.options.ends_with_client || !client_gone) co_return co_await (*handler)(request);
      // Whichever side finishes first cancels the other. The variant holds a Response only if the
      // handler won.
      auto first = co_await ((*handler)(request) || client_gone());
      if (auto* response = std::get_if<Response>(&first)) co_return std::move(*response);
      co_return Response::detail("Client Closed Request", 499);
    }
    const auto& handler = std::get<WorkerHandler>(route.handler);
    co_return co_await on_worker(workers, [&handler, &request] { return handler(request); });
  } catch (const std::exception& error) {
    co_return Response::detail(error.what(), 500);
  } catch (...) {
    co_return Response::detail("Internal Server Error", 500);
  }
}

}  // namespace

boost::asio::awaitable<Response> respond(const Router& router, boost::asio::thread_pool& workers,
                                         Request& request, const ClientGone& client_gone) {
  RouteLookup lookup = router.find(request.method, request.path);
  // Every outcome but Found returns here, before lookup.route is dereferenced below.
  switch (lookup.outcome) {
    case RouteLookup::Outcome::NotFound:
      co_return Response::detail("Not Found", 404);
    case RouteLookup::Outcome::MethodNotAllowed:
      co_return Response::detail("Method Not Allowed", 405);
    case RouteLookup::Outcome::UpgradeRequired:
      co_return Response::detail("Upgrade Required", 426);
    case RouteLookup::Outcome::Found:
      break;
  }
  request.params = std::move(lookup.params);
  if (auto refused = refusal(lookup.route->options, request)) {
    co_return std::move(*refused);
  }
  co_return co_await run_handler(*lookup.route, workers, request, client_gone);
}

}  // namespace ostrelws::http
