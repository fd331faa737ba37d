#pragma once
// Crafting at the artificer, salvage and the favourite mark. Crafting is the only way an item's affixes
// change after the roll: the result stores its affixes explicitly and counts its crafts.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "sim/loot/loot_state.hpp"

namespace zun {

struct World;

inline constexpr uint8_t kCraftAdd = 0;     // enchant: one more affix
inline constexpr uint8_t kCraftReroll = 1;  // new rolls for the present affixes
inline constexpr uint8_t kCraftStrip = 2;   // every affix removed (any higher mode too)
inline constexpr int32_t kCraftFailed = 3;  // FX_CRAFT value of a refused craft

// The crafted item, or none when the craft is refused. Pure.
std::optional<Item> craft_item(const Item& item, uint8_t mode, int32_t luck);

// Target argument bytes of the craft and favourite commands.
inline constexpr uint8_t kArgEquipFirst = 64;  // 64..71: equipment slot
inline constexpr uint8_t kArgBagFirst = 192;   // 192..255: bag index
inline constexpr uint8_t kArgStashLast = 63;   // 0..63: stash index (favourite only)

namespace craft_rules {
// Removes list item i unless it is a favourite; its sale value, or none.
template <std::size_t N>
std::optional<uint32_t> salvage(ItemList<N>& list, std::size_t i);
// Flips the favourite mark of the item a favourite argument names; whether one was there.
bool toggle_favourite(PlayerLoot& pl, uint8_t arg);
}  // namespace craft_rules

// World operations for player p (a slot above 5 is fatal).
// The craft command: at the artificer, argument 64..71 or 192..255; pays and replaces in place, or
// pushes the failed craft event. Any other argument or place does nothing.
void craft_command(World& w, uint8_t p, uint8_t mode, uint8_t arg);
bool salvage(World& w, uint8_t p, bool from_bag, std::size_t index);
bool toggle_favourite(World& w, uint8_t p, uint8_t arg);

}  // namespace zun
