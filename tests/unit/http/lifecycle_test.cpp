// Binding the listening port, and stop() ending every connection so the loop runs out of work.
#include <string>
#include <system_error>

#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <gtest/gtest.h>

#include "http/router.h"
#include "http/websocket.h"
#include "test_client.h"
#include "test_server.h"

namespace ostrelws::http::test {
namespace {

// Stops the server while one keep-alive connection sits idle and one WebSocket handler is
// suspended in receive, since either could keep the loop busy.
TEST(ServerStop, EndsRunWithOpenHttpAndWebSocketConnections) {
  Router router;
  router.add("GET", "/ok", [](Request&) -> boost::asio::awaitable<Response> { co_return Response::json("fine"); });
  router.add_websocket("/hold", [](std::shared_ptr<WebSocket> ws, Request&) -> boost::asio::awaitable<void> {
    co_await ws->send_text("holding");
    // Keeps the handler, and with it the connection, alive until the socket reports that it is
    // closed.
    while ((co_await ws->receive()).kind != WebSocket::Message::Kind::Closed) {
    }
  });
  TestServer server(router);
  const uint16_t port = server.port();
  HttpClient kept_alive(port);
  ASSERT_EQ(kept_alive.request("GET", "/ok").status, 200);
  WsClient held(port, "/hold");
  // Reading the greeting proves that the handler is running before stop is called; the answered
  // request above does the same for the HTTP connection.
  ASSERT_EQ(held.read().data, "holding");

  EXPECT_TRUE(server.stop_and_wait());
  EXPECT_EQ(held.read_until_closed(), 0);
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket socket(io);
  boost::system::error_code ec;
  // A refused connection shows that the listening port is closed as well, not just the open
  // connections.
  socket.connect({boost::asio::ip::make_address("127.0.0.1"), port}, ec);
  EXPECT_EQ(ec, boost::asio::error::connection_refused);
}

TEST(ServerListen, BusyPortThrowsNamingTheAddress) {
  Router router;
  TestServer first(router);
  boost::asio::io_context loop;
  boost::asio::thread_pool pool(1);
  // This server's loop is never run, so the bind error must come out of listen itself.
  Server second(loop, pool, router);
  const std::string address = "127.0.0.1:" + std::to_string(first.port());
  try {
    second.listen("127.0.0.1", first.port());
    // Reached only if listen returns normally; without it a missing exception would let the test
    // pass.
    ADD_FAILURE() << "a second server bound " << address;
  } catch (const std::system_error& error) {
    EXPECT_NE(std::string(error.what()).find(address), std::string::npos) << error.what();
    EXPECT_EQ(error.code(), std::errc::address_in_use);
  }
}

}  // namespace
}  // namespace ostrelws::http::test
