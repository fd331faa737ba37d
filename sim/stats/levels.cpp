#include "sim/stats/levels.hpp"

#include "sim/core/fixed.hpp"
#include "sim/fame/fame.hpp"

namespace zun {

uint32_t xp_threshold(uint32_t level) {
  if (level < 2) return 0;
  const uint64_t l = level < kMaxLevel ? level : kMaxLevel;
  // 10 (L - 1) L (L + 4) / 3 is exact: one of L - 1, L, L + 4 is a multiple of 3.
  return sat_u32(10 * (l - 1) * l * (l + 4) / 3);
}

uint32_t level_of(uint32_t xp) {
  // Two levels a step: k even, c = 10k + 30; the span k-1 -> k is (k-1)(c-10), k -> k+1 is k*c.
  uint32_t t = 0;
  for (uint32_t k = 2;; k += 2) {
    const uint32_t c = 10 * k + 30;
    t = sat_add_u32(t, static_cast<uint64_t>(k - 1) * (c - 10));
    if (xp < t) return k - 1;
    if (k == kMaxLevel) return kMaxLevel;
    t = sat_add_u32(t, static_cast<uint64_t>(c) * k);
    if (xp < t) return k;
  }
}

uint32_t xp_into_level(uint32_t xp) { return xp - xp_threshold(level_of(xp)); }

uint32_t level_span_cut(uint32_t xp) {
  const uint32_t l = level_of(xp);
  return l * (10 * l + 30) * 30 / 100;
}

bool can_pay_span_cut(uint32_t xp) { return xp_into_level(xp) >= level_span_cut(xp); }

uint32_t glyph_capacity(uint32_t xp, uint32_t fame) { return level_of(xp) + fame_rank(fame) + 6; }

}  // namespace zun
