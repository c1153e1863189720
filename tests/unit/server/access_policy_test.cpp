// The gate's policy as the program builds it: names the user allows, this computer's own
// names and addresses, and the paths with rules of their own.
#include <unistd.h>

#include <climits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/own_addresses.h"
#include "base/debug_log.h"
#include "server/access_policy.h"

namespace ostrelws {
namespace {

// Names are put in lower case and lose their port and trailing dot, and commas and white space
// both separate the environment's list. The command line comes first, and a repeat is dropped
// after this tidying, so proxy.example appears once. A null list adds nothing, but a scheme, path,
// user part or port that is not a number throws.
TEST(AllowedHostNames, CommandLineAndEnvironmentTogether) {
  EXPECT_EQ(allowed_host_names({"Proxy.Example:443", "lab-pc."}, "a.example, b.example\tproxy.example"),
            (std::vector<std::string>{"proxy.example", "lab-pc", "a.example", "b.example"}));
  EXPECT_TRUE(allowed_host_names({}, nullptr).empty());
  EXPECT_TRUE(allowed_host_names({}, " , ").empty());
  for (const char* bad : {"http://a.example", "a/b", "a.example:port", "me@a.example"}) {
    EXPECT_THROW(allowed_host_names({bad}, nullptr), std::invalid_argument) << bad;
  }
}

TEST(GatePolicy, KnowsThisComputerAndItsToken) {
  const LinkConfig link{.ble_bytes_per_sec = 0, .auth_token = "tok-123", .auth_token_generated = false};
  DebugLog log(nullptr);
  std::vector<std::string> lines;
  // Subscribing before the policy is built means a line logged while building it would show up in
  // the final comparison. The prefix up to the bracket is cut off to leave the message.
  log.subscribe([&lines](const std::string& line) { lines.push_back(line.substr(line.find("] ") + 2)); });
  const http::GatePolicy policy = make_gate_policy({"proxy.example"}, link, log);
  char name[HOST_NAME_MAX + 1] = {};
  // One byte is held back so that the zeroed buffer stays terminated even if the name fills it.
  ASSERT_EQ(::gethostname(name, sizeof name - 1), 0);
  std::string host(name);
  // The policy holds the name in lower case, whatever the system reports.
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_NE(std::ranges::find(policy.host_names, host), policy.host_names.end());
  EXPECT_NE(std::ranges::find(policy.host_names, "proxy.example"), policy.host_names.end());
  EXPECT_TRUE(policy.token_matches("tok-123"));
  EXPECT_FALSE(policy.token_matches("tok-12"));
  EXPECT_EQ(policy.open_paths, std::vector<std::string>{"/ws"});
  const auto addresses = read_interface_addresses();
  ASSERT_FALSE(addresses.empty());
  for (const std::string& address : addresses) EXPECT_TRUE(policy.is_own_address(address)) << address;
  EXPECT_FALSE(policy.is_own_address("203.0.113.77"));
  policy.log("a refusal");
  EXPECT_EQ(lines, std::vector<std::string>{"a refusal"});
}

}  // namespace
}  // namespace ostrelws
