// The damage meter through the stand-in engine: its 81 rows, their names and colours, the filter and the
// order.
#include <gtest/gtest.h>

#include "view_fixture.hpp"

namespace zun {
namespace {

using standin::Value;

// Checks the rows that the damage meter reports for the local player. The tests write straight
// into the world's meter tables, indexed by player slot and then by row, and read the outcome
// through rows() and ids(), which ask the node again on each call. The flag they pass decides
// whether rows without damage are included. Both work on the fixture's node, so a game or an idle
// node has to be set up before they are used.
class MeterView : public ViewTest {
 protected:
  std::vector<Value> rows(bool include_zero) {
    return call(node, "damage_meter", {Value::boolean(include_zero)}).items;
  }
  // Keeps just the ids in the order received, so one comparison covers both the filter and the
  // order.
  std::vector<int64_t> ids(bool include_zero) {
    std::vector<int64_t> out;
    for (const Value& d : rows(include_zero)) out.push_back(d.find("id")->i);
    return out;
  }
};

// Nothing has been dealt in a new game, so all rows tie and come out by id. That is why row i of
// the answer can be checked against entry i of the table below.
TEST_F(MeterView, EveryRowWithItsNameAndColour) {
  solo();
  const std::vector<Value> r = rows(true);
  ASSERT_EQ(r.size(), 81u);
  for (size_t i = 0; i < 81; ++i) {
    const Value& d = r[i];
    ASSERT_EQ(d.keys.size(), 7u);
    // Keys are compared by position, so a change in their order fails as well as a missing one.
    const char* keys[] = {"id", "name", "color", "dealt", "kills", "last_dealt", "last_kills"};
    for (size_t k = 0; k < 7; ++k) EXPECT_EQ(d.keys[k].s, keys[k]);
    EXPECT_EQ(d.find("id")->i, int64_t(i));
    for (const char* k : {"dealt", "kills", "last_dealt", "last_kills"}) EXPECT_EQ(d.find(k)->i, 0) << i << k;
  }
  // Every row by id: the weapon, the 19 boons, the 51 skills (school colours, but the six elemental
  // casts 24..26 and 28..30 in their own), the 10 reactions.
  const struct {
    // The cast numbers in the comment above count skills from row 20: cast 24 is row 44, Fire
    // Bolt, and cast 30 is row 50, Thunderstorm. The groups add up as 1 + 19 + 51 + 10 = 81.
    const char* name;
    int64_t colour;
  } want[81] = {
      {"Weapon", 0xD8E6FF},           // 0
      {"Multishot", 0xE8E8F0},        // 1
      {"Fireball", 0xFF7A2A},         // 2
      {"Chain Lightning", 0x7FC8FF},  // 3
      {"Bees", 0xFFD23F},             // 4
      {"Burning Blows", 0xFF4A3A},    // 5
      {"Swift", 0x6EE7A8},            // 6
      {"Vigor", 0xFF6FA8},            // 7
      {"Static Field", 0xB48CFF},     // 8
      {"Fairy", 0xFF9BF0},            // 9
      {"Mind Beam", 0xE070FF},        // 10
      {"Pulse Wave", 0x8FD8FF},       // 11
      {"Flamethrower", 0xFF9A3A},     // 12
      {"Fireband", 0xFF5A2A},         // 13
      {"Iceband", 0x9FE8FF},          // 14
      {"Arctic Wind", 0xBFF4FF},      // 15
      {"Armor", 0xB8C2CC},            // 16
      {"Beserk", 0xE0443A},           // 17
      {"Leech", 0xC03050},            // 18
      {"Shrooms", 0x9AD46A},          // 19
      {"Whirlwind", 0xE0463A},        // 20
      {"Bloodlust", 0xE0463A},        // 21
      {"Bloodrage", 0xE0463A},        // 22
      {"Frenzy", 0xE0463A},           // 23
      {"Shield Bash", 0xE2B64C},      // 24
      {"Iron Skin", 0xE2B64C},        // 25
      {"Rallying Cry", 0xE2B64C},     // 26
      {"Fortitude", 0xE2B64C},        // 27
      {"Charge", 0xE8873A},           // 28
      {"Weapon Master", 0xE8873A},    // 29
      {"Sunder", 0xE8873A},           // 30
      {"Warpath", 0xE8873A},          // 31
      {"Vanish", 0xA98CE6},           // 32
      {"Ambush", 0xA98CE6},           // 33
      {"Shadowstep", 0xA98CE6},       // 34
      {"Lethality", 0xA98CE6},        // 35
      {"Blade Trap", 0x4CC6B4},       // 36
      {"Sharp Blades", 0x4CC6B4},     // 37
      {"Smoke Bomb", 0x4CC6B4},       // 38
      {"Evasion", 0x4CC6B4},          // 39
      {"Venom Fan", 0xB8E04A},        // 40
      {"Envenom", 0xB8E04A},          // 41
      {"Plague Flask", 0xB8E04A},     // 42
      {"Toxicity", 0xB8E04A},         // 43
      {"Fire Bolt", 0xFF7A2A},        // 44
      {"Frost Cone", 0x9FE8FF},       // 45
      {"Arc", 0x7FB4FF},              // 46
      {"Attunement", 0xFFA54A},       // 47
      {"Meteor", 0xFF7A2A},           // 48
      {"Blizzard", 0x9FE8FF},         // 49
      {"Thunderstorm", 0x7FB4FF},     // 50
      {"Frostbite", 0xFFA54A},        // 51
      {"Entangle", 0x5EC45A},         // 52
      {"Mana Flow", 0x5EC45A},        // 53
      {"Grove", 0x5EC45A},            // 54
      {"Thorns", 0x5EC45A},           // 55
      {"Raise Dead", 0x9EE6C8},       // 56
      {"Bone Army", 0x9EE6C8},        // 57
      {"Summon Wraiths", 0x9EE6C8},   // 58
      {"Dark Pact", 0x9EE6C8},        // 59
      {"Hardened Bones", 0x9EE6C8},   // 60
      {"Grave Bond", 0x9EE6C8},       // 61
      {"Red Mist", 0xE0463A},         // 62
      {"Unbreakable", 0xE2B64C},      // 63
      {"Juggernaut", 0xE8873A},       // 64
      {"Shadow Dance", 0xA98CE6},     // 65
      {"Minefield", 0x4CC6B4},        // 66
      {"Pandemic", 0xB8E04A},         // 67
      {"Archmage", 0xFFA54A},         // 68
      {"Wildheart", 0x5EC45A},        // 69
      {"Lich", 0x9EE6C8},             // 70
      {"Shatter", 0xCFF2FF},          // 71
      {"Ignite Gas", 0xC6E03A},       // 72
      {"Overload", 0xFFB347},         // 73
      {"Superconduct", 0x8FD0FF},     // 74
      {"Freeze", 0xBFEFFF},           // 75
      {"Conduction", 0x9FD84A},       // 76
      {"Hemorrhage", 0xD0304A},       // 77
      {"Exposed", 0xB79CFF},          // 78
      {"Raise", 0xE8DCC0},            // 79
      {"Bloom", 0x7EE07A},            // 80
  };
  for (size_t i = 0; i < 81; ++i) {
    EXPECT_EQ(r[i].find("name")->s, want[i].name) << i;
    EXPECT_EQ(r[i].find("color")->i, want[i].colour) << i;
  }
  // The same untouched rows all disappear once rows without damage are left out.
  EXPECT_TRUE(rows(false).empty());
}

// Damage of this run decides first, then that of the last run, then the lower id. Row 71 passes
// rows 0 and 5, which also have 100, through its 50 from the last run. Row 9 with 7 stays ahead of
// row 2 with 0 and 70, so the two amounts are compared in turn and not added.
TEST_F(MeterView, OnlyDealtRowsPassAndTheyComeInTotalOrder) {
  World& w = solo();
  // Writes slot 0, the local player, and puts the same kill count in both runs' tables.
  auto set = [&](size_t row, uint32_t dealt, uint32_t last, uint32_t kills) {
    w.meter_dealt[0][row] = dealt;
    w.meter_last_dealt[0][row] = last;
    w.meter_kills[0][row] = kills;
    w.meter_last_kills[0][row] = kills;
  };
  set(40, 0, 0, 9);  // kills alone do not show
  set(5, 100, 0, 1);
  set(0, 100, 0, 2);  // equal to row 5: the lower id first
  set(71, 100, 50, 0);
  set(30, 4294967295u, 0, 4294967295u);
  set(80, 0, 70, 0);
  set(2, 0, 70, 0);
  set(9, 7, 0, 0);
  // Row 6 has damage in slot 1 alone, so its absence below shows that other players' totals are
  // not mixed in.
  w.meter_dealt[1][6] = 99999;  // another slot's
  EXPECT_EQ(ids(false), (std::vector<int64_t>{30, 71, 0, 5, 9, 2, 80}));
  const Value top = rows(false)[0];
  // The largest 32-bit totals have to stay positive; read as signed 32-bit numbers they would come
  // out as -1.
  EXPECT_EQ(top.find("dealt")->i, 4294967295);
  EXPECT_EQ(top.find("kills")->i, 4294967295);
  EXPECT_EQ(top.find("last_kills")->i, 4294967295);
  EXPECT_EQ(top.find("name")->s, "Sunder");
  const std::vector<int64_t> all = ids(true);
  ASSERT_EQ(all.size(), 81u);
  EXPECT_EQ(std::vector<int64_t>(all.begin(), all.begin() + 7),
            (std::vector<int64_t>{30, 71, 0, 5, 9, 2, 80}));
  // The rows without damage follow by id, leaving out those already placed: 1, then 3, because 2
  // is further up. Row 40 stays among them despite its kills, and the last is 79, since 80 has
  // moved up.
  EXPECT_EQ(all[7], 1);
  EXPECT_EQ(all[8], 3);
  EXPECT_EQ(all.back(), 79);
  // A settled run: what was dealt is last run's, ordered by it.
  for (auto* t : {&w.meter_dealt, &w.meter_kills}) (*t)[0] = {};
  // Removes the earlier last-run values, so that a leftover such as row 71's 50 cannot join the
  // two rows set next.
  w.meter_last_dealt[0] = {};
  w.meter_last_dealt[0][12] = 5;
  w.meter_last_dealt[0][60] = 500;
  EXPECT_EQ(ids(false), (std::vector<int64_t>{60, 12}));
}

// Asking for the zero rows makes no difference here: without a game the answer is an empty array,
// neither nil nor 81 rows of zeros.
TEST_F(MeterView, WithoutAGame) {
  node = idle();
  EXPECT_EQ(call(node, "damage_meter", {Value::boolean(true)}).type, standin::TYPE_ARRAY);
  EXPECT_TRUE(rows(true).empty());
}

}  // namespace
}  // namespace zun
