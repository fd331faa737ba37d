// The damage meter through the stand-in engine: its 81 rows, their names and colours, the filter and the
// order.
#include <gtest/gtest.h>

#include "view_fixture.hpp"

namespace zun {
namespace {

using standin::Value;

class MeterView : public ViewTest {
 protected:
  std::vector<Value> rows(bool include_zero) {
    return call(node, "damage_meter", {Value::boolean(include_zero)}).items;
  }
  std::vector<int64_t> ids(bool include_zero) {
    std::vector<int64_t> out;
    for (const Value& d : rows(include_zero)) out.push_back(d.find("id")->i);
    return out;
  }
};

TEST_F(MeterView, EveryRowWithItsNameAndColour) {
  solo();
  const std::vector<Value> r = rows(true);
  ASSERT_EQ(r.size(), 81u);
  for (size_t i = 0; i < 81; ++i) {
    const Value& d = r[i];
    ASSERT_EQ(d.keys.size(), 7u);
    const char* keys[] = {"id", "name", "color", "dealt", "kills", "last_dealt", "last_kills"};
    for (size_t k = 0; k < 7; ++k) EXPECT_EQ(d.keys[k].s, keys[k]);
    EXPECT_EQ(d.find("id")->i, int64_t(i));
    for (const char* k : {"dealt", "kills", "last_dealt", "last_kills"}) EXPECT_EQ(d.find(k)->i, 0) << i << k;
  }
  struct Case {
    size_t row;
    const char* name;
    int64_t colour;
  } cases[] = {
      {0, "Weapon", 0xD8E6FF},        {1, "Multishot", 0xE8E8F0},    {4, "Bees", 0xFFD23F},
      {17, "Beserk", 0xE0443A},       {19, "Shrooms", 0x9AD46A},     {20, "Whirlwind", 0xE0463A},
      {24, "Shield Bash", 0xE2B64C},  {43, "Toxicity", 0xB8E04A},    {44, "Fire Bolt", 0xFF7A2A},
      {45, "Frost Cone", 0x9FE8FF},   {46, "Arc", 0x7FB4FF},         {47, "Attunement", 0xFFA54A},
      {48, "Meteor", 0xFF7A2A},       {49, "Blizzard", 0x9FE8FF},    {50, "Thunderstorm", 0x7FB4FF},
      {51, "Frostbite", 0xFFA54A},    {52, "Entangle", 0x5EC45A},    {62, "Red Mist", 0xE0463A},
      {68, "Archmage", 0xFFA54A},     {69, "Wildheart", 0x5EC45A},   {70, "Lich", 0x9EE6C8},
      {71, "Shatter", 0xCFF2FF},      {72, "Ignite Gas", 0xC6E03A},  {77, "Hemorrhage", 0xD0304A},
      {79, "Raise", 0xE8DCC0},        {80, "Bloom", 0x7EE07A},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(r[c.row].find("name")->s, c.name) << c.row;
    EXPECT_EQ(r[c.row].find("color")->i, c.colour) << c.row;
  }
  EXPECT_TRUE(rows(false).empty());
}

TEST_F(MeterView, OnlyDealtRowsPassAndTheyComeInTotalOrder) {
  World& w = solo();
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
  w.meter_dealt[1][6] = 99999;  // another slot's
  EXPECT_EQ(ids(false), (std::vector<int64_t>{30, 71, 0, 5, 9, 2, 80}));
  const Value top = rows(false)[0];
  EXPECT_EQ(top.find("dealt")->i, 4294967295);
  EXPECT_EQ(top.find("kills")->i, 4294967295);
  EXPECT_EQ(top.find("last_kills")->i, 4294967295);
  EXPECT_EQ(top.find("name")->s, "Sunder");
  const std::vector<int64_t> all = ids(true);
  ASSERT_EQ(all.size(), 81u);
  EXPECT_EQ(std::vector<int64_t>(all.begin(), all.begin() + 7),
            (std::vector<int64_t>{30, 71, 0, 5, 9, 2, 80}));
  EXPECT_EQ(all[7], 1);
  EXPECT_EQ(all[8], 3);
  EXPECT_EQ(all.back(), 79);
  // A settled run: what was dealt is last run's, ordered by it.
  for (auto* t : {&w.meter_dealt, &w.meter_kills}) (*t)[0] = {};
  w.meter_last_dealt[0] = {};
  w.meter_last_dealt[0][12] = 5;
  w.meter_last_dealt[0][60] = 500;
  EXPECT_EQ(ids(false), (std::vector<int64_t>{60, 12}));
}

TEST_F(MeterView, WithoutAGame) {
  node = idle();
  EXPECT_EQ(call(node, "damage_meter", {Value::boolean(true)}).type, standin::TYPE_ARRAY);
  EXPECT_TRUE(rows(true).empty());
}

}  // namespace
}  // namespace zun
