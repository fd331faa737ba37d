// The party views, through the stand-in engine.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sim/boons/boon_table.hpp"
#include "run_view_fixture.hpp"

namespace zun {
namespace {

using standin::Value;
using Keys = std::vector<std::string>;

std::pair<float, float> xy(const Value& v) { return {v.v[0], v.v[1]}; }

class PartyViews : public RunViewTest {
 protected:
  // Sets both ends of the interpolation, the previous position first: fraction 0 shows (px, py)
  // and fraction 1 shows (x, y).
  void place(PlayerSlot& s, int32_t px, int32_t py, int32_t x, int32_t y) {
    s.prev_x = px;
    s.prev_y = py;
    s.x = x;
    s.y = y;
  }
};

TEST_F(PartyViews, EmptyWithoutAGame) {
  standin::ObjectPtr o = idle();
  // The types are checked as well as the emptiness, so a caller can loop over the results without
  // first testing for a game.
  EXPECT_EQ(call(o, "party").type, standin::TYPE_ARRAY);
  EXPECT_TRUE(call(o, "party").items.empty());
  EXPECT_EQ(call(o, "other_players").type, standin::TYPE_PACKED_VECTOR2_ARRAY);
  EXPECT_TRUE(call(o, "other_players").vec2.empty());
  EXPECT_EQ(xy(call(o, "player_position")), std::make_pair(0.0f, 0.0f));
  EXPECT_EQ(xy(call(o, "nearest_mob_direction", {Value::real(100)})), std::make_pair(0.0f, 0.0f));
}

TEST_F(PartyViews, EntryOfEachPresentPlayer) {
  standin::ObjectPtr o = solo_game();
  World& w = world(o);
  PlayerSlot& p = w.players[0];
  // A negative hp is passed on as it is, not raised to 0.
  p.hp = -3;
  p.max_hp = 140;
  p.out = true;
  // The view gives a fraction in which 90 ticks are the whole: 45 / 90 = 0.5.
  p.revive_ticks = 45;
  p.kills = 12;
  p.aim_x = -7;
  p.aim_y = 3;
  w.boons[0].levels[kBoonBees] = 2;
  // The guard holds while it is greater than the current tick. One above makes slot 0 safe; slot
  // 3, set below to the tick itself, is not.
  w.revive_guard[0] = w.tick + 1;
  // Copying the whole slot also makes slot 3 present. Slots 1 and 2 stay absent and get no entry,
  // so slot 3 is the second item of the list.
  w.players[3] = w.players[0];
  w.players[3].downed = true;
  w.revive_guard[3] = w.tick;
  const Value list = call(o, "party");
  ASSERT_EQ(list.items.size(), 2u);
  const Value& me = list.items[0];
  EXPECT_EQ(keys(me), (Keys{"slot", "me", "pos", "hp", "max_hp", "downed", "out", "safe", "revive", "kills", "aim",
                            "bees"}));
  EXPECT_EQ(field(me, "slot").i, 0);
  EXPECT_TRUE(field(me, "me").b);
  EXPECT_EQ(field(me, "hp").i, -3);
  EXPECT_EQ(field(me, "max_hp").i, 140);
  EXPECT_FALSE(field(me, "downed").b);
  EXPECT_TRUE(field(me, "out").b);
  EXPECT_TRUE(field(me, "safe").b);
  EXPECT_EQ(field(me, "revive").f, 0.5);
  EXPECT_EQ(field(me, "kills").i, 12);
  EXPECT_EQ(xy(field(me, "aim")), std::make_pair(-7.0f, 3.0f));
  EXPECT_EQ(field(me, "bees").i, 2);
  const Value& other = list.items[1];
  EXPECT_EQ(field(other, "slot").i, 3);
  EXPECT_FALSE(field(other, "me").b);
  EXPECT_TRUE(field(other, "downed").b);
  EXPECT_FALSE(field(other, "safe").b);
}

TEST_F(PartyViews, PositionsBetweenTheTicks) {
  standin::ObjectPtr o = solo_game();
  World& w = world(o);
  place(w.players[0], 2560, 5120, 5120, 2560);
  // The copy makes the slot present; `place` then gives it positions of its own.
  w.players[1] = w.players[0];
  place(w.players[1], 25600, 0, 25344, 256);
  w.players[2] = w.players[1];
  w.players[2].downed = true;  // in the party, not among the others
  w.players[4] = w.players[1];
  w.players[4].out = true;  // sat out but standing: still drawn
  place(w.players[4], 0, 0, 2560, 2560);
  struct Case {
    double alpha;
    std::pair<float, float> me, other, out;
  } cases[] = {
      {0.0, {10, 20}, {100, 0}, {0, 0}},
      {1.0, {20, 10}, {99, 1}, {10, 10}},
      {0.5, {15, 15}, {99.5f, 0.5f}, {5, 5}},
  };
  for (const Case& c : cases) {
    engine.set_interpolation_fraction(c.alpha);
    EXPECT_EQ(xy(call(o, "player_position")), c.me) << c.alpha;
    const Value list = call(o, "party");
    // Slots 0, 1, 2 and 4. The downed player counts here, while `other_players` below holds just
    // slots 1 and 4, in slot order.
    ASSERT_EQ(list.items.size(), 4u);
    EXPECT_EQ(xy(field(list.items[0], "pos")), c.me);
    EXPECT_EQ(xy(field(list.items[1], "pos")), c.other);
    const Value others = call(o, "other_players");
    EXPECT_EQ(others.vec2, (std::vector<float>{c.other.first, c.other.second, c.out.first, c.out.second}));
  }
}

TEST_F(PartyViews, AClientDrawsItsOwnPrediction) {
  standin::ObjectPtr hub = hosting_node();
  standin::ObjectPtr c = client_node(server_of(hub).port(), 95);
  NetClient& n = client_of(c);
  // Worked through for x at a fraction of 0.5: the step is 2560 for the position and -100 for the
  // smoothing, half of that is 1230, and added to 2560 + 200 it gives 3990 units.
  n.predicted_pos = {5120, 2560};
  n.previous_pos = {2560, 2560};
  n.smoothing = {100.0f, -50.0f};
  n.previous_smoothing = {200.0f, 0.0f};
  // ((P - P0 + O - O0) x a + P0 + O0) / 256: the smoothed previous position at 0, the smoothed current one
  // at 1.
  const struct {
    double alpha;
    std::pair<float, float> at;
  } cases[] = {
      {0.0, {2760.0f / 256, 2560.0f / 256}},
      {0.5, {3990.0f / 256, 2535.0f / 256}},
      {1.0, {5220.0f / 256, 2510.0f / 256}},
  };
  for (const auto& k : cases) {
    engine.set_interpolation_fraction(k.alpha);
    EXPECT_EQ(xy(call(c, "player_position")), k.at) << k.alpha;
  }
  engine.set_interpolation_fraction(0.5);
  // No world has arrived yet, so the lists are empty and no mob is near, although the prediction
  // already gives a position.
  EXPECT_TRUE(call(c, "party").items.empty());
  EXPECT_TRUE(call(c, "other_players").vec2.empty());
  EXPECT_EQ(xy(call(c, "nearest_mob_direction", {Value::real(1000)})), std::make_pair(0.0f, 0.0f));

  // Waiting for the world alone is not enough: the client's own slot must be present in it, or the
  // party would lack its entry.
  ASSERT_TRUE(drive({hub, c}, [&] { return n.world && n.world->players[n.slot].present; }));
  const Value list = call(c, "party");
  ASSERT_EQ(list.items.size(), 2u);
  for (const Value& e : list.items) {
    if (!field(e, "me").b) continue;
    EXPECT_EQ(field(e, "slot").i, int64_t(n.slot));
    // The client's own entry follows the prediction, like `player_position`, so the two agree at
    // the same fraction.
    EXPECT_EQ(xy(field(e, "pos")), xy(call(c, "player_position")));
  }
  EXPECT_EQ(call(c, "other_players").vec2.size(), 2u);  // the hub's own player
}

TEST_F(PartyViews, NearestMobDirection) {
  standin::ObjectPtr o = solo_game(12);
  World& w = world(o);
  MobTable& m = w.mobs;
  // Clears the mobs of the generated floor, so that only the rows set below can be chosen.
  std::fill(m.alive.begin(), m.alive.end(), uint8_t{0});
  const int32_t px = 40000, py = 40000;
  w.players[0].x = px;
  w.players[0].y = py;
  const auto mob = [&](size_t row, int32_t dx, int32_t dy, uint8_t windup) {
    m.alive[row] = 1;
    m.x[row] = px + dx;
    m.y[row] = py + dy;
    m.windup[row] = windup;
  };
  const auto toward = [&](double range) { return xy(call(o, "nearest_mob_direction", {Value::real(range)})); };
  mob(2, 25600, 0, 14);  // winding up at 100 px: 10000 / 16 = 625 squared px
  mob(5, 0, 7680, 0);    // quiet at 30 px: 900
  const double inf = std::numeric_limits<double>::infinity();
  // The range is tested on the true distance, the choice on the weighted one. At 120 both mobs are
  // in reach and 625 beats 900, so the one winding up wins; at 90 it is out of reach and the quiet
  // one is chosen. The sign of the range does not matter, NaN finds nobody, and 1e300, whose
  // square overflows a double, still reaches both.
  struct Case {
    double range;
    std::pair<float, float> dir;
  } cases[] = {
      {120, {1, 0}},  {-120, {1, 0}}, {90, {0, 1}}, {100, {0, 1}},  // the wind-up at exactly the range is out
      {100.004, {1, 0}}, {0, {0, 0}},  {29.99, {0, 0}}, {std::nan(""), {0, 0}}, {inf, {1, 0}}, {-inf, {1, 0}},
      {1e30, {1, 0}},  {1e300, {1, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(toward(c.range), c.dir) << c.range;
  // Equal weights keep the earlier row.
  m.windup[2] = 0;
  // Row 7 is 100 px to the left, as far as row 2 is to the right, and row 5 moves out to about 117
  // px so that it cannot win.
  mob(7, -25600, 0, 0);
  mob(5, 0, 30000, 0);
  EXPECT_EQ(toward(200), std::make_pair(1.0f, 0.0f));
  // 3000 and 4000 make a length of 5000 units, about 19.5 px, so this mob is the nearest and its
  // direction is 3000 / 5000 = 0.6 and -4000 / 5000 = -0.8.
  mob(1, 3000, -4000, 0);
  EXPECT_EQ(toward(200), std::make_pair(0.6f, -0.8f));
  // A chosen mob on the player's own spot gives no direction.
  mob(0, 0, 0, 0);
  EXPECT_EQ(toward(200), std::make_pair(0.0f, 0.0f));
}

// Positions far apart: the squares of 33-bit differences and their sum stay in range.
TEST_F(PartyViews, NearestMobAcrossTheWholeCoordinateRange) {
  standin::ObjectPtr o = solo_game(4);
  World& w = world(o);
  MobTable& m = w.mobs;
  std::fill(m.alive.begin(), m.alive.end(), uint8_t{0});
  // Each difference is 4294967295. In 32 bits it would wrap to -1 and turn the direction round,
  // and the two squares add up to more than 64 bits can hold.
  w.players[0].x = INT32_MIN;
  w.players[0].y = INT32_MIN;
  m.alive[1] = 1;
  m.x[1] = INT32_MAX;
  m.y[1] = INT32_MAX;
  const auto dir = xy(call(o, "nearest_mob_direction", {Value::real(std::numeric_limits<double>::infinity())}));
  EXPECT_NEAR(dir.first, std::sqrt(0.5f), 1e-6);
  EXPECT_NEAR(dir.second, std::sqrt(0.5f), 1e-6);
}

TEST_F(PartyViews, ALocalSlotOutOfRange) {
  standin::ObjectPtr hub = hosting_node();
  // Set directly on the host's game, to reach a slot index outside the player table.
  std::get<HostGame>(horde(hub).game).own_slot = 9;
  // Drops earlier messages, so that those found below come from the two failed calls.
  engine.clear_errors();
  EXPECT_FALSE(engine.call(hub, "player_position", {}).ok());
  EXPECT_FALSE(engine.call(hub, "nearest_mob_direction", {Value::real(10)}).ok());
  EXPECT_FALSE(engine.take_errors().empty());
  // The lists only compare slots with it.
  EXPECT_TRUE(engine.call(hub, "party", {}).ok());
  EXPECT_TRUE(engine.call(hub, "other_players", {}).ok());
}

}  // namespace
}  // namespace zun
