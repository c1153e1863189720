/*
 * Runs a table of Host header values through the parser and checks the host and port it returns. A
 * missing, malformed or out-of-range port becomes 8765, and a blank header becomes 127.0.0.1.
 */
#include <gtest/gtest.h>

#include "viewer/snapshot_host.h"

namespace ostrelws {
namespace {

TEST(HostPortFromRequest, SplitsTheHostHeaderAtItsFirstColon) {
  struct Case {
    const char* header;
    const char* host;
    int port;
  };
  // Brackets protect the colons of an IPv6 address, so there only a colon after the closing
  // bracket starts the port.
  const Case cases[] = {
      {"192.168.1.20:8765", "192.168.1.20", 8765},
      {"localhost:9000", "localhost", 9000},
      {"example.test", "example.test", 8765},
      {"example.test:web", "example.test", 8765},
      {"example.test:", "example.test", 8765},
      {"example.test:80x", "example.test", 8765},
      {"example.test:-1", "example.test", 8765},
      {"example.test:70000", "example.test", 8765},
      {"example.test:1:2", "example.test", 8765},
      {"", "127.0.0.1", 8765},
      {"  ", "127.0.0.1", 8765},
      {"[::1]:9001", "[::1]", 9001},
      {"[::1]", "[::1]", 8765},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    const HostPort result = _host_port_from_request(c.header);
    EXPECT_EQ(result.host, c.host);
    EXPECT_EQ(result.port, c.port);
  }
}

}  // namespace
}  // namespace ostrelws
