// Which handler a request reaches, and what it sees of the path, query and headers.
#include <gtest/gtest.h>

#include "http/router.h"
#include "test_client.h"
#include "test_server.h"

namespace ostrelws::http::test {
namespace {

// Sends back what the router stored in the request, so one JSON comparison checks the decoded
// path, the parameters and the query together.
boost::asio::awaitable<Response> echo(Request& request) {
  co_return Response::json({{"path", request.path}, {"params", request.params}, {"query", request.query}});
}

Router routes() {
  Router router;
  router.add("GET", "/", echo);
  router.add("GET", "/status", echo);
  router.add("GET", "/texture/{slot}/{digest}", echo);
  router.add("GET", "/asset/new-design/{path*}", echo);
  router.add("POST", "/clear", echo);
  // Looks headers up by lower-case name although the client sends "Host" and "X-Custom", so the
  // test also covers the folding of names.
  router.add("GET", "/headers", [](Request& request) -> boost::asio::awaitable<Response> {
    co_return Response::json({{"host", request.headers["host"]},
                              {"custom", request.headers["x-custom"]},
                              {"remote", request.remote_address}});
  });
  return router;
}

struct RouteCase {
  const char* method;
  const char* target;
  int status;
  const char* reply;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to name a failing case
// instead of dumping the struct's bytes.
void PrintTo(const RouteCase& c, std::ostream* out) { *out << c.method << ' ' << c.target; }

class RoutingTest : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RoutingTest, ReachesTheMatchingRoute) {
  const RouteCase& c = GetParam();
  TestServer server(routes());
  Reply reply = fetch(server.port(), c.method, c.target);
  EXPECT_EQ(reply.status, c.status);
  EXPECT_EQ(reply.content_type, "application/json");
  EXPECT_EQ(reply.json(), nlohmann::json::parse(c.reply));
}

// Percent escapes are decoded before the handler sees the path: "a%20b/c%2Ecss" gives "a b/c.css".
// In the query, "+" is a space, the later of two equal keys wins (a=1, then a=2, gives "2") and
// "flag" without "=" is an empty string. {path*} may match nothing, but the slash before it is
// required; {slot} must not be empty, so "/texture//ab12" is a 404. A known path with the wrong
// method gives 405, not 404.
INSTANTIATE_TEST_SUITE_P(
    Table, RoutingTest,
    ::testing::Values(
        RouteCase{"GET", "/", 200, R"({"path":"/","params":{},"query":{}})"},
        RouteCase{"GET", "/status", 200, R"({"path":"/status","params":{},"query":{}})"},
        RouteCase{"GET", "/texture/3/ab12", 200,
                  R"({"path":"/texture/3/ab12","params":{"slot":"3","digest":"ab12"},"query":{}})"},
        RouteCase{"GET", "/asset/new-design/js/app.js", 200,
                  R"({"path":"/asset/new-design/js/app.js","params":{"path":"js/app.js"},"query":{}})"},
        RouteCase{"GET", "/asset/new-design/", 200,
                  R"({"path":"/asset/new-design/","params":{"path":""},"query":{}})"},
        RouteCase{"GET", "/asset/new-design/a%20b/c%2Ecss", 200,
                  R"({"path":"/asset/new-design/a b/c.css","params":{"path":"a b/c.css"},"query":{}})"},
        RouteCase{"GET", "/status?a=1&b=x+y&a=2&c=%C3%A9&flag", 200,
                  R"({"path":"/status","params":{},"query":{"a":"2","b":"x y","c":"\u00e9","flag":""}})"},
        RouteCase{"GET", "/texture/3", 404, R"({"detail":"Not Found"})"},
        RouteCase{"GET", "/texture/3/ab12/x", 404, R"({"detail":"Not Found"})"},
        RouteCase{"GET", "/texture//ab12", 404, R"({"detail":"Not Found"})"},
        RouteCase{"GET", "/asset/new-design", 404, R"({"detail":"Not Found"})"},
        RouteCase{"GET", "/status/", 404, R"({"detail":"Not Found"})"},
        RouteCase{"GET", "/nowhere", 404, R"({"detail":"Not Found"})"},
        RouteCase{"POST", "/status", 405, R"({"detail":"Method Not Allowed"})"},
        RouteCase{"GET", "/clear", 405, R"({"detail":"Method Not Allowed"})"}));

TEST(RoutingHeaders, HandlerSeesHostHeaderAndPeerOnAKeptAliveConnection) {
  TestServer server(routes());
  HttpClient client(server.port());
  // Two different hosts go over one connection, so a header value left over from the first request
  // would fail the second round.
  for (const char* host : {"glasses.local:8765", "10.0.0.5:9000"}) {
    // The Host given here replaces the default that the client sets first.
    Reply reply = client.request("GET", "/headers", {}, {{"Host", host}, {"X-Custom", "yes"}});
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.json(), (nlohmann::json{{"host", host}, {"custom", "yes"}, {"remote", "127.0.0.1"}}));
  }
}

TEST(RouterPatterns, MalformedPatternsAreRefused) {
  Router router;
  // Each pattern breaks one rule: no leading slash, a catch-all before the last segment, an
  // unclosed brace, an empty name, and a placeholder sharing its segment with literal text. The
  // refusal comes from add itself, before any request.
  for (const char* pattern : {"status", "/a/{rest*}/b", "/a/{open", "/a/{}", "/a/x{y}"}) {
    EXPECT_THROW(router.add("GET", pattern, echo), std::invalid_argument) << pattern;
  }
}

}  // namespace
}  // namespace ostrelws::http::test
