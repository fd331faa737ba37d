// Retirement: what a saved character may pass on, making its heir, and the scripted elder for trying it.
#include <algorithm>
#include <array>
#include <string_view>

#include "client/character.hpp"
#include "client/views/frame.hpp"
#include "client/views/item_dict.hpp"
#include "client/views/registrars.hpp"
#include "sim/character/blob.hpp"
#include "sim/character/rebirth.hpp"
#include "sim/character/saved.hpp"
#include "sim/gear/gear.hpp"
#include "sim/tick/tick.hpp"

namespace zun {
namespace {

// Display data: retire_info copies these rows out, and nothing in this code applies the amounts.
struct PerkRow {
  std::string_view name;
  int64_t per;
  std::string_view unit;
};
// In the order of the heir perk levels.
constexpr std::array<PerkRow, kHeirPerkCount> kPerks = {{
    {"Vigor", 4, "% max HP"},
    {"Might", 3, "% damage"},
    {"Fleet", 2, "% move speed"},
    {"Wisdom", 10, "% XP"},
    {"Fortune", 8, "% gold"},
}};
constexpr int64_t kHeirBoostPct = 25;

// Answers whether a saved character may retire and what its heir would get. Bytes that do not
// decode yield just ok and why, so a caller must look at ok before reading other keys. A refused
// character still gets the full set.
zx::Dictionary retire_info(zx::PackedByteArray bytes) {
  zx::Dictionary d;
  std::optional<SavedCharacter> decoded = SavedCharacter::decode(blob_bytes(bytes));
  if (!decoded) {
    d["ok"] = false;
    d["why"] = "invalid";
    return d;
  }
  SavedCharacter& c = *decoded;
  // Repair comes before the refusal test and the item list, so both describe the repaired
  // character.
  c.repair();
  const std::optional<RebirthError> refusal = retire_refusal(c);
  d["ok"] = !refusal;
  // The reason is empty when retiring is allowed; a refusal other than REBIRTH_UNSOUND is reported
  // as shallow.
  d["why"] = !refusal ? "" : *refusal == REBIRTH_UNSOUND ? "unsound" : "shallow";
  d["retire_depth"] = int64_t(kRetireDepth);
  d["deepest"] = int64_t(c.deepest);
  d["boss"] = int64_t(c.relic_boss_floor);
  // This is the heir's generation, not the character's: a saved 2 shows as 3.
  d["gen"] = int64_t(c.heir.generation) + 1;
  d["points"] = int64_t(perk_tier(c.deepest));
  d["max_rank"] = int64_t(kPerkLevelCap);
  d["heir_boost"] = kHeirBoostPct;
  zx::PackedInt32Array ranks;
  for (uint8_t level : c.heir.levels) ranks.push_back(level);
  d["ranks"] = ranks;
  zx::Array perks;
  for (const PerkRow& p : kPerks) {
    zx::Dictionary row;
    row["name"] = zx::String(p.name);
    row["per"] = p.per;
    row["unit"] = zx::String(p.unit);
    perks.push_back(row);
  }
  d["perks"] = perks;
  zx::Array heirlooms;
  // Each row's kind and idx together name the item, and retire_character takes the same pair back.
  // The now and then entries show the item before and after it becomes an heirloom.
  for (const SavedItem& s : c.item_list()) {
    zx::Dictionary h;
    h["kind"] = int64_t(kItemWorn - s.location);  // the screen counts 0 worn, 1 stash, 2 bag
    h["idx"] = int64_t(s.index);
    h["now"] = item_to_dict(s.item);
    h["then"] = item_to_dict(make_heirloom(s.item));
    heirlooms.push_back(h);
  }
  d["heirlooms"] = heirlooms;
  return d;
}

// Builds the heir's blob from the saved one and returns it; the caller has to store it. An empty
// array means a bad place or a refused rebirth.
zx::PackedByteArray retire_character(zx::PackedByteArray bytes, int64_t kind, int64_t idx, zx::PackedInt32Array ranks) {
  // The index is checked at its full width: a value past 32 bits must not wrap onto a real place.
  if (kind < 0 || kind > 2 || idx < 0 || idx > int64_t(UINT32_MAX)) return {};
  // Packs one byte per perk, the first in the lowest bits: ranks 1 and 2 become 1 + 2 * 256 = 513.
  // The clamp stops a large or negative rank from spilling into its neighbour. Missing ranks count
  // as 0 and extra ones are ignored.
  uint64_t added = 0;
  for (int64_t k = 0; k < int64_t(kHeirPerkCount) && k < ranks.size(); ++k)
    added |= uint64_t(std::clamp<int32_t>(ranks[k], 0, 255)) << (8 * k);
  // The same subtraction that made kind in retire_info turns it back into a location.
  const Rebirth r = rebirth_character(blob_bytes(bytes), uint8_t(kItemWorn - kind),
                                      uint32_t(idx), added);
  return r.ok() ? packed_blob(r.blob) : zx::PackedByteArray{};
}

// A veteran built in a scripted world: deep enough to retire, with worn gear, a stash and an heirloom.
zx::PackedByteArray demo_elder_character() {
  SimConfig config;
  config.obstacles = 40;
  config.mob_count = 50;
  config.seed = 41;
  config.width_px = 2048;
  config.height_px = 2048;
  // The join step runs before the player's fields are written, so nothing it sets up can overwrite
  // them.
  World w = create(config);
  TickInput join{};
  join.presence = 1;
  step(w, join);

  w.players[0].xp = 60000;
  w.players[0].gold = 18400;
  w.deepest[0] = 41;
  w.relic_boss_floor[0] = 25;
  PlayerLoot& loot = w.loot.of(0);
  constexpr std::array<uint8_t, 4> kStashRarity = {kRarityLegendary, kRarityRare, kRarityMagic, kRarityRare};
  // Twelve items with seeds 900 to 1043 and levels 30 to 41; the four rarities repeat three times.
  for (uint16_t i = 0; i < 12; ++i)
    loot.stash.push_back(Item::make(900 + 13 * i, uint16_t(30 + i), kStashRarity[i % 4], 0));
  for (uint64_t seed : {500, 507, 514, 521}) equip_item(w, 0, Item::make(seed, 38, kRarityRare, 0));
  w.heirs[0] = HeirPerks{52, 2, 3, {2, 1, 0, 0, 0}};

  Item heirloom = Item::make(4242, 33, kRarityLegendary, 0);
  heirloom.forced_base = 2;
  heirloom.heir = 2;
  heirloom.fav = 1;
  // The stash is rebuilt so that the heirloom comes ahead of the twelve items.
  Stash stash;
  stash.push_back(heirloom);
  for (const Item& it : loot.stash) stash.push_back(it);
  loot.stash = stash;
  return packed_blob(character_blob(w, 0));
}

}  // namespace

// Bound as static because both work on saved bytes alone and need no running game.
void register_retire_methods() {
  zx::ClassDB::bind_static_method("Horde", zx::D_METHOD("retire_info", "bytes"), &retire_info);
  zx::ClassDB::bind_static_method("Horde", zx::D_METHOD("retire_character", "bytes", "kind", "idx", "ranks"),
                                  &retire_character);
}

void register_demo_methods() {
  zx::ClassDB::bind_static_method("Horde", zx::D_METHOD("demo_elder_character"), &demo_elder_character);
}

}  // namespace zun
