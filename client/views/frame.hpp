#pragma once
// What every view shares: the game view (the world to read and the local slot), the debug methods' solo
// world, and the debug rebase that makes a changed solo world the new replay base.
#include <cstddef>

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

}  // namespace zun
