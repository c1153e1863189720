/*
 * Runs sample texts through is_auth_frame and, for those expected to be recognised, checks the
 * token that auth_frame_token takes out of them.
 */
#include "server/auth_frame.h"

#include <gtest/gtest.h>

namespace ostrelws {
namespace {

TEST(AuthFrame, RecognisedFormsAndTheirTokens) {
  struct Case {
    const char* text;
    bool is_auth;
    const char* token;
  };
  // Blanks around the token are dropped. A missing or non-string token, or JSON without its
  // closing brace, still counts as an auth frame but yields an empty token.
  const std::vector<Case> cases = {
      {"AUTH s3cret", true, "s3cret"},
      {"AUTH:s3cret", true, "s3cret"},
      {"AUTH  s3cret \n", true, "s3cret"},
      {"AUTH", true, ""},
      {R"({"type":"auth","token":"s3cret"})", true, "s3cret"},
      {R"({"type": "auth", "token": "s3cret"})", true, "s3cret"},
      {R"({"type": "auth", "token": 5})", true, ""},
      {R"({"type": "auth")", true, ""},
      {"hello", false, ""},
      {R"({"type":"ping"})", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(is_auth_frame(c.text), c.is_auth);
    if (c.is_auth) {
      EXPECT_EQ(auth_frame_token(c.text), c.token);
    }
  }
}

}  // namespace
}  // namespace ostrelws
