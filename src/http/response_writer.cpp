/*
 * Builds a Beast message with either a string body or a file body and sends both through one
 * template, which fills in the status, headers and length. A file that cannot be opened is
 * answered with a 404 instead.
 */
#include "http/response_writer.h"

#include <boost/asio/experimental/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/http/file_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

namespace ostrelws::http {

namespace beast = boost::beast;

namespace {

// The message is taken by value so that it lives in this coroutine's frame until the asynchronous
// write has finished.
template <class Body>
boost::asio::awaitable<bool> send(beast::tcp_stream& stream, beast::http::response<Body> message,
                                  const Response& response, bool keep_alive) {
  message.result(static_cast<unsigned>(response.status));
  message.set(beast::http::field::content_type, response.content_type);
  // Since set replaces an existing field, a Content-Type among these headers overrides the one
  // above.
  for (const auto& [name, value] : response.headers) {
    message.set(name, value);
  }
  message.keep_alive(keep_alive);
  // This needs the final status and body, and comes after the copied headers so that
  // Content-Length follows the real body size.
  message.prepare_payload();
  auto [ec, size] = co_await beast::http::async_write(
      stream, message, boost::asio::experimental::as_tuple(boost::asio::use_awaitable));
  co_return !ec;
}

}  // namespace

boost::asio::awaitable<bool> write_response(beast::tcp_stream& stream, const Response& response, unsigned version,
                                            bool keep_alive) {
  if (!response.file) {
    // 1xx, 204 and 304 replies carry no body; Beast refuses to write one.
    const bool bodiless = response.status < 200 || response.status == 204 || response.status == 304;
    // The ok status is a placeholder that send replaces with the response's own.
    beast::http::response<beast::http::string_body> message(beast::http::status::ok, version,
                                                            bodiless ? std::string() : response.body);
    co_return co_await send(stream, std::move(message), response, keep_alive);
  }
  beast::http::response<beast::http::file_body> message(beast::http::status::ok, version);
  beast::error_code ec;
  // Opening the file before anything is written leaves room to change the reply to a 404.
  message.body().open(response.file->c_str(), beast::file_mode::scan, ec);
  if (ec) {
    co_return co_await write_response(stream, Response::detail("Not Found", 404), version, keep_alive);
  }
  co_return co_await send(stream, std::move(message), response, keep_alive);
}

}  // namespace ostrelws::http
