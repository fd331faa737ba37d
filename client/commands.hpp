#pragma once
// Writers of the node's one pending command: each takes the next sequence number and arms four repeats.
#include <cstdint>
#include <optional>
#include <string_view>

#include "client/horde.hpp"

namespace zun {

// The next sequence number, 1..15; the first is seeded from the wall clock's sub-second part (100-ns units
// since 1970; null reads the clock).
uint8_t next_sequence(CommandSlot& slot, std::optional<int64_t> clock_100ns = std::nullopt);

void queue_command(Horde& h, uint8_t group, uint8_t arg, bool second_family);

// First family: kind in bits 0-7, index byte in bits 8-15, flag or mode in bits 16-23.
enum LootAction : uint8_t {
  kLootEquip = 0,
  kLootUnequip = 1,
  kLootSalvage = 2,
  kLootSalvageBag = 3,
  kLootCraft = 4,
  kLootFavourite = 5,
  kLootEquipBag = 6,
  kLootDeposit = 7,
  kLootWithdraw = 8,
  kLootDepositAll = 9,
};
void queue_loot_command(Horde& h, uint32_t action);
constexpr uint32_t loot_action(uint8_t kind, uint8_t index = 0, uint8_t flag = 0) {
  return uint32_t(kind) | uint32_t(index) << 8 | uint32_t(flag) << 16;
}
// The index of a craft or favourite target: "stash" 0..63, "bag" 0..63 (sent as 0xC0 | i, the form the
// command decoder reads as a bag item), "worn" 0..7 (0x40 | i); none for anything else.
std::optional<uint8_t> list_coded_index(std::string_view list, int64_t idx);

// Second family: kind in bits 0-7, first argument in bits 8-15, second in bits 16-23.
enum GlyphAction : uint8_t { kGlyphSelect = 0, kGlyphPlace = 1, kGlyphTake = 2, kGlyphSwapKeys = 3 };
void queue_glyph_command(Horde& h, uint32_t action);
// Quest abandon (second family, group 5) for quest 0..2; other indexes queue nothing.
void queue_quest_abandon(Horde& h, int64_t idx);
// Build actions and the loot filter: the simulation's build-command encoding, first family.
void queue_build_command(Horde& h, uint8_t kind, uint8_t a, uint8_t b);
void queue_loot_filter(Horde& h, int64_t min);

}  // namespace zun
