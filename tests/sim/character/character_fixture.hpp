/*
 * Supplies the inputs the character tests share. One path starts from a seeded world: a tick with
 * player 0's presence bit joins a fresh character, which can then be filled and written out as a
 * blob. The other path works on raw bytes: a builder appends sections behind a fixed header, and
 * two helpers list a blob's sections or swap one payload. The seal hashes the bytes before it, so
 * it is written last and made anew after an edit.
 */
#pragma once
// Worlds with a player in a chosen state, and hand-made blobs, for the character tests.
#include <cstdint>
#include <span>
#include <vector>

#include "sim/character/blob.hpp"
#include "sim/character/saved.hpp"
#include "sim/core/bytes.hpp"
#include "sim/tick/tick.hpp"
#include "sim/world/world.hpp"

namespace zun::testing_character {

inline SimConfig small_config(uint64_t seed = 5) { return SimConfig{8, 12, seed, 1024, 1024, 0, 0, 0, 0}; }

// A town world with player 0 joined as a fresh character.
inline World town_with_player() {
  World w = create(small_config());
  TickInput in;
  in.presence = 1;
  step(w, in);
  return w;
}

// Player 0 with something in every part of the character.
inline void fill_character(World& w, uint8_t p = 0) {
  PlayerSlot& s = w.players[p];
  s.xp = 12345;
  s.gold = 6789;
  s.kills = 321;
  // The depths set limits that the rest of the character keeps to, so that repair finds nothing to
  // change: items may reach level 30 + 3 = 33, and the boss floor 25 is not above the deepest
  // floor 30.
  w.deepest[p] = 30;
  w.relic_boss_floor[p] = 25;
  w.loot.of(p).loot_filter = 2;
  for (uint32_t i = 0; i < 5; ++i) w.loot.of(p).bag.push_back(Item::make(100 + i, static_cast<uint16_t>(5 + i), 1, 0));
  for (uint32_t i = 0; i < 7; ++i) w.loot.of(p).stash.push_back(Item::make(200 + i, static_cast<uint16_t>(10 + i), i % 3, 1));
  w.loot.of(p).equipment[kEquipRing] = Item::make(300, 20, 2, 0);
  w.loot.of(p).equipment[kEquipWeapon] = Item::make(301, 18, 0, 0);
  ClassBuild& b = w.classes[p];
  b.floors = 40;
  // 40 floors allow 40 / 5 + 2 = 10 points, so 9 earned is within the rule, and the ranks spend 4
  // of them.
  b.earned = 9;
  b.ranks[0] = 2;
  b.ranks[1] = 1;
  b.ranks[2] = 1;
  b.learned = 1 | 4;
  b.runes[0] = 1;
  GlyphBoard& g = w.glyph_boards[p];
  g.bag = {Glyph::make(11, GLYPH_STAT), Glyph::make(12, GLYPH_GEM), Glyph::make(13, GLYPH_SOCKET, 2)};
  g.placed = {PlacedGlyph{Glyph::make(14, GLYPH_RANK), 31, 1}, PlacedGlyph{Glyph::make(15, GLYPH_STAT), 39, 0}};
  g.keys = {31, kNoGlyph, kNoGlyph, kNoGlyph};
  Pet& pet = w.pets[p];
  pet.exists = true;
  pet.stage = 2;
  pet.line = 1;
  pet.stage_kills = 77;
  pet.mood = 640;
  // Lineage depth 40, generation 2 and 6 perk points, which is the limit of 3 per generation; the
  // levels use 4 of them.
  w.heirs[p] = HeirPerks{40, 2, 6, {2, 1, 0, 1, 0}};
  w.fame[p] = 2600;
  w.quest_board_seq[p] = 9;
  Quest q;
  q.kind = QUEST_SLAY;
  q.param = 3;
  q.target = 20;
  q.progress = 4;
  q.fame = 150;
  q.gold = 90;
  w.quests[p].push(q);
}

// A blob assembled section by section.
struct BlobBuilder {
  std::vector<uint8_t> bytes{'Z', 'U', 'N', 'C', 1, 0};

  BlobBuilder& section(uint8_t tag, std::span<const uint8_t> payload) {
    write_section(bytes, tag, payload);
    return *this;
  }
  BlobBuilder& section(uint8_t tag, std::initializer_list<uint8_t> payload) {
    return section(tag, std::span<const uint8_t>(payload.begin(), payload.size()));
  }
  BlobBuilder& core(uint32_t xp, uint32_t gold, uint32_t kills, uint32_t deepest, uint8_t filter) {
    std::vector<uint8_t> p;
    ByteWriter w(p);
    w.u32(xp), w.u32(gold), w.u32(kills), w.u32(deepest), w.u8(filter);
    return section(TAG_CORE, p);
  }
  BlobBuilder& u32_section(uint8_t tag, uint32_t v) {
    std::vector<uint8_t> p;
    ByteWriter(p).u32(v);
    return section(tag, p);
  }
  BlobBuilder& seal() {
    write_seal_section(bytes, seal_hash(bytes));
    return *this;
  }
};

// The sections of a blob, as (offset of the tag byte, tag, payload length).
struct SectionAt {
  size_t pos = 0;
  uint8_t tag = 0;
  uint32_t len = 0;
};
inline std::vector<SectionAt> sections_of(std::span<const uint8_t> blob) {
  std::vector<SectionAt> out;
  size_t pos = kBlobHeaderBytes;
  while (pos + kSectionHeaderBytes <= blob.size()) {
    // The 32-bit length follows the one-byte tag. The walk relies on it to find the next section,
    // so this is for well-formed blobs, not damaged ones.
    ByteReader r(blob.data(), blob.size(), pos + 1);
    const uint32_t len = *r.read_u32();
    out.push_back({pos, blob[pos], len});
    pos += kSectionHeaderBytes + len;
  }
  return out;
}

// Replaces the payload of the first section with `tag` and reseals the blob.
inline std::vector<uint8_t> with_payload(std::span<const uint8_t> blob, uint8_t tag, std::span<const uint8_t> payload) {
  std::vector<uint8_t> out(blob.begin(), blob.begin() + kBlobHeaderBytes);
  bool done = false;
  for (const SectionAt& s : sections_of(blob)) {
    // The old seal would not match the new bytes, so it is dropped and computed again at the end.
    // A tag that does not occur leaves the other sections as they were.
    if (s.tag == TAG_SEAL) continue;
    if (s.tag == tag && !done) {
      write_section(out, tag, payload);
      done = true;
    } else {
      out.insert(out.end(), blob.begin() + s.pos, blob.begin() + s.pos + kSectionHeaderBytes + s.len);
    }
  }
  write_seal_section(out, seal_hash(out));
  return out;
}

}  // namespace zun::testing_character
