/*
 * Converts heir perks, equipment, class builds and pets to bytes and back. The fields carry no
 * tags, so each decoder has to read in exactly the order its encoder writes. A decoder fills a
 * local record and returns nothing on a failed read or a value it refuses, so the caller gets a
 * whole record or none. An absent record is not a failure: it decodes to a default one.
 */
#include "sim/character/record_codecs.hpp"

#include "sim/class/class_tables.hpp"

namespace zun::blob_records {

namespace {
constexpr uint8_t kRankCap = 5;
}  // namespace

// A record equal to the default takes one zero byte; otherwise a 1 is followed by 13 bytes. The
// test covers the whole record, so generation 0 with a non-zero lineage_deepest is still written
// in full.
void encode_heir(ByteWriter& w, const HeirPerks& h) {
  if (h.is_zero()) {
    w.u8(0);
    return;
  }
  w.u8(1);
  w.u16(h.generation);
  w.u16(h.perk_points);
  for (uint8_t l : h.levels) w.u8(l);
  w.u32(h.lineage_deepest);
}

std::optional<HeirPerks> decode_heir(ByteReader& r) {
  HeirPerks h;
  auto present = r.read_presence();
  if (!present) return std::nullopt;
  if (!*present) return h;
  auto generation = r.read_u16();
  auto points = r.read_u16();
  if (!generation || !points) return std::nullopt;
  h.generation = *generation;
  h.perk_points = *points;
  for (uint8_t& l : h.levels) {
    auto v = r.read_u8();
    if (!v) return std::nullopt;
    l = *v;
  }
  auto deepest = r.read_u32();
  if (!deepest) return std::nullopt;
  h.lineage_deepest = *deepest;
  return h;
}

// Slots are written in order without an index, so a presence mark is needed for empty ones too, or
// later items would shift to the wrong slot.
void encode_equipment(ByteWriter& w, const Equipment& e) {
  for (const std::optional<Item>& it : e) {
    w.presence(it.has_value());
    if (it) it->encode(w);
  }
}

std::optional<Equipment> decode_equipment(ByteReader& r) {
  Equipment e{};
  for (std::optional<Item>& it : e) {
    auto present = r.read_presence();
    if (!present) return std::nullopt;
    if (!*present) continue;
    it = Item::decode(r);
    if (!it) return std::nullopt;
  }
  return e;
}

// Ranks and runes are stored sparsely, as a count and then index and value pairs. Rank 3 in skill
// 7 and rank 1 in skill 42 give 2, 7, 3, 42, 1. The count comes first, hence the separate counting
// pass.
void encode_class_build(ByteWriter& w, const ClassBuild& b) {
  w.u16(b.earned);
  w.u32(b.floors);
  for (uint8_t a : b.attrs) w.u8(a);
  uint8_t ranks = 0;
  for (uint8_t r : b.ranks) ranks = static_cast<uint8_t>(ranks + (r != 0 ? 1 : 0));
  w.u8(ranks);
  for (size_t s = 0; s < b.ranks.size(); ++s) {
    if (b.ranks[s] == 0) continue;
    w.u8(static_cast<uint8_t>(s));
    w.u8(b.ranks[s]);
  }
  w.u64(b.learned);
  uint8_t runes = 0;
  for (uint8_t f : b.runes) runes = static_cast<uint8_t>(runes + (f != 0 ? 1 : 0));
  w.u8(runes);
  for (size_t s = 0; s < b.runes.size(); ++s) {
    if (b.runes[s] == 0) continue;
    w.u8(static_cast<uint8_t>(s));
    w.u8(b.runes[s]);
  }
}

std::optional<ClassBuild> decode_class_build(ByteReader& r) {
  ClassBuild b{};
  b.earned = 0;
  auto earned = r.read_u16();
  auto floors = r.read_u32();
  if (!earned || !floors) return std::nullopt;
  b.earned = *earned;
  b.floors = *floors;
  for (uint8_t& a : b.attrs) {
    auto v = r.read_u8();
    if (!v) return std::nullopt;
    a = *v;
  }
  auto n = r.read_u8();
  if (!n) return std::nullopt;
  for (uint32_t i = 0; i < *n; ++i) {
    auto skill = r.read_u8();
    auto rank = r.read_u8();
    if (!skill || !rank || *skill >= kSkillCount) return std::nullopt;
    const bool keystone = *skill >= 42;
    // A zero rank is refused because the encoder leaves such skills out. Skills from 42 up can
    // hold rank 1 only, the others 1 to 5.
    if (*rank == 0 || *rank > kRankCap || (keystone && *rank != 1)) return std::nullopt;
    b.ranks[*skill] = *rank;
  }
  auto learned = r.read_u64();
  if (!learned) return std::nullopt;
  // Bits outside the mask are dropped without failing the record, unlike a bad skill index or
  // rank.
  b.learned = *learned & kActiveMask;
  auto m = r.read_u8();
  if (!m) return std::nullopt;
  for (uint32_t i = 0; i < *m; ++i) {
    auto skill = r.read_u8();
    auto form = r.read_u8();
    if (!skill || !form || *skill >= kSkillCount || *form == 0 || *form > 2) return std::nullopt;
    b.runes[*skill] = *form;
  }
  return b;
}

void encode_pet(ByteWriter& w, const Pet& p) {
  w.presence(p.exists);
  if (!p.exists) return;
  w.u8(p.stage);
  w.u8(p.line);
  w.i32(p.x);
  w.i32(p.y);
  w.u32(p.stage_kills);
  w.u32(p.melee_kills);
  w.u32(p.bow_kills);
  w.u32(p.other_kills);
  w.u16(p.mood);
  w.u32(p.neglect);
  w.u16(p.fetch_target);
  w.u8(p.pet_cooldown);
}

std::optional<Pet> decode_pet(ByteReader& r) {
  Pet p{};
  auto has = r.read_presence();
  if (!has) return std::nullopt;
  if (!*has) return p;
  auto stage = r.read_u8();
  auto line = r.read_u8();
  if (!stage || !line || *stage > 3 || *line > 4) return std::nullopt;
  auto x = r.read_i32();
  auto y = r.read_i32();
  auto growth = r.read_u32();
  auto melee = r.read_u32();
  auto bow = r.read_u32();
  auto other = r.read_u32();
  auto mood = r.read_u16();
  auto neglect = r.read_u32();
  auto fetch = r.read_u16();
  auto cooldown = r.read_u8();
  if (!x || !y || !growth || !melee || !bow || !other || !mood || !neglect || !fetch || !cooldown)
    return std::nullopt;
  // The value kGroundSlots itself is accepted; only greater ones fail.
  if (*fetch > kGroundSlots) return std::nullopt;
  p.stage = *stage;
  p.line = *line;
  // The previous position is not stored, so it is set to the current one and the decoded pet shows
  // no movement.
  p.x = p.prev_x = *x;
  p.y = p.prev_y = *y;
  p.stage_kills = *growth;
  p.melee_kills = *melee;
  p.bow_kills = *bow;
  p.other_kills = *other;
  p.mood = *mood;
  p.neglect = *neglect;
  p.fetch_target = *fetch;
  p.pet_cooldown = *cooldown;
  p.exists = true;
  return p;
}

}  // namespace zun::blob_records
