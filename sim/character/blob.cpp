/*
 * Writes one player's lasting character state as a byte blob. After a four-byte mark and a version
 * come sections, each with a tag and a length, filled from the world's per-player tables. Each
 * payload is built in a separate buffer first, because its length goes in front of it. The seal
 * section comes last and carries a hash of everything written before it.
 */
#include "sim/character/blob.hpp"

#include "sim/codec/sections.hpp"
#include "sim/core/bytes.hpp"
#include "sim/core/check.hpp"
#include "sim/world/world.hpp"

namespace zun {

// The FNV-1a step: xor the byte in, then multiply by the 64-bit prime, wrapping on overflow. An
// empty span returns kSealStart.
uint64_t seal_hash(std::span<const uint8_t> bytes) {
  uint64_t h = kSealStart;
  for (uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
  return h;
}

// Five bytes of header precede the payload, so the 8-byte seal takes 13 bytes in all.
void write_section(std::vector<uint8_t>& out, uint8_t tag, std::span<const uint8_t> payload) {
  ByteWriter w(out);
  w.u8(tag);
  w.u32(static_cast<uint32_t>(payload.size()));
  w.bytes(payload);
}

void write_heir_perks_section(std::vector<uint8_t>& out, const HeirPerks& h) {
  std::vector<uint8_t> payload;
  ByteWriter w(payload);
  codec::encode_heir(w, h);
  write_section(out, TAG_HEIR, payload);
}

void write_seal_section(std::vector<uint8_t>& out, uint64_t seal) {
  std::vector<uint8_t> payload;
  ByteWriter(payload).u64(seal);
  write_section(out, TAG_SEAL, payload);
}

namespace {

// Items are saved with their rolled base fixed, so later weight changes cannot turn them into another.
template <size_t N>
void write_items(ByteWriter& w, const ItemList<N>& list) {
  // The count is a single byte, so a list may hold at most 255 items.
  w.u8(static_cast<uint8_t>(list.size()));
  for (const Item& it : list) it.pinned().encode(w);
}

}  // namespace

std::vector<uint8_t> character_blob(const World& w, uint8_t p) {
  check(p < kPlayers, "player index out of range");
  const PlayerSlot& s = at(w.players, p);
  const PlayerLoot& loot = w.loot.of(p);

  std::vector<uint8_t> out;
  out.reserve(1024);
  {
    ByteWriter head(out);
    // The length 4 leaves out the literal's terminating zero.
    head.bytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("ZUNC"), 4));
    head.u16(kBlobVersion);
  }
  std::vector<uint8_t> payload;
  auto section = [&](uint8_t tag, auto&& fill) {
    // One buffer serves every section; without the clear, each would repeat the payloads before
    // it.
    payload.clear();
    ByteWriter pw(payload);
    fill(pw);
    write_section(out, tag, payload);
  };

  section(TAG_CORE, [&](ByteWriter& pw) {
    pw.u32(s.xp);
    pw.u32(s.gold);
    pw.u32(s.kills);
    pw.u32(at(w.deepest, p));
    pw.u8(loot.loot_filter);
  });
  section(TAG_ITEMS, [&](ByteWriter& pw) {
    // A character leaving from a dungeon floor carries no bag: that loot is still the run's.
    if (w.floor == 0)
      write_items(pw, loot.bag);
    else
      pw.u8(0);
    write_items(pw, loot.stash);
    Equipment pinned{};
    // Unfilled slots stay empty in the copy, and the player's own equipment is not changed.
    for (size_t g = 0; g < kEquipSlots; ++g)
      if (loot.equipment[g]) pinned[g] = loot.equipment[g]->pinned();
    codec::encode_equipment(pw, pinned);
  });
  section(TAG_CLASS_BUILD, [&](ByteWriter& pw) { codec::encode_class_build(pw, at(w.classes, p)); });
  section(TAG_GLYPHS, [&](ByteWriter& pw) { at(w.glyph_boards, p).encode(pw.buf); });
  section(TAG_PET, [&](ByteWriter& pw) { codec::encode_pet(pw, at(w.pets, p)); });
  // Written only when nonzero, as are the heir perks below.
  if (at(w.relic_boss_floor, p) != 0)
    section(TAG_BOSS_DEPTH, [&](ByteWriter& pw) { pw.u32(at(w.relic_boss_floor, p)); });
  if (!at(w.heirs, p).is_zero()) write_heir_perks_section(out, at(w.heirs, p));
  section(TAG_FAME_QUESTS, [&](ByteWriter& pw) {
    pw.u32(at(w.fame, p));
    encode_quest_list(pw.buf, at(w.quest_board_seq, p), at(w.quests, p));
  });
  // The hash is computed before the section is appended, so it does not cover itself. Any new
  // section must be written above this line to be covered.
  write_seal_section(out, seal_hash(out));
  return out;
}

}  // namespace zun
