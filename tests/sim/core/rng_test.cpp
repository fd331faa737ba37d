#include "sim/core/rng.hpp"

#include <gtest/gtest.h>

#include "sim/core/tags.hpp"

namespace zun {
namespace {

TEST(Rng, SplitMixKnownValues) {
  Rng r{1};
  EXPECT_EQ(r.next_u64(), 0x910A2DEC89025CC1ull);
  EXPECT_EQ(r.next_u64(), 0xBEEB8DA1658EEC67ull);
  EXPECT_EQ(r.next_u64(), 0xF893A2EEFB32555Eull);
  Rng z{0};
  EXPECT_EQ(z.next_u64(), 0xE220A8397B1DCDAFull);
}

TEST(Rng, DrawsUseTheHighHalf) {
  Rng r{1};
  EXPECT_EQ(r.next_u32(), 0x910A2DECu);
  // (high32 * n) >> 32 for the first three outputs of seed 1.
  struct Case {
    uint32_t n, first, second, third;
  };
  const Case cases[] = {{10, 5, 7, 9}, {100, 56, 74, 97}, {7, 3, 5, 6}};
  for (const auto& c : cases) {
    Rng s{1};
    EXPECT_EQ(s.range(c.n), c.first);
    EXPECT_EQ(s.range(c.n), c.second);
    EXPECT_EQ(s.range(c.n), c.third);
  }
}

TEST(Rng, RangeOfZeroAndOne) {
  Rng r{42};
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(r.range(0), 0u);
    EXPECT_EQ(r.range(1), 0u);
  }
  // Every draw advances the state, whatever the range.
  Rng a{42}, b{42};
  a.range(0);
  b.next_u64();
  EXPECT_EQ(a, b);
}

TEST(Rng, RangeStaysInBounds) {
  Rng r{7};
  for (uint32_t n : {2u, 3u, 1000u, UINT32_MAX}) {
    for (int i = 0; i < 1000; ++i) EXPECT_LT(r.range(n), n);
  }
}

TEST(Keyed, MatchesFormula) {
  // Worked from the formulas: keyed = mix((seed ^ tag) + gamma), fold = mix((h ^ v * K) + gamma).
  EXPECT_EQ(keyed(5, 77), 0x8E64BFA85C308C9Aull);
  EXPECT_EQ(fold(keyed(5, 77), 3), 0xDF9C01FCEA4B7328ull);
  EXPECT_NE(fold(keyed(5, 77), 3), fold(keyed(5, 77), 4));
}

TEST(PurposeTag, DistinctAndStable) {
  static_assert(purpose_tag("") == kFnvOffset);
  static_assert(purpose_tag("a") == 0xaf63dc4c8601ec8cull);  // FNV-1a of "a"
  EXPECT_NE(purpose_tag("loot"), purpose_tag("lootx"));
}

}  // namespace
}  // namespace zun
