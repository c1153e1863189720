#pragma once
// Blocking clients for the tests: HTTP with Beast, raw bytes on a socket, and WebSocket.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <nlohmann/json.hpp>

namespace ostrelws::http::test {

struct Reply {
  int status = 0;
  std::string content_type;
  std::string body;
  std::map<std::string, std::string> headers;  // lower-case names
  nlohmann::json json() const { return nlohmann::json::parse(body); }
};

// One request on a connection of its own.
Reply fetch(uint16_t port, const std::string& method, const std::string& target, const std::string& body = {});

// A keep-alive HTTP connection for several requests.
class HttpClient {
 public:
  explicit HttpClient(uint16_t port);
  Reply request(const std::string& method, const std::string& target, const std::string& body = {},
                const std::map<std::string, std::string>& headers = {});

 private:
  boost::asio::io_context io_;
  boost::asio::ip::tcp::socket socket_;
};

// Writes the bytes, then returns everything the server sends until it closes.
std::string raw_exchange(uint16_t port, std::string_view bytes);

class WsClient {
 public:
  struct Frame {
    bool text;
    std::string data;
  };

  WsClient(uint16_t port, const std::string& target);
  void send_text(std::string_view text);
  void send_binary(std::string_view data);
  Frame read();
  // Reads until the server closes; the close code it sent (0 without a close frame).
  uint16_t read_until_closed();
  void close(uint16_t code);
  boost::asio::ip::tcp::socket& socket() { return ws_.next_layer(); }

 private:
  boost::asio::io_context io_;
  boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws_;
};

// The status of the refused handshake when a WebSocket upgrade is declined, 101 if accepted.
int upgrade_status(uint16_t port, const std::string& target);

// One masked client frame (FIN set) as raw bytes, for writing part of a frame.
std::string masked_text_frame(std::string_view payload);

}  // namespace ostrelws::http::test
