// The effects view through the stand-in engine: effect records, bolts and trails, bees, fairies and the
// pressure record.
#include <gtest/gtest.h>

#include "sim/boons/boon_table.hpp"
#include "view_fixture.hpp"

namespace zun {
namespace {

using standin::Value;

// Fixture for the views that return flat float arrays, in which records of a fixed length follow
// one another.
class FxView : public ViewTest {
 protected:
  std::vector<float> floats(std::string_view method, std::vector<Value> args = {}) {
    return call(node, method, args).f32;
  }
};

TEST_F(FxView, EffectRecordsScaleThePositionKindsAndMarkTheirOwner) {
  World& w = solo();
  w.events.clear();
  w.tick = 100;
  // The fields are tick, x, y, two values whose meaning depends on the kind, a player slot, one
  // more number and the kind.
  w.events.push({90, 2560, -512, 7, 9, 0, 0, FX_DEATH});  // too old for the walk below
  w.events.push({100, 512, 256, 2560, -2560, 255, 3, FX_STING});
  w.events.push({100, 0, 0, 2560, 512, 2, 0, FX_HEAL});
  w.events.push({99, 256, 0, 1024, 0, 0, 0, FX_SPIT});
  w.events.push({101, 0, 0, 0, 0, 1, 0, FX_BURST});  // stamped after the world's tick: age 0
  const std::vector<float> r = floats("effects", {Value::integer(1)});
  // A record is kind, age in ticks, x, y, the two kind-dependent values and an ownership mark,
  // newest event first. Positions are divided by 256, so 512 gives 2. The pair is divided too for
  // FX_SPIT (1024 gives 4) and FX_STING (2560 gives 10), while FX_HEAL keeps 2560 and 512 as they
  // are. The mark is 1 for the local slot, 0 for another and 0.5 for slot 255.
  const std::vector<float> want = {
      FX_BURST, 0, 0, 0, 0, 0, 0,               //
      FX_SPIT, 1, 1, 0, 4, 0, 1,                //
      FX_HEAL, 0, 0, 0, 2560, 512, 0,           // another slot's event
      FX_STING, 0, 2, 1, 10, -10, 0.5f,         // no player
  };
  EXPECT_EQ(r, want);
  // The age limit is inclusive: the event of tick 90 is exactly 10 ticks old, so all five come
  // back.
  EXPECT_EQ(floats("effects", {Value::integer(10)}).size(), 5u * 7);
}

TEST_F(FxView, EffectAgesBoundTheWalk) {
  World& w = solo();
  w.events.clear();
  w.tick = 50;
  w.events.push({50, 0, 0, 0, 0, 0, 0, FX_WAKE});
  // This event is 5 ticks old and hides the one pushed before it until the limit reaches 5.
  w.events.push({45, 0, 0, 0, 0, 0, 0, FX_WAKE});
  w.events.push({50, 0, 0, 0, 0, 0, 0, FX_FROST});
  EXPECT_TRUE(floats("effects", {Value::integer(-1)}).empty());
  // Only the newest: the walk stops at the first older event, though an earlier one is of this tick.
  const std::vector<float> now = floats("effects", {Value::integer(0)});
  ASSERT_EQ(now.size(), 7u);
  EXPECT_EQ(now[0], FX_FROST);
  EXPECT_EQ(floats("effects", {Value::integer(4)}).size(), 7u);
  EXPECT_EQ(floats("effects", {Value::integer(5)}).size(), 21u);
}

TEST_F(FxView, EffectsAreMineOnTheHostsOwnSlot) {
  World& w = hosting(2);
  w.events.clear();
  w.events.push({w.tick, 0, 0, 0, 0, 2, 0, FX_HEAL});
  w.events.push({w.tick, 0, 0, 0, 0, 0, 0, FX_HEAL});
  const std::vector<float> r = call(host, "effects", {Value::integer(0)}).f32;
  ASSERT_EQ(r.size(), 14u);
  // Newest first puts slot 0's event in the first record and the host's own in the second, whose
  // mark is at 7 + 6 = 13.
  EXPECT_EQ(r[6], 0.0f);
  EXPECT_EQ(r[13], 1.0f);
}

TEST_F(FxView, BoltsLieBetweenTheirTicks) {
  World& w = solo();
  w.bolts = BoltTable::make();
  // Gives a bolt a last move equal to its velocity: 1280 by 256 units, or 5 by 1 pixels.
  auto put = [&](size_t i, int32_t x, int32_t y, int16_t life, uint8_t owner, uint8_t kind) {
    w.bolts.prev_x[i] = x - 1280;
    w.bolts.prev_y[i] = y - 256;
    w.bolts.x[i] = x;
    w.bolts.y[i] = y;
    w.bolts.vx[i] = 1280;
    w.bolts.vy[i] = 256;
    w.bolts.life[i] = life;
    w.bolts.owner[i] = owner;
    w.bolts.kind[i] = kind;
  };
  put(3, 2560, 512, 10, 0, BOLT_ARROW);
  put(1, 99999, 99999, 0, 0, BOLT_ARROW);  // a free slot, whatever it holds
  put(7, -2560, 0, 1, 4, BOLT_FIREBALL);
  engine.set_interpolation_fraction(0.0);
  EXPECT_EQ(call(node, "bolts").vec2, (std::vector<float>{5, 1, -15, -1}));
  // A trail is head x and y, tail x and y, the ownership mark and the kind. The tail is the head
  // less one tick of velocity, 5 - 5 = 0 for the arrow's x. At fraction 0.25 the head is at 5 +
  // 0.25 x 5 = 6.25 and the tail at 1.25.
  EXPECT_EQ(floats("bolt_trails"),
            (std::vector<float>{5, 1, 0, 0, 1, BOLT_ARROW, -15, -1, -20, -2, 0, BOLT_FIREBALL}));
  engine.set_interpolation_fraction(1.0);
  EXPECT_EQ(call(node, "bolts").vec2, (std::vector<float>{10, 2, -10, 0}));
  engine.set_interpolation_fraction(0.25);
  EXPECT_EQ(floats("bolt_trails"), (std::vector<float>{6.25f, 1.25f, 1.25f, 0.25f, 1, BOLT_ARROW,  //
                                                      -13.75f, -0.75f, -18.75f, -1.75f, 0, BOLT_FIREBALL}));
}

TEST_F(FxView, ClientBoltsComeFromTheSessionsDrawList) {
  const standin::ObjectPtr h = idle();
  std::optional<NetClient> c = NetClient::connect("127.0.0.1:9", 1, 1);
  ASSERT_TRUE(c);
  SimConfig config;
  config.mob_count = 5;
  config.width_px = config.height_px = 2048;
  c->world = create(config);
  // The local player is slot 1, which makes the fireball of owner 0 someone else's.
  c->slot = 1;
  BoltTable& b = c->world->bolts;
  b.x[0] = b.prev_x[0] = 2560;
  b.vx[0] = 256;
  b.life[0] = 30;
  b.owner[0] = 0;
  b.kind[0] = BOLT_FIREBALL;
  c->predicted_bolts.push_back({5120, 512, 512, 0, BOLT_ARROW});
  horde(h).game = ClientGame{std::make_unique<NetClient>(std::move(*c))};
  engine.set_interpolation_fraction(0.5);
  // A predicted bolt has no stored previous position, so its velocity stands in: the arrow is at
  // 5120 / 256 = 20 and moves 2 pixels a tick, which puts it at 19 halfway. The fireball did not
  // move and stays at 10.
  EXPECT_EQ(call(h, "bolts").vec2, (std::vector<float>{10, 0, 19, 2}));
  // The predicted bolt is the local player's before the host confirms it.
  EXPECT_EQ(call(h, "bolt_trails").f32,
            (std::vector<float>{10, 0, 9, 0, 0, BOLT_FIREBALL, 19, 2, 17, 2, 1, BOLT_ARROW}));
}

TEST_F(FxView, BeesOfEveryPlayer) {
  World& w = solo();
  for (BoonState& b : w.boons) b.bees = {};
  Bee& bee = w.boons[1].bees[2];
  bee = {512, 1024, 256, -512, -1, 0, 1};
  // ability_scratch serves as the bee's position one tick earlier: halfway from 0, 0 to 512, 1024
  // is 1, 2 in pixels.
  w.boons[1].ability_scratch[2] = {0, 0};
  w.boons[0].bees[4] = {2560, 0, 0, 0, -1, 0, 1};
  w.boons[0].ability_scratch[4] = {2560, 0};
  w.boons[0].bees[0] = {9999, 9999, 9, 9, -1, 0, 0};  // inactive
  engine.set_interpolation_fraction(0.5);
  EXPECT_EQ(floats("bees"), (std::vector<float>{10, 0, 0, 0, 1,  //
                                               1, 2, 1, -2, 0}));
}

TEST_F(FxView, FairiesCircleTheirPlayers) {
  World& w = solo();
  for (BoonState& b : w.boons) b.levels = {};
  PlayerSlot& s = w.players[0];
  s.x = s.prev_x = s.y = s.prev_y = 40960;
  w.boons[0].levels[kBoonFairy] = 1;
  w.boons[2].levels[kBoonFairy] = 3;  // nobody in slot 2
  w.tick = 0;
  // Tick 0: now 20 px to the right; the tick before wraps to 4294967295, angle step 63 at radius 8960.
  engine.set_interpolation_fraction(0.0);
  EXPECT_EQ(floats("fairies"), (std::vector<float>{(40960 + 8925) / 256.0f, (40960 - 875) / 256.0f, 1}));
  engine.set_interpolation_fraction(1.0);
  EXPECT_EQ(floats("fairies"), (std::vector<float>{180, 160, 1}));
  // Tick 77, slot 3 at level 5, moving: radii 25088 now and 25600 before, angle steps 37 and 36.
  PlayerSlot& t = w.players[3];
  t.present = true;
  t.prev_x = 50000;
  t.x = 51200;
  t.prev_y = -2000;
  t.y = -3000;
  w.boons[3].levels[kBoonFairy] = 5;
  w.boons[0].levels[kBoonFairy] = 0;
  w.tick = 77;
  engine.set_interpolation_fraction(0.3);
  // Each tick's place is the player's position in that tick plus that tick's own offset on the
  // circle. The result lies 0.3 of the way from the old place to the new one, divided by 256.
  EXPECT_EQ(floats("fairies"), (std::vector<float>{105.9593734741211f, -49.677345275878906f, 0}));
}

TEST_F(FxView, ThreatReadsTheStoredPressure) {
  solo();
  Horde& h = horde(node);
  h.last_pressure = {};
  for (double r : {50.0, 500.0}) {
    const Value d = call(node, "threat", {Value::real(r)});
    EXPECT_EQ(keys(d), (std::vector<std::string>{"dir", "strength", "count", "windups"}));
  }
  h.last_pressure = {0.6f, -0.8f, 7, 2, 1.25f};
  const Value a = call(node, "threat", {Value::real(50.0)});
  // The radius has no effect on the answer, which comes from last_pressure alone.
  EXPECT_EQ(a, call(node, "threat", {Value::real(500.0)}));
  EXPECT_EQ(a.find("dir")->v[0], 0.6f);
  EXPECT_EQ(a.find("dir")->v[1], -0.8f);
  EXPECT_EQ(a.find("strength")->f, 1.25);
  EXPECT_EQ(a.find("count")->i, 7);
  EXPECT_EQ(a.find("windups")->i, 2);
  EXPECT_EQ(call(node, "pressure", {Value::real(1.0)}).i, 7);
}

TEST_F(FxView, WithoutAGame) {
  node = idle();
  for (const char* m : {"bolt_trails", "bees", "fairies"}) EXPECT_TRUE(floats(m).empty()) << m;
  EXPECT_TRUE(floats("effects", {Value::integer(100)}).empty());
  EXPECT_TRUE(call(node, "bolts").vec2.empty());
  // A value of another type could also have an empty vec2, so the type is checked separately.
  EXPECT_EQ(call(node, "bolts").type, standin::TYPE_PACKED_VECTOR2_ARRAY);
  const Value t = call(node, "threat", {Value::real(0)});
  EXPECT_EQ(t.find("dir")->v[0], 0.0f);
  EXPECT_EQ(t.find("strength")->f, 0.0);
  EXPECT_EQ(t.find("count")->i, 0);
  EXPECT_EQ(t.find("windups")->i, 0);
  EXPECT_EQ(call(node, "pressure", {Value::real(0)}).i, 0);
}

}  // namespace
}  // namespace zun
