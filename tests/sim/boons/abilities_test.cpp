/*
 * Drives the boon abilities one step at a time on a small open map and compares the outcome with
 * numbers worked out by hand. The tests write levels, mobs, cooldowns and queued bursts straight
 * into the world, advance the tick, which also rebuilds the mob grid, and then call just the step
 * under test. Results are read back from mob health and status, from the boon state and from the
 * event log, which keeps growing across ticks unless a test clears it. Positions are in units of
 * 256 to the pixel, and 30 ticks make a second. A last table checks the text that describes each
 * boon's numbers.
 */
#include "sim/boons/abilities.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "sim/core/rng.hpp"
#include "sim/stats/balance.hpp"
#include "tests/sim/mobs/mob_arena.hpp"

namespace zun {
namespace {

using testing::arena;
using testing::count_events;
using testing::mid;
using testing::put_mob;
using testing::put_player;
using testing::px;

// Returns copies in the order the events were logged, so front is the oldest match, back the
// newest, and at(0) throws if there is none.
std::vector<GameEvent> events_of(const World& w, uint8_t kind) {
  std::vector<GameEvent> out;
  for (size_t i = 0; i < w.events.size(); ++i)
    if (w.events[i].kind == kind) out.push_back(w.events[i]);
  return out;
}

// A 40 x 40 open map, player 0 standing in the middle at tick 100 on floor 0 (level percent 100).
class BoonAbilities : public ::testing::Test {
 protected:
  World w = arena(40, 40, 64);
  int32_t cx = mid(20), cy = mid(20);

  void SetUp() override { put_player(w, 0, cx, cy); }
  BoonState& boons(uint8_t p = 0) { return w.boons[p]; }
  // The tick moves first, so a test that needs an ability to act on tick 120 sets w.tick to 119.
  // The grid is rebuilt here because tests place and move mobs by writing to w.mobs directly; a
  // step called without this could search old positions.
  void next_tick() {
    w.tick += 1;
    build_mob_grid(w);
  }
  void bees_tick() {
    next_tick();
    step_bees(w);
  }
  void casts_tick() {
    next_tick();
    cast_boons(w);
  }
};

// ---- bees ----

TEST_F(BoonAbilities, BeeCountFollowsTheLevelAndSpeedIsTheLevelSpeed) {
  boons().levels[kBoonBees] = 7;
  w.tick = 99;
  bees_tick();  // tick 100: every bee starts on the player
  for (size_t b = 0; b < kBeeCount; ++b) {
    EXPECT_EQ(boons().bees[b].active, 1) << b;
    EXPECT_EQ(boons().ability_scratch[b], (BeeScratch{cx, cy})) << b;
  }
  // Bee 0 idles toward entry (100 / 6) mod 8 = 0 of the directions, straight +x: at 340 px/s the desired
  // speed is 340 * 256 / 30 = 2901 units, a quarter of it reached in the first tick. The wobble turns it.
  const int64_t wob = static_cast<int64_t>(mix(uint64_t{100 / 3} ^ kBeeWobbleTag) % 161) - 80;
  const Bee& bee = boons().bees[0];
  // 2901 / 4 = 725 in whole numbers. The x part has no wobble in it, while the y part is the
  // wobble alone, between -80 and 80 before scaling.
  EXPECT_EQ(bee.vx, 725);
  EXPECT_EQ(bee.vy, (wob * 256 / 256) * 2901 / 256 / 4);
  EXPECT_EQ(bee.x, cx + 725);
  EXPECT_EQ(bee.target, -1);

  // Lowering the level from 7 to 2 must clear bees 2 and up completely, not just mark them
  // inactive, which is why they are compared with a default Bee.
  boons().levels[kBoonBees] = 2;
  bees_tick();
  EXPECT_EQ(boons().bees[1].active, 1);
  for (size_t b = 2; b < kBeeCount; ++b) EXPECT_EQ(boons().bees[b], Bee{}) << b;
  w.players[0].present = false;  // an absent slot keeps no bees
  bees_tick();
  for (size_t b = 0; b < kBeeCount; ++b) EXPECT_EQ(boons().bees[b], Bee{}) << b;
}

TEST_F(BoonAbilities, BeesStingForTheLevelDamageEveryEightTicks) {
  boons().levels[kBoonBees] = 7;
  put_mob(w, 3, 0, cx, cy);
  // The stings fall on ticks 1, 9, 17, 25 and 33 of this loop, so 33 is the shortest run that
  // holds five of them. Five bees at 5 damage take 125 from the mob, leaving 875.
  for (int t = 0; t < 33; ++t) bees_tick();
  // Five bees, each stinging at once and then every 100 / 12 = 8 ticks: 5 stings each of 7 / 2 + 2 = 5.
  EXPECT_EQ(count_events(w, FX_STING), 25u);
  EXPECT_EQ(w.mobs.hp[3], 1000 - 25 * 5);
  const GameEvent e = events_of(w, FX_STING).front();
  EXPECT_EQ(e.tick, 101u);
  EXPECT_EQ(e.a, cx);
  EXPECT_EQ(e.b, cy);
  EXPECT_EQ(e.player, 0);
  EXPECT_EQ(boons().bees[0].target, 3);
  EXPECT_EQ(boons().bees[0].sting_cooldown, 8);  // the 33rd tick stung
}

TEST_F(BoonAbilities, StingDamageScalesWithTheFloor) {
  boons().levels[kBoonBees] = 1;
  w.floor = 5;  // level percent 180: max(2, 2 * 180 / 100) = 3
  // The mob stands on the player, where a new bee starts, so the sting lands in the very first
  // tick.
  put_mob(w, 0, 0, cx, cy);
  bees_tick();
  EXPECT_EQ(w.mobs.hp[0], 997);
  EXPECT_EQ(boons().bees[0].sting_cooldown, 100 / 6);
}

TEST_F(BoonAbilities, TargetIsTheHashedOneOfTheTwelveNearestVisibleMobs) {
  boons().levels[kBoonBees] = 5;
  Rng rng{11};
  for (uint32_t i = 0; i < 40; ++i)
    put_mob(w, i, 0, cx + static_cast<int32_t>(rng.range(px(400))) - px(200),
            cy + static_cast<int32_t>(rng.range(px(400))) - px(200));
  for (int32_t t = 14; t < 27; ++t) testing::wall(w, t, 23);  // hides some of them
  for (int round = 0; round < 6; ++round) {
    // An inactive bee starts again without its old target. Without this reset the bees would hold
    // on to the mobs of the round before and the hash would be tested only once.
    for (Bee& b : boons().bees) b.active = 0;  // each bee seeks afresh
    bees_tick();
    // The expected list is asked for after the step, with the player's position as centre, 180 px
    // as radius and 12 as the limit. Its order matters, because the hash picks an index into it.
    const std::vector<uint32_t> near = mobs_near(w, cx, cy, 180, 12, true);
    ASSERT_EQ(near.size(), 12u);
    for (size_t b = 0; b < kBeeCount; ++b) {
      // The bee's index sits 48 bits up, so bees of one player hash different keys within the same
      // tick and can spread over the list. Bee 0 of player 0 hashes the bare tick.
      const uint64_t h = mix(uint64_t{w.tick} + (uint64_t{b} << 48));
      EXPECT_EQ(boons().bees[b].target, static_cast<int32_t>(near[h % near.size()])) << round << " " << b;
    }
  }
  // Player 1's key differs by its slot.
  put_player(w, 1, cx, cy);
  boons(1).levels[kBoonBees] = 1;
  bees_tick();
  const std::vector<uint32_t> near = mobs_near(w, cx, cy, 180, 12, true);
  // The player's slot goes in 40 bits up, below the bee's index; for slot 1 and bee 0 the key is
  // the tick plus 1 << 40.
  EXPECT_EQ(boons(1).bees[0].target,
            static_cast<int32_t>(near[mix(uint64_t{w.tick} + (uint64_t{1} << 40)) % near.size()]));
}

TEST_F(BoonAbilities, BeeKeepsItsTargetWithin260PxAndInSight) {
  boons().levels[kBoonBees] = 1;
  // Two distances are at work: a bee seeks within 180 px of its player but keeps a target up to
  // 260 px. At 170 it finds the mob, at 250 it could not find it but keeps it, and at 262 it lets
  // go and cannot find it again.
  put_mob(w, 0, 0, cx + px(170), cy);
  bees_tick();
  ASSERT_EQ(boons().bees[0].target, 0);
  w.mobs.x[0] = cx + px(250);  // beyond the seek radius, still kept
  bees_tick();
  EXPECT_EQ(boons().bees[0].target, 0);
  w.mobs.x[0] = cx + px(262);
  bees_tick();
  EXPECT_EQ(boons().bees[0].target, -1);
  w.mobs.x[0] = cx + px(170);
  bees_tick();
  ASSERT_EQ(boons().bees[0].target, 0);
  // Sight is checked on the kept target too, at a distance that is otherwise fine. The target ends
  // at -1 because the wall hides the mob from the new search as well.
  testing::wall(w, 25, 20);  // between player and mob
  bees_tick();
  EXPECT_EQ(boons().bees[0].target, -1);
}

TEST_F(BoonAbilities, DownedPlayersBeesKeepTheirTargetButNeverSting) {
  boons().levels[kBoonBees] = 1;
  put_mob(w, 0, 0, cx + px(100), cy);
  bees_tick();
  ASSERT_EQ(boons().bees[0].target, 0);
  w.players[0].downed = true;
  int64_t closest = INT64_MAX;
  for (int t = 0; t < 60; ++t) {
    bees_tick();
    // The closest approach is recorded to show that the bee really flew up to the mob. Without it,
    // the missing stings could simply mean that the bee never arrived.
    closest = std::min(closest, dist2(boons().bees[0].x, boons().bees[0].y, w.mobs.x[0], w.mobs.y[0]));
  }
  EXPECT_EQ(boons().bees[0].target, 0);
  EXPECT_LE(closest, int64_t{px(15)} * px(15));  // in reach, yet no sting
  EXPECT_EQ(count_events(w, FX_STING), 0u);
  EXPECT_EQ(w.mobs.hp[0], 1000);
  // Its target gone, the bee picks no other.
  w.mobs.alive[0] = 0;
  // The new mob is only 50 px away, well inside the seek radius, so being downed is the one thing
  // that stops the bee from taking it. Once the player is up again, the next tick picks it.
  put_mob(w, 1, 0, cx + px(50), cy);
  bees_tick();
  EXPECT_EQ(boons().bees[0].target, -1);
  w.players[0].downed = false;
  bees_tick();
  EXPECT_EQ(boons().bees[0].target, 1);
}

TEST_F(BoonAbilities, BeeTooFarBehindIsPutBackOnItsPlayer) {
  struct Case {
    int32_t off_px;
    bool back;
  };
  // The limit is strict: at exactly 400 px the bee stays where it is, at 401 it is put back.
  for (const Case c : {Case{399, false}, Case{400, false}, Case{401, true}}) {
    boons().levels[kBoonBees] = 1;
    Bee& bee = boons().bees[0];
    bee = Bee{cx + px(c.off_px), cy, 0, 0, -1, 0, 1};
    bees_tick();
    // The scratch entry holds where the bee began this tick, after any return to the player but
    // before it moved. The bee's own position already includes the tick's flight, so it is only
    // checked within a few pixels.
    const BeeScratch start = boons().ability_scratch[0];
    if (c.back) {
      EXPECT_EQ(start, (BeeScratch{cx, cy})) << c.off_px;
      EXPECT_LT(std::abs(boons().bees[0].x - cx), px(4)) << c.off_px;
    } else {
      EXPECT_EQ(start, (BeeScratch{cx + px(c.off_px), cy})) << c.off_px;
      EXPECT_GT(boons().bees[0].x - cx, px(390)) << c.off_px;
    }
  }
}

TEST_F(BoonAbilities, BeeTargetPastTheMobTableIsFatal) {
  boons().levels[kBoonBees] = 1;
  // A target of 5000 is an index outside this arena's mobs. The step must abort on it instead of
  // reading past the table; the death test runs in a child process, so this world is left as it
  // was.
  boons().bees[0] = Bee{cx, cy, 0, 0, 5000, 0, 1};
  EXPECT_DEATH(bees_tick(), "out of range");
}

// ---- fairy ----

TEST_F(BoonAbilities, FairyStrikesOnItsOrbitEverySixTicks) {
  boons().levels[kBoonFairy] = 3;
  // Tick 120: swing 0, radius 20 px; angle (120 + 0) mod 64 = 56: (S[8], S[56]) = (181, -181).
  const int32_t fx = cx + 20 * 181, fy = cy - 20 * 181;
  put_mob(w, 0, 0, fx + px(15), fy);  // inside the 2 * 3 + 10 = 16 px strike
  put_mob(w, 1, 0, fx - px(17), fy);  // outside
  // Tick 120 is a multiple of 6, so the fairy strikes on it, and stepping there from 119 puts both
  // mobs in the grid first.
  w.tick = 119;
  next_tick();
  fairy_strike(w);
  EXPECT_EQ(w.mobs.hp[0], 1000 - 3);  // 3 / 2 + 2
  EXPECT_EQ(w.mobs.hp[1], 1000);
  const std::vector<GameEvent> hits = events_of(w, FX_FAIRY_HIT);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].x, fx);
  EXPECT_EQ(hits[0].y, fy);
  // The event's a field counts the mobs struck: one here, as the second stands 1 px outside the
  // strike.
  EXPECT_EQ(hits[0].a, 1);
  for (int t = 0; t < 5; ++t) {
    next_tick();
    fairy_strike(w);
  }
  EXPECT_EQ(count_events(w, FX_FAIRY_HIT), 1u);  // ticks 121..125 never strike

  // Tick 150: swing 30, radius (36 + 50) * 30 / 60 + 20 = 63 px; angle 22 and player 1 adds 8.
  put_player(w, 1, cx, cy);
  boons(1).levels[kBoonFairy] = 3;
  // Adding 16 to the angle, a quarter of the 64-step circle, turns the sine table into a cosine.
  // The two fairies' points are about 48 px apart, far more than the 16 px strike, so each mob can
  // lose its 3 health to one fairy only.
  put_mob(w, 2, 0, cx + 63 * kSine64[(22 + 16) % 64], cy + 63 * kSine64[22]);
  put_mob(w, 3, 0, cx + 63 * kSine64[(30 + 16) % 64], cy + 63 * kSine64[30]);
  w.tick = 149;
  next_tick();
  fairy_strike(w);
  EXPECT_EQ(w.mobs.hp[2], 997);
  EXPECT_EQ(w.mobs.hp[3], 997);
  EXPECT_EQ(events_of(w, FX_FAIRY_HIT).back().player, 1);
}

TEST_F(BoonAbilities, FairyPointOnAWallOrADownedPlayerStrikesNothing) {
  boons().levels[kBoonFairy] = 3;
  const int32_t fx = cx + 20 * 181, fy = cy - 20 * 181;
  // The mob stands right on the strike point, so it would be hit if either the downed player or
  // the wall failed to stop the strike.
  put_mob(w, 0, 0, fx, fy);
  w.players[0].downed = true;
  w.tick = 119;
  next_tick();
  fairy_strike(w);
  w.players[0].downed = false;
  testing::wall(w, tile_of(fx), tile_of(fy));
  // Going back to 119 repeats tick 120 with the same orbit point, so the wall is on the tile that
  // the fairy would strike.
  w.tick = 119;
  next_tick();
  fairy_strike(w);
  EXPECT_EQ(w.mobs.hp[0], 1000);
  EXPECT_EQ(count_events(w, FX_FAIRY_HIT), 0u);
}

// ---- casts ----

TEST_F(BoonAbilities, CastWithoutTargetRetriesEveryTickThenWaitsItsInterval) {
  boons().levels[kBoonMindBeam] = 1;
  for (int t = 0; t < 3; ++t) casts_tick();
  // A cast that finds no target leaves the timer at 0, which means ready. The beam therefore fires
  // on the first tick a mob is in range, and only then does the 25-tick wait begin.
  EXPECT_EQ(boons().cooldowns[kBoonMindBeam], 0);
  put_mob(w, 0, 0, cx + px(219), cy);
  casts_tick();
  const uint32_t first = w.tick;
  EXPECT_EQ(w.mobs.hp[0], 1000 - 12);  // 4 * 1 + 8
  EXPECT_EQ(boons().cooldowns[kBoonMindBeam], 150 / 6);
  const std::vector<GameEvent> beam = events_of(w, FX_BEAM);
  ASSERT_EQ(beam.size(), 1u);
  EXPECT_EQ(beam[0].x, cx);
  EXPECT_EQ(beam[0].a, cx + px(219));
  while (count_events(w, FX_BEAM) < 2) casts_tick();
  EXPECT_EQ(w.tick - first, 25u);
}

TEST_F(BoonAbilities, AurasRestartTheirTimerWithNothingInReach) {
  struct Case {
    uint8_t id;
    uint8_t level;
    uint16_t interval;
  };
  for (const Case c : {Case{kBoonStaticField, 2, 180 / 7}, Case{kBoonPulseWave, 3, 300 / 8},
                       Case{kBoonArcticWind, 1, 8}}) {
    // A fresh state for every case leaves one boon active at a time. The intervals cut down to 180
    // / 7 = 25 and 300 / 8 = 37 ticks; unlike the aimed casts, these start even when no mob is
    // near.
    boons() = BoonState::fresh();
    boons().levels[c.id] = c.level;
    casts_tick();
    EXPECT_EQ(boons().cooldowns[c.id], c.interval) << int(c.id);
  }
  EXPECT_EQ(count_events(w, FX_ZAP), 0u);      // nothing struck
  EXPECT_EQ(count_events(w, FX_WAVE), 1u);     // the wave shows anyway
  EXPECT_EQ(events_of(w, FX_WAVE)[0].a, 80);  // 10 * 3 + 50
}

TEST_F(BoonAbilities, StaticFieldPulseWaveAndArcticWindReachTheirRadius) {
  boons().levels[kBoonStaticField] = 2;  // 52 px, damage 2 / 3 + 1 = 1
  put_mob(w, 0, 0, cx + px(52), cy);
  put_mob(w, 1, 0, cx + px(53), cy);
  casts_tick();
  EXPECT_EQ(w.mobs.hp[0], 999);
  EXPECT_EQ(w.mobs.hp[1], 1000);
  EXPECT_EQ(events_of(w, FX_ZAP).at(0).a, 1);

  boons() = BoonState::fresh();
  // Both mobs are inside 80 px now. The first already lost 1 to the static field, so it ends at
  // 997 and the second at 998.
  boons().levels[kBoonPulseWave] = 3;  // 80 px, damage 2, pushed 19 px
  casts_tick();
  EXPECT_EQ(w.mobs.hp[0], 997);
  EXPECT_EQ(w.mobs.hp[1], 998);
  EXPECT_EQ(w.mobs.x[0], cx + px(52 + 19));

  boons() = BoonState::fresh();
  boons().levels[kBoonArcticWind] = 1;  // 62 px
  // The wave pushed the mobs, so they are placed again 1 px either side of the edge; the tick
  // inside the helper puts the new places in the grid.
  w.mobs.x[0] = cx + px(62);
  w.mobs.x[1] = cx + px(63);
  casts_tick();
  EXPECT_EQ(w.mobs.chill[0], 12);
  EXPECT_EQ(w.mobs.chill[1], 0);
}

TEST_F(BoonAbilities, ShroomsHealOnlyWhenHurt) {
  boons().levels[kBoonShrooms] = 3;
  casts_tick();
  // At full health the heal is held back with its timer at 0, so it comes on the first tick after
  // damage and not up to 45 ticks later.
  EXPECT_EQ(boons().cooldowns[kBoonShrooms], 0);
  EXPECT_EQ(count_events(w, FX_HEAL), 0u);
  w.players[0].hp = 98;
  casts_tick();
  EXPECT_EQ(w.players[0].hp, 100);  // min(3, 2)
  EXPECT_EQ(events_of(w, FX_HEAL).at(0).a, 2);
  EXPECT_EQ(boons().cooldowns[kBoonShrooms], 45);
}

TEST_F(BoonAbilities, NoCastsForADownedPlayer) {
  // This boon makes the check sharp: it starts its timer even with nothing in reach, so a timer
  // still at 0 shows that the downed player's casts were skipped altogether.
  boons().levels[kBoonArcticWind] = 1;
  w.players[0].downed = true;
  casts_tick();
  EXPECT_EQ(boons().cooldowns[kBoonArcticWind], 0);
}

TEST_F(BoonAbilities, ChainLightningHopsAndTempestForks) {
  // Mobs on a line every 40 px from 150 px out; hops reach 110 px. The player stands near the west edge.
  cx = mid(4);
  put_player(w, 0, cx, cy);
  for (uint32_t i = 0; i < 7; ++i) put_mob(w, i, 0, cx + px(150 + 40 * static_cast<int32_t>(i)), cy);
  struct Case {
    bool tempest;
    std::vector<int32_t> hp;
  };
  // Level 1: three strikes of (1 + 1) / 2 + 3 = 4. Tempest forks each strike to the nearest unstruck mob.
  for (const Case& c : {Case{false, {996, 996, 996, 1000, 1000, 1000, 1000}},
                        Case{true, {996, 996, 996, 996, 996, 996, 1000}}}) {
    for (uint32_t i = 0; i < 7; ++i) w.mobs.hp[i] = 1000;
    boons() = BoonState::fresh();
    boons().levels[kBoonChainLightning] = 1;
    if (c.tempest) boons().evolutions = 1u << kEvoTempest;
    // Events pile up over both cases, so each case counts only those it added. Both cases' bolts
    // are read together afterwards.
    const size_t before = count_events(w, FX_LIGHTNING);
    casts_tick();
    for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(w.mobs.hp[i], c.hp[i]) << c.tempest << " mob " << i;
    EXPECT_EQ(count_events(w, FX_LIGHTNING) - before, c.tempest ? 6u : 3u);
    EXPECT_EQ(boons().cooldowns[kBoonChainLightning], 250 / 6);
  }
  // The first bolt leaves the player, each next one the mob struck before; a fork leaves its strike's mob.
  const std::vector<GameEvent> bolts = events_of(w, FX_LIGHTNING);
  ASSERT_EQ(bolts.size(), 9u);
  // The first three bolts are the plain chain. With Tempest the strike at 150 forks to 190, so the
  // next strike must pass over that mob and goes from 150 to 230, an 80 px hop. Three strikes and
  // three forks reach six mobs, and the one at 390 px stays whole.
  const std::vector<std::pair<int32_t, int32_t>> from_to = {
      {0, 150}, {150, 190}, {190, 230}, {0, 150}, {150, 190}, {150, 230}, {230, 270}, {230, 310}, {310, 350}};
  for (size_t i = 0; i < bolts.size(); ++i) {
    EXPECT_EQ(bolts[i].x, cx + px(from_to[i].first)) << i;
    EXPECT_EQ(bolts[i].a, cx + px(from_to[i].second)) << i;
  }
}

TEST_F(BoonAbilities, FireballFliesAtTheNearestVisibleMob) {
  boons().levels[kBoonFireball] = 5;
  casts_tick();
  EXPECT_EQ(boons().cooldowns[kBoonFireball], 0);
  EXPECT_EQ(w.bolts.life[0], 0);
  // This mob is much farther off than the other, but the only one in sight. The bolt must
  // therefore fly straight up, with no x speed and a negative y speed.
  put_mob(w, 0, 0, cx, cy - px(259));
  put_mob(w, 1, 0, cx + px(100), cy);
  testing::wall(w, 26, 20);  // hides mob 1
  casts_tick();
  EXPECT_EQ(boons().cooldowns[kBoonFireball], 250 / 10);
  ASSERT_GT(w.bolts.life[0], 0);
  EXPECT_EQ(w.bolts.kind[0], BOLT_FIREBALL);
  EXPECT_EQ(w.bolts.owner[0], 0);
  EXPECT_EQ(w.bolts.source[0], kBoonFireball + 1);  // counts as the boon
  EXPECT_EQ(w.bolts.x[0], cx);
  EXPECT_EQ(w.bolts.vx[0], 0);
  EXPECT_LT(w.bolts.vy[0], 0);
  EXPECT_EQ(w.bolts.life[1], 0);
}

TEST_F(BoonAbilities, ChainLightningNeedsAFirstTargetWithin200Px) {
  boons().levels[kBoonChainLightning] = 1;
  // The 200 px limit applies to the first target; later hops have their own, shorter reach.
  put_mob(w, 0, 0, cx + px(201), cy);
  casts_tick();
  EXPECT_EQ(boons().cooldowns[kBoonChainLightning], 0);
  EXPECT_EQ(w.mobs.hp[0], 1000);
}

TEST_F(BoonAbilities, FlamethrowerBurnsTheVisibleConeToTheNearestMob) {
  boons().levels[kBoonFlamethrower] = 1;  // reach 56 px, burn 28 ticks
  put_mob(w, 0, 0, cx + px(40), cy);        // the aim
  put_mob(w, 1, 0, cx + px(45), cy + px(14));  // 17 degrees off: in the cone
  // At about 48 px this mob is within the 56 px reach, so only its angle keeps it out of the
  // flame.
  put_mob(w, 2, 0, cx + px(40), cy + px(27));  // 34 degrees off: outside
  put_mob(w, 3, 0, cx - px(45), cy);           // behind
  put_mob(w, 4, 0, cx + px(57), cy);           // beyond the reach
  put_mob(w, 5, 0, cx + px(50), cy);           // already burning longer
  // The remaining burn equals the 28 ticks that the flame would set. Owner 3 stays, which shows
  // that an equal burn does not take a mob over from another player.
  w.mobs.dot_ticks[5] = 28;
  w.mobs.dot_owner[5] = 3;
  casts_tick();
  for (uint32_t m : {0u, 1u}) {
    EXPECT_EQ(w.mobs.dot_ticks[m], 28) << m;
    EXPECT_EQ(w.mobs.dot_owner[m], 0) << m;
    EXPECT_EQ(w.mobs.dot_source[m], 12) << m;
  }
  for (uint32_t m : {2u, 3u, 4u}) EXPECT_EQ(w.mobs.dot_ticks[m], 0) << m;
  EXPECT_EQ(w.mobs.dot_owner[5], 3);
  EXPECT_EQ(w.mobs.hp[0], 1000);  // the flame itself deals nothing
  const GameEvent flame = events_of(w, FX_FLAME).at(0);
  // The flame is drawn to its full 56 px reach and not just to the mob it aims at, 40 px away.
  EXPECT_EQ(flame.a, cx + 256 * 56);
  EXPECT_EQ(flame.b, cy);
  EXPECT_EQ(boons().cooldowns[kBoonFlamethrower], 6);
}

TEST_F(BoonAbilities, CastsInTheirOrderEachOnItsOwnTimer) {
  boons().levels[kBoonMindBeam] = 1;
  boons().levels[kBoonArcticWind] = 1;
  // The beam has a target in range but must only count down, from 5 to 4, so the mob keeps its
  // full health. The other boon casts in the same tick, unaffected by that wait.
  boons().cooldowns[kBoonMindBeam] = 5;
  put_mob(w, 0, 0, cx + px(30), cy);
  casts_tick();
  EXPECT_EQ(boons().cooldowns[kBoonMindBeam], 4);
  EXPECT_EQ(boons().cooldowns[kBoonArcticWind], 8);
  EXPECT_EQ(w.mobs.chill[0], 12);
  EXPECT_EQ(w.mobs.hp[0], 1000);
}

// ---- band bursts ----

void queue(World& w, uint8_t p, size_t slot, uint32_t due, int32_t x, int32_t y, uint8_t g = 0) {
  // Overwrites the entry whatever it held. The burst's origin is set 30 px left of its point so
  // that a test can tell the two ends of a hop event apart; a due tick of 0 marks an entry as
  // free.
  w.boons[p].band_bursts[slot] = QueuedBurst{due, x, y, x - px(30), y, g};
}

TEST_F(BoonAbilities, BurstWithBothBandsChillsFirstThenBurnsAt150) {
  boons().levels[kBoonFireband] = 3;
  boons().levels[kBoonIceband] = 3;
  // F = 3 / 2 + 1 = 2, C = 1, both radii 28 px, at most 6 / 3 + 2 = 4 mobs: ice (1 * 1000 + 500) / 1000 = 1,
  // chill 60, then fire (150 * 2 / 100 * 1000 + 500) / 1000 = 3.
  const int32_t bx = cx + px(100), by = cy;
  // The rows are out of distance order on purpose: taking the first four rows would give a
  // different set from taking the four nearest.
  const std::vector<int32_t> off = {27, 5, 28, 12, 20, 29};
  for (uint32_t i = 0; i < off.size(); ++i) put_mob(w, i, 0, bx, by + px(off[i]));
  put_mob(w, 6, 0, bx, by - px(24));
  next_tick();
  queue(w, 0, 3, w.tick, bx, by);
  resolve_band_bursts(w);
  // Kept by distance: 5, 12, 20, 24 (row 6); 27 and 28 are left over, 29 is outside.
  const std::vector<int32_t> want = {1000, 996, 1000, 996, 996, 1000, 996};
  for (uint32_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(w.mobs.hp[i], want[i]) << i;
    EXPECT_EQ(w.mobs.chill[i], want[i] == 996 ? 60 : 0) << i;
    // The mark stores the tick plus one, which keeps 0 for mobs that no burst has taken.
    EXPECT_EQ(w.burst_marks.at(i), want[i] == 996 ? w.tick + 1 : 0u) << i;
  }
  EXPECT_EQ(w.burst_marks.size(), w.mobs.len());
  // A resolved entry goes back to its default, and so does the world's record of the burst in
  // progress.
  EXPECT_EQ(boons().band_bursts[3], QueuedBurst{});
  EXPECT_EQ(w.band_burst, ResolvingBurst{});
  EXPECT_EQ(events_of(w, FX_FLARE).at(0).a, 28);
  EXPECT_EQ(events_of(w, FX_FROST).at(0).a, 28);
  EXPECT_EQ(count_events(w, FX_FIRE_HOP) + count_events(w, FX_ICE_HOP), 0u);  // generation 0
}

TEST_F(BoonAbilities, FireBurstDealsMoreToChilledMobs) {
  boons().levels[kBoonFireband] = 5;  // F = 3, 32 px, up to 3 mobs
  const int32_t bx = cx, by = cy;
  put_mob(w, 0, 0, bx + px(10), by);
  put_mob(w, 1, 0, bx - px(20), by);
  // The chill is set by hand and the player has no Iceband, so the extra damage depends on the
  // mob's state alone and not on the player's boons.
  w.mobs.chill[1] = 5;
  next_tick();
  queue(w, 0, 0, w.tick, bx, by);
  resolve_band_bursts(w);
  EXPECT_EQ(w.mobs.hp[0], 1000 - 3);
  EXPECT_EQ(w.mobs.hp[1], 1000 - 4);  // 150 * 3 / 100 = 4
  EXPECT_EQ(count_events(w, FX_FROST), 0u);
}

TEST_F(BoonAbilities, BurstChainsFadeWithTheirGeneration) {
  w.floor = 1;  // level percent 100, a 10-point mob has 10 hp
  struct Case {
    uint8_t g;
    int32_t damage;  // -1: the burst does nothing
  };
  // Fireband 5: F = 3, T = 300, K = (300 - 100 g) * 1000 / 300.
  for (const Case c : {Case{0, 3}, Case{1, 2}, Case{2, 1}, Case{3, -1}, Case{200, -1}}) {
    w.events.clear();
    boons().levels[kBoonFireband] = 5;
    put_mob(w, 0, 0, cx, cy);
    next_tick();
    queue(w, 0, 7, w.tick, cx, cy, c.g);
    resolve_band_bursts(w);
    // A burst that has faded out still frees its entry, or it would remain due and block the slot.
    EXPECT_EQ(boons().band_bursts[7].due, 0u) << int(c.g);
    EXPECT_EQ(w.mobs.hp[0], c.damage < 0 ? 1000 : 1000 - c.damage) << int(c.g);
    EXPECT_EQ(count_events(w, FX_FLARE), c.damage < 0 ? 0u : 1u) << int(c.g);
    EXPECT_EQ(count_events(w, FX_FIRE_HOP), c.damage < 0 || c.g == 0 ? 0u : 1u) << int(c.g);
  }
  w.events.clear();
  next_tick();
  queue(w, 0, 0, w.tick, cx, cy, 1);
  resolve_band_bursts(w);
  const GameEvent hop = events_of(w, FX_FIRE_HOP).at(0);
  EXPECT_EQ(hop.x, cx - px(30));
  EXPECT_EQ(hop.a, cx);
  EXPECT_EQ(hop.b, cy);
}

TEST_F(BoonAbilities, GearBoonDamageSlowsTheFade) {
  boons().levels[kBoonFireband] = 5;
  w.gear[0].boon_damage = 100;  // T doubles to 600
  put_mob(w, 0, 0, cx, cy);
  w.floor = 1;
  next_tick();
  queue(w, 0, 0, w.tick, cx, cy, 2);
  resolve_band_bursts(w);
  // K = (600 - 200) * 1000 / 600 = 666: a burst hit of 2 (not 1), which the hit's own boon damage doubles.
  EXPECT_EQ(w.mobs.hp[0], 1000 - 4);
  // K is divided by T, so a T of 0 has to end the burst early. Health and the flare count stay as
  // the first burst left them.
  w.gear[0].boon_damage = -100;  // T = 0: nothing
  next_tick();
  queue(w, 0, 0, w.tick, cx, cy);
  resolve_band_bursts(w);
  EXPECT_EQ(w.mobs.hp[0], 1000 - 4);
  EXPECT_EQ(count_events(w, FX_FLARE), 1u);
}

TEST_F(BoonAbilities, AtMost24BurstsATickInPlayerAndEntryOrder) {
  put_player(w, 1, cx, cy);
  boons(0).levels[kBoonFireband] = 1;
  boons(1).levels[kBoonFireband] = 1;
  next_tick();
  // Due ticks of now, one ago and two ago are mixed: an overdue burst is resolved like one due
  // now, and entry order decides, not age.
  for (size_t e = 0; e < 20; ++e) queue(w, 0, e, w.tick - (e % 3), cx, cy);
  for (size_t e = 0; e < 10; ++e) queue(w, 1, e, w.tick, cx, cy);
  queue(w, 1, 31, w.tick + 1, cx, cy);  // not yet due
  resolve_band_bursts(w);
  EXPECT_EQ(count_events(w, FX_FLARE), 24u);
  for (size_t e = 0; e < 20; ++e) EXPECT_EQ(boons(0).band_bursts[e].due, 0u) << e;
  // Player 0 uses 20 of the 24, which leaves 4 for player 1. The bursts find no mobs here, so an
  // empty burst counts against the limit as well.
  for (size_t e = 0; e < 4; ++e) EXPECT_EQ(boons(1).band_bursts[e].due, 0u) << e;
  for (size_t e = 4; e < 10; ++e) EXPECT_NE(boons(1).band_bursts[e].due, 0u) << e;
  next_tick();
  resolve_band_bursts(w);
  // The six bursts put off and the one that has just come due make the 7.
  EXPECT_EQ(count_events(w, FX_FLARE), 24u + 7u);
  for (const QueuedBurst& q : boons(1).band_bursts) EXPECT_EQ(q.due, 0u);
}

TEST_F(BoonAbilities, OneMobTakesOneBurstATick) {
  boons().levels[kBoonFireband] = 1;  // F = 1, 24 px, up to 2 mobs
  put_mob(w, 0, 0, cx, cy);
  put_mob(w, 1, 0, cx + px(5), cy);
  put_mob(w, 2, 0, cx + px(10), cy);
  next_tick();
  queue(w, 0, 0, w.tick, cx, cy);
  // Both bursts have the same point and the same two nearest mobs. Marked mobs must be dropped
  // before the limit of 2 is applied, or this burst would pick those two again and hit nothing.
  queue(w, 0, 1, w.tick, cx, cy);
  resolve_band_bursts(w);
  // The second burst passes over the two marked mobs and takes the third.
  EXPECT_EQ(w.mobs.hp[0], 999);
  EXPECT_EQ(w.mobs.hp[1], 999);
  EXPECT_EQ(w.mobs.hp[2], 999);
  next_tick();
  queue(w, 0, 0, w.tick, cx, cy);
  resolve_band_bursts(w);  // marks of the last tick no longer count
  EXPECT_EQ(w.mobs.hp[0], 998);
  EXPECT_EQ(w.mobs.hp[1], 998);
}

TEST_F(BoonAbilities, KillsChainBurstsThatFadeWithEachGeneration) {
  w.floor = 1;  // a 10-point mob has 10 hp
  boons().levels[kBoonFireband] = 5;  // F = 3 in 32 px; K = 1000, 666, 333, then nothing
  // A row of weak mobs 30 px apart: each burst kills the next one out.
  for (uint32_t i = 0; i < 6; ++i) {
    put_mob(w, i, 0, cx + px(30 * static_cast<int32_t>(i)), cy);
    w.mobs.hp[i] = 1;
  }
  next_tick();
  const uint32_t t0 = w.tick;
  // The grid was rebuilt just before, so the burst that this kill queues can find the neighbours
  // when it resolves in the same tick.
  ASSERT_TRUE(hit_mob(w, 0, 5, HitSource{0, HitKind::Weapon, 0}));  // the player's own kill: due at once
  EXPECT_EQ(boons().band_bursts[0], (QueuedBurst{t0, cx, cy, cx, cy, 0}));
  resolve_band_bursts(w);
  EXPECT_EQ(w.band_burst, ResolvingBurst{});
  ASSERT_EQ(w.mobs.alive[1], 0);  // 30 px out, inside 32 px
  // The burst's kill goes off four ticks later, one generation on, from the burst's point.
  EXPECT_EQ(boons().band_bursts[0], (QueuedBurst{t0 + 4, cx + px(30), cy, cx, cy, 1}));
  // The burst hit for 3 but the mob had 1 health left, and the meter books only the health that
  // was taken.
  EXPECT_EQ(w.meter_dealt[0][kRowBoon + kBoonFireband], 1u);
  // Twelve ticks cover three more steps of the chain, at t0 + 4, t0 + 8 and t0 + 12; the last is
  // generation 3, whose K is 0.
  for (uint32_t t = 0; t < 12; ++t) {
    next_tick();
    resolve_band_bursts(w);
  }
  // Generations 1 and 2 still kill (hits of 2 and 1); generation 3 fades out without a flare.
  EXPECT_EQ(w.mobs.alive[2], 0);
  EXPECT_EQ(w.mobs.alive[3], 0);
  EXPECT_EQ(w.mobs.alive[4], 1);
  EXPECT_EQ(count_events(w, FX_FLARE), 3u);
  const std::vector<GameEvent> hops = events_of(w, FX_FIRE_HOP);
  // Only generations 1 and 2 log a hop: the first burst has no earlier burst to come from, and the
  // third generation ends before any event.
  ASSERT_EQ(hops.size(), 2u);
  EXPECT_EQ(hops[0].tick, t0 + 4);
  EXPECT_EQ(hops[0].x, cx);
  EXPECT_EQ(hops[0].a, cx + px(30));
  EXPECT_EQ(hops[1].tick, t0 + 8);
  for (const QueuedBurst& q : boons().band_bursts) EXPECT_EQ(q.due, 0u);
}

TEST_F(BoonAbilities, AbilityHitsBookTheirBoonsMeterRow) {
  boons().levels[kBoonBees] = 1;
  boons().levels[kBoonStaticField] = 1;
  put_mob(w, 0, 0, cx, cy);
  bees_tick();
  // The casts run in the bees' tick with no new one between, so each ability acts exactly once and
  // the two rows can be compared with single hits.
  cast_boons(w);
  EXPECT_EQ(w.meter_dealt[0][kRowBoon + kBoonBees], 2u);         // 1 / 2 + 2
  EXPECT_EQ(w.meter_dealt[0][kRowBoon + kBoonStaticField], 1u);  // 1 / 3 + 1
}

// ---- description numbers ----

TEST(BoonNumbersText, EveryBoonWritesItsNumbers) {
  // The field b is the floor's level percent and scales damage only: the fairy's 3 becomes 3 * 180
  // / 100 = 5 and the beam's 12 becomes 21.
  struct Case {
    uint8_t id;
    uint32_t level;
    int32_t b;
    const char* text;
  };
  // Times are ticks over 30 with further decimals cut, not rounded: 250 / 6 = 41 ticks is 1.36 s
  // and reads 1.3. Sting rates are cut to whole numbers, so level 7 with its 8-tick wait gives 30
  // / 8 = 3.
  const Case cases[] = {
      {kBoonMultishot, 2, 100, "3 arrows, +6 px reach"},
      {kBoonFireball, 5, 100, "every 0.8 s, 39 px fiery blast"},
      {kBoonChainLightning, 1, 100, "3 hits, every 1.3 s"},
      {kBoonBees, 1, 100, "1 bee, 1 stings/s"},
      {kBoonBees, 7, 100, "5 bees, 3 stings/s"},
      {kBoonBees, 95, 100, "5 bees, 30 stings/s"},
      {kBoonBees, 96, 100, "5 bees, 30 stings/s"},  // cooldown 0: a sting every tick
      {kBoonBees, 255, 100, "5 bees, 30 stings/s"},
      {kBoonBurningBlows, 2, 100, "burns 1.3 s"},
      {kBoonBurningBlows, 13, 100, "burns 0.1 s"},  // 260 ticks wrap to 4
      {kBoonSwift, 3, 100, "+24% speed"},
      {kBoonSwift, 9, 100, "+33% speed"},
      {kBoonVigor, 4, 100, "+100 max HP"},
      {kBoonStaticField, 2, 100, "52 px aura, zaps every 0.8 s"},
      {kBoonFairy, 3, 180, "5 dmg, reaches 106 px"},
      {kBoonFairy, 3, 100, "3 dmg, reaches 106 px"},
      {kBoonMindBeam, 1, 180, "21 dmg every 0.8 s"},
      {kBoonPulseWave, 5, 100, "100 px wave every 1.0 s"},
      {kBoonFlamethrower, 2, 100, "68 px flames, burn 1.2 s"},
      {kBoonFireband, 4, 100, "bursts hit 3, 30 px"},
      {kBoonIceband, 2, 100, "bursts chill 1.6 s, +50% Fireband"},
      {kBoonArcticWind, 1, 100, "62 px chilling aura"},
      {kBoonArmor, 4, 100, "-31% damage taken"},
      {kBoonBeserk, 2, 100, "+20% dealt, +20% taken"},
      {kBoonLeech, 7, 100, "heal 1.4% of damage dealt"},
      {kBoonShrooms, 2, 100, "+2 HP every 1.5 s"},
  };
  for (const Case& c : cases) EXPECT_EQ(boon_numbers_text(c.id, c.level, c.b), c.text) << int(c.id) << " " << c.level;
}

TEST(BoonNumbersText, UnknownBoonIsFatal) { EXPECT_DEATH(boon_numbers_text(19, 1, 100), "out of range"); }

}  // namespace
}  // namespace zun
