// Requests the server refuses, and connections it drops, without disturbing the others.
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <gtest/gtest.h>

#include "http/router.h"
#include "test_client.h"
#include "test_server.h"

namespace ostrelws::http::test {
namespace {

// Two plain routes, so that a refusal comes from the server and not from a handler. The POST route
// asks for a JSON object as its body.
Router ok_routes() {
  Router router;
  router.add("GET", "/ok", [](Request&) -> boost::asio::awaitable<Response> { co_return Response::json("fine"); });
  router.add(
      "POST", "/json", [](Request&) -> boost::asio::awaitable<Response> { co_return Response::json("taken"); },
      {.json_object_body = true});
  return router;
}

// Limits low enough for short requests to exceed them, and for the idle test to finish in about a
// second.
Limits small_limits() {
  Limits limits;
  limits.max_body = 1024;
  limits.max_header = 512;
  limits.idle_timeout = std::chrono::seconds(1);
  return limits;
}

// One refused request: raw bytes to send and the exact first line of the answer. The name also
// becomes part of the test's name, so it must consist of letters and digits.
struct RefusalCase {
  const char* name;
  std::string bytes;
  const char* status_line;
};

// GoogleTest finds this overload by argument type and prints the name instead of the raw, partly
// binary request.
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, AnswersClosesAndKeepsServing) {
  TestServer server(ok_routes(), small_limits());
  std::string answer = raw_exchange(server.port(), GetParam().bytes);
  // Only the status line is compared; if there is no line end, find returns npos and the whole
  // answer is taken.
  EXPECT_EQ(answer.substr(0, answer.find("\r\n")), GetParam().status_line) << answer;
  EXPECT_EQ(fetch(server.port(), "GET", "/ok").status, 200);
}

// The first case announces 100000 bytes but sends 4000, so the answer must not wait for the rest.
// The chunk size 800 is hexadecimal, 2048 bytes against a limit of 1024, and no Content-Length
// announces it. The noise string is built with an explicit length of 9 because its fourth byte is
// zero, where a plain literal would end.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusalTest,
    ::testing::Values(
        RefusalCase{"BodyAboveLimit",
                    "POST /json HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n" + std::string(4000, '{'),
                    "HTTP/1.1 413 Payload Too Large"},
        RefusalCase{"ChunkedBodyAboveLimit",
                    "POST /json HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n800\r\n" +
                        std::string(0x800, 'x') + "\r\n0\r\n\r\n",
                    "HTTP/1.1 413 Payload Too Large"},
        RefusalCase{"HeaderAboveLimit", "GET /ok HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(2000, 'a') + "\r\n\r\n",
                    "HTTP/1.1 431 Request Header Fields Too Large"},
        RefusalCase{"NotHttp", "GARBAGE\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        RefusalCase{"BinaryNoise", std::string("\x16\x03\x01\x00\xff\r\n\r\n", 9), "HTTP/1.1 400 Bad Request"},
        RefusalCase{"HeaderWithoutColon", "GET /ok HTTP/1.1\r\nHost x\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        RefusalCase{"TargetNotAPath", "GET http//x HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        RefusalCase{"BadContentLength", "POST /json HTTP/1.1\r\nHost: x\r\nContent-Length: -5\r\n\r\n",
                    "HTTP/1.1 400 Bad Request"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IdleConnection, IsClosedAfterTheIdleTimeout) {
  TestServer server(ok_routes(), small_limits());
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket socket(io);
  socket.connect({boost::asio::ip::make_address("127.0.0.1"), server.port()});
  char byte;
  boost::system::error_code ec;
  // The client sends nothing and blocks here until the server closes. The end-of-file result means
  // an orderly close; a reset would give another error.
  boost::asio::read(socket, boost::asio::buffer(&byte, 1), ec);
  EXPECT_EQ(ec, boost::asio::error::eof);
}

TEST(KeepAlive, ServesManyRequestsOnOneConnection) {
  TestServer server(ok_routes());
  HttpClient client(server.port());
  // Alternating POST and GET shows that each body is fully consumed: leftover bytes would be taken
  // for the start of the next request.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(client.request("POST", "/json", "{}").body, "\"taken\"");
    EXPECT_EQ(client.request("GET", "/ok").body, "\"fine\"");
  }
}

}  // namespace
}  // namespace ostrelws::http::test
