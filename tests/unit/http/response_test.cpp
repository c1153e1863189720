// How a handler's Response goes on the wire: JSON text, extra headers, files, bodiless codes.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "http/router.h"
#include "test_client.h"
#include "test_server.h"

namespace ostrelws::http::test {
namespace {

TEST(JsonReply, IsCompactAsciiAndSurvivesInvalidUtf8) {
  Response response = Response::json({{"text", "caf\xc3\xa9 \xff"}, {"n", 1.5}});
  EXPECT_EQ(response.body, R"({"n":1.5,"text":"caf\u00e9 \ufffd"})");
  EXPECT_EQ(response.content_type, "application/json");
  EXPECT_EQ(response.status, 200);
}

class ResponseTest : public ::testing::Test {
 protected:
  // The running test's name is part of the file name, so tests run in parallel processes don't
  // overwrite or remove each other's file.
  ResponseTest()
      : file_(std::filesystem::temp_directory_path() /
              (std::string("http_response_") + ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    // The explicit length 8 (3 + 1 + 4) keeps the NUL and what follows it; without it the string
    // would end after "PNG".
    std::ofstream(file_, std::ios::binary) << std::string("PNG\0data", 8);
    // The lambda reads file_ through this, so a server using these routes must be gone before the
    // fixture is. Each test's local server is.
    router_.add("GET", "/file/{name}", [this](Request& request) -> boost::asio::awaitable<Response> {
      Response response = Response::bytes({}, "image/png");
      // Any name but "present", such as "gone", selects a path the fixture never creates.
      response.file = request.params["name"] == "present" ? file_ : file_.parent_path() / "absent.bin";
      response.headers.emplace_back("Cache-Control", "public, max-age=31536000, immutable");
      response.headers.emplace_back("ETag", "\"abc\"");
      co_return response;
    });
    router_.add("GET", "/unchanged", [](Request&) -> boost::asio::awaitable<Response> {
      co_return Response::json("ignored", 304);
    });
  }
  ~ResponseTest() override { std::filesystem::remove(file_); }

  std::filesystem::path file_;
  Router router_;
};

TEST_F(ResponseTest, FileIsStreamedWithTheHandlersHeaders) {
  TestServer server(router_);
  Reply reply = fetch(server.port(), "GET", "/file/present");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, std::string("PNG\0data", 8));
  EXPECT_EQ(reply.content_type, "image/png");
  EXPECT_EQ(reply.headers["cache-control"], "public, max-age=31536000, immutable");
  EXPECT_EQ(reply.headers["etag"], "\"abc\"");
}

TEST_F(ResponseTest, MissingFileIsNotFound) {
  TestServer server(router_);
  Reply reply = fetch(server.port(), "GET", "/file/gone");
  EXPECT_EQ(reply.status, 404);
  EXPECT_EQ(reply.json(), (nlohmann::json{{"detail", "Not Found"}}));
}

TEST_F(ResponseTest, NotModifiedGoesOutWithoutBodyAndKeepsTheConnection) {
  TestServer server(router_);
  HttpClient client(server.port());
  Reply unchanged = client.request("GET", "/unchanged");
  EXPECT_EQ(unchanged.status, 304);
  EXPECT_EQ(unchanged.body, "");
  // Stray body bytes after the 304 would be parsed as the start of this second response, so its
  // success also shows that the first was framed correctly.
  EXPECT_EQ(client.request("GET", "/file/present").status, 200);
}

}  // namespace
}  // namespace ostrelws::http::test
