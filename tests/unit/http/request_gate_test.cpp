// The request gate: Host names, Origins, peer addresses and the token in its three places,
// decided on plain Request values; then the gate run by a real server before any handler.
#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "http/request_gate.h"
#include "http/router.h"
#include "test_client.h"
#include "test_server.h"

namespace ostrelws::http::test {
namespace {

constexpr const char* TOKEN = "s3cret-token";

// With a vector given, each log line is appended to it through the raw pointer, so the vector must
// outlive the gate.
GatePolicy test_policy(std::vector<std::string>* log = nullptr) {
  GatePolicy policy;
  policy.host_names = {"devbox", "devbox.local", "proxy.example"};
  // Fixed addresses make the cases independent of the computer they run on. The IPv6 one has no
  // brackets, so the host "[fe80::1]" has to be reduced to its bare literal before this is asked.
  policy.is_own_address = [](std::string_view address) { return address == "192.168.1.20" || address == "fe80::1"; };
  policy.token_matches = [](std::string_view presented) { return presented == TOKEN; };
  // Matched as a whole path: "/ws" passes with any Host, Origin and peer, while "/ws/x" is checked
  // like the rest.
  policy.open_paths = {"/ws"};
  // A token in the query counts on these paths only; the same token on "/status" still ends in
  // 401.
  policy.query_token_paths = {"/", "/viewer_sync"};
  policy.cookie_name = "ostrel_sim_token";
  if (log) policy.log = [log](const std::string& line) { log->push_back(line); };
  return policy;
}

// The defaults describe a plain request from loopback that is let through, so such rows stop after
// the headers. Initialisation goes by position, so a row that expects a refusal must also spell
// out peer, query and the WebSocket flag.
struct GateCase {
  const char* name;
  std::string method;
  std::string path;
  // Names are written in lower case because request_of copies them unchanged, with no HTTP parser
  // in between.
  std::map<std::string, std::string> headers;
  std::string remote = "127.0.0.1";
  std::map<std::string, std::string> query = {};
  bool websocket = false;
  int refused_with = 0;  // 0: let through
};

// The WebSocket flag is left behind here, since check() takes it as an argument of its own.
Request request_of(const GateCase& c) {
  Request request;
  request.method = c.method;
  request.path = c.path;
  request.headers = c.headers;
  request.remote_address = c.remote;
  request.query = c.query;
  return request;
}

// This and COOKIE must stay above CASES: objects at namespace scope in one source file are
// initialised from top to bottom, and the table copies both strings.
const std::string BEARER = std::string("Bearer ") + TOKEN;
// The token comes second, so the gate has to pick its cookie out of the list rather than compare
// the whole header.
const std::string COOKIE = std::string("theme=dark; ostrel_sim_token=") + TOKEN;

const GateCase CASES[] = {
    // Host names
    {"loopback name", "GET", "/status", {{"host", "127.0.0.1:8765"}}},
    {"localhost, any case, trailing dot", "GET", "/status", {{"host", "LocalHost.:8765"}}},
    {"IPv6 loopback", "GET", "/status", {{"host", "[::1]:8765"}}},
    {"other loopback address", "GET", "/status", {{"host", "127.0.0.2"}}},
    {"own address", "GET", "/status", {{"host", "192.168.1.20:8765"}}},
    {"own IPv6 address", "GET", "/status", {{"host", "[fe80::1]:8765"}}},
    {"host name and .local", "GET", "/status", {{"host", "devbox.local:8765"}}},
    {"allowed name", "GET", "/status", {{"host", "proxy.example"}}},
    {"no Host header", "GET", "/status", {}},
    {"another site's name", "GET", "/api/scene_snapshot", {{"host", "evil.example:8765"}}, "127.0.0.1", {}, false, 403},
    {"a subdomain of an allowed name", "GET", "/status", {{"host", "a.proxy.example"}}, "127.0.0.1", {}, false, 403},
    {"an address that is not ours", "GET", "/status", {{"host", "10.9.9.9:8765"}}, "127.0.0.1", {}, false, 403},
    {"IPv4 in brackets", "GET", "/status", {{"host", "[127.0.0.1]"}}, "127.0.0.1", {}, false, 403},
    {"malformed port", "GET", "/status", {{"host", "localhost:80x"}}, "127.0.0.1", {}, false, 403},
    {"user part", "GET", "/status", {{"host", "me@localhost"}}, "127.0.0.1", {}, false, 403},
    {"rebinding to a WebSocket", "", "/view_logs", {{"host", "evil.example"}}, "127.0.0.1", {}, true, 403},
    // Origins
    {"same origin POST", "POST", "/clear", {{"host", "127.0.0.1:8765"}, {"origin", "http://127.0.0.1:8765"}}},
    {"same origin, default port", "POST", "/clear", {{"host", "devbox"}, {"origin", "http://devbox"}}},
    {"behind a TLS proxy", "POST", "/clear", {{"host", "proxy.example"}, {"origin", "https://proxy.example"}}},
    {"no Origin POST", "POST", "/power_off", {{"host", "127.0.0.1:8765"}}},
    {"cross-site GET reads nothing", "GET", "/status", {{"host", "127.0.0.1:8765"}, {"origin", "http://evil.example"}}},
    {"cross-site POST", "POST", "/power_off", {{"host", "127.0.0.1:8765"}, {"origin", "http://evil.example"}}, "127.0.0.1", {}, false, 403},
    {"cross-site DELETE", "DELETE", "/x", {{"host", "127.0.0.1:8765"}, {"origin", "http://evil.example"}}, "127.0.0.1", {}, false, 403},
    {"another port of this host", "POST", "/clear", {{"host", "127.0.0.1:8765"}, {"origin", "http://127.0.0.1:3000"}}, "127.0.0.1", {}, false, 403},
    {"another name of this host", "POST", "/clear", {{"host", "127.0.0.1:8765"}, {"origin", "http://localhost:8765"}}, "127.0.0.1", {}, false, 403},
    {"opaque origin", "POST", "/clear", {{"host", "127.0.0.1:8765"}, {"origin", "null"}}, "127.0.0.1", {}, false, 403},
    {"cross-site WebSocket", "", "/view", {{"host", "127.0.0.1:8765"}, {"origin", "http://evil.example"}}, "127.0.0.1", {}, true, 403},
    {"same-origin WebSocket", "", "/view", {{"host", "127.0.0.1:8765"}, {"origin", "http://127.0.0.1:8765"}}, "127.0.0.1", {}, true},
    {"Origin without Host", "POST", "/clear", {{"origin", "http://127.0.0.1:8765"}}, "127.0.0.1", {}, false, 403},
    // Other computers and the token
    {"other computer, no token", "GET", "/api/scene_snapshot", {{"host", "192.168.1.20:8765"}}, "192.168.1.7", {}, false, 401},
    {"other computer, bearer", "GET", "/status", {{"host", "192.168.1.20:8765"}, {"authorization", BEARER}}, "192.168.1.7"},
    {"other computer, bearer in other case", "GET", "/status", {{"host", "192.168.1.20:8765"}, {"authorization", std::string("bearer  ") + TOKEN}}, "192.168.1.7"},
    {"other computer, wrong bearer", "GET", "/status", {{"host", "192.168.1.20:8765"}, {"authorization", "Bearer nope"}}, "192.168.1.7", {}, false, 401},
    {"other computer, basic scheme", "GET", "/status", {{"host", "192.168.1.20:8765"}, {"authorization", std::string("Basic ") + TOKEN}}, "192.168.1.7", {}, false, 401},
    {"other computer, cookie", "POST", "/clear", {{"host", "192.168.1.20:8765"}, {"cookie", COOKIE}}, "192.168.1.7"},
    {"other computer, cookie of another name", "GET", "/status", {{"host", "192.168.1.20:8765"}, {"cookie", std::string("token=") + TOKEN}}, "192.168.1.7", {}, false, 401},
    {"other computer, query on the page", "GET", "/", {{"host", "192.168.1.20:8765"}}, "192.168.1.7", {{"token", TOKEN}}},
    {"other computer, query on the mirror socket", "", "/viewer_sync", {{"host", "192.168.1.20:8765"}}, "192.168.1.7", {{"token", TOKEN}}, true},
    {"other computer, query elsewhere", "GET", "/status", {{"host", "192.168.1.20:8765"}}, "192.168.1.7", {{"token", TOKEN}}, false, 401},
    {"other computer, mirror socket without token", "", "/viewer_sync", {{"host", "192.168.1.20:8765"}}, "192.168.1.7", {}, true, 401},
    {"other computer via IPv6", "GET", "/status", {{"host", "[fe80::1]:8765"}}, "fe80::7", {}, false, 401},
    {"IPv4-mapped loopback peer", "GET", "/status", {{"host", "127.0.0.1:8765"}}, "::ffff:127.0.0.1"},
    {"token does not lift the Host check", "GET", "/status", {{"host", "evil.example"}, {"authorization", BEARER}}, "192.168.1.7", {}, false, 403},
    // The phone link is guarded by its own AUTH frame
    {"phone link, any Host, Origin and peer", "", "/ws", {{"host", "evil.example"}, {"origin", "http://evil.example"}}, "192.168.1.7", {}, true},
    {"a path under the phone link is gated", "GET", "/ws/x", {{"host", "evil.example"}}, "127.0.0.1", {}, false, 403},
};

TEST(RequestGate, DecidesEachCase) {
  RequestGate gate(test_policy());
  for (const GateCase& c : CASES) {
    const GateDecision decision = gate.check(request_of(c), c.websocket);
    // Zero is no HTTP status, so one comparison covers both outcomes: a row that should pass fails
    // on any refusal, and the reverse.
    EXPECT_EQ(decision.refusal ? decision.refusal->status : 0, c.refused_with) << c.name;
    if (decision.refusal) {
      EXPECT_EQ(decision.refusal->content_type, "application/json") << c.name;
      // The refusal goes to a peer that has not proved itself, so its text must not repeat the
      // token.
      EXPECT_EQ(decision.refusal->body.find(TOKEN), std::string::npos) << c.name;
    }
  }
}

TEST(RequestGate, PageOpenedWithTheTokenSetsTheCookie) {
  RequestGate gate(test_policy());
  const GateCase page{"page", "GET", "/", {{"host", "192.168.1.20:8765"}}, "192.168.1.7", {{"token", TOKEN}}};
  const GateDecision decision = gate.check(request_of(page), false);
  ASSERT_TRUE(decision.set_cookie);
  // The whole string is compared because the attributes matter: HttpOnly keeps the cookie from
  // page scripts, and SameSite=Strict keeps browsers from sending it with requests that other
  // sites start.
  EXPECT_EQ(*decision.set_cookie, std::string("ostrel_sim_token=") + TOKEN + "; Path=/; HttpOnly; SameSite=Strict");

  GateCase wrong = page;
  // A loopback peer needs no token, so the missing cookie is down to the wrong token and not to a
  // 401 for the peer.
  wrong.remote = "127.0.0.1";
  wrong.query = {{"token", "nope"}};
  EXPECT_FALSE(gate.check(request_of(wrong), false).set_cookie) << "a wrong token sets nothing";
  // Keeps the right token and the remote peer. The new path takes query tokens too, so only the
  // handshake explains the missing cookie.
  GateCase socket = page;
  socket.path = "/viewer_sync";
  EXPECT_FALSE(gate.check(request_of(socket), true).set_cookie) << "a handshake keeps no cookie";
}

TEST(RequestGate, EachRefusedNameIsLoggedOnceWithoutTheToken) {
  std::vector<std::string> log;
  RequestGate gate(test_policy(&log));
  const GateCase evil{"evil", "GET", "/status", {{"host", "evil.example"}}};
  const GateCase other{"other", "GET", "/status", {{"host", "other.example"}}};
  const GateCase outsider{"outsider", "GET", "/status", {{"host", "devbox"}, {"authorization", "Bearer wrong-guess"}}, "192.168.1.7"};
  // Nine refusals must leave three lines, as a repeated name or peer is not logged again. The
  // first round fixes their order, which is why the lines can be checked by index below.
  for (int i = 0; i < 3; ++i) {
    for (const GateCase* c : {&evil, &other, &outsider}) gate.check(request_of(*c), false);
  }
  ASSERT_EQ(log.size(), 3u);
  EXPECT_NE(log[0].find("evil.example"), std::string::npos);
  EXPECT_NE(log[1].find("other.example"), std::string::npos);
  EXPECT_NE(log[2].find("192.168.1.7"), std::string::npos);
  // Even a wrong token stays out of the log, since it may be a mistyped real one.
  for (const std::string& line : log) EXPECT_EQ(line.find("wrong-guess"), std::string::npos) << line;
}

// On a real server: a refused request never reaches its handler, a handshake is refused
// before the upgrade, and a page opened with the token gets the cookie with its reply.
TEST(RequestGate, RunsBeforeEveryHandler) {
  // Atomic because handlers raise it on the server's threads while the test reads it, and declared
  // before the server so that it outlives them.
  std::atomic<int> handled{0};
  Router router;
  router.add("POST", "/clear", [&handled](Request&) -> boost::asio::awaitable<Response> {
    ++handled;
    co_return Response::status_ok();
  });
  router.add("GET", "/", [&handled](Request&) -> boost::asio::awaitable<Response> {
    ++handled;
    co_return Response::bytes("page", "text/html");
  });
  router.add_websocket("/view", [&handled](std::shared_ptr<WebSocket>, Request&) -> boost::asio::awaitable<void> {
    ++handled;
    co_return;
  });
  // The gate is set before the server is built from the router, so no request is served without
  // it.
  router.set_gate(std::make_shared<RequestGate>(test_policy()));
  TestServer server(router);
  HttpClient client(server.port());

  // The client connects over loopback, where no token is asked for, so Origin alone causes the
  // refusal. A browser sends text/plain to another site without a preflight, so the gate cannot
  // count on one.
  const Reply cross = client.request("POST", "/clear", "{}", {{"Origin", "http://evil.example"}, {"Content-Type", "text/plain"}});
  EXPECT_EQ(cross.status, 403);
  EXPECT_EQ(cross.json()["detail"], "Origin 'http://evil.example' is another site than this one");
  EXPECT_EQ(client.request("GET", "/", {}, {{"Host", "evil.example"}}).status, 403);
  // Both replies have been read by now, so a handler that had run would already be counted.
  EXPECT_EQ(handled, 0);

  // The cookie is set for a loopback peer too, because it depends on the token shown and not on
  // whether one was needed. The same page without a token, requested below, sets none.
  const Reply page = client.request("GET", std::string("/?token=") + TOKEN);
  ASSERT_TRUE(page.headers.contains("set-cookie"));
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.headers.at("set-cookie"), std::string("ostrel_sim_token=") + TOKEN + "; Path=/; HttpOnly; SameSite=Strict");
  EXPECT_FALSE(client.request("GET", "/").headers.contains("set-cookie"));
  // Read before the handshake below, whose handler raises the counter as well, at a moment the
  // test does not wait for.
  EXPECT_EQ(handled, 2);
  EXPECT_EQ(upgrade_status(server.port(), "/view"), 101);
}

}  // namespace
}  // namespace ostrelws::http::test
