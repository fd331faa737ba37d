// How long a press stays on: the fire press by the weapon of the local player's world, the other bits three
// frames, up to bit 15.
#include <gtest/gtest.h>

#include "client/input.hpp"
#include "sim/combat/weapons.hpp"
#include "sim/gear/gear.hpp"
#include "solo_node.hpp"

namespace zun {
namespace {

using FireCountdown = SoloNode;

// The frames on which the input word carries button bit `bit`, out of the next twenty.
int frames_with(Horde& h, int bit) {
  int n = 0;
  for (int f = 0; f < 20; ++f) n += (PlayerInput::unpack(h.input_word()).buttons >> bit) & 1;
  return n;
}

TEST_F(FireCountdown, HammerAndBowTwoOtherWeaponsTheirAttackInterval) {
  // The attack interval at the base attack speed of 100 % is the weapon's base interval.
  const struct {
    uint8_t weapon;
    int frames;
  } cases[] = {{WEAPON_FISTS, 6},  {WEAPON_SWORD, 10}, {WEAPON_HAMMER, 2},
               {WEAPON_SPEAR, 12}, {WEAPON_DAGGER, 7}, {WEAPON_BOW, 2}};
  Horde& h = horde(node);
  for (const auto& c : cases) {
    equip_weapon_class(world(), 0, c.weapon);
    ASSERT_EQ(world().gear[0].weapon_class, c.weapon);
    world().gear[0].attack_speed = 0;  // the weapon found for the class may carry some
    EXPECT_EQ(fire_countdown(h), c.frames) << int{c.weapon};
    h.press_countdowns = {};
    set_input(h, {}, {}, false, BTN_FIRE);
    EXPECT_EQ(frames_with(h, 0), c.frames) << int{c.weapon};
  }
  // Faster attacks shorten it: sword 10 * 100 / 125 = 8, fists 6 * 100 / 200 = 3; the bow keeps 2.
  equip_weapon_class(world(), 0, WEAPON_SWORD);
  world().gear[0].attack_speed = 25;
  EXPECT_EQ(fire_countdown(h), 8);
  world().gear[0].weapon_class = WEAPON_FISTS;
  world().gear[0].attack_speed = 100;
  EXPECT_EQ(fire_countdown(h), 3);
  world().gear[0].weapon_class = WEAPON_BOW;
  EXPECT_EQ(fire_countdown(h), 2);
}

// A node's values are engine values: the node lives in a linked engine.
class PressCountdown : public LinkedEngine {};

TEST_F(PressCountdown, BitsThirteenToFifteenStayOnThreeFrames) {
  Horde h;
  set_input(h, {}, {}, false, int64_t{0xE000});
  for (int f = 0; f < 3; ++f) {
    const PlayerInput in = PlayerInput::unpack(h.input_word());
    EXPECT_EQ(in.buttons, 0xE000) << f;
    EXPECT_TRUE(in.second_family()) << f;  // bit 13 is the command family's mark
  }
  EXPECT_EQ(PlayerInput::unpack(h.input_word()).buttons, 0);
  for (int bit : {13, 14, 15}) {
    set_input(h, {}, {}, false, int64_t{1} << bit);
    EXPECT_EQ(frames_with(h, bit), 3) << bit;
  }
}

}  // namespace
}  // namespace zun
