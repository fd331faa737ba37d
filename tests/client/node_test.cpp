/*
 * Runs a bare Horde frame by frame and checks it against the simulation beneath it. Input goes in
 * through set_input, physics_process turns it into one tick of the solo world, and an ordinary
 * tick adds one entry to the log. Joining a character or equipping the debug weapon instead takes
 * a replay base and leaves the log empty. The settings are used when ready() starts the game, so
 * the tests fill them in before that call.
 */
#include <gtest/gtest.h>

#include "client/input.hpp"
#include "sim/character/blob.hpp"
#include "sim/codec/snapshot.hpp"
#include "sim/tick/tick.hpp"
#include "standin_fixture.hpp"

namespace zun {
namespace {

// A node made outside the engine's create (no engine object): its engine object calls do nothing, its game
// runs. Its values are the engine's, so the engine runs (linked in).
class HordeNode : public LinkedEngine {};

TEST_F(HordeNode, SoloFramesStepTheWorldAsDirectSteppingDoes) {
  Horde h;
  h.mob_count = 200;
  h.seed = 99;
  h.ready();
  ASSERT_TRUE(h.is_solo());
  EXPECT_EQ(h.instance_count, 200u);
  EXPECT_EQ(h.instance_buffer.size(), 200 * 16);

  SimConfig c;
  c.obstacles = 40;
  c.mob_count = 200;
  c.seed = 99;
  // The size, obstacles, mobs and seed have to equal those of the node's own game, or the digests
  // would differ from the start.
  c.width_px = c.height_px = 2048;
  World direct = create(c);
  int dodge_left = 0;
  for (int f = 0; f < 300; ++f) {
    const float x = float(f % 7) / 3.0f - 1.0f;
    const bool fire = f % 5 == 0;
    const bool dodge = f % 40 == 0;
    set_input(h, {x, 0.5f}, {1.0f, x}, fire, dodge ? BTN_DODGE : 0);
    h.physics_process(1.0 / 30);

    // A dodge press given to set_input is held for three ticks, so the direct input repeats it:
    // the press on frame 40 sets the button on frames 40, 41 and 42.
    if (dodge) dodge_left = 3;
    PlayerInput in;
    in.buttons = uint16_t((fire ? BTN_FIRE : 0) | (dodge_left > 0 ? BTN_DODGE : 0));
    if (dodge_left > 0) --dodge_left;
    in.move_x = axis_byte(x);
    in.move_y = axis_byte(0.5);
    std::tie(in.aim_x, in.aim_y) = quantise_aim(1.0, x);
    step(direct, TickInput::solo(in));
    // Compared at frames 29, 59 and so on up to 299; a first failure at 59 puts the divergence in
    // frames 30 to 59.
    if (f % 30 == 29) {
      ASSERT_EQ(state_digest(*h.current_world()), state_digest(direct)) << "frame " << f;
    }
  }
  EXPECT_EQ(h.solo()->log.size(), 300u);  // no rebase happened
  EXPECT_FALSE(h.replay_base.has_value());
}

TEST_F(HordeNode, GameStartClampsTheSettings) {
  Horde h;
  h.mob_count = -5;
  h.arena = true;
  h.start_depth = 7;
  h.debug_boon_level = 9;
  h.debug_loot = 200;
  h.ready();
  const World* w = h.current_world();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->config.mob_count, 0u);
  EXPECT_EQ(w->config.start_depth, 0u);
  EXPECT_EQ(w->config.open_field, 1);
  EXPECT_EQ(w->config.debug_boons, 5);
  EXPECT_EQ(w->config.debug_loot, 60);
  EXPECT_EQ(w->config.obstacles, 40u);
  EXPECT_EQ(w->config.width_px, 2048u);
  EXPECT_EQ(h.instance_count, 0u);
  Horde g;
  g.debug_loot = -3;
  g.start_depth = -2;
  g.mob_count = 10;
  g.ready();
  EXPECT_EQ(g.current_world()->config.debug_loot, 0);
  EXPECT_EQ(g.current_world()->config.start_depth, 0u);
}

TEST_F(HordeNode, WithoutAGameFramesOnlyRunDownCountdownsAndRepeats) {
  Horde h;
  set_input(h, {}, {}, false, BTN_FIRE);
  EXPECT_EQ(h.press_countdowns[0], 7);
  // Seven frames against four repeats: the counter has to stop at 0 and not go below it.
  h.command.repeats = 4;
  for (int f = 0; f < 7; ++f) h.physics_process(1.0 / 30);
  EXPECT_EQ(h.press_countdowns[0], 0);
  EXPECT_EQ(h.command.repeats, 0);
  EXPECT_EQ(h.step_us, 0u);
  EXPECT_EQ(h.avg_step_us, 0.0);
  EXPECT_TRUE(h.events.empty());
}

TEST_F(HordeNode, AHandedInCharacterJoinsOnTheFirstFrameAndTakesABase) {
  Horde maker;
  maker.mob_count = 10;
  maker.ready();
  for (int f = 0; f < 3; ++f) maker.physics_process(1.0 / 30);
  World& mw = *maker.solo()->world;
  mw.players[0].gold = 1234;
  const std::vector<uint8_t> blob = character_blob(mw, 0);

  Horde h;
  h.mob_count = 10;
  h.ready();
  h.pending_character = blob;
  h.physics_process(1.0 / 30);
  EXPECT_EQ(h.current_world()->players[0].gold, 1234u);
  EXPECT_TRUE(h.replay_base.has_value());
  EXPECT_TRUE(h.solo()->log.empty());
  // After the join a second hand-in is dropped.
  mw.players[0].gold = 99;
  h.pending_character = character_blob(mw, 0);
  h.physics_process(1.0 / 30);
  EXPECT_EQ(h.current_world()->players[0].gold, 1234u);
  EXPECT_FALSE(h.pending_character.has_value());
  // The dropped hand-in takes no new base, so this frame is logged like an ordinary one.
  EXPECT_EQ(h.solo()->log.size(), 1u);
}

TEST_F(HordeNode, DebugWeaponIsEquippedOnceWithABase) {
  Horde h;
  h.mob_count = 10;
  h.debug_weapon = 9;
  h.ready();
  h.physics_process(1.0 / 30);
  ASSERT_TRUE(h.replay_base.has_value());
  EXPECT_TRUE(h.solo()->log.empty());
  // Held as a copy, to compare with the base after the second frame.
  const auto base = *h.replay_base;
  h.physics_process(1.0 / 30);
  EXPECT_EQ(*h.replay_base, base);
  EXPECT_EQ(h.solo()->log.size(), 1u);
}

}  // namespace
}  // namespace zun
