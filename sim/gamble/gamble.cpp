/*
 * Builds one gambler's offer without touching the world. Seed, counter, player and category are
 * folded into one random stream, whose draws settle the rarity first and then the item's seed.
 * Further draws replace that seed, up to a fixed number of tries, until the item's base fits the
 * category.
 */
#include "sim/gamble/gamble.hpp"

#include <algorithm>

#include "sim/core/rng.hpp"
#include "sim/core/tags.hpp"

namespace zun {

namespace {

constexpr uint64_t kGambleTag = purpose_tag("gamble.offer");
constexpr std::array<uint32_t, 3> kPricePct = {130, 100, 115};

constexpr bool gamble_fits(uint8_t category, uint8_t slot) {
  if (category == kGambleWeapon) return slot == kSlotWeapon;
  if (category == kGambleArmour) return slot >= kSlotHead && slot <= kSlotFeet;
  return slot == kSlotRing || slot == kSlotAmulet;
}

// The lowest minimum level among the category's bases.
constexpr uint16_t category_min_level(uint8_t category) {
  uint16_t best = UINT16_MAX;
  for (const ItemBase& b : kItemBaseTable)
    if (gamble_fits(category, b.slot)) best = std::min(best, b.min_level);
  return best == UINT16_MAX ? 1 : best;
}

static_assert(category_min_level(kGambleWeapon) == 1 && category_min_level(kGambleArmour) == 1 &&
              category_min_level(kGambleJewellery) == 8);

}  // namespace

bool gamble_category_fits(uint8_t category, uint8_t gear_slot) { return gamble_fits(category, gear_slot); }

GambleOffer roll_gamble_offer(uint64_t seed, uint32_t counter, uint64_t p, uint64_t category, uint32_t level) {
  const uint8_t cat = static_cast<uint8_t>(std::min<uint64_t>(category, kGambleJewellery));
  Rng s{fold(fold(fold(keyed(seed, kGambleTag), counter), p), category)};
  const uint32_t r = static_cast<uint32_t>(s.next_u64() % 1000);
  const uint8_t rarity = r < 430 ? kRarityCommon : r < 850 ? kRarityMagic : r < 980 ? kRarityRare : kRarityElite;
  // The level is held to 1..999, then raised to the category's lowest base minimum, so a level 1
  // jewellery offer is made at level 8.
  const uint16_t lvl = std::max(static_cast<uint16_t>(std::clamp<uint32_t>(level, 1, 999)), category_min_level(cat));
  GambleOffer out;
  out.item = Item::make(s.next_u64(), lvl, rarity, kOriginGambled);
  for (int tries = 0; tries < 512 && !gamble_fits(cat, out.item.base().slot); ++tries) out.item.seed = s.next_u64();
  // A level 10 weapon costs (10 * 30 + 60) * 130 / 100 = 468; the rolled rarity does not enter the
  // price.
  out.price = static_cast<uint32_t>((static_cast<uint64_t>(lvl) * 30 + 60) * kPricePct[cat] / 100);
  return out;
}

}  // namespace zun
