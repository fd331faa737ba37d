#pragma once
// Per-purpose tags of the keyed draws that decide an item. They are part of the saved-data formats (world
// snapshots, character blobs) and, through the simulation fingerprint, of the protocol identity: changing
// one turns every saved item into a different item. Keep them here, in one place, and never edit them.
#include <cstdint>

#include "sim/core/tags.hpp"

namespace zun {

// The item stream: K(seed; kItemTag; level, rarity) decides base, affix count, affixes and rolls.
inline constexpr uint64_t kItemTag = purpose_tag("item.expand");
// The legendary power: K(seed; kLegendaryTag; level), first step, picks among the slot's powers.
inline constexpr uint64_t kLegendaryTag = purpose_tag("item.legendary");

static_assert(kItemTag != kLegendaryTag);

}  // namespace zun
