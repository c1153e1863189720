/*
 * Exercises a map that looks values up by key but iterates in the order of insertion. Most tests
 * start from the same three entries and compare the key order after replacing, erasing or copying.
 */
#include "scene/ordered_map.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace ostrelws {
namespace {

template <class K, class V>
std::vector<K> keys(const OrderedMap<K, V>& map) {
  std::vector<K> out;
  for (const auto& [k, v] : map) out.push_back(k);
  return out;
}

// The keys are deliberately out of order, so sorted iteration would give 10, 20, 30 and fail.
OrderedMap<int, std::string> abc() {
  OrderedMap<int, std::string> map;
  map.insert_or_assign(30, "a");
  map.insert_or_assign(10, "b");
  map.insert_or_assign(20, "c");
  return map;
}

TEST(OrderedMap, IteratesInInsertionOrderNotKeyOrder) {
  EXPECT_EQ(keys(abc()), (std::vector<int>{30, 10, 20}));
}

TEST(OrderedMap, ReplacingAValueKeepsItsPlace) {
  auto map = abc();
  map.insert_or_assign(30, "z");
  EXPECT_EQ(keys(map), (std::vector<int>{30, 10, 20}));
  ASSERT_NE(map.find(30), nullptr);
  EXPECT_EQ(*map.find(30), "z");
  EXPECT_EQ(map.size(), 3u);
}

TEST(OrderedMap, EraseThenReinsertGoesToTheEnd) {
  auto map = abc();
  // The second erase finds nothing and returns false. A key that comes back counts as new and
  // moves behind 20.
  EXPECT_TRUE(map.erase(30));
  EXPECT_FALSE(map.erase(30));
  EXPECT_EQ(map.find(30), nullptr);
  map.insert_or_assign(30, "again");
  EXPECT_EQ(keys(map), (std::vector<int>{10, 20, 30}));
}

TEST(OrderedMap, EraseIfDropsMatchesAndKeepsTheRestInOrder) {
  auto map = abc();
  map.insert_or_assign(40, "b");
  // Matches keys 10 and 40, one in the middle and one at the end; lookups must forget both.
  const auto removed = map.erase_if([](int, const std::string& v) { return v == "b"; });
  EXPECT_EQ(removed, 2u);
  EXPECT_EQ(keys(map), (std::vector<int>{30, 20}));
  EXPECT_EQ(map.find(10), nullptr);
  EXPECT_EQ(map.find(40), nullptr);
}

TEST(OrderedMap, CopyIsIndependentOfTheOriginal) {
  auto original = abc();
  // Changes through the copy must not reach the original, neither its order nor its values.
  auto copy = original;
  copy.erase(10);
  *copy.find(20) = "changed";
  copy.insert_or_assign(50, "new");

  EXPECT_EQ(keys(original), (std::vector<int>{30, 10, 20}));
  EXPECT_EQ(*original.find(20), "c");
  EXPECT_EQ(keys(copy), (std::vector<int>{30, 20, 50}));

  OrderedMap<int, std::string> assigned;
  assigned = copy;
  copy.clear();
  EXPECT_TRUE(copy.empty());
  EXPECT_EQ(keys(assigned), (std::vector<int>{30, 20, 50}));
  // Erasing by key after the source was cleared shows that the assigned map has a working lookup
  // of its own.
  EXPECT_TRUE(assigned.erase(20));
  EXPECT_EQ(keys(assigned), (std::vector<int>{30, 50}));
}

TEST(OrderedMap, PairKeys) {
  OrderedMap<std::pair<int, int>, uint32_t> meta;
  meta.insert_or_assign({4, 2}, 0xAAu);
  meta.insert_or_assign({3, 2}, 0xBBu);
  // Same pair as the first entry, so the value changes and the key stays in front.
  meta.insert_or_assign({4, 2}, 0xCCu);
  EXPECT_EQ(keys(meta), (std::vector<std::pair<int, int>>{{4, 2}, {3, 2}}));
  EXPECT_EQ(*meta.find({4, 2}), 0xCCu);
  EXPECT_EQ(meta.find({4, 3}), nullptr);
}

}  // namespace
}  // namespace ostrelws
