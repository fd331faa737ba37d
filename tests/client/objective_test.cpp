// The objective views and the debug objective tool, through the stand-in engine.
#include <gtest/gtest.h>

#include "sim/codec/snapshot.hpp"
#include "sim/core/fixed.hpp"
#include "sim/objective/objective_step.hpp"
#include "run_view_fixture.hpp"

namespace zun {
namespace {

using standin::Value;
using Keys = std::vector<std::string>;

const Keys kCommon = {"has", "kind", "name", "text", "color", "have", "need", "done", "targets"};

// Takes `a` by value, so kCommon stays as it is. The result keeps the order of both lists, which
// matters because the key lists are compared in order.
Keys with(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
std::pair<float, float> xy(const Value& v) { return {v.v[0], v.v[1]}; }
// Packed points lie flat as x, y, x, y: point 1 is at indexes 2 and 3.
std::pair<float, float> point(const Value& packed, size_t i) { return {packed.vec2[2 * i], packed.vec2[2 * i + 1]}; }

class ObjectiveViews : public RunViewTest {
 protected:
  // A solo node on the first dungeon floor (no boss) whose objective is of `kind`.
  standin::ObjectPtr floor_with(uint8_t kind) {
    // Starts a new game for each depth until one fits, skipping boss floors because they change
    // the name, the text and the keys of the view. ADD_FAILURE does not end the test, so a plain
    // game is returned after it to give the caller a valid object.
    for (int64_t depth = 1; depth < 60; ++depth) {
      standin::ObjectPtr o = solo_game(160, depth, 3);
      const ObjectivePlan& p = world(o).floor_info.objective;
      if (p.kind == kind && p.boss_tier() == 0) return o;
    }
    ADD_FAILURE() << "no floor with objective " << int(kind);
    return solo_game();
  }
  Value info(standin::ObjectPtr o) { return call(o, "objective_info"); }
  // True when the tool accepted the action, which does not mean that anything in the world moved
  // or died.
  bool debug(standin::ObjectPtr o, const char* action) { return call(o, "debug_objective", {Value::string(action)}).b; }
  bool replay_matches(standin::ObjectPtr o) { return field(call(o, "verify_replay"), "match").b; }
  void frames(standin::ObjectPtr o, int n) {
    for (int i = 0; i < n; ++i) engine.physics_process(o, 1.0 / 30);
  }
};

TEST_F(ObjectiveViews, NoneInTheTownOrTheOpenField) {
  EXPECT_TRUE(info(idle()).keys.empty());
  // A running game without an objective still answers, with `has` as its only key. No game at all,
  // or a client that has not been driven to its first world, gives a dictionary without keys, so a
  // reader has to allow for both.
  for (standin::ObjectPtr o : {solo_game(), solo_game(30, 4, 7, true)}) {
    const Value d = info(o);
    EXPECT_EQ(keys(d), Keys{"has"});
    EXPECT_FALSE(field(d, "has").b);
  }
  standin::ObjectPtr hub = hosting_node();
  EXPECT_TRUE(info(client_node(server_of(hub).port(), 81)).keys.empty());
}

TEST_F(ObjectiveViews, KindsNamesAndColours) {
  struct Case {
    uint8_t kind;
    const char* name;
    const char* text;
    int64_t colour;
    Keys extra;
  } cases[] = {
      {0, "Slay the Warden", "A Warden holds the stairs' seal. Hunt it down", 0xFF5A4A, {"warden_alive", "warden"}},
      {1, "Cull the Horde", "Thin the horde to break the seal", 0xE8C04A, {}},
      {2, "Light the Wards", "Stand by each ward stone until it burns", 0x5AE0FF, {"wards", "ward_fill"}},
      {3, "Recover the Keys", "Carriers hold the keys. Kill them, take the keys", 0xFFD25A, {"keys", "key_state"}},
      {4, "Break the Curse", "Open the cursed chest and outlast it", 0xC26BFF, {}},
  };
  for (const Case& c : cases) {
    standin::ObjectPtr o = floor_with(c.kind);
    const Value d = info(o);
    // Compares the whole list, so a missing, additional or reordered key fails.
    EXPECT_EQ(keys(d), with(kCommon, c.extra)) << int(c.kind);
    EXPECT_TRUE(field(d, "has").b);
    EXPECT_EQ(field(d, "kind").i, c.kind);
    EXPECT_EQ(field(d, "name").s, c.name);
    EXPECT_EQ(field(d, "text").s, c.text);
    EXPECT_EQ(field(d, "color").i, c.colour);
    EXPECT_EQ(field(d, "need").i, int64_t(world(o).floor_info.objective.need));
    EXPECT_EQ(field(d, "have").i, int64_t(objective_progress(world(o))));
    // The markers in pixels, not interpolated.
    const ObjectiveMarkers m = objective_markers(world(o));
    const Value& targets = field(d, "targets");
    // Two floats for each marker. This stops the test on a wrong size, before the loop below
    // indexes the array.
    ASSERT_EQ(targets.vec2.size(), 2u * m.count);
    for (size_t i = 0; i < m.count; ++i)
      EXPECT_EQ(point(targets, i), std::make_pair(float(m.at[i].x) / 256, float(m.at[i].y) / 256));
  }
}

// The name depends on the boss tier and on the kind of the mob in the first target row. Kinds 11
// and 12 have a name of their own in each tier; the other kinds tried here give Bone Herald in
// tier 1 and The Gravewright in tier 2.
TEST_F(ObjectiveViews, BossNames) {
  struct Case {
    uint8_t tier, mob_kind;
    const char* name;
  } cases[] = {
      {1, 11, "Defeat Bog Matron"},      {2, 11, "Defeat The Mire Queen"}, {1, 10, "Defeat Bone Herald"},
      {2, 12, "Defeat The Ember Tyrant"}, {1, 12, "Defeat Cinder Hound"},  {1, 3, "Defeat Bone Herald"},
      {2, 0, "Defeat The Gravewright"},
  };
  standin::ObjectPtr o = floor_with(OBJ_WARDEN);
  World& w = world(o);
  ObjectivePlan& plan = w.floor_info.objective;
  for (const Case& c : cases) {
    // The plan and the mob row are edited in place in one world, since the view reads both afresh
    // on each call.
    plan.boss_mode = c.tier;
    w.mobs.kind[plan.target_rows[0]] = c.mob_kind;
    const Value d = info(o);
    // `boss` stands between `text` and `color`, so the list is written out here instead of being
    // built from kCommon.
    EXPECT_EQ(keys(d), with({"has", "kind", "name", "text", "boss", "color", "have", "need", "done", "targets"},
                            {"warden_alive", "warden"}));
    EXPECT_EQ(field(d, "name").s, c.name);
    EXPECT_EQ(field(d, "text").s, "The boss holds the stairs' seal. Read the ground, and bring it down");
    EXPECT_EQ(field(d, "boss").i, c.tier);
    EXPECT_EQ(field(d, "color").i, 0xFF5A4A);
  }
}

TEST_F(ObjectiveViews, CullProgress) {
  standin::ObjectPtr o = floor_with(OBJ_HORDE);
  World& w = world(o);
  const uint32_t need = w.floor_info.objective.need;
  // Keeps need - 1 above zero, so that the partial count below differs from the starting one.
  ASSERT_GT(need, 2u);
  EXPECT_EQ(field(info(o), "have").i, 0);
  // Progress counts from the kills at the start of the floor and is capped at the need. With a
  // need of 50, 49 kills read as 49 and 59 read as 50.
  w.kill_count = w.objective_state.kills_at_start + need - 1;
  EXPECT_EQ(field(info(o), "have").i, need - 1);
  w.kill_count = w.objective_state.kills_at_start + need + 9;
  EXPECT_EQ(field(info(o), "have").i, need);
  // Once met, `have` is the need whatever the count.
  w.kill_count = w.objective_state.kills_at_start;
  w.objective_state.done = true;
  const Value d = info(o);
  EXPECT_EQ(field(d, "have").i, need);
  EXPECT_TRUE(field(d, "done").b);
  EXPECT_TRUE(field(d, "targets").vec2.empty());
}

TEST_F(ObjectiveViews, WardFills) {
  standin::ObjectPtr o = floor_with(OBJ_WARDS);
  World& w = world(o);
  const ObjectivePlan& plan = w.floor_info.objective;
  // A ward is full at 75: 30 gives 30 / 75 = 0.4, 74 is still unlit, and only the 75 counts
  // towards `have`.
  const uint8_t states[] = {30, 74, 75};
  for (size_t i = 0; i < 3; ++i) w.objective_state.slots[i].state = states[i];
  Value d = info(o);
  EXPECT_EQ(field(d, "ward_fill").f32, (std::vector<float>{0.4f, 74.0f / 75.0f, 1.0f}));
  EXPECT_EQ(field(d, "have").i, 1);
  // Ward positions are tiles of 16 px and the view gives their centres: tile 10 becomes 10 * 16 +
  // 8 = 168 px.
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(point(field(d, "wards"), i),
              std::make_pair(float(plan.positions[i].x) * 16 + 8, float(plan.positions[i].y) * 16 + 8));
  // Only the unlit wards are marked.
  EXPECT_EQ(field(d, "targets").vec2.size(), 4u);
  // A state above 75 still counts as lit, and its fill is held at 1 instead of 200 / 75.
  w.objective_state.slots[0].state = 200;
  d = info(o);
  EXPECT_EQ(field(d, "ward_fill").f32[0], 1.0f);
  EXPECT_EQ(field(d, "have").i, 2);
}

TEST_F(ObjectiveViews, KeysByState) {
  standin::ObjectPtr o = floor_with(OBJ_KEYS);
  World& w = world(o);
  const ObjectivePlan& plan = w.floor_info.objective;
  MobTable& m = w.mobs;
  engine.set_interpolation_fraction(0.25);
  const uint16_t carrier = plan.target_rows[2];
  m.prev_x[carrier] = 25600;
  m.x[carrier] = 26624;  // a quarter of the way: 25856 units
  m.prev_y[carrier] = m.y[carrier] = 51200;
  // The position of a taken key must be ignored, so the slot holds 999, which would show up in the
  // view; the expected point is 0, 0.
  w.objective_state.slots[0] = {kKeyTaken, 999, 999};
  // A lying key uses the position in its slot, at 256 units to the pixel: 12800 is 50 px and 6400
  // is 25 px.
  w.objective_state.slots[1] = {kKeyLying, 12800, 6400};
  // A carried key takes its position from the carrier's row, interpolated, and not from the slot.
  // Here that is 25856 / 256 = 101 px across and 51200 / 256 = 200 px down.
  w.objective_state.slots[2] = {kKeyCarried, 0, 0};
  Value d = info(o);
  EXPECT_EQ(field(d, "key_state").i32, (std::vector<int32_t>{2, 1, 0}));
  EXPECT_EQ(point(field(d, "keys"), 0), std::make_pair(0.0f, 0.0f));
  EXPECT_EQ(point(field(d, "keys"), 1), std::make_pair(50.0f, 25.0f));
  EXPECT_EQ(point(field(d, "keys"), 2), std::make_pair(101.0f, 200.0f));
  // Only the taken key counts as recovered, not the one lying on the ground.
  EXPECT_EQ(field(d, "have").i, 1);
  // A carrier that died without dropping its key yet.
  m.alive[carrier] = 0;
  EXPECT_EQ(point(field(info(o), "keys"), 2), std::make_pair(0.0f, 0.0f));
}

TEST_F(ObjectiveViews, WardenInterpolated) {
  standin::ObjectPtr o = floor_with(OBJ_WARDEN);
  World& w = world(o);
  MobTable& m = w.mobs;
  const uint16_t warden = w.floor_info.objective.target_rows[0];
  // From 100 px to 102 px across, with y fixed at 50 px, so a fraction of 0.5 has to give 101.
  m.prev_x[warden] = 25600;
  m.x[warden] = 26112;
  m.prev_y[warden] = 12800;
  m.y[warden] = 12800;
  struct Case {
    double alpha;
    float x;
  } cases[] = {{0.5, 101.0f}, {0.0, 100.0f}, {1.0, 102.0f}};
  for (const Case& c : cases) {
    engine.set_interpolation_fraction(c.alpha);
    const Value d = info(o);
    EXPECT_TRUE(field(d, "warden_alive").b);
    EXPECT_EQ(xy(field(d, "warden")), std::make_pair(c.x, 50.0f)) << c.alpha;
  }
  w.objective_state.target_slain = true;  // counted slain: no warden, whatever its row says
  Value d = info(o);
  EXPECT_FALSE(field(d, "warden_alive").b);
  EXPECT_EQ(xy(field(d, "warden")), std::make_pair(0.0f, 0.0f));
  EXPECT_EQ(field(d, "have").i, 1);
  // The other way round: the row is dead but the kill is not yet counted. Either condition alone
  // hides the warden and puts its point at 0, 0.
  w.objective_state.target_slain = false;
  m.alive[warden] = 0;
  d = info(o);
  EXPECT_FALSE(field(d, "warden_alive").b);
  EXPECT_EQ(xy(field(d, "warden")), std::make_pair(0.0f, 0.0f));
}

// ---- the debug tool ----

TEST_F(ObjectiveViews, DebugOnlyInASoloGame) {
  EXPECT_FALSE(debug(idle(), "stand_stairs"));
  standin::ObjectPtr hub = hosting_node();
  // Copied, because a reference would be compared with itself after the call.
  const PlayerSlot before = server_of(hub).world().players[0];
  EXPECT_FALSE(debug(hub, "stand_stairs"));
  EXPECT_EQ(server_of(hub).world().players[0], before);
  EXPECT_FALSE(debug(client_node(server_of(hub).port(), 82), "clear"));
}

TEST_F(ObjectiveViews, RefusedActionsChangeNothing) {
  standin::ObjectPtr o = floor_with(OBJ_WARDS);
  // Gives the log some entries first. An action that wrongly took a base would empty it, and the
  // size check would show that.
  frames(o, 3);
  const size_t log = horde(o).solo()->log.size();
  const uint64_t digest = state_digest(world(o));
  // A floor of wards has nobody for "kill" to strike down, "dance" is no action, and "Clear" shows
  // that case matters.
  for (const char* a : {"kill", "dance", "Clear", ""}) {
    EXPECT_FALSE(debug(o, a)) << a;
    EXPECT_FALSE(horde(o).replay_base.has_value()) << a;
    EXPECT_EQ(horde(o).solo()->log.size(), log);
    EXPECT_EQ(state_digest(world(o)), digest);
  }
}

TEST_F(ObjectiveViews, ActionsWithNothingToStandAtStillTakeABase) {
  standin::ObjectPtr o = floor_with(OBJ_HORDE);
  frames(o, 3);
  const PlayerSlot before = world(o).players[0];
  for (const char* a : {"stand_ward", "take_key", "stand_key"}) {
    // Dropped before each action, so that the base found afterwards comes from this action and not
    // from the one before.
    horde(o).replay_base.reset();
    EXPECT_TRUE(debug(o, a)) << a;
    EXPECT_EQ(world(o).players[0], before) << a;
    EXPECT_TRUE(horde(o).replay_base.has_value()) << a;
    EXPECT_TRUE(horde(o).solo()->log.empty());
  }
}

TEST_F(ObjectiveViews, StandingSpotsAndTheClearing) {
  standin::ObjectPtr o = floor_with(OBJ_WARDS);
  World& w = world(o);
  const ObjectivePlan& plan = w.floor_info.objective;
  w.objective_state.slots[0].state = kWardLit;  // the first ward burns: the second is the spot
  ASSERT_TRUE(debug(o, "stand_ward"));
  // A tile is 16 px * 256 = 4096 units wide with its centre at 2048, so the spot is 2560 units (10
  // px) right of the ward's centre and 1536 units (6 px) below it.
  const int32_t wx = plan.positions[1].x * 4096 + 4608, wy = plan.positions[1].y * 4096 + 3584;
  EXPECT_EQ(std::make_pair(w.players[0].x, w.players[0].y), std::make_pair(wx, wy));
  // The previous position moves too; otherwise the interpolated view would slide the player across
  // the floor from the old spot.
  EXPECT_EQ(std::make_pair(w.players[0].prev_x, w.players[0].prev_y), std::make_pair(wx, wy));

  ASSERT_TRUE(debug(o, "stand_stairs"));
  // 7168 is 2048 + 5120, so the player stands 20 px below the centre of the stairs' tile and level
  // with it across.
  const int32_t sx = w.exit_tile.x * 4096 + 2048, sy = w.exit_tile.y * 4096 + 7168;
  EXPECT_EQ(std::make_pair(w.players[0].x, w.players[0].y), std::make_pair(sx, sy));

  // "clear" where the player stands: within 300 px every mob but the objective's own falls.
  MobTable& m = w.mobs;
  // Finds three rows that are not the objective's, whatever rows the plan chose on this floor.
  std::vector<size_t> others;
  for (size_t i = 0; i < m.len() && others.size() < 3; ++i)
    if (std::find(plan.target_rows.begin(), plan.target_rows.end(), i) == plan.target_rows.end())
      others.push_back(i);
  ASSERT_EQ(others.size(), 3u);
  // 300 px is 76800 units: a mob at exactly that distance falls and one a single unit further
  // lives. The third lies on the diagonal, so the distance is a straight line and not a sum of the
  // axes. Its squares add up to 5898066050, more than 32 bits can hold.
  const int32_t offsets[] = {76800, 76801, 54305};  // 54305^2 x 2 is just within 76800^2
  for (size_t k = 0; k < 3; ++k) {
    m.alive[others[k]] = 1;
    m.x[others[k]] = sx + offsets[k];
    m.y[others[k]] = sy + (k == 2 ? offsets[k] : 0);
  }
  // The objective's own mobs go right onto the player, so distance cannot be what spares them.
  for (uint16_t t : plan.target_rows) {
    m.x[t] = sx;
    m.y[t] = sy;
  }
  ASSERT_TRUE(debug(o, "clear"));
  EXPECT_EQ(m.alive[others[0]], 0);
  EXPECT_EQ(m.alive[others[1]], 1);
  EXPECT_EQ(m.alive[others[2]], 0);
  for (uint16_t t : plan.target_rows) EXPECT_EQ(m.alive[t], 1) << t;
}

// The debug kills leave every count the simulation takes from the alive flags in step: the living count,
// the live packs, and, from the next tick on, the objective's own progress; the replay from the new base
// reaches the live world.
TEST_F(ObjectiveViews, KillsKeepTheCountsAndTheReplay) {
  standin::ObjectPtr o = floor_with(OBJ_WARDEN);
  World& w = world(o);
  const uint16_t warden = w.floor_info.objective.target_rows[0];
  ASSERT_TRUE(debug(o, "kill"));
  EXPECT_EQ(w.mobs.alive[warden], 0);
  // The kill takes a new base, so the log restarts from the world in which the warden is already
  // dead.
  EXPECT_TRUE(horde(o).solo()->log.empty());
  EXPECT_EQ(field(call(o, "stats"), "alive").i, int64_t(alive_mob_count(w)));
  // The tool only clears the alive flag; the objective notices the death during a tick, so one has
  // to run before `have` is read.
  frames(o, 1);
  Value d = info(o);
  EXPECT_EQ(field(d, "have").i, 1);
  EXPECT_FALSE(field(d, "warden_alive").b);
  // Gives the replay ticks to run after the new base; with an empty log there would be little to
  // compare.
  frames(o, 10);
  EXPECT_TRUE(replay_matches(o));

  standin::ObjectPtr k = floor_with(OBJ_KEYS);
  World& kw = world(k);
  ASSERT_TRUE(debug(k, "kill"));
  for (uint16_t row : kw.floor_info.objective.target_rows) EXPECT_EQ(kw.mobs.alive[row], 0);
  frames(k, 1);
  // The tick after the kill turns all three keys from carried (0) to lying (1).
  EXPECT_EQ(field(info(k), "key_state").i32, (std::vector<int32_t>{1, 1, 1}));
  // Copied while the key still lies there, because both spots below are measured from it and the
  // slot changes once the key is taken.
  const ObjectiveSlot first = kw.objective_state.slots[0];
  ASSERT_TRUE(debug(k, "stand_key"));
  // 7680 units are 30 px, so this spot is beside the key, while "take_key" puts the player right
  // on it.
  EXPECT_EQ(std::make_pair(kw.players[0].x, kw.players[0].y), std::make_pair(first.x + 7680, first.y));
  ASSERT_TRUE(debug(k, "take_key"));
  EXPECT_EQ(std::make_pair(kw.players[0].x, kw.players[0].y), std::make_pair(first.x, first.y));
  // The action only moves the player; the pick-up itself is left to the simulation's ticks.
  frames(k, 2);
  EXPECT_EQ(kw.objective_state.slots[0].state, kKeyTaken);
  EXPECT_EQ(field(info(k), "have").i, 1);
  // The live packs still add up to the living mobs in packs.
  int64_t in_packs = 0, live = 0;
  // A negative pack means that the mob belongs to none, so it is left out of the sum.
  for (size_t i = 0; i < kw.mobs.len(); ++i)
    if (kw.mobs.alive[i] && kw.mobs.pack[i] >= 0) ++in_packs;
  const Value packs = call(k, "packs_live");
  // The array holds pairs with the living count first, hence the step of 2.
  for (size_t i = 0; i < packs.i32.size(); i += 2) live += packs.i32[i];
  EXPECT_EQ(live, in_packs);
  frames(k, 10);
  EXPECT_TRUE(replay_matches(k));
}

}  // namespace
}  // namespace zun
