#pragma once
// What every view shares: the game view (the world to read and the local slot), the debug methods' solo
// world, and the debug rebase that makes a changed solo world the new replay base.
#include <cstddef>
#include <cstdint>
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

// The engine's physics interpolation fraction as a 32-bit float, read once per call by the views that place
// moving things between the last two ticks.
float view_alpha();
// A coordinate between the previous and the current tick, in world units: float(current - previous) x alpha
// + float(previous), the difference taken in integers. Divide by 256 for pixels.
inline float lerp_units(int32_t previous, int32_t current, float alpha) {
  return float(int64_t(current) - int64_t(previous)) * alpha + float(previous);
}
// A number inside a debug action: an unsigned 32-bit decimal with an optional leading "+"; anything else
// (empty, a lone sign, "-", another character, above 4294967295) counts as 0.
uint32_t debug_number(std::string_view text);
// A 64-bit value as exactly 16 lower-case hexadecimal digits.
std::string hex16(uint64_t v);

}  // namespace zun
