#pragma once
// Turns a parsed HTTP request into the handler's Request: method, decoded path and
// query, lower-case header names, body and peer address.
#include <optional>
#include <string>

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include "http/types.h"

namespace ostrelws::http {

using BeastRequest = boost::beast::http::request<boost::beast::http::string_body>;

// nullopt when the target is not a path with an optional query.
std::optional<Request> build_request(BeastRequest& source, const std::string& remote_address);

}  // namespace ostrelws::http
