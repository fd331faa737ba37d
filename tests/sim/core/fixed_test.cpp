/*
 * Checks the integer math helpers against tables of exact results, so a change in rounding shows
 * up as a failure. Vectors, sines and cosines are scaled so that 256 means 1.0. Angles come in two
 * units, degrees for sin_cos_deg and 256 steps per turn for direction_vector, while heading_octant
 * and kDirections share a numbering of eight directions.
 */
#include "sim/core/fixed.hpp"

#include <gtest/gtest.h>

namespace zun {
namespace {

TEST(Isqrt, ExactAtBoundaries) {
  struct Case {
    uint64_t n, r;
  };
  // The root rounds down, so one below (2^32 - 1)^2 already gives 2^32 - 2. UINT64_MAX gives 2^32
  // - 1 because the next square, 2^64, does not fit.
  const Case cases[] = {{0, 0},
                        {1, 1},
                        {2, 1},
                        {3, 1},
                        {4, 2},
                        {15, 3},
                        {16, 4},
                        {99999999999ull, 316227},
                        {18446744065119617025ull, 4294967295ull},  // (2^32 - 1)^2
                        {18446744065119617024ull, 4294967294ull},
                        {UINT64_MAX, 4294967295ull}};
  for (const auto& c : cases) EXPECT_EQ(isqrt(c.n), c.r) << c.n;
}

TEST(Isqrt, SquareBracketsInput) {
  for (uint64_t n = 0; n < 100000; n += 7) {
    const uint64_t r = isqrt(n);
    EXPECT_LE(r * r, n);
    EXPECT_GT((r + 1) * (r + 1), n);
  }
}

TEST(Normalize256, Table) {
  struct Case {
    int64_t x, y;
    Vec2 out;
  };
  // Results truncate toward zero: 3 * 256 / 5 = 153.6 becomes 153, and -3 becomes -153. The length
  // is a whole number too, so (1, 1) has length 1 and keeps 256 in both components. The zero
  // vector stays zero.
  const Case cases[] = {
      {0, 0, {0, 0}},       {1, 0, {256, 0}},         {3, 4, {153, 204}},
      {1, 1, {256, 256}},   {-3, -4, {-153, -204}},   {0, -7, {0, -256}},
      {4096000, 1, {256, 0}}, {-2000000000, 2000000000, {-181, 181}},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize256(c.x, c.y), c.out) << c.x << "," << c.y;
}

// Degrees wrap in both directions, so -90 matches 270 and 732 matches 12. Interpolation is coarse:
// 12 degrees gives 54, while 256 * sin 12 is about 53.2.
TEST(SinCos, Table) {
  struct Case {
    int32_t deg, s, c;
  };
  // Values worked by hand from the quarter-wave table with its interpolation.
  const Case cases[] = {{0, 0, 256},      {90, 256, 0},     {-90, -256, 0},  {360, 0, 256},
                        {12, 54, 250},    {45, 181, 181},   {1, 4, 256},     {200, -88, -240},
                        {180, 0, -256},   {270, -256, 0},   {-360, 0, 256},  {720 + 12, 54, 250}};
  for (const auto& c : cases) {
    const auto [s, co] = sin_cos_deg(c.deg);
    EXPECT_EQ(s, c.s) << c.deg;
    EXPECT_EQ(co, c.c) << c.deg;
  }
}

TEST(DirectionVector, Table) {
  struct Case {
    uint8_t heading;
    int32_t len;
    Vec2 out;
  };
  // Heading 64 is a quarter turn and 255 is one step short of a full one. Length 26 at heading 0
  // gives 26 * 256 = 6656.
  const Case cases[] = {
      {0, 26, {6656, 0}},   {64, 1, {0, 256}},   {128, 1, {-256, 0}},
      {192, 2, {0, -512}},  {16, 1, {237, 97}},  {255, 1, {256, -6}},
  };
  for (const auto& c : cases) EXPECT_EQ(direction_vector(c.heading, c.len), c.out) << int(c.heading);
}

TEST(HeadingOctant, Table) {
  struct Case {
    int64_t x, y;
    uint8_t d;
  };
  // Octants count from +x toward +y. (3, -1) lies about 18 degrees off +x and goes to 0, not 7.
  const Case cases[] = {{1, 1, 1}, {0, 0, 0},   {-1, 0, 4}, {0, -5, 6},
                        {3, -1, 0}, {1, -1, 7}, {-2, 2, 3}, {-1, -1, 5}};
  for (const auto& c : cases) EXPECT_EQ(heading_octant(c.x, c.y), c.d) << c.x << "," << c.y;
  for (uint8_t d = 0; d < 8; ++d) EXPECT_EQ(heading_octant(kDirections[d].x, kDirections[d].y), d);
}

// For 0 to 7, d ^ 4 equals (d + 4) mod 8, which is half a turn: 1 pairs with 5.
TEST(DirectionTable, OppositeIsXorFour) {
  for (int d = 0; d < 8; ++d) {
    EXPECT_EQ(kDirections[d].x, -kDirections[d ^ 4].x);
    EXPECT_EQ(kDirections[d].y, -kDirections[d ^ 4].y);
  }
}

TEST(Saturation, Helpers) {
  EXPECT_EQ(sat_add_u32(UINT32_MAX - 1, 5), UINT32_MAX);
  EXPECT_EQ(sat_add_u32(1, 2), 3u);
  EXPECT_EQ(sat_add_u64(UINT64_MAX, 1), UINT64_MAX);
  EXPECT_EQ(sat_i32(int64_t{1} << 40), INT32_MAX);
  EXPECT_EQ(sat_i32(-(int64_t{1} << 40)), INT32_MIN);
  EXPECT_EQ(sat_u32(int64_t{-5}), 0u);
  EXPECT_EQ(sat_u32(uint64_t{1} << 33), UINT32_MAX);
}

}  // namespace
}  // namespace zun
