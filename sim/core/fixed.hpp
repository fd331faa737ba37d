#pragma once
// Fixed-point units and exact integer math. Nothing here touches floating point.
#include <array>
#include <cstdint>
#include <utility>

namespace zun {

inline constexpr int32_t kUnitsPerPixel = 256;
inline constexpr int32_t kPixelsPerTile = 16;
inline constexpr int32_t kUnitsPerTile = 4096;
inline constexpr int32_t kTicksPerSecond = 30;

struct Vec2 {
  int32_t x = 0;
  int32_t y = 0;
  friend constexpr bool operator==(Vec2, Vec2) = default;
};

// Direction d points d * 45 degrees from +x toward +y; d ^ 4 is the opposite.
inline constexpr std::array<Vec2, 8> kDirections = {{
    {256, 0}, {181, 181}, {0, 256}, {-181, 181}, {-256, 0}, {-181, -181}, {0, -256}, {181, -181},
}};

// Tile of a position (positions inside a map are never negative).
constexpr int32_t tile_of(int32_t units) { return units / kUnitsPerTile; }
// Centre of a tile, in units.
constexpr int32_t tile_centre(int32_t tile) { return tile * kUnitsPerTile + kUnitsPerTile / 2; }
// A speed of v px per second as units per tick.
constexpr int32_t px_per_second(int32_t v) { return v * kUnitsPerPixel / kTicksPerSecond; }

// Largest r with r * r <= n.
uint64_t isqrt(uint64_t n);

// The vector scaled to length 256 (truncating division); (0, 0) stays (0, 0).
Vec2 normalize256(int64_t x, int64_t y);

// Sine and cosine of whole degrees, times 256, from the game's own quarter-wave table.
std::pair<int32_t, int32_t> sin_cos_deg(int32_t deg);

// A vector of `length` pixels, in units, along a heading byte (256 steps per turn).
Vec2 direction_vector(uint8_t heading, int32_t length);

// Which of the eight directions a vector points to; the lowest index on ties.
uint8_t heading_octant(int64_t x, int64_t y);

// Squared distance in 64 bits; positions are 32-bit so this never overflows.
constexpr int64_t dist2(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
  const int64_t dx = ax - bx, dy = ay - by;
  return dx * dx + dy * dy;
}

// Saturating helpers for counters that the rules cap rather than wrap.
constexpr uint32_t sat_add_u32(uint32_t a, uint64_t b) {
  const uint64_t s = static_cast<uint64_t>(a) + b;
  return s > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(s);
}
constexpr uint64_t sat_add_u64(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
constexpr int32_t sat_i32(int64_t v) {
  return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v));
}
constexpr uint32_t sat_u32(uint64_t v) { return v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v); }
constexpr uint32_t sat_u32(int64_t v) {
  return v < 0 ? 0u : (v > static_cast<int64_t>(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(v));
}

}  // namespace zun
