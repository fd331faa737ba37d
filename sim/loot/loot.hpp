#pragma once
// Where items live between their roll and their use: the ground table (personal, 256 slots), the bag,
// the stash, the loot commands, and bringing a held floor's loot home when a run ends.
#include <cstddef>
#include <cstdint>

#include "sim/loot/loot_state.hpp"

namespace zun {

struct World;

// Where a new drop goes on the ground table.
struct DropPlan {
  std::size_t slot = 0;     // the slot that takes the item (when placed)
  bool placed = true;       // false: the new item ranks below the victim and is sold instead
  bool replaces = false;    // the slot held an item, which is sold to its owner
};
// The first free slot; on a full table the victim of lowest rarity, then oldest drop tick, then lowest
// index, unless the new item's rarity is below the victim's.
DropPlan plan_drop(const GroundLoot& g, const Item& item);
// What the ground pays for an item it cannot keep: max(level, 1) * 10.
constexpr uint32_t ground_sale_value(const Item& it) { return (it.level == 0 ? 1u : it.level) * 10u; }

// Bag and stash moves on one player's record; each returns whether anything moved.
namespace loot_rules {
bool deposit(PlayerLoot& pl, std::size_t bag_index);
bool withdraw(PlayerLoot& pl, std::size_t stash_index);
bool deposit_all(PlayerLoot& pl);
}  // namespace loot_rules

// Loot command groups (first family, not a build command).
inline constexpr uint8_t kLootEquipStash = 1;
inline constexpr uint8_t kLootUnequip = 2;
inline constexpr uint8_t kLootSalvageStash = 3;
inline constexpr uint8_t kLootSalvageBag = 4;
inline constexpr uint8_t kLootCraftAdd = 5;
inline constexpr uint8_t kLootCraftReroll = 6;
inline constexpr uint8_t kLootCraftStrip = 7;
inline constexpr uint8_t kLootFavourite = 8;
inline constexpr uint8_t kLootEquipBag = 12;
inline constexpr uint8_t kLootDeposit = 13;
inline constexpr uint8_t kLootWithdraw = 14;
inline constexpr uint8_t kLootDepositAll = 15;

// Containers of put_item.
inline constexpr uint8_t kContainerStash = 0;
inline constexpr uint8_t kContainerEquipment = 1;
inline constexpr uint8_t kContainerBag = 2;

// World operations; a player slot above 5 is fatal.
void drop_loot(World& w, uint8_t p, int32_t x, int32_t y, const Item& item);
void take_loot(World& w, std::size_t slot);
void put_item(World& w, uint8_t p, uint8_t container, std::size_t index, const Item& item);
bool deposit(World& w, uint8_t p, std::size_t bag_index);
bool withdraw(World& w, uint8_t p, std::size_t stash_index);
bool deposit_all(World& w, uint8_t p);
// Runs one loot command (group 0..15 except the build groups, argument byte) for p; the caller has
// already checked and consumed the command's sequence.
void apply_loot_command(World& w, uint8_t p, uint8_t group, uint8_t arg);
// The pick-up phase of the tick.
void step_loot_pickup(World& w);
// Phase 23: loot pickup.
void phase_loot_pickup(World& w);
// Entering a floor: owners with room pick up their items, the table is cleared, the stock moves on.
void collect_floor_loot(World& w);
// A player joining slot p loses what the slot held.
void reset_player_loot(World& w, uint8_t p);
// Brings the held floor's loot home to its present owners (bag, else stash, else gold) and drops the
// hold's loot record. The rest of the run's end (mob table, boons, meters) is the world's.
void settle_held_loot(World& w);

}  // namespace zun
