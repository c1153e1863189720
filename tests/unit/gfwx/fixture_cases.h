#pragma once
// The known-answer vectors in shared/fixtures/gfwx, as the reference encoder was given them.
#include <cstdint>
#include <string>
#include <vector>

#include "gfwx_encoder.h"

namespace ostrelws::gfwx::testing {

struct FixtureCase {
  std::string name;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint16_t> samples;  // already shifted left by 8, as in the file
  EncodeParams params;
  std::vector<uint32_t> metadata;
  std::vector<uint8_t> expected;
};

// Every case of the manifest; throws std::runtime_error when a file is missing or malformed.
std::vector<FixtureCase> load_fixture_cases();

}  // namespace ostrelws::gfwx::testing
