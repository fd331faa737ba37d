// Hero looks: eight look numbers per player slot from the worn gear.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "sim/gear/gear.hpp"
#include "sim/world/world.hpp"
#include "standin_fixture.hpp"

namespace zun {
namespace {

using standin::Value;

// An item of the base with this exact name.
Item item_named(std::string_view name, uint8_t rarity = kRarityRare) {
  // The name must match exactly and the first matching row wins, so a misspelt name ends in the
  // failure below and never in a near match.
  for (uint8_t row = 0; row < kBaseCount; ++row)
    if (kItemBaseTable[row].name == name) {
      Item it = Item::make(3, 30, rarity, 0);
      // forced_base counts from one: the Machete in table row 1 is stored as 2.
      it.forced_base = uint8_t(row + 1);
      return it;
    }
  // ADD_FAILURE fails the test without leaving the function, which a function returning a value
  // needs. The caller then goes on with a default item.
  ADD_FAILURE() << "no base " << name;
  return {};
}

class HeroLooks : public LinkedEngine {
 protected:
  // The base SetUp comes first because it provides the engine. equipment() follows solo() and
  // world without a check, so the node is readied and run for one frame before gear is touched.
  // Emptying all places afterwards keeps starting gear out of the expected looks.
  void SetUp() override {
    LinkedEngine::SetUp();
    node = ready_node({{"mob_count", Value::integer(10)}});
    engine.physics_process(node, 1.0 / 30);
    equipment().fill(std::nullopt);
  }
  Equipment& equipment(size_t p = 0) { return horde(node).solo()->world->loot.of(p).equipment; }
  std::vector<int32_t> looks() { return call(node, "hero_looks").i32; }
  // Slot p owns the eight numbers from 8 x p, so slot 3 reads 24 to 31. The range is not checked,
  // so p must stay below 6.
  std::vector<int32_t> slot_looks(size_t p = 0) {
    const std::vector<int32_t> all = looks();
    return {all.begin() + int64_t(8 * p), all.begin() + int64_t(8 * p + 8)};
  }
  standin::ObjectPtr node = nullptr;
};

TEST_F(HeroLooks, EmptyWithoutAWorld) {
  // This second node is never readied, unlike the fixture's. The result must still be a packed int
  // array, so that scripts can test its size.
  standin::ObjectPtr o = new_node();
  const Value v = call(o, "hero_looks");
  EXPECT_EQ(v.type, standin::TYPE_PACKED_INT32_ARRAY);
  EXPECT_TRUE(v.i32.empty());
}

TEST_F(HeroLooks, EverySlotWhetherOccupiedOrNot) {
  const std::vector<int32_t> all = looks();
  // 6 slots x 8 numbers = 48. The first number of a group is 1 for an occupied slot and 0 for a
  // free one; -1 means no look.
  ASSERT_EQ(all.size(), 48u);
  EXPECT_EQ(std::vector<int32_t>(all.begin(), all.begin() + 8), (std::vector<int32_t>{1, -1, -1, -1, -1, -1, -1, -1}));
  for (size_t p = 1; p < 6; ++p)
    EXPECT_EQ(std::vector<int32_t>(all.begin() + int64_t(8 * p), all.begin() + int64_t(8 * p + 8)),
              (std::vector<int32_t>{0, -1, -1, -1, -1, -1, -1, -1}))
        << p;
}

TEST_F(HeroLooks, WeaponLooksByWholeName) {
  const char* names[] = {"Short Sword",     "Machete",       "Ice Sword",      "Flame Sword",     "War Hammer",
                         "Club",            "Maul",          "Spear",          "Pike",            "Dagger",
                         "Stiletto",        "Hunting Bow",   "Longbow",        "Recurve Bow",     "Carapace Saber",
                         "Ashwalker Spear", "Ashwalker Bow", "Sporecap Mace",  "Shardglass Dirk", "Nightsteel Blade"};
  // The position in the list is the expected look, so the order of the names is part of the test.
  for (int32_t look = 0; look < 20; ++look) {
    equipment()[kEquipWeapon] = item_named(names[look]);
    EXPECT_EQ(slot_looks()[1], look) << names[look];
  }
  EXPECT_EQ(slot_looks(), (std::vector<int32_t>{1, 19, -1, -1, -1, -1, -1, -1}));
}

// Armour looks go by material across the pieces, while rings and amulets each count from 0 again.
// `index` is the position within the eight numbers.
TEST_F(HeroLooks, ArmourRingAndAmuletLooks) {
  struct Case {
    const char* name;
    size_t index;
    int32_t look;
  } cases[] = {
      {"Leather Boots", 5, 0},         {"Mirage Cuirass", 3, 1},      {"Dragonscale Breastplate", 3, 2},
      {"Iron Greaves", 5, 3},          {"Carapace Helm", 2, 4},       {"Boneweave Grips", 4, 5},
      {"Sporecap Hood", 2, 6},         {"Shardglass Gauntlets", 4, 7}, {"Nightsteel Helm", 2, 8},
      {"Ruby Ring", 6, 0},             {"Sapphire Ring", 6, 1},       {"Emerald Ring", 6, 2},
      {"Diamond Ring", 6, 3},          {"Starflower Amulet", 7, 0},
  };
  for (const Case& c : cases) {
    equipment().fill(std::nullopt);
    const Item it = item_named(c.name);
    equipment()[equip_index(it)] = it;
    std::vector<int32_t> want(8, -1);
    want[0] = 1;
    want[c.index] = c.look;
    EXPECT_EQ(slot_looks(), want) << c.name;
  }
}

TEST_F(HeroLooks, RelicsGiveNoLookAndTakingOffClearsOne) {
  // The relic stays worn for the rest of the test, so the head look is also checked beside it.
  equipment()[kEquipRelic] = item_named("Stormglass", kRarityRelic);
  EXPECT_EQ(slot_looks(), (std::vector<int32_t>{1, -1, -1, -1, -1, -1, -1, -1}));
  equipment()[kEquipHead] = item_named("Iron Helm");
  EXPECT_EQ(slot_looks()[2], 3);
  equipment()[kEquipHead].reset();
  EXPECT_EQ(slot_looks()[2], -1);
}

// The base's gear slot decides the look, not the place; of two items of one slot the later place wins.
TEST_F(HeroLooks, TheGearSlotDecidesAndTheLaterPlaceWins) {
  // The cap shows at position 2 although it lies in the chest place. Both rings compete for
  // position 6, where the Emerald's 2 beats the Sapphire's 1, and the weapon position stays -1.
  equipment()[kEquipChest] = item_named("Leather Cap");
  equipment()[kEquipWeapon] = item_named("Sapphire Ring");
  equipment()[kEquipRing] = item_named("Emerald Ring");
  EXPECT_EQ(slot_looks(), (std::vector<int32_t>{1, -1, 0, -1, -1, -1, 2, -1}));
}

TEST_F(HeroLooks, OtherSlotsReadTheirOwnGear) {
  // Nobody has joined slot 3, so its group starts with 0, yet gear put there is still reported.
  equipment(3)[kEquipWeapon] = item_named("Longbow");
  EXPECT_EQ(slot_looks(3), (std::vector<int32_t>{0, 12, -1, -1, -1, -1, -1, -1}));
}

}  // namespace
}  // namespace zun
