#include "sim/combat/meter.hpp"

#include <gtest/gtest.h>

#include "sim/combat/hit.hpp"

namespace zun {
namespace {

TEST(MeterRowColour, BySourceKindAndId) {
  struct Case {
    uint8_t kind, id;
    uint32_t colour;
  };
  const Case cases[] = {
      {0, 0, 0xD8E6FF},                                        // the weapon
      {1, 0, 0xE8E8F0},  {1, 4, 0xFF4A3A},  {1, 18, 0x9AD46A},  // Multishot, Burning Blows, Shrooms
      {2, 0, 0xE0463A},                                        // Whirlwind: the Berserker colour
      {2, 42, 0xE0463A},                                       // Red Mist, a keystone of the same school
      {2, 15, 0xA98CE6},                                       // Lethality: Assassin
      {2, 24, 0xFF7A2A}, {2, 28, 0xFF7A2A},                    // Fire Bolt, Meteor: their own colour
      {2, 25, 0x9FE8FF}, {2, 29, 0x9FE8FF},                    // Frost Cone, Blizzard
      {2, 26, 0x7FB4FF}, {2, 30, 0x7FB4FF},                    // Arc, Thunderstorm
      {2, 27, 0xFFA54A}, {2, 31, 0xFFA54A}, {2, 48, 0xFFA54A},  // Attunement, Frostbite, Archmage
      {2, 35, 0x5EC45A},                                       // Thorns: Druid
      {2, 50, 0x9EE6C8},                                       // Lich: Necromancer
      {3, 0, 0xCFF2FF},  {3, 1, 0xC6E03A},  {3, 2, 0xFFB347},  {3, 3, 0x8FD0FF},  {3, 4, 0xBFEFFF},
      {3, 5, 0x9FD84A},  {3, 6, 0xD0304A},  {3, 7, 0xB79CFF},  {3, 8, 0xE8DCC0},  {3, 9, 0x7EE07A},
      // Anything else is shown as the weapon.
      {1, 19, 0xD8E6FF}, {2, 51, 0xD8E6FF}, {3, 10, 0xD8E6FF}, {4, 0, 0xD8E6FF}, {0, 7, 0xD8E6FF},
  };
  for (const Case& c : cases)
    EXPECT_EQ(meter_row_colour(c.kind, c.id), c.colour) << int{c.kind} << "/" << int{c.id};
}

TEST(MeterRowColour, EveryRowOfTheMeterThroughItsSource) {
  // Rows 44 (Fire Bolt) and 47 (Attunement) share a school but not a colour.
  const auto row_colour = [](uint8_t row) {
    const HitSource s = source_of_row(0, row);
    return meter_row_colour(static_cast<uint8_t>(s.kind), s.id);
  };
  EXPECT_EQ(row_colour(0), 0xD8E6FFu);
  EXPECT_EQ(row_colour(2), 0xFF7A2Au);  // Fireball
  EXPECT_EQ(row_colour(44), 0xFF7A2Au);
  EXPECT_EQ(row_colour(47), 0xFFA54Au);
  EXPECT_EQ(row_colour(68), 0xFFA54Au);  // Archmage
  EXPECT_EQ(row_colour(71), 0xCFF2FFu);
  EXPECT_EQ(row_colour(80), 0x7EE07Au);
}

}  // namespace
}  // namespace zun
