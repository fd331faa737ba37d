// The stat sheet and the gear totals through the engine.
#include <gtest/gtest.h>

#include <string>

#include "sim/boons/boon_table.hpp"
#include "sim/class/class_tables.hpp"
#include "solo_node.hpp"

namespace zun {
namespace {

using standin::Value;

struct SheetRow {
  std::string text;
  double frac;
  bool hot;
};

// Looks rows up by group and label, so a test that changes the world directly can check one row
// without depending on its position.
class StatSheet : public SoloNode {
 protected:
  // The row of that label, found in its group.
  SheetRow row(const std::string& group, const std::string& label) {
    // The sheet is asked for anew on each call, so it reflects whatever the test wrote to the
    // world just before.
    const Value sheet = ask("stat_sheet");
    for (const Value& g : sheet.items) {
      if (g.find("name")->s != group) continue;
      for (const Value& r : g.find("rows")->items)
        if (r.find("name")->s == label) return {r.find("text")->s, r.find("frac")->f, r.find("hot")->b};
    }
    ADD_FAILURE() << group << " / " << label << " not found";
    return {};
  }
};

TEST_F(StatSheet, AFreshFistsPlayer) {
  const Value sheet = ask("stat_sheet");
  ASSERT_EQ(sheet.type, standin::TYPE_ARRAY);
  ASSERT_EQ(sheet.items.size(), 3u);
  struct Expect {
    const char* group;
    const char* label;
    const char* text;
    float frac;
  } rows[] = {
      {"Offense", "Weapon", "Fists", 0.0f},
      {"Offense", "Hit damage", "14", 14.0f / 20.0f},  // R = 10 on floor 1
      {"Offense", "Attacks / s", "5.0", 0.625f},
      {"Offense", "Crit chance", "0%", 0.0f},
      {"Offense", "Crit damage", "+100%", 0.25f},
      {"Offense", "Burn on hit", "0%", 0.0f},
      {"Offense", "Chill on hit", "0%", 0.0f},
      {"Offense", "Boon damage", "0%", 0.0f},
      {"Offense", "Skill power", "0%", 0.0f},
      {"Offense", "Minion damage", "0%", 0.0f},
      {"Defense", "Max HP", "100", 0.25f},
      {"Defense", "Armor", "0 (0%)", 0.0f},
      {"Defense", "Damage taken", "100%", 0.5f},
      {"Defense", "Leech", "0.0%", 0.0f},
      {"Defense", "Heal / 20 kills", "0", 0.0f},
      {"Defense", "Dodge every", "1.5 s", 0.0f},
      {"Defense", "Minion health", "0%", 0.0f},
      {"Utility", "Move speed", "0%", 0.0f},
      {"Utility", "Pickup reach", "+0 px", 0.0f},
      {"Utility", "Gold find", "0%", 0.0f},
      {"Utility", "Luck", "0%", 0.0f},
      {"Utility", "Resource regen", "0%", 0.0f},
  };
  // The index runs on across the groups, so the table fixes the order of rows over the whole sheet
  // as well as their contents.
  size_t i = 0;
  for (const Value& g : sheet.items) {
    EXPECT_EQ(keys_of(g), (std::vector<std::string>{"name", "rows"}));
    for (const Value& r : g.find("rows")->items) {
      // Stops before an extra row could index past the table; the count after the loops catches
      // the opposite case, a missing row.
      ASSERT_LT(i, std::size(rows));
      const Expect& e = rows[i++];
      EXPECT_EQ(keys_of(r), (std::vector<std::string>{"name", "text", "frac", "hot"}));
      EXPECT_EQ(g.find("name")->s, e.group);
      EXPECT_EQ(r.find("name")->s, e.label);
      EXPECT_EQ(r.find("text")->s, e.text) << e.label;
      // The expected fill is computed in float and then widened, because an exact comparison with
      // a double quotient such as 14.0 / 20.0 would fail.
      EXPECT_EQ(r.find("frac")->f, double(e.frac)) << e.label;
      EXPECT_FALSE(r.find("hot")->b) << e.label;
    }
  }
  EXPECT_EQ(i, std::size(rows));
  EXPECT_EQ(ask("gear_totals").i32, std::vector<int32_t>(20, 0));
}

TEST_F(StatSheet, SignsFillsAndHighlights) {
  GearStats& g = world().gear[0];
  g.move_speed = -20;
  g.gold_pct = -5;
  g.luck = 30;
  g.attack_damage = 1000;  // hit damage far above twice the reference
  world().classes[0].attrs[kArcana] = 2;
  struct Case {
    const char* group;
    const char* label;
    SheetRow want;
  } cases[] = {
      {"Utility", "Move speed", {"-20%", 0.0, true}},
      {"Utility", "Gold find", {"-5%", 0.0, false}},  // gear-only rows light up above 0 only
      {"Utility", "Luck", {"+30%", double(0.3f), true}},
      {"Offense", "Skill power", {"+10%", double(10.0f / 150.0f), true}},
      {"Utility", "Resource regen", {"+4%", double(0.04f), true}},
      {"Offense", "Hit damage", {"154", 1.0, true}},  // (1000 + 100) x 14 / 100
  };
  for (const Case& c : cases) {
    const SheetRow r = row(c.group, c.label);
    EXPECT_EQ(r.text, c.want.text) << c.label;
    // Fills stay within 0 and 1: -20% move speed gives 0, and 154 hit damage against a full bar of
    // 20 gives 1.
    EXPECT_EQ(r.frac, c.want.frac) << c.label;
    EXPECT_EQ(r.hot, c.want.hot) << c.label;
  }
}

// The worn weapon's level bonus is its own truncating step before the gear's attack damage: fists (14) with
// a bonus of 40 give 140 x 14 / 100 = 19, and attack damage 50 then 150 x 19 / 100 = 28 (one product would
// give 29).
TEST_F(StatSheet, TheWeaponLevelIsItsOwnStepOfHitDamage) {
  GearStats& g = world().gear[0];
  const struct {
    int32_t weapon_bonus, attack_damage;
    const char* text;
    bool hot;
  } cases[] = {
      {0, 0, "14", false},
      {40, 0, "19", true},
      {40, 50, "28", true},
      {20, 50, "24", true},  // 120 x 14 / 100 = 16, 150 x 16 / 100 = 24
  };
  // Both fields are written in every case, so nothing carries over from the one before. With 20
  // and 50 a single product would give 120 x 150 x 14 / 10000 = 25 instead of 24.
  for (const auto& c : cases) {
    g.weapon_bonus_pct = c.weapon_bonus;
    g.attack_damage = c.attack_damage;
    const SheetRow r = row("Offense", "Hit damage");
    EXPECT_EQ(r.text, c.text) << c.weapon_bonus << " " << c.attack_damage;
    EXPECT_EQ(r.hot, c.hot) << c.weapon_bonus << " " << c.attack_damage;
  }
}

// The armor percentage is armor x 100 / (armor + 2 x floor + 8), where the floor used is the
// world's own, or in town the held one, or 1 without a hold.
TEST_F(StatSheet, TheReferenceFloorIsTheHeldOneInTown) {
  world().gear[0].armor = 30;
  // Floor 1 in town without a hold: 3000 / 40 = 75, capped at 70.
  EXPECT_EQ(row("Defense", "Armor").text, "30 (70%)");
  // The fill is measured against the cap of 70, so a capped row is full.
  EXPECT_EQ(row("Defense", "Armor").frac, 1.0);
  EXPECT_TRUE(row("Defense", "Armor").hot);
  world().held = HeldFloor{};
  world().held->floor = 10;
  // 3000 / (30 + 20 + 8) = 51; health scale 868 on floor 10 gives R = 86.
  EXPECT_EQ(row("Defense", "Armor").text, "30 (51%)");
  EXPECT_EQ(row("Defense", "Armor").frac, double(51.0f / 70.0f));
  // A full bar is twice R, so 2 x 86 = 172.
  EXPECT_EQ(row("Offense", "Hit damage").frac, double(14.0f / 172.0f));
  world().held.reset();
  // With the hold gone and a floor outside town set, 3000 / (30 + 10 + 8) = 62.5 is truncated to
  // 62.
  world().floor = 5;
  EXPECT_EQ(row("Defense", "Armor").text, "30 (62%)");
}

TEST_F(StatSheet, LeechAndDodgeInTenths) {
  ClassBuild& b = world().classes[0];
  // Five ranks bring 5 tenths of a percent and the boon 2 x 5 = 10 tenths, which together read as
  // 1.5%.
  b.bonus_ranks[kBloodlust] = 5;
  world().boons[0].levels[kBoonLeech] = 5;  // 2 a level
  EXPECT_EQ(row("Defense", "Leech").text, "1.5%");
  EXPECT_EQ(row("Defense", "Leech").frac, 1.0);
  b.bonus_ranks[kEvasion] = 1;  // 45 - 4.5 ticks, truncated: 40
  // 40 ticks at 30 a second are 1.33 seconds, shown with one decimal.
  EXPECT_EQ(row("Defense", "Dodge every").text, "1.3 s");
  // Past rank 10 the refill would go below 0; it stays at 0 and reads as such.
  for (uint8_t rank : {10, 12, 60}) {
    b.bonus_ranks[kEvasion] = rank;
    EXPECT_EQ(row("Defense", "Dodge every").text, "0.0 s") << int(rank);
    EXPECT_FALSE(row("Defense", "Dodge every").hot);
  }
}

TEST_F(StatSheet, GearTotalsSumEveryWornLine) {
  // Three crafted items, each with a boon-cooldown line (stat 12), which the sheet does not show.
  Equipment& eq = world().loot.of(0).equipment;
  for (uint8_t place = 1; place <= 3; ++place) {
    Item it = Item::make(1000 + place, 20, 2, 0);
    it.craft_count = 1;
    it.stored_count = 2;
    it.stored[0] = {12, 40000};
    it.stored[1] = {9, 20000};
    eq[place] = it;
  }
  // The expected sums are built from each item's own expansion, so the test need not know what a
  // stored line is worth. Empty places are skipped.
  std::vector<int32_t> want(20, 0);
  for (const std::optional<Item>& it : eq)
    if (it)
      for (uint8_t s = 0; s < 20; ++s) want[s] += it->expand().stat_total(s);
  // Without this, a stat 12 that expanded to 0 would let the comparison pass without testing the
  // crafted lines.
  EXPECT_GT(want[12], 0);
  EXPECT_EQ(ask("gear_totals").i32, want);
  size_t rows = 0;
  for (const Value& g : ask("stat_sheet").items) rows += g.find("rows")->items.size();
  EXPECT_EQ(rows, 22u);
}

// The node is never made ready, so it has no game; both calls still return their usual type, only
// empty.
TEST_F(LinkedEngine, StatSheetWithoutAGameIsEmpty) {
  // Created directly rather than through new_node, so the fixture does not track it and the test
  // frees it at the end.
  standin::ObjectPtr o = engine.create("Horde");
  const Value sheet = call(o, "stat_sheet");
  EXPECT_EQ(sheet.type, standin::TYPE_ARRAY);
  EXPECT_TRUE(sheet.items.empty());
  const Value totals = call(o, "gear_totals");
  EXPECT_EQ(totals.type, standin::TYPE_PACKED_INT32_ARRAY);
  EXPECT_TRUE(totals.i32.empty());
  engine.destroy(o);
}

}  // namespace
}  // namespace zun
