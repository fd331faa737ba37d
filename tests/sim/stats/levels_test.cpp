/*
 * Checks the experience curve and what is built on it: where a level starts, which level an XP
 * total reaches, the progress within a level, the price of a cut and the glyph capacity. Level 1
 * starts at 0 and level 60 is the cap, so many rows sit just below, at or beyond a threshold.
 */
#include "sim/stats/levels.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace zun {
namespace {

TEST(Levels, Thresholds) {
  const std::pair<uint32_t, uint32_t> rows[] = {{0, 0},      {1, 0},      {2, 40},         {3, 140},
                                                {4, 320},    {5, 600},    {10, 4200},      {30, 98600},
                                                {60, 755200}, {61, 755200}, {UINT32_MAX, 755200}};
  for (auto [l, t] : rows) EXPECT_EQ(xp_threshold(l), t) << l;
}

// The closed form against the curve's own step: L -> L + 1 costs L * (10L + 30).
TEST(Levels, ThresholdStepsFollowTheCurve) {
  for (uint32_t l = 1; l < kMaxLevel; ++l) EXPECT_EQ(xp_threshold(l + 1) - xp_threshold(l), l * (10 * l + 30)) << l;
}

TEST(Levels, LevelOfEdges) {
  const std::pair<uint32_t, uint32_t> rows[] = {{0, 1},      {39, 1},      {40, 2},          {139, 2},
                                                {140, 3},    {319, 3},     {320, 4},         {755199, 59},
                                                {755200, 60}, {1000000, 60}, {UINT32_MAX, 60}};
  for (auto [x, l] : rows) EXPECT_EQ(level_of(x), l) << x;
}

// The two-at-a-time walk against a plain search over the thresholds, for every value up to past the cap.
TEST(Levels, LevelOfMatchesThresholdSearch) {
  uint32_t want = 1;
  // want only moves forward as x climbs, so the thresholds are walked once for the whole range.
  for (uint32_t x = 0; x <= 800000; ++x) {
    while (want < kMaxLevel && xp_threshold(want + 1) <= x) ++want;
    ASSERT_EQ(level_of(x), want) << x;
  }
}

TEST(Levels, IntoLevel) {
  const std::pair<uint32_t, uint32_t> rows[] = {{0, 0}, {39, 39}, {40, 0}, {100, 60}, {755200, 0}, {800000, 44800}};
  for (auto [x, into] : rows) EXPECT_EQ(xp_into_level(x), into) << x;
}

TEST(Levels, SpanCut) {
  // The cut is 30 percent of the level's span: 40 gives 12 and 100 gives 30. Level 60 has no next
  // level but still uses 60 * 630 = 37800, which gives 11340.
  const std::pair<uint32_t, uint32_t> rows[] = {{0, 12}, {39, 12}, {40, 30}, {140, 54}, {755200, 11340},
                                                {UINT32_MAX, 11340}};
  for (auto [x, cut] : rows) EXPECT_EQ(level_span_cut(x), cut) << x;
}

TEST(Levels, CanPaySpanCut) {
  const std::pair<uint32_t, bool> rows[] = {
      {0, false},      {11, false},    {12, true},   // level 1: cut 12
      {40, false},     {69, false},    {70, true},   // level 2 starts at 40, cut 30
      {140, false},                                  // exactly at a threshold: nothing into the level
      {755200, false}, {766539, false}, {766540, true}, {UINT32_MAX, true},
  };
  for (auto [x, ok] : rows) EXPECT_EQ(can_pay_span_cut(x), ok) << x;
}

TEST(Levels, GlyphCapacity) {
  struct Row {
    uint32_t xp, fame, cap;
  };
  // Capacity is 7 plus one per level above the first plus a fame share: level 60 with 12000 fame
  // gives 7 + 59 + 9 = 75, and one fame less gives 74.
  const Row rows[] = {{0, 0, 7},           {39, 99, 7},     {40, 100, 9},           {140, 299, 10},
                      {140, 300, 11},      {755200, 11999, 74}, {755200, 12000, 75}, {UINT32_MAX, UINT32_MAX, 75}};
  for (const auto& r : rows) EXPECT_EQ(glyph_capacity(r.xp, r.fame), r.cap) << r.xp << " " << r.fame;
}

}  // namespace
}  // namespace zun
