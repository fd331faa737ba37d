#include "sim/world/scratch.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zun {
namespace {

// Nested searches each get their own rows, deeper than the levels too, and hand them back in order.
TEST(Scratch, NestedRowsStayApartAndReturn) {
  Scratch s;
  s.reserve(16);
  constexpr uint32_t kNest = Scratch::kLevels + 3;
  std::vector<std::unique_ptr<ScratchRows>> held;
  for (uint32_t i = 0; i < kNest; ++i) {
    held.push_back(std::make_unique<ScratchRows>(s));
    held.back()->vec().assign(3, i);
  }
  EXPECT_EQ(s.depth, Scratch::kLevels);
  for (uint32_t i = 0; i < kNest; ++i) {
    ASSERT_EQ(held[i]->size(), 3u);
    EXPECT_EQ((*held[i])[2], i);
  }
  while (!held.empty()) held.pop_back();
  EXPECT_EQ(s.depth, 0u);
  ScratchRows again(s);
  EXPECT_GE(again.vec().capacity(), 16u);  // the first level's storage, reused
}

TEST(Scratch, CopyKeepsCapacityNotContents) {
  Scratch s;
  s.reserve(40);
  s.rows[0].assign(5, 7);
  const Scratch c = s;
  EXPECT_TRUE(c.rows[0].empty());
  EXPECT_EQ(c.depth, 0u);
  for (const std::vector<uint32_t>& r : c.rows) EXPECT_GE(r.capacity(), 40u);
}

}  // namespace
}  // namespace zun
