// What a route asks of a request is checked before its handler runs.
#include <atomic>

#include <gtest/gtest.h>

#include "http/router.h"
#include "test_client.h"
#include "test_server.h"

namespace ostrelws::http::test {
namespace {

struct ValidationCase {
  const char* method;
  const char* target;
  const char* body;
  int status;
};

void PrintTo(const ValidationCase& c, std::ostream* out) { *out << c.method << ' ' << c.target << " body " << c.body; }

class ValidationTest : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(ValidationTest, RefusesBeforeTheHandlerRuns) {
  const ValidationCase& c = GetParam();
  // Atomic because the handlers run on other threads than the test body. It is declared before the
  // server, so it outlives the threads that increment it.
  std::atomic<int> runs = 0;
  Router router;
  router.add(
      "POST", "/json",
      [&runs](Request& request) -> boost::asio::awaitable<Response> {
        ++runs;
        co_return Response::json(request.json);
      },
      {.json_object_body = true});
  // The second route takes a plain function returning a Response, not a coroutine, so the table
  // covers the checks for both kinds of handler.
  router.add_worker(
      "GET", "/needs",
      [&runs](Request& request) {
        ++runs;
        return Response::json({{"x", request.query["x"]}});
      },
      {.required_query = {"x"}});
  TestServer server(router);

  Reply reply = fetch(server.port(), c.method, c.target, c.body);
  EXPECT_EQ(reply.status, c.status);
  // A refusal must carry a readable detail and leave the counter at 0; an accepted request must
  // run its handler exactly once.
  if (c.status == 422) {
    EXPECT_TRUE(reply.json()["detail"].is_string()) << reply.body;
    EXPECT_EQ(runs, 0);
  } else {
    EXPECT_EQ(runs, 1);
  }
}

// "[1, 2]" and "\"text\"" are valid JSON but not objects, so they are refused like the empty,
// malformed and truncated bodies. For the query only presence counts: "x=" passes with an empty
// value, while "y=1" lacks x.
INSTANTIATE_TEST_SUITE_P(Table, ValidationTest,
                         ::testing::Values(ValidationCase{"POST", "/json", "not json", 422},
                                           ValidationCase{"POST", "/json", "", 422},
                                           ValidationCase{"POST", "/json", "[1, 2]", 422},
                                           ValidationCase{"POST", "/json", "\"text\"", 422},
                                           ValidationCase{"POST", "/json", "{\"a\": 1", 422},
                                           ValidationCase{"POST", "/json", "{\"a\": 1}", 200},
                                           ValidationCase{"GET", "/needs", "", 422},
                                           ValidationCase{"GET", "/needs?y=1", "", 422},
                                           ValidationCase{"GET", "/needs?x=", "", 200}));

TEST(JsonBody, HandlerGetsTheParsedObject) {
  Router router;
  router.add(
      "POST", "/json",
      [](Request& request) -> boost::asio::awaitable<Response> {
        co_return Response::json({{"level", request.json.at("level")}});
      },
      {.json_object_body = true});
  TestServer server(router);
  // The extra "charging" member is accepted and is absent from the reply because the handler picks
  // out only "level". at() would throw if that key were missing.
  Reply reply = fetch(server.port(), "POST", "/json", R"({"level": 42, "charging": true})");
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, R"({"level":42})");
}

}  // namespace
}  // namespace ostrelws::http::test
