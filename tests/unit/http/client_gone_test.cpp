// Routes that end with their client: a handler that waits is cancelled when its client
// closes the connection, and is otherwise served as any other.
#include <chrono>
#include <future>
#include <memory>
#include <string>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include "http/router.h"
#include "test_client.h"
#include "test_server.h"

namespace ostrelws::http::test {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

const RouteOptions ENDS_WITH_CLIENT{.ends_with_client = true};

// A handler that sleeps `hold` on the loop and then answers "held".
Handler holding(std::chrono::milliseconds hold, std::shared_ptr<std::promise<bool>> cancelled = nullptr) {
  return [hold, cancelled](Request&) -> asio::awaitable<Response> {
    asio::steady_timer timer(co_await asio::this_coro::executor, hold);
    auto [ec] = co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
    if (cancelled) cancelled->set_value(ec == asio::error::operation_aborted);
    co_return Response::json("held");
  };
}

TEST(ClientGone, AClosedConnectionCancelsTheWaitingHandler) {
  auto cancelled = std::make_shared<std::promise<bool>>();
  auto ended = cancelled->get_future();
  Router router;
  router.add("POST", "/wait", holding(std::chrono::hours(1), cancelled), ENDS_WITH_CLIENT);
  TestServer server(router);
  {
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), server.port()});
    asio::write(socket, asio::buffer(std::string("POST /wait HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n")));
  }
  ASSERT_EQ(ended.wait_for(10s), std::future_status::ready) << "the handler still waits for a client that left";
  EXPECT_TRUE(ended.get());
}

// What the client sends while the handler waits is the next request, not a sign of leaving;
// and a wait longer than the idle timeout is still answered.
TEST(ClientGone, APipelinedRequestAndALongWaitAreServedInOrder) {
  Router router;
  router.add("POST", "/wait", holding(1500ms), ENDS_WITH_CLIENT);
  router.add("GET", "/ok", [](Request&) -> asio::awaitable<Response> { co_return Response::json("fine"); });
  TestServer server(router, Limits{.idle_timeout = std::chrono::seconds(1)});
  const std::string replies = raw_exchange(server.port(),
                                           "POST /wait HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n"
                                           "GET /ok HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  const auto held = replies.find("\"held\"");
  const auto fine = replies.find("\"fine\"");
  ASSERT_NE(held, std::string::npos) << replies;
  ASSERT_NE(fine, std::string::npos) << replies;
  EXPECT_LT(held, fine);
  EXPECT_EQ(replies.find("HTTP/1.1 200"), 0u) << replies;
}

}  // namespace
}  // namespace ostrelws::http::test
