#pragma once
// What a route handler sees of one request and gives back as its reply.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace ostrelws::http {

struct Request {
  std::string method;                          // "GET", "POST", ...
  std::string target;                          // as received
  std::string path;                            // percent-decoded, without the query
  std::map<std::string, std::string> query;    // percent-decoded; a repeated key keeps the last value
  std::map<std::string, std::string> params;   // from the route pattern
  std::map<std::string, std::string> headers;  // lower-case names; repeated fields joined by ", "
  std::string body;
  nlohmann::json json;                         // the parsed body on routes that ask for a JSON object
  std::string remote_address;                  // peer IP as text
};

struct Response {
  int status = 200;
  std::string content_type = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  // Streamed from disk instead of body when set; a file that cannot be opened gives 404.
  std::optional<std::filesystem::path> file;

  // Compact and ASCII-only; invalid UTF-8 in strings is replaced rather than thrown on.
  static Response json(const nlohmann::json& value, int status = 200);
  // The same, keeping the document's own key order.
  static Response json_in_order(const nlohmann::ordered_json& value, int status = 200);
  static Response bytes(std::string body, std::string content_type, int status = 200);
  // {"status": "ok"} and {"status": "error", "error": text}, the replies of the app's actions.
  static Response status_ok();
  static Response status_error(std::string_view text);
  // {"detail": text}, the shape of every reply the server itself produces.
  static Response detail(std::string_view text, int status);
};

}  // namespace ostrelws::http
