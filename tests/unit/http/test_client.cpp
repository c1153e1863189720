/*
 * Connects to a server on the loopback address and exchanges HTTP messages, raw bytes or WebSocket
 * messages with blocking calls. HttpClient and WsClient hold one connection for their lifetime,
 * while the free functions open one per call. Failures surface as exceptions, except where an
 * error is an expected outcome: the end of a raw exchange, a closed WebSocket or a refused
 * upgrade.
 */
#include "test_client.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include <boost/asio/connect.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket.hpp>

namespace ostrelws::http::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
using asio::ip::tcp;

namespace {

tcp::endpoint loopback(uint16_t port) { return {asio::ip::make_address("127.0.0.1"), port}; }

}  // namespace

HttpClient::HttpClient(uint16_t port) : socket_(io_) { socket_.connect(loopback(port)); }

Reply HttpClient::request(const std::string& method, const std::string& target, const std::string& body,
                          const std::map<std::string, std::string>& headers) {
  // Version 11 means HTTP/1.1, where connections persist by default; this lets one client send
  // several requests.
  beast::http::request<beast::http::string_body> request(beast::http::string_to_verb(method), target, 11, body);
  request.set(beast::http::field::host, "127.0.0.1");
  for (const auto& [name, value] : headers) {
    // set replaces an existing field, so a caller's "Host" overrides the default above.
    request.set(name, value);
  }
  // Derives Content-Length from the body, so it must run after the body is set and before the
  // write.
  request.prepare_payload();
  beast::http::write(socket_, request);
  // Bytes read beyond this response would be lost with the buffer. Nothing is lost as long as each
  // request waits for the previous response.
  beast::flat_buffer buffer;
  beast::http::response<beast::http::string_body> response;
  beast::http::read(socket_, buffer, response);
  Reply reply{static_cast<int>(response.result_int()), std::string(response[beast::http::field::content_type]),
              response.body(), {}};
  for (const auto& field : response) {
    std::string name(field.name_string());
    // The unsigned char parameter matters: tolower is undefined for negative char values.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    // If a header is repeated, the last value wins.
    reply.headers[name] = std::string(field.value());
  }
  return reply;
}

Reply fetch(uint16_t port, const std::string& method, const std::string& target, const std::string& body) {
  return HttpClient(port).request(method, target, body);
}

std::string raw_exchange(uint16_t port, std::string_view bytes) {
  asio::io_context io;
  tcp::socket socket(io);
  socket.connect(loopback(port));
  asio::write(socket, asio::buffer(bytes));
  std::string received;
  boost::system::error_code ec;
  // The read ends only on an error, normally end of stream. Taking it in ec keeps the bytes
  // received so far; the throwing overload would lose them.
  asio::read(socket, asio::dynamic_buffer(received), ec);
  return received;
}

WsClient::WsClient(uint16_t port, const std::string& target) : ws_(io_) {
  ws_.next_layer().connect(loopback(port));
  ws_.handshake("127.0.0.1", target);
}

void WsClient::send_text(std::string_view text) {
  ws_.text(true);
  ws_.write(asio::buffer(text));
}

void WsClient::send_binary(std::string_view data) {
  ws_.binary(true);
  ws_.write(asio::buffer(data));
}

WsClient::Frame WsClient::read() {
  std::string data;
  auto buffer = asio::dynamic_buffer(data);
  ws_.read(buffer);
  return {ws_.got_text(), std::move(data)};
}

uint16_t WsClient::read_until_closed() {
  for (;;) {
    std::string data;
    auto buffer = asio::dynamic_buffer(data);
    boost::system::error_code ec;
    ws_.read(buffer, ec);
    if (ec) {
      // The code is kept even when the final teardown fails: the server may reset the
      // connection right after its close frame, before the closing handshake finishes.
      return ws_.reason().code;
    }
  }
}

void WsClient::close(uint16_t code) { ws_.close(beast::websocket::close_reason(code)); }

int upgrade_status(uint16_t port, const std::string& target) {
  asio::io_context io;
  beast::websocket::stream<tcp::socket> ws(io);
  ws.next_layer().connect(loopback(port));
  beast::websocket::response_type response;
  boost::system::error_code ec;
  // A declined upgrade sets ec but still fills response, which is where the refusal's status is
  // read.
  ws.handshake(response, "127.0.0.1", target, ec);
  return static_cast<int>(response.result_int());
}

std::string masked_text_frame(std::string_view payload) {
  // Short frames only: a 7-bit length, then the mask key, then the masked payload.
  if (payload.size() > 125) {
    throw std::invalid_argument("masked_text_frame takes at most 125 bytes");
  }
  const char mask[4] = {0x11, 0x22, 0x33, 0x44};
  std::string frame;
  // 0x81 is the FIN bit plus opcode 1, a text frame.
  frame.push_back(static_cast<char>(0x81));
  // The top bit marks the payload as masked. For "hello world" the byte is 0x80 | 11 = 0x8b, and
  // the whole frame takes 2 + 4 + 11 = 17 bytes.
  frame.push_back(static_cast<char>(0x80 | payload.size()));
  frame.append(mask, 4);
  for (size_t i = 0; i < payload.size(); ++i) {
    frame.push_back(static_cast<char>(payload[i] ^ mask[i % 4]));
  }
  return frame;
}

}  // namespace ostrelws::http::test
