/*
 * Adds up how the awake, living mobs within 220 px press on one player. Each gives a unit vector
 * toward itself, weighted from near 1 close by down to 0 at the edge. The summed vector's length
 * becomes the strength and its heading the direction, so mobs on opposite sides cancel out while
 * still being counted.
 */
#include "client/views/pressure.hpp"

#include <cmath>
#include <cstdlib>

#include "sim/core/check.hpp"

namespace zun {

namespace {

constexpr int64_t kRadius = 56320;                 // 220 px
constexpr int64_t kRadius2 = kRadius * kRadius;    // 3,171,942,400
constexpr int64_t kTouching2 = int64_t{8704} * 8704;  // 34 px, squared
constexpr float kDirThreshold = 0.001f;

// a - b as a 32-bit wrapping difference, widened.
int64_t wrapped_diff(int32_t a, int32_t b) {
  return int64_t(int32_t(uint32_t(a) - uint32_t(b)));
}

}  // namespace

Pressure measure_pressure(const World& w, size_t slot) {
  const PlayerSlot& p = at(w.players, slot);
  const MobTable& mt = w.mobs;
  const size_t n = mt.x.size();
  check(mt.y.size() >= n && mt.alive.size() >= n && mt.awake.size() >= n && mt.windup.size() >= n,
        "mob table column shorter than the row count");
  Pressure out;
  float sum_x = 0.0f, sum_y = 0.0f;
  for (size_t i = 0; i < n; ++i) {
    const int64_t dx = wrapped_diff(mt.x[i], p.x);
    const int64_t dy = wrapped_diff(mt.y[i], p.y);
    // Drops far mobs on plain differences first, which also keeps the squares below small enough
    // for 64 bits.
    if (std::llabs(dx) > kRadius || std::llabs(dy) > kRadius) continue;
    if (mt.alive[i] == 0 || mt.awake[i] == 0) continue;
    const int64_t d2 = dx * dx + dy * dy;
    // A mob exactly on the player has no direction; skipping it keeps d above zero for the
    // divisions.
    if (d2 < 1 || d2 > kRadius2) continue;
    ++out.count;
    const float d = std::sqrt(static_cast<float>(d2));
    const float weight = 1.0f - d / static_cast<float>(kRadius);
    sum_x += weight * (static_cast<float>(dx) / d);
    sum_y += weight * (static_cast<float>(dy) / d);
    if (d2 < kTouching2 && mt.windup[i] != 0) ++out.touching;
  }
  out.strength = std::sqrt(sum_x * sum_x + sum_y * sum_y);
  // Pulls that nearly cancel give no usable heading, so the direction keeps its initial value.
  if (out.strength > kDirThreshold) {
    out.dir_x = sum_x / out.strength;
    out.dir_y = sum_y / out.strength;
  }
  return out;
}

}  // namespace zun
