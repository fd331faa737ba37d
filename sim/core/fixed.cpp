/*
 * Computes roots, directions and angles in integers, with 256 standing for one. Vector scaling
 * divides by the integer root, and heading bytes blend two neighbouring directions and then go
 * through that same scaling. Degrees take a separate path through a quarter-wave table.
 */
#include "sim/core/fixed.hpp"

namespace zun {

uint64_t isqrt(uint64_t n) {
  if (n < 2) return n;
  // Bitwise method: exact, no floating point, at most 32 rounds.
  uint64_t rem = n, root = 0, bit = uint64_t{1} << 62;
  while (bit > rem) bit >>= 2;
  // For n = 10, bit starts at 4 and leaves rem 6, root 4; bit 1 then leaves rem 1 and root 3, the
  // result.
  while (bit != 0) {
    if (rem >= root + bit) {
      rem -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
    bit >>= 2;
  }
  return root;
}

Vec2 normalize256(int64_t x, int64_t y) {
  // Squares in unsigned arithmetic: vectors between 32-bit positions square to below 2^64.
  const uint64_t ux = static_cast<uint64_t>(x), uy = static_cast<uint64_t>(y);
  const uint64_t n = ux * ux + uy * uy;
  if (n == 0) return {0, 0};
  const int64_t r = n == 1 ? 1 : static_cast<int64_t>(isqrt(n));
  return {static_cast<int32_t>(x * 256 / r), static_cast<int32_t>(y * 256 / r)};
}

namespace {

constexpr int32_t kSineTable[31] = {0,   13,  27,  40,  54,  67,  80,  93,  106, 118, 128,
                                    140, 150, 160, 171, 181, 190, 199, 207, 215, 222, 228,
                                    234, 239, 243, 247, 250, 252, 254, 256, 256};

int32_t sine_of(int32_t a) {
  int32_t t, sign;
  if (a <= 90) {
    t = a;
    sign = 1;
  } else if (a <= 180) {
    t = 180 - a;
    sign = 1;
  } else if (a <= 270) {
    t = a - 180;
    sign = -1;
  } else {
    t = 360 - a;
    sign = -1;
  }
  const int32_t i = t / 3, f = t - 3 * i;
  const int32_t lo = kSineTable[i];
  // At 90 degrees i is 30, so the clamp keeps this read inside the table; f is 0 there and hi has
  // no weight.
  const int32_t hi = kSineTable[(i < 29 ? i : 29) + 1];
  return sign * (lo + (f * (hi - lo)) / 3);
}

}  // namespace

std::pair<int32_t, int32_t> sin_cos_deg(int32_t deg) {
  int32_t a = deg % 360;
  if (a < 0) a += 360;
  // Cosine is the sine 90 degrees on, wrapped back into 0..359 for sine_of.
  const int32_t c = a < 270 ? a + 90 : a - 270;
  return {sine_of(a), sine_of(c)};
}

Vec2 direction_vector(uint8_t heading, int32_t length) {
  const int32_t i = heading / 32, j = (i + 1) % 8, f = heading % 32;
  const Vec2 p = kDirections[i], q = kDirections[j];
  const int32_t dx = p.x + ((q.x - p.x) * f) / 32;
  const int32_t dy = p.y + ((q.y - p.y) * f) / 32;
  // The straight blend comes out short between two directions: heading 16 gives (219, 90), which
  // scaling turns into (237, 97).
  const Vec2 n = normalize256(dx, dy);
  return {static_cast<int32_t>(static_cast<int64_t>(n.x) * length),
          static_cast<int32_t>(static_cast<int64_t>(n.y) * length)};
}

uint8_t heading_octant(int64_t x, int64_t y) {
  const int64_t dots[8] = {x * 256,        (x + y) * 181, y * 256,        (y - x) * 181,
                           -x * 256,       -(x + y) * 181, -y * 256,      (x - y) * 181};
  uint8_t best = 0;
  // For (0, 0) every dot is 0, so the zero vector yields direction 0.
  for (uint8_t i = 1; i < 8; ++i)
    if (dots[i] > dots[best]) best = i;
  return best;
}

}  // namespace zun
