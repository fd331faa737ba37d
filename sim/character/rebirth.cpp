/*
 * Builds the sealed blob of an heir from the blob of a retiring character. The old blob is used
 * twice: it is decoded and repaired into a record, against which the retirement, the kept item and
 * the chosen perks are checked, and then walked section by section to produce the new bytes. Core
 * and items are rewritten, the heir perks and the seal are made anew at the end, and class build,
 * glyphs and boss depth are left out.
 */
#include "sim/character/rebirth.hpp"

#include <algorithm>

#include "sim/character/blob.hpp"
#include "sim/codec/sections.hpp"
#include "sim/character/saved.hpp"
#include "sim/core/bytes.hpp"
#include "sim/fame/fame.hpp"
#include "sim/gear/gear.hpp"

namespace zun {

Item make_heirloom(const Item& kept) {
  Item it = kept.pinned().with_heir(std::min<uint32_t>(kept.heir + 1u, kHeirRankCap));
  it.fav = 1;
  return it;
}

// Expects a record that has been through repair(), which zeroes a boss depth greater than the
// deepest floor, so that it counts as shallow here. Repair leaves `lost` and `status` as the
// decoder set them.
std::optional<RebirthError> retire_refusal(const SavedCharacter& c) {
  if (c.lost != 0 || (c.status & kStatusUnsealed) != 0) return REBIRTH_UNSOUND;
  if (c.relic_boss_floor < kRetireDepth || c.deepest < kRetireDepth) return REBIRTH_SHALLOW;
  return std::nullopt;
}

namespace {

Rebirth refuse(RebirthError e) { return Rebirth{{}, e}; }

// The index counts in the repaired lists, where removed items have closed the gaps. An empty
// equipment slot gives nothing, like an index out of range.
std::optional<Item> kept_item(const SavedCharacter& c, uint8_t location, uint32_t index) {
  if (location == kItemInBag) {
    if (index < c.bag.size()) return c.bag[index];
  } else if (location == kItemInStash) {
    if (index < c.stash.size()) return c.stash[index];
  } else if (index < kEquipSlots) {
    return c.equipment[index];
  }
  return std::nullopt;
}

}  // namespace

Rebirth rebirth_character(std::span<const uint8_t> blob, uint8_t location, uint32_t index,
                          uint64_t chosen_levels) {
  auto decoded = SavedCharacter::decode(blob);
  if (!decoded) return refuse(REBIRTH_NOT_A_BLOB);
  SavedCharacter c = std::move(*decoded);
  c.repair();
  if (const std::optional<RebirthError> no = retire_refusal(c)) return refuse(*no);
  const std::optional<Item> kept = kept_item(c, location, index);
  if (!kept) return refuse(REBIRTH_BAD_ITEM);

  const uint8_t tier = perk_tier(c.deepest);
  uint32_t room = 0, chosen_sum = 0;
  bool fits = true;
  HeirPerks heir = c.heir;
  // The added levels must sum to the tier, or to the room left under the caps if that is less.
  // With levels 5,4,0,0,0 and deepest floor 41 the tier is 2 and the room 16, so 0x010100, one
  // level each for perks 1 and 2, passes.
  for (size_t k = 0; k < heir.levels.size(); ++k) {
    const uint32_t level = heir.levels[k];
    const uint32_t add = static_cast<uint8_t>(chosen_levels >> (8 * k));
    room += level > kPerkLevelCap ? 0 : kPerkLevelCap - level;
    chosen_sum += add;
    fits = fits && level + add <= kPerkLevelCap;
    heir.levels[k] = static_cast<uint8_t>(std::min<uint32_t>(level + add, UINT8_MAX));
  }
  if (!fits || chosen_sum != std::min<uint32_t>(tier, room)) return refuse(REBIRTH_BAD_PERKS);
  heir.generation = static_cast<uint16_t>(std::min<uint32_t>(heir.generation + 1u, UINT16_MAX));
  // Grows by the full tier even when fewer levels had room. A tier is at most 3, which keeps the
  // total within the three points per generation that repair_heir allows.
  heir.perk_points = static_cast<uint16_t>(std::min<uint32_t>(heir.perk_points + uint32_t{tier}, UINT16_MAX));
  heir.lineage_deepest = std::max(heir.lineage_deepest, c.deepest);

  const Item heirloom = make_heirloom(*kept);
  const bool to_stash = wear_rank(heirloom) > fame_rank(c.fame.value_or(0));
  Equipment worn{};
  if (!to_stash) worn[equip_index(heirloom)] = heirloom;

  std::vector<uint8_t> out(blob.begin(), blob.begin() + kBlobHeaderBytes);
  out.reserve(blob.size());
  std::vector<uint8_t> payload;
  const uint64_t n = blob.size();
  uint64_t pos = kBlobHeaderBytes;
  while (pos + kSectionHeaderBytes <= n) {
    ByteReader head(blob.data(), n, pos);
    const uint8_t tag = *head.read_u8();
    const uint64_t end = pos + kSectionHeaderBytes + *head.read_u32();
    if (end > n) return refuse(REBIRTH_NOT_A_BLOB);
    payload.clear();
    ByteWriter pw(payload);
    switch (tag) {
      case TAG_CORE:
        for (int i = 0; i < 4; ++i) pw.u32(0);
        pw.u8(c.loot_filter);
        write_section(out, TAG_CORE, payload);
        break;
      case TAG_ITEMS:
        pw.u8(0);
        pw.u8(to_stash ? 1 : 0);
        if (to_stash) heirloom.encode(pw);
        codec::encode_equipment(pw, worn);
        write_section(out, TAG_ITEMS, payload);
        break;
      case TAG_CLASS_BUILD:
      case TAG_GLYPHS:
      case TAG_SEAL:
      case TAG_HEIR:
      case TAG_BOSS_DEPTH:
        break;
      default:  // the pet, fame and quests, and sections of later versions go over as they are
        out.insert(out.end(), blob.begin() + static_cast<std::ptrdiff_t>(pos),
                   blob.begin() + static_cast<std::ptrdiff_t>(end));
        break;
    }
    if (end == n) {
      // The heir section goes in before the hash is taken, because the seal covers what precedes
      // it and decode accepts it only as the last section.
      write_heir_perks_section(out, heir);
      write_seal_section(out, seal_hash(out));
      // A blob that was near the limit can grow by the heir section; no reader would take it then.
      if (out.size() > kBlobMaxBytes) return refuse(REBIRTH_TOO_LARGE);
      return Rebirth{std::move(out), std::nullopt};
    }
    pos = end;
  }
  return refuse(REBIRTH_NOT_A_BLOB);
}

}  // namespace zun
