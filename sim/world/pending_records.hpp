#pragma once
// PLACEHOLDERS for records whose own modules have not landed yet. Each is the smallest shape the world
// needs to build and step; replace it with the module's real record as soon as that is merged.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/character/heir.hpp"
#include "sim/glyphs/glyph_board.hpp"
#include "sim/items/item.hpp"
#include "sim/objective/objective.hpp"
#include "sim/pets/pet.hpp"
#include "sim/quest/quest.hpp"

namespace zun::pending {

// PLACEHOLDER (floor generation): rooms, secrets, objective placement and modifier of a floor.
struct FloorInfo {
  ObjectivePlan objective{};
  uint8_t modifier = 255;  // none
  friend bool operator==(const FloorInfo&, const FloorInfo&) = default;
};

// PLACEHOLDER (loot): the ground-loot table, 256 slots, owner 255 = free.
inline constexpr uint8_t kNoOwner = 255;
struct GroundSlot {
  int32_t x = 0;
  int32_t y = 0;
  Item item{};
  uint32_t drop_tick = 0;
  uint8_t owner = kNoOwner;
  bool magnet = false;
  friend bool operator==(const GroundSlot&, const GroundSlot&) = default;
};
struct GroundLoot {
  std::array<GroundSlot, 256> slots{};
  friend bool operator==(const GroundLoot&, const GroundLoot&) = default;
};

// PLACEHOLDER (classes): the class build of one player.
struct ClassBuild {
  friend bool operator==(const ClassBuild&, const ClassBuild&) = default;
};

// PLACEHOLDER (boons): the boon record of one player; only the levels are used here.
struct BoonState {
  std::array<uint8_t, 19> levels{};
  std::array<uint8_t, 3> cards{255, 255, 255};
  uint8_t rerolls = 1;
  friend bool operator==(const BoonState&, const BoonState&) = default;
};

// PLACEHOLDER (fishing and gamble): the pastimes of every player and the gamble stock.
struct Pastimes {
  friend bool operator==(const Pastimes&, const Pastimes&) = default;
};

// PLACEHOLDER (character saves): what a join takes over from a saved character, in take-over order.
struct SavedCharacter {
  uint32_t xp = 0;
  uint32_t gold = 0;
  uint32_t kills = 0;
  uint32_t deepest = 0;
  uint8_t loot_filter = 0;
  HeirPerks heir{};
  uint32_t relic_boss_floor = 0;
  std::vector<Item> bag;
  std::vector<Item> stash;
  std::array<std::optional<Item>, 8> equipment{};
  std::optional<ClassBuild> class_build;
  std::optional<GlyphBoard> glyph_board;
  std::optional<Pet> pet;
  std::optional<uint32_t> fame;
  uint16_t quest_board_seq = 0;
  QuestList quests{};
};

}  // namespace zun::pending
