/*
 * Builds the replies that handlers return. Both JSON types, sorted and insertion-ordered, pass
 * through one template, so they are serialised with the same settings.
 */
#include "http/types.h"

namespace ostrelws::http {

namespace {

template <class Json>
Response json_response(const Json& value, int status) {
  Response response;
  response.status = status;
  response.body = value.dump(-1, ' ', true, Json::error_handler_t::replace);
  return response;
}

}  // namespace

Response Response::json(const nlohmann::json& value, int status) { return json_response(value, status); }

Response Response::json_in_order(const nlohmann::ordered_json& value, int status) {
  return json_response(value, status);
}

Response Response::bytes(std::string body, std::string content_type, int status) {
  Response response;
  response.status = status;
  response.content_type = std::move(content_type);
  response.body = std::move(body);
  return response;
}

Response Response::status_ok() { return json_in_order({{"status", "ok"}}); }

// The ordered type matters here: sorted keys would put "error" before "status". The text "busy"
// gives {"status":"error","error":"busy"}.
Response Response::status_error(std::string_view text) {
  return json_in_order({{"status", "error"}, {"error", text}});
}

Response Response::detail(std::string_view text, int status) {
  return json({{"detail", text}}, status);
}

}  // namespace ostrelws::http
