#pragma once
// Equipment: which item may go where and when, how empty places fill themselves, and how the worn items
// sum into the gear totals. Every equipment change ends in refresh_gear_stats.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "sim/gear/gear_stats.hpp"
#include "sim/loot/loot_state.hpp"

namespace zun {

struct World;

// By armour class 0..3 (none, light, medium, heavy): the armour factor and the move-speed modifier in
// percent that a worn piece adds to the gear totals.
inline constexpr std::array<int32_t, 4> kArmourFactor = {0, 1, 2, 4};
inline constexpr std::array<int32_t, 4> kMoveModifier = {0, 2, 0, -3};

// The equipment index of a gear slot: Weapon 0, Head 1, Chest 2, Hands 3, Feet 4, Ring 5, Amulet 7,
// Relic 6.
uint8_t equip_index_of_slot(uint8_t gear_slot);
uint8_t equip_index(const Item& it);

// The totals of the worn items.
GearStats gear_stats(const Equipment& eq);

// The first level-10 Common weapon of class k among seeds 0..99,999; none for Fists or no match.
std::optional<Item> find_weapon_of_class(uint8_t weapon_class);

// Fame points the highest wear rank among the items needs.
uint32_t required_fame_points(std::span<const Item> first, std::span<const Item> second,
                              std::span<const std::optional<Item>> equipment);

// The rules on one player's loot record alone (the world operations below add the refresh and the
// loot version). Each returns whether anything changed.
namespace gear_rules {
// List item i goes to its equipment index; whatever was there takes its place in the list.
template <std::size_t N>
bool equip_from(ItemList<N>& list, Equipment& eq, std::size_t i, uint8_t fame_rank);
// Equipment index g goes to the end of the bag, else (at the chest) of the stash.
bool unequip(PlayerLoot& pl, uint8_t g, bool at_chest);
// Fills empty equipment indices with the best wearable items of the bag or the stash.
bool auto_equip(PlayerLoot& pl, bool from_bag, uint8_t fame_rank);
}  // namespace gear_rules

// World operations for player p (a slot above 5 is fatal).
void refresh_gear_stats(World& w, uint8_t p);
void auto_equip(World& w, uint8_t p, bool from_bag);
bool equip_from_bag(World& w, uint8_t p, std::size_t index);
bool equip_from_stash(World& w, uint8_t p, std::size_t index);
bool unequip(World& w, uint8_t p, uint8_t slot, bool at_chest);
void equip_item(World& w, uint8_t p, const Item& it);
void equip_weapon_class(World& w, uint8_t p, uint8_t weapon_class);

}  // namespace zun
