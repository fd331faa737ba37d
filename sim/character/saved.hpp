#pragma once
// A saved character decoded from its blob, and the repair that brings it back inside the game's rules.
// The decoder rejects only malformed containers and marks what it could not read; the repair mends what
// breaks the rules and reports which kinds of change it made. Every reader of a blob does both.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sim/character/heir.hpp"
#include "sim/class/class_build.hpp"
#include "sim/glyphs/glyph_board.hpp"
#include "sim/items/item.hpp"
#include "sim/loot/loot_state.hpp"
#include "sim/pets/pet.hpp"
#include "sim/quest/quest.hpp"

namespace zun {

// Lost bits: optional sections that were there but did not decode.
inline constexpr uint8_t kLostItems = 0x01;
inline constexpr uint8_t kLostClassBuild = 0x02;
inline constexpr uint8_t kLostGlyphs = 0x04;
inline constexpr uint8_t kLostPet = 0x08;
inline constexpr uint8_t kLostHeir = 0x10;  // heir or boss depth
inline constexpr uint8_t kLostFameQuests = 0x20;

// Status bit: no valid seal at the end. Apart from the repair bits so both fit in one flags byte.
inline constexpr uint8_t kStatusUnsealed = 0x08;

// Repair bits.
inline constexpr uint8_t kRepairItems = 0x01;       // items removed for their level or moved for their rank
inline constexpr uint8_t kRepairSkills = 0x02;      // earned points lowered, ranks reset, glyph board mended
inline constexpr uint8_t kRepairAttributes = 0x04;  // attribute points cleared
inline constexpr uint8_t kRepairHeir = 0x10;        // perks, boss depth or heir ranks changed

// Highest deepest floor and boss depth a saved character can hold.
inline constexpr uint32_t kSavedDepthCap = 9999;
inline constexpr uint8_t kLootFilterCap = 4;

// Where an item of a saved character is; also the kept-item location of a retirement.
inline constexpr uint8_t kItemInBag = 0;
inline constexpr uint8_t kItemInStash = 1;
inline constexpr uint8_t kItemWorn = 2;

struct SavedItem {
  uint8_t location = 0;  // kItemInBag, kItemInStash or kItemWorn
  uint8_t index = 0;     // list position, or the equipment slot 0..7
  Item item{};
  friend constexpr bool operator==(const SavedItem&, const SavedItem&) = default;
};

struct SavedCharacter {
  // What a join takes over, in take-over order.
  uint32_t xp = 0;
  uint32_t gold = 0;
  uint32_t kills = 0;
  uint32_t deepest = 0;  // at most 9999
  uint8_t loot_filter = 0;  // at most 4
  HeirPerks heir{};
  uint32_t relic_boss_floor = 0;  // the boss depth, at most 9999
  Bag bag{};
  Stash stash{};
  Equipment equipment{};
  std::optional<ClassBuild> class_build;
  std::optional<GlyphBoard> glyph_board;
  std::optional<Pet> pet;
  std::optional<uint32_t> fame;
  uint16_t quest_board_seq = 0;
  QuestList quests{};
  // What the decoder noted.
  uint16_t version = 1;
  uint8_t lost = 0;
  uint8_t status = 0;

  // The character in a blob, or nothing when the container is malformed.
  static std::optional<SavedCharacter> decode(std::span<const uint8_t> blob);
  // Mends the record in place; returns the repair bits.
  uint8_t repair();
  // Decode, then repair (the bits are dropped).
  static std::optional<SavedCharacter> load(std::span<const uint8_t> blob);

  // Worn items in slot order, then the stash, then the bag.
  std::vector<SavedItem> item_list() const;
  uint32_t item_count() const;

  friend bool operator==(const SavedCharacter&, const SavedCharacter&) = default;
};

// The highest item level the character may keep of an item with this heir rank and base minimum level.
uint32_t allowed_item_level(const SavedCharacter& c, uint8_t heir_rank, uint16_t base_min_level);

// The join's entry points.
std::optional<SavedCharacter> decode_saved_character(std::span<const uint8_t> blob);
uint8_t repair_saved_character(SavedCharacter& c);

}  // namespace zun
