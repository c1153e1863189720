/*
 * Copies a parsed HTTP message into the Request that handlers read, or returns nullopt when the
 * target is not in origin form.
 */
#include "http/request_builder.h"

#include "base/text.h"

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

namespace ostrelws::http {

std::optional<Request> build_request(BeastRequest& source, const std::string& remote_address) {
  auto url = boost::urls::parse_origin_form(source.target());
  if (!url) {
    return std::nullopt;
  }
  Request request;
  request.method = std::string(source.method_string());
  request.target = std::string(source.target());
  request.path = url->path();
  // Form-style queries write blanks as '+'.
  for (const auto& param : url->params(boost::urls::encoding_opts(true))) {
    // A repeated key keeps its last value: "a=1&a=2" leaves 2.
    request.query[param.key] = param.value;
  }
  for (const auto& field : source) {
    // Repeated headers, whatever their case, are joined in order with ", ".
    auto [entry, inserted] = request.headers.try_emplace(ascii_lower(field.name_string()), field.value());
    if (!inserted) {
      entry->second.append(", ").append(field.value());
    }
  }
  // Moves the body out, so `source` must not be read for it afterwards.
  request.body = std::move(source.body());
  request.remote_address = remote_address;
  return request;
}

}  // namespace ostrelws::http
