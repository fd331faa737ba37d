#pragma once
// What every view shares: the game view (the world to read and the local slot), the debug methods' solo
// world, and the debug rebase that makes a changed solo world the new replay base.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "client/horde.hpp"

namespace zun {

struct GameView {
  const World* world = nullptr;  // none without a game, and for a client before its first snapshot
  size_t slot = 0;               // 0..5; a larger local slot is fatal
};

inline GameView game_view(const Horde& h) { return {h.current_world(), h.checked_local_slot()}; }

// The solo world a debug method may change, or null for any other game (the method then does nothing).
inline World* debug_world(Horde& h) {
  SoloGame* s = h.solo();
  return s ? s->world.get() : nullptr;
}

// Takes the solo world as the new replay base and clears the input log.
void debug_rebase(Horde& h);
// Puts slot 0's player at (x, y) with its previous position too, so it does not glide there.
void debug_put_player(World& w, int32_t x, int32_t y);
// Clears the alive flag of every mob within 300 px of (x, y) except the rows in `spared`. Nothing else of
// the row changes: every count the simulation keeps of living mobs is taken from the alive flags.
void debug_clear_mobs_near(World& w, int32_t x, int32_t y, std::span<const size_t> spared = {});

// The engine's physics interpolation fraction as a 32-bit float, read once per call by the views that place
// moving things between the last two ticks.
float view_alpha();
// A coordinate between the previous and the current tick, in world units: float(current - previous) x alpha
// + float(previous), the difference taken in integers. Divide by 256 for pixels.
inline float lerp_units(int32_t previous, int32_t current, float alpha) {
  return float(int64_t(current) - int64_t(previous)) * alpha + float(previous);
}
// The centre of a tile in pixels: ((tx + 0.5) x 16, (ty + 0.5) x 16) in single precision.
inline zx::Vector2 tile_centre_px(int32_t tx, int32_t ty) {
  return {(float(tx) + 0.5f) * 16.0f, (float(ty) + 0.5f) * 16.0f};
}
// A point between the previous (px, py) and the current (x, y) tick position, in pixels.
inline zx::Vector2 lerp_px(int32_t px, int32_t py, int32_t x, int32_t y, float alpha) {
  return {lerp_units(px, x, alpha) / 256.0f, lerp_units(py, y, alpha) / 256.0f};
}
// A number inside a debug action: an unsigned 32-bit decimal with an optional leading "+"; anything else
// (empty, a lone sign, "-", another character, above 4294967295) counts as 0.
uint32_t debug_number(std::string_view text);
// A 64-bit value as exactly 16 lower-case hexadecimal digits.
std::string hex16(uint64_t v);

}  // namespace zun
