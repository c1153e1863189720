#include "http/dispatch.h"

#include <exception>
#include <optional>

#include "base/on_worker.h"

namespace ostrelws::http {

namespace {

std::optional<Response> refusal(const RouteOptions& options, Request& request) {
  for (const std::string& name : options.required_query) {
    if (!request.query.contains(name)) {
      return Response::detail("Missing query parameter: " + name, 422);
    }
  }
  if (options.json_object_body) {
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
                                             Request& request) {
  try {
    if (const auto* handler = std::get_if<Handler>(&route.handler)) {
      co_return co_await (*handler)(request);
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
                                         Request& request) {
  RouteLookup lookup = router.find(request.method, request.path);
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
  co_return co_await run_handler(*lookup.route, workers, request);
}

}  // namespace ostrelws::http
