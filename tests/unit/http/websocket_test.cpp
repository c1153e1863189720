// WebSocket routes: messages both ways, close codes, timed waits and broken peers.
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include "http/router.h"
#include "http/websocket.h"
#include "test_client.h"
#include "test_server.h"

namespace ostrelws::http::test {
namespace {

using Kind = WebSocket::Message::Kind;
using namespace std::chrono_literals;

// A view, not a copy: the string must stay alive and unchanged until the send that uses it has
// finished.
std::span<const uint8_t> bytes_of(const std::string& data) {
  return {reinterpret_cast<const uint8_t*>(data.data()), data.size()};
}

// Echoes every message with its kind; a few texts are commands instead.
boost::asio::awaitable<void> echo(std::shared_ptr<WebSocket> ws, Request&) {
  for (;;) {
    WebSocket::Message message = co_await ws->receive();
    // Returning without an explicit close still ends the connection in order: the close table
    // expects 1000 for "return".
    if (message.kind == Kind::Closed || message.data == "return") {
      co_return;
    }
    if (message.data == "throw") {
      // The exception leaves the coroutine, and the client is expected to see it as close code
      // 1011.
      throw std::runtime_error("handler failed");
    }
    if (message.data.starts_with("close:")) {
      // substr(6) skips the six characters of "close:", so "close:4003" closes with 4003.
      co_await ws->close(static_cast<uint16_t>(std::stoi(message.data.substr(6))));
      co_return;
    }
    if (message.kind == Kind::Text) {
      co_await ws->send_text(message.data);
    } else {
      co_await ws->send_binary(bytes_of(message.data));
    }
  }
}

// Says "timeout" each time a short wait ends empty-handed, and answers whole messages.
boost::asio::awaitable<void> patient(std::shared_ptr<WebSocket> ws, Request&) {
  for (;;) {
    // An empty optional means that no whole message arrived in time. The connection stays usable,
    // so the loop can answer and wait again.
    std::optional<WebSocket::Message> message = co_await ws->receive_for(300ms);
    if (!message) {
      co_await ws->send_text("timeout");
    } else if (message->kind == Kind::Closed) {
      co_return;
    } else {
      co_await ws->send_text("got:" + message->data);
    }
  }
}

constexpr int MESSAGES_PER_SENDER = 20;
// Each sender pushes 20 * 100000 bytes, 2 MB in all; large messages make it likely that one send
// is still under way when the other begins.
constexpr size_t MESSAGE_SIZE = 100000;

boost::asio::awaitable<void> send_many(std::shared_ptr<WebSocket> ws, char fill) {
  // The buffer lives in the coroutine frame, so it outlasts every awaited send that views it.
  std::string data(MESSAGE_SIZE, fill);
  for (int i = 0; i < MESSAGES_PER_SENDER; ++i) {
    co_await ws->send_binary(bytes_of(data));
  }
}

boost::asio::awaitable<void> two_senders(std::shared_ptr<WebSocket> ws, Request&) {
  using namespace boost::asio::experimental::awaitable_operators;
  // && runs both senders concurrently and resumes when both are done, so the handler doesn't
  // return, and the connection doesn't close, before all 40 messages are sent.
  co_await (send_many(ws, 'a') && send_many(ws, 'b'));
}

// Reports how the handler saw the connection end: the peer's close code.
WsHandler watcher(std::shared_ptr<std::promise<uint16_t>> outcome) {
  // The promise is held by shared_ptr because the handler is stored in the router while the test
  // keeps the matching future. A promise can be set only once, so each outcome serves a single
  // /watch connection.
  return [outcome](std::shared_ptr<WebSocket> ws, Request&) -> boost::asio::awaitable<void> {
    // Messages are discarded until the Closed kind arrives; the close code is read only after
    // that.
    while ((co_await ws->receive()).kind != Kind::Closed) {
    }
    outcome->set_value(ws->close_code_received());
  };
}

// Tests that don't use /watch take the default promise, whose result nobody waits for.
Router ws_routes(std::shared_ptr<std::promise<uint16_t>> outcome = std::make_shared<std::promise<uint16_t>>()) {
  Router router;
  router.add_websocket("/echo", echo);
  router.add_websocket("/wait", patient);
  router.add_websocket("/spam", two_senders);
  router.add_websocket("/watch", watcher(std::move(outcome)));
  router.add("GET", "/status", [](Request&) -> boost::asio::awaitable<Response> { co_return Response::json("ok"); });
  return router;
}

TEST(WebSocketEcho, TextAndBinaryComeBackWithTheirKind) {
  TestServer server(ws_routes());
  WsClient client(server.port(), "/echo");
  const std::string text = "caf\xc3\xa9";
  // The length 4 is needed because the data starts with a NUL; without it the string would be
  // empty.
  const std::string binary("\x00\x01\x02\xff", 4);
  // The second round sends text after binary, so a kind that stuck from the previous message would
  // show.
  for (int round = 0; round < 2; ++round) {
    client.send_text(text);
    WsClient::Frame reply = client.read();
    EXPECT_TRUE(reply.text);
    EXPECT_EQ(reply.data, text);
    client.send_binary(binary);
    reply = client.read();
    EXPECT_FALSE(reply.text);
    EXPECT_EQ(reply.data, binary);
  }
}

struct CloseCase {
  const char* command;
  uint16_t code;
};

void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.command; }

class WebSocketCloseTest : public ::testing::TestWithParam<CloseCase> {};

TEST_P(WebSocketCloseTest, ClientSeesTheCloseCode) {
  TestServer server(ws_routes());
  WsClient client(server.port(), "/echo");
  client.send_text(GetParam().command);
  EXPECT_EQ(client.read_until_closed(), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(Table, WebSocketCloseTest,
                         ::testing::Values(CloseCase{"close:1000", 1000}, CloseCase{"close:1008", 1008},
                                           CloseCase{"close:4003", 4003}, CloseCase{"return", 1000},
                                           CloseCase{"throw", 1011}));

TEST(WebSocketClose, PeerCloseCodeReachesTheHandler) {
  auto outcome = std::make_shared<std::promise<uint16_t>>();
  auto reported = outcome->get_future();
  TestServer server(ws_routes(outcome));
  WsClient client(server.port(), "/watch");
  client.close(4001);
  // The bounded wait turns a close that never reaches the handler into a failure instead of a
  // hang.
  ASSERT_EQ(reported.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(reported.get(), 4001);
}

TEST(WebSocketClose, HandlerReturnReleasesTheConnection) {
  // A weak_ptr lets the test watch the server's WebSocket object without keeping it alive itself.
  auto handle = std::make_shared<std::promise<std::weak_ptr<WebSocket>>>();
  auto weak_handle = handle->get_future();
  Router router;
  router.add_websocket("/once", [handle](std::shared_ptr<WebSocket> ws, Request&) -> boost::asio::awaitable<void> {
    handle->set_value(ws);
    co_await ws->send_text("bye");
    co_return;
  });
  TestServer server(router);
  WsClient client(server.port(), "/once");
  EXPECT_EQ(client.read().data, "bye");
  EXPECT_EQ(client.read_until_closed(), 1000);
  std::weak_ptr<WebSocket> ws = weak_handle.get();
  // The client can see the close before the server has dropped its last reference, so expiry is
  // polled for up to 500 * 10 ms = 5 s.
  for (int i = 0; i < 500 && !ws.expired(); ++i) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(ws.expired());
}

TEST(WebSocketReceiveFor, TimeoutLeavesAHalfReadFrameIntact) {
  TestServer server(ws_routes());
  WsClient client(server.port(), "/wait");
  const std::string frame = masked_text_frame("hello world");
  // The frame has 17 bytes: 2 of header, 4 of mask and 11 of payload. The first 9 end after "hel",
  // so the handler's wait times out with a frame partly received.
  boost::asio::write(client.socket(), boost::asio::buffer(frame.substr(0, 9)));
  EXPECT_EQ(client.read().data, "timeout");
  // Exactly the remaining 8 bytes must follow before send_text, or the next frame would be taken
  // for payload of this one.
  boost::asio::write(client.socket(), boost::asio::buffer(frame.substr(9)));
  client.send_text("again");
  std::vector<std::string> answers;
  while (answers.size() < 2) {
    std::string data = client.read().data;
    // More timeouts may come between the answers, depending on scheduling, so they are skipped and
    // only the order of the real answers is checked.
    if (data != "timeout") {
      answers.push_back(data);
    }
  }
  EXPECT_EQ(answers, (std::vector<std::string>{"got:hello world", "got:again"}));
}

TEST(WebSocketBrokenPeer, DisconnectMidFrameEndsOnlyThatConnection) {
  auto outcome = std::make_shared<std::promise<uint16_t>>();
  auto reported = outcome->get_future();
  TestServer server(ws_routes(outcome));
  // Opened before the broken connection and used after it, to show that the failure doesn't
  // spread.
  WsClient other(server.port(), "/echo");
  {
    WsClient leaving(server.port(), "/watch");
    // 10 of the 18 bytes go out: the 6 bytes before the payload and then "half".
    boost::asio::write(leaving.socket(), boost::asio::buffer(masked_text_frame("half of this").substr(0, 10)));
    // Closes the TCP socket with no WebSocket close frame, which is why the handler reports code 0
    // below.
    leaving.socket().close();
  }
  ASSERT_EQ(reported.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(reported.get(), 0);
  other.send_text("still here");
  EXPECT_EQ(other.read().data, "still here");
}

TEST(WebSocketSend, ConcurrentSendersDeliverWholeMessages) {
  TestServer server(ws_routes());
  WsClient client(server.port(), "/spam");
  int count_a = 0;
  int count_b = 0;
  for (int i = 0; i < 2 * MESSAGES_PER_SENDER; ++i) {
    WsClient::Frame frame = client.read();
    // Checked first because front() below needs a non-empty string.
    ASSERT_EQ(frame.data.size(), MESSAGE_SIZE);
    char fill = frame.data.front();
    // A whole message holds one letter throughout; any other byte means that the two senders' data
    // was interleaved.
    ASSERT_EQ(frame.data.find_first_not_of(fill), std::string::npos) << "message " << i << " is mixed";
    (fill == 'a' ? count_a : count_b) += 1;
  }
  EXPECT_EQ(count_a, MESSAGES_PER_SENDER);
  EXPECT_EQ(count_b, MESSAGES_PER_SENDER);
  EXPECT_EQ(client.read_until_closed(), 1000);
}

TEST(WebSocketLimits, MessageAboveTheLimitClosesWith1009) {
  Limits limits;
  limits.max_ws_message = 1024;
  TestServer server(ws_routes(), limits);
  WsClient client(server.port(), "/echo");
  // 1000 bytes fit the limit of 1024 and are echoed, which shows that the later 1009 comes from
  // the size of the 2000-byte message and not from the route.
  client.send_text(std::string(1000, 'x'));
  EXPECT_EQ(client.read().data.size(), 1000u);
  client.send_text(std::string(2000, 'x'));
  EXPECT_EQ(client.read_until_closed(), 1009);
}

TEST(WebSocketUpgrade, OnlyWebSocketRoutesUpgrade) {
  TestServer server(ws_routes());
  // The query string takes no part in matching the route.
  EXPECT_EQ(upgrade_status(server.port(), "/echo?token=1"), 101);
  EXPECT_EQ(upgrade_status(server.port(), "/status"), 404);
  EXPECT_EQ(upgrade_status(server.port(), "/nowhere"), 404);
  // The path exists but only for WebSockets, so a plain GET gets 426 and not 404.
  Reply plain = fetch(server.port(), "GET", "/echo");
  EXPECT_EQ(plain.status, 426);
  EXPECT_EQ(plain.json(), (nlohmann::json{{"detail", "Upgrade Required"}}));
}

}  // namespace
}  // namespace ostrelws::http::test
