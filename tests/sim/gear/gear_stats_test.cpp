/*
 * Checks how gear_stats folds the worn items into one GearStats value, with summed stat lines and
 * separate fields for the weapon, the relic and the legendary powers. Some expected values are
 * worked out by hand, others come from each item's own expand(). The last tests cover helpers that
 * map an item to its place, search for a weapon class and work out the fame points a set of items
 * calls for.
 */
#include <gtest/gtest.h>

#include "sim/gear/gear.hpp"
#include "sim/loot/test_items.hpp"

namespace zun {
namespace {

using namespace zun::testing;

TEST(GearStats, EmptyEquipmentIsTheEmptyValue) {
  const GearStats g = gear_stats(Equipment{});
  EXPECT_EQ(g, GearStats{});
  // Relic kinds count from 0, so "no relic" needs a value of its own.
  EXPECT_EQ(g.relic_kind, 255);
  EXPECT_EQ(g.weapon_class, 0);
  EXPECT_EQ(g.legendary_powers, 0u);
}

TEST(GearStats, HeavyHelmetArmourAndMove) {
  // Iron Helm (heavy), level 10, Common: (40 + 100) * 4 / 100 = 5 armour and -3 % move, then its
  // implicits: armour 2 * 140 / 100 = 2, max HP 3 * 140 / 100 = 4.
  Equipment eq{};
  eq[kEquipHead] = with_base(kIronHelm, 10, kRarityCommon);
  const GearStats g = gear_stats(eq);
  EXPECT_EQ(g.armor, 5 + 2);
  EXPECT_EQ(g.move_speed, -3);
  EXPECT_EQ(g.max_hp, 4);
  EXPECT_EQ(g.weapon_class, 0);
  EXPECT_EQ(g.weapon_bonus_pct, 0);
}

// The bonus is 20 * (level - 1): level 10 gives 180 and level 999 gives 19960. Level 0 stays at 0
// instead of going to -20.
TEST(GearStats, WeaponBonusByLevel) {
  struct Case {
    uint16_t level;
    int32_t bonus;
  };
  for (const Case c : {Case{0, 0}, Case{1, 0}, Case{10, 180}, Case{999, 19960}}) {
    Equipment eq{};
    eq[kEquipWeapon] = with_base(kShortSword, c.level, kRarityCommon);
    const GearStats g = gear_stats(eq);
    EXPECT_EQ(g.weapon_bonus_pct, c.bonus) << c.level;
    EXPECT_EQ(g.weapon_level, c.level);
    EXPECT_EQ(g.weapon_class, kWeaponSword);
    EXPECT_EQ(g.attack_damage, 5);  // implicit 0:5, unscaled
    EXPECT_EQ(g.crit_chance, 2);
  }
}

TEST(GearStats, SumsMatchTheExpandedLines) {
  Equipment eq{};
  eq[kEquipWeapon] = with_affixes(kShortSword, 30, kRarityRare, 4);
  eq[kEquipHead] = with_affixes(kLeatherCap, 30, kRarityRare, 4);
  eq[kEquipRing] = with_affixes(kRubyRing, 30, kRarityElite, 5);
  eq[kEquipAmulet] = with_affixes(kStarflowerAmulet, 30, kRarityMagic, 2);
  const GearStats g = gear_stats(eq);
  for (uint8_t s = 0; s < kStatCount; ++s) {
    // Armour and move speed also get a share from the piece itself, as with the Iron Helm, so they
    // can differ from the line sums. Boon cooldown is not summed at all.
    if (s == kStatBoonCooldown || s == kStatArmor || s == kStatMoveSpeed) continue;
    int32_t want = 0;
    for (const auto& slot : eq)
      if (slot) want += slot->expand().stat_total(s);
    EXPECT_EQ(stat_total(g, s), want) << int(s);
  }
}

TEST(GearStats, RelicAndLegendaryPower) {
  Equipment eq{};
  eq[kEquipRelic] = Item::make(77, 5, kRarityRelic, 3);
  const uint8_t row = eq[kEquipRelic]->base_index();
  // Guards the subtraction below: a row before the relic rows would give a negative kind.
  ASSERT_GE(row, kFirstRelicBase);
  eq[kEquipChest] = with_base(kLeatherTunic, 20, kRarityLegendary);
  const uint8_t power = eq[kEquipChest]->legendary_power();
  // The power becomes a shift count below, so the no-power marker must not get that far.
  ASSERT_NE(power, kNoLegendaryPower);
  const GearStats g = gear_stats(eq);
  EXPECT_EQ(g.relic_kind, row - kFirstRelicBase);
  EXPECT_EQ(g.legendary_powers, 1u << power);
}

TEST(GearStats, ClassBonusSaturatesAndBoonCooldownIsNotSummed) {
  // Crafted items may hold any stored list: six Warrior-skill lines at the top roll (2), heir rank 8
  // (x3): 36 per item, 288 over eight places, capped at 255.
  Item it = with_base(kShortSword, 1, kRarityCommon);
  it.craft_count = 1;
  it.stored_count = 6;
  for (auto& a : it.stored) a = StoredAffix{kStatWarriorSkills, 65535};
  it.heir = 8;
  Equipment eq{};
  // The sword goes into the armour places too. Seven copies would give only 252, so reaching 255
  // shows that all eight are counted.
  for (auto& slot : eq) slot = it;
  EXPECT_EQ(gear_stats(eq).class_bonus[0], 255);

  Item cd = with_base(kLeatherCap, 1, kRarityCommon);
  cd.craft_count = 1;
  cd.stored_count = 1;
  cd.stored[0] = StoredAffix{kStatBoonCooldown, 65535};
  Equipment one{};
  one[kEquipHead] = cd;
  Equipment bare{};
  // The same cap without the crafted line, to show that the line leaves the result unchanged.
  bare[kEquipHead] = with_base(kLeatherCap, 1, kRarityCommon);
  EXPECT_EQ(gear_stats(one), gear_stats(bare));
}

TEST(GearStats, EquipIndexBySlot) {
  EXPECT_EQ(equip_index(with_base(kShortSword, 1, 0)), kEquipWeapon);
  EXPECT_EQ(equip_index(with_base(kLeatherBoots, 1, 0)), kEquipFeet);
  EXPECT_EQ(equip_index(with_base(kRubyRing, 8, 0)), kEquipRing);
  EXPECT_EQ(equip_index(with_base(kStarflowerAmulet, 12, 0)), kEquipAmulet);
  EXPECT_EQ(equip_index(Item::make(3, 1, kRarityRelic, 0)), kEquipRelic);
}

// Fists and class 6 find nothing, so the search has to end without a match. For the other classes
// the test can rebuild the item of each lower seed, because the same arguments to Item::make give
// the same item.
TEST(GearStats, WeaponOfClassSearch) {
  EXPECT_FALSE(find_weapon_of_class(kWeaponFists).has_value());
  for (uint8_t k = kWeaponSword; k <= kWeaponBow; ++k) {
    const auto it = find_weapon_of_class(k);
    ASSERT_TRUE(it.has_value()) << int(k);
    EXPECT_EQ(it->base().weapon_class, k);
    EXPECT_EQ(it->level, 10);
    EXPECT_EQ(it->rarity, kRarityCommon);
    // The first match: no lower seed fits.
    for (uint64_t s = 0; s < it->seed; ++s) {
      const ItemBase& b = Item::make(s, 10, kRarityCommon, 0).base();
      EXPECT_FALSE(b.slot == kSlotWeapon && b.weapon_class == k);
    }
  }
  EXPECT_FALSE(find_weapon_of_class(6).has_value());
}

// Bag, stash and worn items all count. Rare and Relic ask for nothing, an Elite in the stash asks
// for 300 points, and a worn Legendary raises the result to 1400.
TEST(GearStats, RequiredFamePoints) {
  const Item rare = Item::make(1, 5, kRarityRare, 0);
  const Item elite = Item::make(2, 5, kRarityElite, 0);
  const Item legendary = Item::make(3, 5, kRarityLegendary, 0);
  const Item relic = Item::make(4, 5, kRarityRelic, 0);
  std::optional<Item> eq[8] = {};
  EXPECT_EQ(required_fame_points({}, {}, eq), 0u);
  const Item bag[] = {rare, relic};
  EXPECT_EQ(required_fame_points(bag, {}, eq), 0u);
  const Item stash[] = {elite};
  EXPECT_EQ(required_fame_points(bag, stash, eq), 300u);
  eq[3] = legendary;
  EXPECT_EQ(required_fame_points(bag, stash, eq), 1400u);
}

}  // namespace
}  // namespace zun
