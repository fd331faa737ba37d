#pragma once
// The town's places where inventory actions apply: the chest, the artificer and the gamble stand. Each
// needs the party in the town (floor 0, not open field) and the player present and not down.
#include <cstdint>

namespace zun {

struct World;

bool at_chest(const World& w, uint8_t p);        // tiles x 17..21, y 10..14
bool at_artificer(const World& w, uint8_t p);    // tiles x 47..58, y 8..16
bool at_gamble_stand(const World& w, uint8_t p); // tiles x 45..51, y 26..27

}  // namespace zun
