/*
 * Steps small hand-built worlds through each objective kind and checks when the stairs unseal. A
 * test changes mobs, players or the kill count, calls step_objective, and reads the outcome from
 * objective_state, the progress, the markers and the event list. State and events carry over
 * between steps, so the number of calls matters: it shows how long contact lasts, and that
 * finishing an objective is reported once.
 */
#include "sim/objective/objective_step.hpp"

#include <gtest/gtest.h>

#include "sim/quest/quest_board.hpp"

namespace zun {
namespace {

constexpr int32_t T = kUnitsPerTile;

// A dungeon floor with ten mobs and one player far from everything.
World dungeon(const ObjectivePlan& plan) {
  World w;
  w.floor = 4;
  w.exit_tile = {30, 20};
  w.floor_info.objective = plan;
  w.mobs = MobTable::with_len(10);
  for (size_t i = 0; i < 10; ++i) {
    w.mobs.alive[i] = 1;
    // The mobs stand ten tiles apart in one row, 40 tiles down, while the player waits near the
    // top edge at tile 100. Nothing is in reach until a test moves something.
    w.mobs.x[i] = static_cast<int32_t>(i) * 10 * T;
    w.mobs.y[i] = 40 * T;
  }
  w.players[0].present = true;
  w.players[0].x = 1000 * T / 10;
  w.players[0].y = 1;
  return w;
}

// Counts over all events still held, not just those of the last step, so a count that stays at 1
// after another step means nothing was sent twice.
size_t count_fx(const World& w, uint8_t kind) {
  size_t n = 0;
  for (size_t i = 0; i < w.events.size(); ++i) n += w.events[i].kind == kind;
  return n;
}

// Keys carried by mobs 2, 4 and 6.
ObjectivePlan keys_plan() {
  ObjectivePlan plan;
  plan.kind = OBJ_KEYS;
  plan.need = 3;
  // Slot i of the objective state follows the mob in target_rows[i], so slot 1 belongs to mob 4.
  plan.target_rows = {2, 4, 6};
  return plan;
}

TEST(ObjectiveStep, WardenGatesTheExitUntilSlain) {
  ObjectivePlan plan;
  plan.kind = OBJ_WARDEN;
  plan.need = 1;
  plan.target_rows[0] = 3;
  World w = dungeon(plan);
  for (int t = 0; t < 5; ++t) step_objective(w);
  EXPECT_FALSE(stairs_unsealed(w));
  EXPECT_EQ(objective_progress(w), 0u);
  EXPECT_EQ(objective_markers(w).count, 1);
  w.mobs.alive[3] = 0;
  step_objective(w);
  EXPECT_TRUE(w.objective_state.target_slain);
  EXPECT_TRUE(stairs_unsealed(w));
  EXPECT_EQ(objective_markers(w).count, 0);
  ASSERT_EQ(count_fx(w, FX_STAIRS_OPEN), 1u);
  // The stairs event must be the last one sent, after the objective's own step event. Its position
  // is the centre of the exit tile, hence the added half tile.
  const GameEvent& open = w.events.newest();
  EXPECT_EQ(open.kind, FX_STAIRS_OPEN);
  EXPECT_EQ(open.x, 30 * T + T / 2);
  EXPECT_EQ(open.y, 20 * T + T / 2);
  EXPECT_EQ(open.a, OBJ_WARDEN);
  step_objective(w);
  EXPECT_EQ(count_fx(w, FX_STAIRS_OPEN), 1u);
  EXPECT_EQ(count_fx(w, FX_OBJECTIVE_STEP), 1u);
}

TEST(ObjectiveStep, HordeCountsKillsSinceTheFloorBeganAndAdvancesQuestsOnce) {
  ObjectivePlan plan;
  plan.kind = OBJ_HORDE;
  plan.need = 3;
  World w = dungeon(plan);
  w.kill_count = 50;
  // Sets the baseline to 50 kills, so 52 counts as 2 and 60 as 10, which is then capped at the
  // need of 3.
  w.objective_state.reset(50);
  Quest q;
  q.kind = QUEST_OBJECTIVES;
  q.target = 3;
  w.quests[0].push(q);
  w.kill_count = 52;
  step_objective(w);
  EXPECT_FALSE(stairs_unsealed(w));
  EXPECT_EQ(objective_progress(w), 2u);
  w.kill_count = 60;
  EXPECT_EQ(objective_progress(w), 3u);  // at most the need
  step_objective(w);
  // The second step runs on a finished objective; without a guard it would advance the quest to 2
  // and open the stairs again.
  step_objective(w);
  EXPECT_TRUE(stairs_unsealed(w));
  EXPECT_EQ(w.quests[0][0].progress, 1);
  EXPECT_EQ(count_fx(w, FX_STAIRS_OPEN), 1u);
}

TEST(ObjectiveStep, TownAndOpenFieldNeverStep) {
  ObjectivePlan plan;
  plan.kind = OBJ_HORDE;
  // The plan's need is 0, so one step would finish it. That done stays false shows that the step
  // is skipped in town and in the open field.
  World town = dungeon(plan);
  town.floor = 0;
  step_objective(town);
  EXPECT_FALSE(town.objective_state.done);
  EXPECT_TRUE(stairs_unsealed(town));
  World field = dungeon(plan);
  field.config.open_field = 1;
  step_objective(field);
  EXPECT_FALSE(field.objective_state.done);
  // An empty floor's plan (need 0) is met at once.
  World empty = dungeon(plan);
  step_objective(empty);
  EXPECT_TRUE(empty.objective_state.done);
}

TEST(ObjectiveStep, WardsLightOnTheSeventyFifthTickOfContactForTheLowerSlot) {
  ObjectivePlan plan;
  plan.kind = OBJ_WARDS;
  plan.need = 3;
  plan.positions = {{{5, 5}, {50, 5}, {90, 5}}};
  World w = dungeon(plan);
  const int32_t cx = 5 * T + T / 2, cy = 5 * T + T / 2;
  // Two players stand on the same spot, which shows that the ward fills by one per tick however
  // many touch it, and that the event names the lower slot.
  for (uint8_t p : {1, 3}) {
    w.players[p].present = true;
    w.players[p].x = cx + 28 * 256;  // exactly at reach
    w.players[p].y = cy;
  }
  // One mob is just inside and one just outside the wake radius, at 169 and 171 times 256 units.
  // Waking happens on the first tick of contact, not when the ward lights.
  w.mobs.x[0] = cx + 169 * 256;  // inside the wake radius
  w.mobs.y[0] = cy;
  w.mobs.x[1] = cx + 171 * 256;
  w.mobs.y[1] = cy;
  step_objective(w);
  EXPECT_EQ(w.objective_state.slots[0].state, 1);
  EXPECT_EQ(w.mobs.awake[0], 1);
  EXPECT_EQ(w.mobs.awake[1], 0);
  ASSERT_EQ(count_fx(w, FX_WAKE), 1u);
  EXPECT_EQ(w.events.newest().player, 1);
  EXPECT_EQ(w.events.newest().b, 3);
  // One step is done already, so 73 more bring the fill to 74 and the next one, the 75th, lights
  // the ward. The event's b is 3 at first touch and 4 when lit.
  for (int t = 0; t < 73; ++t) step_objective(w);
  EXPECT_EQ(w.objective_state.slots[0].state, 74);
  step_objective(w);
  EXPECT_EQ(w.objective_state.slots[0].state, kWardLit);
  EXPECT_EQ(w.events.newest().b, 4);
  EXPECT_EQ(objective_progress(w), 1u);
  EXPECT_EQ(objective_markers(w).count, 2);
  // Stepping away keeps the fill of a ward; one pixel beyond reach does not touch.
  w.players[1].x = w.players[3].x = 50 * T + T / 2 + 28 * 256 + 1;
  // All three wards lie on tile row 5, so the same cy fits the second one. The players are a
  // single unit past the 28 * 256 that still touched above.
  w.players[1].y = w.players[3].y = cy;
  step_objective(w);
  EXPECT_EQ(w.objective_state.slots[1].state, 0);
  EXPECT_FALSE(stairs_unsealed(w));
}

TEST(ObjectiveStep, KeysDropFromCarriersAndAreTakenWithinReach) {
  World w = dungeon(keys_plan());
  w.mobs.alive[2] = 0;
  step_objective(w);
  EXPECT_EQ(w.objective_state.slots[0].state, kKeyLying);
  EXPECT_EQ(w.objective_state.slots[0].x, w.mobs.x[2]);
  for (int t = 0; t < 10; ++t) step_objective(w);
  EXPECT_EQ(w.objective_state.slots[0].state, kKeyLying);  // nobody near
  // Key 0 lying, key 1 carried by a living mob, key 2 taken: two markers.
  w.objective_state.slots[2].state = kKeyTaken;
  const ObjectiveMarkers m = objective_markers(w);
  ASSERT_EQ(m.count, 2);
  // A lying key is marked where it dropped, a carried one where its living carrier stands.
  EXPECT_EQ(m.at[0], (Vec2{w.mobs.x[2], w.mobs.y[2]}));
  EXPECT_EQ(m.at[1], (Vec2{w.mobs.x[4], w.mobs.y[4]}));
  w.players[0].x = w.mobs.x[2] + 22 * 256;
  w.players[0].y = w.mobs.y[2];
  step_objective(w);
  EXPECT_EQ(w.objective_state.slots[0].state, kKeyTaken);
  EXPECT_EQ(w.events.newest().player, 0);
  EXPECT_FALSE(stairs_unsealed(w));
  // Slot 2 was set to taken by hand, so this carrier holds the last key still needed.
  w.mobs.alive[4] = 0;
  step_objective(w);  // drops
  w.players[0].x = w.mobs.x[4];
  w.players[0].y = w.mobs.y[4];
  step_objective(w);  // taken: the third key
  EXPECT_TRUE(stairs_unsealed(w));
}

TEST(ObjectiveStep, AKeyStaysCarriedWhileItsCarrierLives) {
  World w = dungeon(keys_plan());
  w.players[0].x = w.mobs.x[4];  // standing on a living carrier
  w.players[0].y = w.mobs.y[4];
  for (int t = 0; t < 20; ++t) step_objective(w);
  for (const ObjectiveSlot& s : w.objective_state.slots) EXPECT_EQ(s.state, kKeyCarried);
  EXPECT_EQ(count_fx(w, FX_OBJECTIVE_STEP), 0u);
  w.mobs.alive[4] = 0;
  // The player already stands on the spot, yet the key only drops in this step and is picked up in
  // the next: a key moves on by one state per step.
  step_objective(w);
  EXPECT_EQ(w.objective_state.slots[1].state, kKeyLying);
  step_objective(w);
  EXPECT_EQ(w.objective_state.slots[1].state, kKeyTaken);
}

TEST(ObjectiveStep, CurseWaitsForTheChestFlag) {
  ObjectivePlan plan;
  plan.kind = OBJ_CURSE;
  plan.need = 1;
  World w = dungeon(plan);
  step_objective(w);
  EXPECT_FALSE(stairs_unsealed(w));
  // The flag is the one a slain Warden sets, but here the step only reads it, so the test sets it
  // directly.
  w.objective_state.target_slain = true;
  step_objective(w);
  EXPECT_TRUE(stairs_unsealed(w));
}

}  // namespace
}  // namespace zun
