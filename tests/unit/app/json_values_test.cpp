/*
 * Pins down how loosely typed JSON values are read as truth values and as numbers, with
 * std::nullopt for a value that has no such reading.
 */
#include "app/json_values.h"

#include <gtest/gtest.h>

namespace ostrelws {
namespace {

TEST(JsonTruth, FollowsJsonFalsiness) {
  using nlohmann::json;
  for (const json& v : {json(false), json(nullptr), json(0), json(0.0), json(""), json::array(), json::object()}) {
    EXPECT_FALSE(json_truthy(v)) << v.dump();
  }
  // Any non-empty text or container is true whatever it holds, so "no" and [0] both count.
  for (const json& v : {json(true), json(1), json(-0.5), json("no"), json::array({0}), json({{"a", 0}})}) {
    EXPECT_TRUE(json_truthy(v)) << v.dump();
  }
}

TEST(JsonNumbers, NumbersAndNumericText) {
  using nlohmann::json;
  struct Case {
    json value;
    std::optional<double> real, whole;
  };
  // A JSON number is cut towards zero for the whole reading, 42.9 to 42, but the text "1.5" has
  // only a real one. Booleans and "nan" are not numbers at all.
  const std::vector<Case> cases = {
      {json(42.9), 42.9, 42.0}, {json(-5), -5.0, -5.0}, {json(" 7 "), 7.0, 7.0}, {json("+7"), 7.0, 7.0},
      {json("1.5"), 1.5, std::nullopt}, {json("bright"), std::nullopt, std::nullopt},
      {json(""), std::nullopt, std::nullopt}, {json(true), std::nullopt, std::nullopt},
      {json(nullptr), std::nullopt, std::nullopt}, {json("nan"), std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.dump());
    EXPECT_EQ(json_real(c.value), c.real);
    EXPECT_EQ(json_whole(c.value), c.whole);
  }
}

}  // namespace
}  // namespace ostrelws
