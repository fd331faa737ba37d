/*
 * Drives step_pets on a small town world and checks a pet's life, mood, movement and loot
 * fetching. A test builds a fresh world, puts a player and usually a hatched pet in it, then calls
 * pet_tick, which advances the tick counter before the step. As pet_tick runs no other system, the
 * player stands still and positions can be compared exactly. Much of the behaviour depends on the
 * tick number, so tests set w.tick to one less than the first tick they want.
 */
#include <gtest/gtest.h>

#include "sim/core/input.hpp"
#include "sim/pets/pet.hpp"
#include "tests/sim/mobs/mob_arena.hpp"

namespace zun {
namespace {

using testing::count_events;
using testing::mid;
using testing::put_player;
using testing::px;

// A tile of the town with nothing the interact button serves first.
constexpr int32_t kOpenTx = 35, kOpenTy = 17;

// The seed is fixed, so the tile coordinates used below meet the same world on each run.
World town() {
  SimConfig c;
  c.seed = 5;
  c.mob_count = 4;
  return build(c, 0);
}

// Player p standing at tile (tx, ty) with a hatched pet at its side.
Pet& hatched(World& w, uint8_t p, int32_t tx = kOpenTx, int32_t ty = kOpenTy, uint8_t stage = 1) {
  PlayerSlot& s = put_player(w, p, mid(tx), mid(ty));
  // With a positive aim_x the pet's resting place is 18 px to the left of the player; tests that
  // need the other side overwrite it.
  s.aim_x = 127;
  Pet& pet = w.pets[p];
  pet = Pet{};
  // Position and previous position start equal, so the pet begins at rest on top of the player.
  pet.x = pet.prev_x = s.x;
  pet.y = pet.prev_y = s.y;
  // 800 lies well above the 300 below which a pet sulks, so tests that do not touch the mood get a
  // willing pet.
  pet.mood = 800;
  pet.stage = stage;
  pet.exists = true;
  return pet;
}

// The tick counter moves first: with w.tick at 7, this call runs tick 8. A press belongs to player
// 0 and lasts for this one call, because all buttons are cleared at the start of the next.
void pet_tick(World& w, uint16_t pressed = 0) {
  w.tick += 1;
  w.pressed_buttons.fill(0);
  w.pressed_buttons[0] = pressed;
  step_pets(w);
}

// Writes the ground slot directly, so a test chooses the index itself. A pet's fetch_target holds
// that index plus one, which leaves 0 for no target.
void drop(World& w, size_t slot, uint8_t owner, int32_t x, int32_t y, uint8_t rarity = 2) {
  GroundSlot& g = w.loot.ground.slots[slot];
  g.owner = owner;
  g.x = x;
  g.y = y;
  g.item = Item::make(77 + slot, 5, rarity, 3);
}

// The arguments are the stage and then the line. Both the percentage and the division work on
// integers, so fractions are cut off: 351 * 256 / 30 = 2995.2 gives 2995.
TEST(PetTables, StepReachAndBob) {
  EXPECT_EQ(pet_step_units(0, 0), 1280);  // 150 px/s: 150 * 256 / 30
  EXPECT_EQ(pet_step_units(3, 1), 2995);  // 130 % of 270 = 351 px/s; 351 * 256 / 30 = 2995.2
  EXPECT_EQ(pet_step_units(2, 3), 2158);  // 115 % of 220 = 253; 64768 / 30
  EXPECT_EQ(pet_reach_px(0, 0), 0);
  EXPECT_EQ(pet_reach_px(2, 2), 221);  // 130 % of 170
  EXPECT_EQ(pet_reach_px(3, 3), 253);
  EXPECT_EQ(pet_reach_px(1, 4), 120);
  // The bob has eight values of six ticks each, a period of 48 ticks. The ninth entry checks the
  // wrap, and the loop reads the first and last tick of each value.
  const int32_t bob[] = {0, 1, 2, 1, 0, -1, -2, -1, 0};
  for (uint32_t k = 0; k < 9; ++k) {
    EXPECT_EQ(pet_bob(6 * k), bob[k]) << k;
    EXPECT_EQ(pet_bob(6 * k + 5), bob[k]) << k;
  }
}

TEST(PetLife, CreatedAsAnEggOnTheFirstTickAndClearedAfterTheLeave) {
  World w = town();
  put_player(w, 2, mid(kOpenTx), mid(kOpenTy));
  pet_tick(w);
  const Pet& pet = w.pets[2];
  EXPECT_TRUE(pet.exists);
  EXPECT_EQ(pet.stage, 0);
  EXPECT_EQ(pet.mood, 800);  // an egg's mood does not drift
  EXPECT_EQ(pet.prev_x, mid(kOpenTx));
  EXPECT_FALSE(w.pets[0].exists);
  // A field with an unusual value shows that the whole pet is reset after the leave, not just its
  // exists flag.
  w.pets[2].stage_kills = 9;
  w.players[2].present = false;
  pet_tick(w);
  EXPECT_EQ(w.pets[2], Pet{});
}

TEST(PetMood, StandingInTownSulksOnceThenCountsNeglect) {
  World w = town();
  Pet& pet = hatched(w, 0);
  // From 301 the drift on tick 8 stops at exactly 300, which is not yet a sulk; the next drift, on
  // tick 16, crosses the limit.
  pet.mood = 301;
  w.tick = 0;
  std::vector<uint32_t> sulk_ticks;
  for (int t = 0; t < 40; ++t) {
    // Comparing the count before and after the step ties a sulk event to its tick, and would also
    // reveal a second one while the mood keeps falling.
    const size_t before = count_events(w, FX_PET_SULK);
    pet_tick(w);
    if (count_events(w, FX_PET_SULK) != before) sulk_ticks.push_back(w.tick);
    if (w.tick == 7) {
      EXPECT_EQ(pet.mood, 301);
    }
    if (w.tick == 8) {
      EXPECT_EQ(pet.mood, 300);
    }
  }
  EXPECT_EQ(sulk_ticks, std::vector<uint32_t>{16});  // 300 -> 299 on tick 16
  EXPECT_EQ(pet.mood, 296);                           // and again on ticks 24, 32 and 40
  EXPECT_EQ(pet.neglect, 40u - 16u + 1u);             // every tick from 16 on
  const GameEvent* sulk = nullptr;
  for (size_t i = 0; i < w.events.size(); ++i)
    if (w.events[i].kind == FX_PET_SULK) sulk = &w.events[i];
  ASSERT_NE(sulk, nullptr);
  EXPECT_EQ(sulk->player, 0);
  EXPECT_EQ(sulk->a, 0);
}

TEST(PetMood, OnAFloorOrInTheOpenFieldMoodRisesOnEvenTicks) {
  // Either condition alone must be enough to make the mood rise, so they are tried one at a time.
  for (const bool open : {false, true}) {
    World w = town();
    if (open)
      w.config.open_field = 1;
    else
      w.floor = 3;
    Pet& pet = hatched(w, 0);
    pet.mood = 995;
    w.tick = 0;
    pet_tick(w);  // tick 1
    EXPECT_EQ(pet.mood, 995);
    pet_tick(w);  // tick 2
    EXPECT_EQ(pet.mood, 996);
    // Ticks 3 to 22 hold ten even ticks, which would take 996 to 1006; the result of 1000
    // therefore shows the cap.
    for (int t = 0; t < 20; ++t) pet_tick(w);
    EXPECT_EQ(pet.mood, 1000);
    EXPECT_EQ(pet.neglect, 0u);
  }
}

TEST(PetMood, PettingCheersUpOnceWithinItsCooldown) {
  World w = town();
  Pet& pet = hatched(w, 0);
  pet.mood = 500;
  w.tick = 1;  // the town's drift: one point on every eighth tick
  pet_tick(w, BTN_INTERACT);
  EXPECT_EQ(pet.mood, 700);
  EXPECT_EQ(pet.pet_cooldown, 15);
  const GameEvent& e = w.events.newest();
  EXPECT_EQ(e.kind, FX_PET_PET);
  EXPECT_EQ(e.a, 700);
  EXPECT_EQ(e.player, 0);
  pet_tick(w, BTN_INTERACT);  // c0 = 15: nothing
  EXPECT_EQ(pet.mood, 700);
  EXPECT_EQ(count_events(w, FX_PET_PET), 1u);
  // The second press was tick 3 and left the cooldown at 14; ticks 4 to 15 bring it down to 2.
  for (int t = 0; t < 12; ++t) pet_tick(w);
  EXPECT_EQ(pet.pet_cooldown, 2);
  pet_tick(w, BTN_INTERACT);  // tick 16, c0 = 2: still nothing
  EXPECT_EQ(count_events(w, FX_PET_PET), 1u);
  // A cooldown that starts the tick at 1 no longer blocks, so this is tick 17, 15 ticks after the
  // first petting on tick 2.
  pet_tick(w, BTN_INTERACT);  // c0 = 1
  EXPECT_EQ(count_events(w, FX_PET_PET), 2u);
  EXPECT_EQ(pet.mood, 898);  // 700, the drift of ticks 8 and 16, then + 200
  // 950 + 200 would pass the limit, so the mood ends at 1000.
  pet.mood = 950;
  pet.pet_cooldown = 0;
  pet_tick(w, BTN_INTERACT);
  EXPECT_EQ(pet.mood, 1000);
}

TEST(PetMood, CanPetOnlyInTownAwayFromThePlacesTheButtonServes) {
  struct Case {
    const char* what;
    int32_t tx, ty;
    uint8_t stage;
    bool ok;
  };
  const Case cases[] = {
      {"open ground", kOpenTx, kOpenTy, 1, true}, {"egg", kOpenTx, kOpenTy, 0, false},
      {"chest", 18, 12, 2, false},                {"artificer", 50, 10, 2, false},
      {"gamble stand", 47, 26, 2, false},         {"facing water", 3, 21, 3, false},
  };
  for (const Case& c : cases) {
    World w = town();
    hatched(w, 1, c.tx, c.ty, c.stage);
    EXPECT_EQ(can_pet(w, 1), c.ok) << c.what;
  }
  // Each refusal is caused by one change that is undone before the next, and the final success
  // proves that nothing else was in the way.
  World w = town();
  hatched(w, 1);
  w.floor = 4;
  EXPECT_FALSE(can_pet(w, 1));
  w.floor = 0;
  w.config.open_field = 1;
  EXPECT_FALSE(can_pet(w, 1));
  w.config.open_field = 0;
  w.players[1].downed = true;
  EXPECT_FALSE(can_pet(w, 1));
  w.players[1].downed = false;
  EXPECT_TRUE(can_pet(w, 1));
  // A player index out of range ends the process with a message; it does not count as a plain
  // refusal.
  EXPECT_DEATH(can_pet(w, 6), "out of range");
}

TEST(PetMove, FollowsToItsSideWithTheBobAndEasesIn) {
  struct Case {
    int8_t aim_x;
    int32_t start_dx_px;  // pet start, from the player
    int32_t side_px;
  };
  // The pet rests on the side away from the aim. With no horizontal aim it keeps the side it is
  // already on: a start at +30 px ends at +18.
  for (const Case c : {Case{127, 60, -18}, Case{-127, -60, 18}, Case{0, 30, 18}, Case{0, -30, -18}}) {
    World w = town();
    Pet& pet = hatched(w, 0);
    w.players[0].aim_x = c.aim_x;
    const int32_t px0 = w.players[0].x, py0 = w.players[0].y;
    pet.x = px0 + px(c.start_dx_px);
    int64_t last_d = INT64_MAX;
    for (int t = 0; t < 40; ++t) {
      pet_tick(w);
      const int64_t d = dist2(pet.x, pet.y, px0 + px(c.side_px), py0 + px(pet_bob(w.tick) - 6));
      // Distances are squared, and so is the slack. The goal shifts by a pixel when the bob
      // changes, so a pet that has already arrived can be off it for a moment.
      EXPECT_LE(d, last_d == INT64_MAX ? d : last_d + int64_t{px(2)} * px(2));  // never farther than the bob
      last_d = d;
    }
    EXPECT_EQ(pet.x, px0 + px(c.side_px)) << int(c.aim_x) << " " << c.start_dx_px;
    EXPECT_EQ(pet.y, py0 + px(pet_bob(w.tick) - 6));
    EXPECT_EQ(pet.fetch_target, 0);
  }
}

TEST(PetMove, OneTickOfFollowingMovesTheStageSpeedAndRecordsTheStart) {
  World w = town();
  Pet& pet = hatched(w, 0, kOpenTx, kOpenTy, 2);
  w.tick = 11;  // bob of tick 12 is 2 px: goal = P + (-18, -4) px
  // The start is 200 px left of the goal and at the same height: far enough for a full step along
  // x, yet within the 360 px beyond which the pet jumps.
  const int32_t x0 = w.players[0].x - px(218), y0 = w.players[0].y - px(4);
  pet.x = x0;
  pet.y = y0;
  pet_tick(w);
  // Stage 2, line 0: 220 px/s -> 220 * 256 / 30 = 1877 units, straight along +x.
  EXPECT_EQ(pet.prev_x, x0);
  EXPECT_EQ(pet.x, x0 + 1877);
  EXPECT_EQ(pet.y, y0);
}

TEST(PetMove, LeftFarBehindItJumpsToThePlayer) {
  for (const int32_t gap_px : {360, 361}) {
    World w = town();
    Pet& pet = hatched(w, 0);
    const PlayerSlot& s = w.players[0];
    pet.x = s.x - px(gap_px);
    pet_tick(w);
    const bool jumped = gap_px == 361;
    // A jump moves prev_x as well, so this tick's motion starts at the player and not 361 px away.
    EXPECT_EQ(pet.prev_x, jumped ? s.x : s.x - px(gap_px)) << gap_px;
    EXPECT_LE(std::abs(pet.x - s.x), jumped ? px(18) : px(360)) << gap_px;
  }
}

TEST(PetFetch, FetchesOwnLootWithinReachIntoTheBag) {
  World w = town();
  w.floor = 2;
  Pet& pet = hatched(w, 0);  // stage 1: reach 120 px, 170 px/s
  const int32_t lx = w.players[0].x + px(100), ly = w.players[0].y;
  drop(w, 5, 0, lx, ly, 3);
  w.tick = 2;  // the next tick, 3, is no search tick for slot 0 ...
  pet_tick(w);
  EXPECT_EQ(pet.fetch_target, 0);
  pet_tick(w);  // ... tick 4 is
  // Slot 5 is stored as 6.
  EXPECT_EQ(pet.fetch_target, 6);
  bool taken = false;
  // The limit of 60 ticks keeps a pet that fails to arrive from hanging the test.
  for (int t = 0; t < 60 && !taken; ++t) {
    pet_tick(w);
    taken = w.loot.ground.slots[5].free();
  }
  ASSERT_TRUE(taken);
  EXPECT_EQ(pet.fetch_target, 0);
  // Into the bag (and from there perhaps straight onto the body).
  size_t held = w.loot.of(0).bag.size();
  for (const auto& e : w.loot.of(0).equipment) held += e.has_value() ? 1 : 0;
  EXPECT_EQ(held, 1u);
  ASSERT_EQ(count_events(w, FX_PET_FETCH), 1u);
  for (size_t i = 0; i < w.events.size(); ++i)
    if (w.events[i].kind == FX_PET_FETCH) {
      EXPECT_EQ(w.events[i].x, lx);
      EXPECT_EQ(w.events[i].a, 3);
      EXPECT_EQ(w.events[i].player, 0);
    }
  EXPECT_LE(dist2(pet.x, pet.y, lx, ly), int64_t{1540} * 1540);  // within 6 px of the loot
}

TEST(PetFetch, TakesTheLootWhenItsStepEndsWithinSixPixels) {
  // Stage 1, line 0: a step of (170 x 256) / 30 = 1450 units; the loot is taken when the distance before
  // the step is at most 1450 + 1536.
  for (const int32_t d : {1450 + 1536, 1450 + 1537}) {
    World w = town();
    w.floor = 2;
    Pet& pet = hatched(w, 0);
    drop(w, 5, 0, pet.x + d, pet.y);
    // Setting the target by hand skips the search, so the result does not depend on which tick
    // this is.
    pet.fetch_target = 6;
    pet_tick(w);
    const bool taken = d == 1450 + 1536;
    EXPECT_EQ(w.loot.ground.slots[5].free(), taken) << d;
    EXPECT_EQ(pet.fetch_target, taken ? 0 : 6) << d;
    // The pet makes its full step in both cases; taking the loot does not pull it onto the loot's
    // position.
    EXPECT_EQ(pet.x, w.players[0].x + 1450) << d;
  }
}

TEST(PetFetch, NearestOwnEntryWinsAndTiesGoToTheLowerIndex) {
  World w = town();
  w.floor = 2;
  hatched(w, 0, kOpenTx, kOpenTy, 3);  // reach 220 px
  const PlayerSlot& s = w.players[0];
  drop(w, 9, 0, s.x + px(90), s.y);
  drop(w, 4, 0, s.x, s.y - px(90));
  drop(w, 2, 1, s.x + px(20), s.y);   // another player's: never
  drop(w, 7, 0, s.x - px(221), s.y);  // out of reach
  // Tick 4 is a search tick for slot 0. Slots 9 and 4 are both 90 px away, so the tie goes to slot
  // 4, stored as 5; the nearer slot 2 is skipped for its owner.
  w.tick = 3;
  pet_tick(w);
  EXPECT_EQ(w.pets[0].fetch_target, 5);
}

TEST(PetFetch, NoFetchingForAFullBagASulkAnEggADownedPlayerOrForeignLoot) {
  enum Block { kFullBag, kSulk, kEgg, kDowned, kForeign };
  for (const Block b : {kFullBag, kSulk, kEgg, kDowned, kForeign}) {
    World w = town();
    w.floor = 2;
    Pet& pet = hatched(w, 0, kOpenTx, kOpenTy, b == kEgg ? 0 : 1);
    if (b == kFullBag)
      for (int i = 0; i < 12; ++i) w.loot.of(0).bag.push_back(Item::make(1000 + i, 1, 0, 3));
    // On a floor the mood gains a point on even ticks, so 40 ticks lift it from 100 to 120, still
    // a sulk.
    if (b == kSulk) pet.mood = 100;
    if (b == kDowned) w.players[0].downed = true;
    // At 40 px the loot is well within the 120 px reach, so distance cannot be what stops the pet.
    drop(w, 0, b == kForeign ? 3 : 0, w.players[0].x + px(40), w.players[0].y);
    w.tick = 3;
    for (int t = 0; t < 40; ++t) pet_tick(w);
    EXPECT_FALSE(w.loot.ground.slots[0].free()) << b;
    EXPECT_EQ(pet.fetch_target, 0) << b;
    EXPECT_EQ(count_events(w, FX_PET_FETCH), 0u) << b;
  }
}

TEST(PetFetch, AVanishedTargetIsDroppedAndTheFollowResumes) {
  World w = town();
  w.floor = 2;
  Pet& pet = hatched(w, 0);
  drop(w, 1, 0, w.players[0].x + px(110), w.players[0].y);
  w.tick = 3;
  pet_tick(w);
  ASSERT_EQ(pet.fetch_target, 2);
  w.loot.ground.slots[1] = GroundSlot{};
  pet_tick(w);  // tick 5: no search tick
  EXPECT_EQ(pet.fetch_target, 0);
  drop(w, 1, 2, w.players[0].x + px(110), w.players[0].y);  // now another player's
  // The target is forced, because a search would not choose another player's loot; the step has to
  // check the owner again.
  pet.fetch_target = 2;
  pet_tick(w);
  EXPECT_EQ(pet.fetch_target, 0);
}

}  // namespace
}  // namespace zun
