#pragma once
// PLACEHOLDERS for records whose own modules have not landed yet. Each is the smallest shape the world
// needs to build and step; replace it with the module's real record as soon as that is merged.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/character/heir.hpp"
#include "sim/class/class_build.hpp"
#include "sim/loot/loot_state.hpp"
#include "sim/glyphs/glyph_board.hpp"
#include "sim/items/item.hpp"
#include "sim/objective/objective.hpp"
#include "sim/pets/pet.hpp"
#include "sim/quest/quest.hpp"

namespace zun::pending {

// PLACEHOLDER (character saves): what a join takes over from a saved character, in take-over order.
struct SavedCharacter {
  uint32_t xp = 0;
  uint32_t gold = 0;
  uint32_t kills = 0;
  uint32_t deepest = 0;
  uint8_t loot_filter = 0;
  HeirPerks heir{};
  uint32_t relic_boss_floor = 0;
  Bag bag{};
  Stash stash{};
  Equipment equipment{};
  std::optional<ClassBuild> class_build;
  std::optional<GlyphBoard> glyph_board;
  std::optional<Pet> pet;
  std::optional<uint32_t> fame;
  uint16_t quest_board_seq = 0;
  QuestList quests{};
};

}  // namespace zun::pending
