// Pet views through the stand-in engine: the local pet's dictionary, the draw records and the debug set.
#include <gtest/gtest.h>

#include "view_fixture.hpp"

namespace zun {
namespace {

using standin::Value;

// Every test here calls solo() before info(), then changes the world through references and asks
// again, so one test can check many states of one pet.
class PetView : public ViewTest {
 protected:
  Value info() { return call(node, "pet_info"); }
};

TEST_F(PetView, ANewPlayersEgg) {
  solo();
  const Value d = info();
  // The whole vector is compared, so the order of the keys is fixed as well as the set: a new key
  // fails here until it is added in its place.
  EXPECT_EQ(keys(d), (std::vector<std::string>{"has", "stage", "row", "name", "mood", "sulking", "growth",
                                               "can_pet", "style", "next", "neglect"}));
  EXPECT_TRUE(d.find("has")->b);
  EXPECT_EQ(d.find("stage")->i, 0);
  EXPECT_EQ(d.find("row")->i, 0);
  EXPECT_EQ(d.find("name")->s, "Gate Egg");
  // Compared exactly with the double 0.8; a share worked out in float and then widened would
  // differ.
  EXPECT_EQ(d.find("mood")->f, 0.8);
  EXPECT_FALSE(d.find("sulking")->b);
  // Shares of no kills have to come out as zeros, since a NaN from 0/0 would not equal anything.
  EXPECT_EQ(d.find("style")->f32, (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(d.find("next")->i, 1);
  EXPECT_EQ(d.find("neglect")->f, 0.0);
}

TEST_F(PetView, NoPetShowsOnlyTheFlag) {
  World& w = solo();
  // A default Pet has exists unset, which is what makes the dictionary shrink to the single flag.
  w.pets[0] = Pet{};
  const Value d = info();
  ASSERT_EQ(d.keys.size(), 1u);
  EXPECT_FALSE(d.find("has")->b);
  // The idle node gives an empty dictionary without even "has", so callers must allow for the key
  // being missing.
  const standin::ObjectPtr none = idle();
  EXPECT_TRUE(call(none, "pet_info").keys.empty());
  EXPECT_TRUE(call(none, "pets_draw").f32.empty());
}

TEST_F(PetView, RowsAndNamesByStageAndLine) {
  World& w = solo();
  Pet& p = w.pets[0];
  struct Case {
    uint8_t stage, line;
    int64_t row;
    const char* name;
  } cases[] = {
      {0, 3, 0, "Gate Egg"},   {1, 2, 1, "Flitling"},    {2, 0, 2, "Grumplet"},   {2, 1, 2, "Embercub"},
      {2, 2, 3, "Skyquill"},   {2, 3, 4, "Glimmote"},    {2, 4, 5, "Grumplet"},   {3, 0, 6, "Sulkhorn"},
      {3, 1, 6, "Cindermaw"},  {3, 2, 7, "Galewing"},    {3, 3, 8, "Starweaver"}, {3, 4, 9, "Sulkhorn"},
  };
  for (const Case& c : cases) {
    p.stage = c.stage;
    p.line = c.line;
    const Value d = info();
    EXPECT_EQ(d.find("row")->i, c.row) << int(c.stage) << "/" << int(c.line);
    EXPECT_EQ(d.find("name")->s, c.name) << int(c.stage) << "/" << int(c.line);
  }
  // A stored line beyond the table fails the call, and the node answers again afterwards.
  p.line = 5;
  // Drops earlier errors, so that whatever take_errors() returns below comes from this call.
  engine.clear_errors();
  EXPECT_FALSE(engine.call(node, "pet_info", {}).ok());
  EXPECT_FALSE(engine.take_errors().empty());
  p.line = 1;
  EXPECT_EQ(info().find("name")->s, "Cindermaw");
}

TEST_F(PetView, MoodGrowthStyleAndTheNextLine) {
  World& w = solo();
  Pet& p = w.pets[0];
  p.stage = 0;
  p.mood = 100;
  EXPECT_FALSE(info().find("sulking")->b);  // an egg never sulks
  p.stage = 1;
  p.mood = 299;
  EXPECT_TRUE(info().find("sulking")->b);
  p.mood = 300;
  EXPECT_FALSE(info().find("sulking")->b);
  // The divisor depends on the stage: 600 / 400 = 1.5 at stage 1, 600 / 1500 = 0.4 at stage 2 and
  // 15 / 30 = 0.5 for the egg. The last stage reads 1.0 even with 15 kills.
  p.stage_kills = 600;
  EXPECT_EQ(info().find("growth")->f, 1.5);  // not clamped
  p.stage = 2;
  EXPECT_EQ(info().find("growth")->f, 0.4);
  p.stage = 0;
  p.stage_kills = 15;
  EXPECT_EQ(info().find("growth")->f, 0.5);
  p.stage = 3;
  EXPECT_EQ(info().find("growth")->f, 1.0);

  // The largest kill count picks the line and a tie goes to the earlier one: 5, 5, 2 gives 1 and
  // 2, 5, 5 gives 2. Neglect of 2700 or more overrides the kills with 4, and its share stops at
  // 1.0.
  struct Case {
    uint32_t melee, bow, other, neglect;
    int64_t next;
    double neglect_share;
  } cases[] = {
      {5, 5, 2, 0, 1, 0.0},   {2, 5, 5, 0, 2, 0.0},     {2, 2, 5, 2699, 3, 2699 / 2700.0},
      {9, 0, 0, 2700, 4, 1.0}, {0, 0, 0, 99999, 4, 1.0},
  };
  for (const Case& c : cases) {
    p.melee_kills = c.melee;
    p.bow_kills = c.bow;
    p.other_kills = c.other;
    p.neglect = c.neglect;
    const Value d = info();
    EXPECT_EQ(d.find("next")->i, c.next) << c.melee << " " << c.bow << " " << c.other;
    EXPECT_EQ(d.find("neglect")->f, c.neglect_share);
  }
  p.melee_kills = 1;
  p.bow_kills = 2;
  p.other_kills = 5;
  EXPECT_EQ(info().find("style")->f32, (std::vector<float>{0.125f, 0.25f, 0.625f}));
  p.melee_kills = p.bow_kills = p.other_kills = UINT32_MAX;  // the sum does not wrap
  // A sum wrapped to 32 bits would be 2^32 - 3, making each share about 1 instead of a third.
  EXPECT_EQ(info().find("style")->f32, (std::vector<float>{1.0f / 3, 1.0f / 3, 1.0f / 3}));
}

TEST_F(PetView, PetsToDraw) {
  World& w = solo();
  // Empties every slot first, so the records below come only from the pets set up here.
  for (size_t s = 0; s < kPlayers; ++s) w.pets[s] = Pet{};
  Pet& a = w.pets[0];
  a.exists = true;
  a.prev_x = 2560;
  a.x = 5120;
  a.prev_y = a.y = 256;
  a.mood = 250;
  a.stage = 3;
  a.line = 2;
  a.fetch_target = 4;
  Pet& b = w.pets[4];
  // The copy keeps the position, so the two records differ only through slot, mood, stage and
  // fetch_target.
  b = a;
  b.mood = 1000;
  b.stage = 0;
  b.fetch_target = 0;
  w.players[4].present = true;
  w.pets[5].exists = true;  // its player is absent
  engine.set_interpolation_fraction(0.0);
  EXPECT_EQ(call(node, "pets_draw").f32, (std::vector<float>{10, 1, 0, 7, 0.25f, 1, 1, 1,  //
                                                             10, 1, 4, 0, 1, 0, 0, 0}));
  // Fraction 0 showed prev_x and fraction 1 shows x, 5120 / 256 = 20. Index 8 is where the second
  // record starts.
  engine.set_interpolation_fraction(1.0);
  const std::vector<float> r = call(node, "pets_draw").f32;
  ASSERT_EQ(r.size(), 16u);
  EXPECT_EQ(r[0], 20.0f);
  EXPECT_EQ(r[8], 20.0f);
}

TEST_F(PetView, DebugPetClampsAndNeedsASoloGame) {
  World& w = solo();
  Pet& p = w.pets[0];
  // A copy, because p refers to the live pet that the call changes.
  const Pet before = p;
  EXPECT_TRUE(call(node, "debug_pet", {Value::integer(9), Value::integer(-3), Value::integer(5000)}).b);
  EXPECT_EQ(p.stage, 3);
  EXPECT_EQ(p.line, 0);
  EXPECT_EQ(p.mood, 1000);
  EXPECT_EQ(p.exists, before.exists);
  EXPECT_EQ(p.stage_kills, before.stage_kills);
  EXPECT_EQ(info().find("name")->s, "Sulkhorn");
  EXPECT_EQ(info().find("row")->i, 6);
  EXPECT_TRUE(call(node, "debug_pet", {Value::integer(-1), Value::integer(9), Value::integer(-7)}).b);
  EXPECT_EQ(p.stage, 0);
  EXPECT_EQ(p.line, 4);
  EXPECT_EQ(p.mood, 0);
  EXPECT_FALSE(horde(node).replay_base.has_value());

  const World& hw = hosting(0);
  const Pet host_pet = hw.pets[0];
  // These values are all in range, so the refusal comes from hosting and not from the arguments.
  EXPECT_FALSE(call(host, "debug_pet", {Value::integer(2), Value::integer(1), Value::integer(10)}).b);
  EXPECT_EQ(hw.pets[0], host_pet);
}

}  // namespace
}  // namespace zun
