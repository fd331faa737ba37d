/*
 * Drives a small town world tick by tick to pin down how a downed player gets up or gives up, how
 * a standing one heals, and how the player phase applies movement, dodges and one relic. The tests
 * set world fields directly, send input through press, tick or ticks, then read back slots, loot
 * and events. Inputs are cleared after each tick, so a held stick must be set again before the
 * next one. An effect lands inside the tick that carries its button, so values to compare with,
 * such as where a player lies, are saved before pressing.
 */
#include <gtest/gtest.h>

#include "sim/player/downed.hpp"
#include "sim/mobs/world_population.hpp"
#include "sim/player/movement.hpp"
#include "tests/sim/player/player_world.hpp"

namespace zun {
namespace {

using test::Game;

// Two players; player 1 stands well out of player 0's reach, so only the paid options can revive 0.
struct DownedGame : Game {
  DownedGame() : Game(2) {
    keep_apart(1, 60);
    knock_down(0);
  }
};

// Must run right after the tick that revived the player, since the hit time and the 60 guard ticks
// are compared with the current tick. The fresh hit time also restarts the wait for healing. The
// previous position equals the new one, so a revive leaves no movement between the two.
void expect_revived(const World& w, uint8_t p, Vec2 at_point) {
  const PlayerSlot& s = w.players[p];
  EXPECT_FALSE(s.downed);
  EXPECT_FALSE(s.out);
  EXPECT_EQ(s.hp, s.max_hp * 30 / 100);
  EXPECT_EQ(s.last_hit_at, w.tick);
  EXPECT_EQ(s.revive_ticks, 0);
  EXPECT_EQ(w.revive_guard[p], w.tick + 60);
  EXPECT_EQ((Vec2{s.x, s.y}), at_point);
  EXPECT_EQ((Vec2{s.prev_x, s.prev_y}), at_point);
}

TEST(Revive, HereCostsThirtyPercentOfTheLevelSpanFromInsideTheLevel) {
  // Level 1 spans 40 (cost 12); level 2 starts at 40 and spans 100 (cost 30).
  struct Case {
    uint32_t xp;
    bool revives;
    uint32_t xp_after;
  };
  // The price is checked against the experience gained inside the level, not the total: 69 is only
  // 29 into level 2 and is refused, while 70 pays 30 and lands on 40, the level's first point. A
  // paid revive therefore cannot cost a level.
  const Case cases[] = {{11, false, 11}, {12, true, 0}, {69, false, 69}, {70, true, 40}, {139, true, 109}};
  for (const Case& c : cases) {
    DownedGame g;
    g.slot(0).xp = c.xp;
    EXPECT_EQ(can_revive_here(g.w, 0), c.revives) << c.xp;
    const Vec2 lying{g.slot(0).x, g.slot(0).y};
    g.press(0, BTN_REVIVE_HERE);
    EXPECT_EQ(g.slot(0).xp, c.xp_after) << c.xp;
    EXPECT_EQ(g.slot(0).downed, !c.revives) << c.xp;
    if (c.revives) expect_revived(g.w, 0, lying);
  }
}

TEST(Revive, EntranceCostsGoldAndStandsAtTheSpawnPoint) {
  for (uint32_t floor : {0u, 3u}) {
    // The floor number is set without building that floor, so the map and its spawn tile stay the
    // town's and one arrival point serves both prices.
    const uint32_t cost = floor == 0 ? 10 : 30;
    {
      DownedGame g;
      g.w.floor = floor;
      g.keep_apart(0, 20);
      g.slot(0).gold = cost - 1;
      g.press(0, BTN_REVIVE_ENTRANCE);
      EXPECT_TRUE(g.slot(0).downed);
      EXPECT_EQ(g.slot(0).gold, cost - 1);
    }
    {
      DownedGame g;  // exactly the cost: revived with nothing left
      g.w.floor = floor;
      g.keep_apart(0, 20);
      g.slot(0).gold = cost;
      g.press(0, BTN_REVIVE_ENTRANCE);
      EXPECT_FALSE(g.slot(0).downed);
      EXPECT_EQ(g.slot(0).gold, 0u);
    }
    DownedGame g;
    g.w.floor = floor;
    EXPECT_EQ(revive_entrance_cost(g.w), cost);
    // Moves the player off the arrival point, so that ending there proves the revive moved it.
    g.keep_apart(0, 20);
    g.slot(0).gold = cost + 5;
    g.press(0, BTN_REVIVE_ENTRANCE);
    EXPECT_EQ(g.slot(0).gold, 5u);
    // Slot 0 stands 12 px along +x from the spawn tile's centre (a free tile in the town).
    expect_revived(g.w, 0, {tile_centre(g.w.spawn_tile.x) + 12 * 256, tile_centre(g.w.spawn_tile.y)});
  }
}

// Both buttons together pay for one revive: 12 experience covers the first option and the gold
// stays at 100. With 11 the experience is kept and the town's price of 10 leaves 90 gold.
TEST(Revive, HereIsTriedFirstAndTheEntranceWhenHereIsRefused) {
  {
    DownedGame g;
    g.slot(0).xp = 12;
    g.slot(0).gold = 100;
    g.press(0, BTN_REVIVE_HERE | BTN_REVIVE_ENTRANCE);
    EXPECT_FALSE(g.slot(0).downed);
    EXPECT_EQ(g.slot(0).xp, 0u);
    EXPECT_EQ(g.slot(0).gold, 100u);
  }
  DownedGame g;
  g.slot(0).xp = 11;
  g.slot(0).gold = 100;
  g.press(0, BTN_REVIVE_HERE | BTN_REVIVE_ENTRANCE);
  EXPECT_FALSE(g.slot(0).downed);
  EXPECT_EQ(g.slot(0).xp, 11u);
  EXPECT_EQ(g.slot(0).gold, 90u);
}

TEST(Revive, AllyNextToThePlayerRevivesItOncePerFloor) {
  Game g(2);  // both players stand by the spawn point, less than 28 px apart
  g.knock_down(0);
  const Vec2 lying{g.slot(0).x, g.slot(0).y};
  g.ticks(30);
  EXPECT_EQ(g.slot(0).revive_ticks, 30);
  // The ally walks off for 10 ticks: two lost a tick.
  g.keep_apart(1, 60);
  g.ticks(10);
  EXPECT_EQ(g.slot(0).revive_ticks, 10);
  g.ticks(10);
  EXPECT_EQ(g.slot(0).revive_ticks, 0);  // not below 0
  g.keep_apart(1, -60);
  // The count starts again from 0, so the earlier 30 ticks give no head start and 89 is still one
  // short.
  g.ticks(89);
  EXPECT_TRUE(g.slot(0).downed);
  EXPECT_EQ(g.slot(0).revive_ticks, 89);
  g.tick();  // the counter passes 89
  expect_revived(g.w, 0, lying);
  EXPECT_TRUE(g.slot(0).ally_revive_used);

  // Knocking the player down again leaves ally_revive_used set, so 120 ticks beside the ally do
  // not even start the count.
  g.knock_down(0);
  g.ticks(120);
  EXPECT_TRUE(g.slot(0).downed);
  EXPECT_EQ(g.slot(0).revive_ticks, 0);
}

TEST(Revive, AllyReviveWinsOverAPaidReviveOnTheSameTick) {
  Game g(2);
  g.keep_apart(0, 10);  // off the entrance point, still next to the ally
  g.knock_down(0);
  const Vec2 lying{g.slot(0).x, g.slot(0).y};
  g.ticks(89);
  g.slot(0).gold = 50;
  // This is the 90th tick beside the ally, so both revives come due together. The 10 gold is
  // taken, yet the player stays where it lay instead of arriving at the entrance.
  g.press(0, BTN_REVIVE_ENTRANCE);
  EXPECT_EQ(g.slot(0).gold, 40u);  // the payment stays spent
  EXPECT_TRUE(g.slot(0).ally_revive_used);
  expect_revived(g.w, 0, lying);
}

TEST(GiveUp, OnAFloorTheDownedPlayerLosesBoonsAndBagAndStaysOut) {
  DownedGame g;
  // Giving up is refused on floor 0, so the floor number is raised first. Player 1 still stands,
  // which keeps the party from being wiped on the same tick.
  g.w.floor = 2;
  g.w.boons[0].levels[3] = 4;
  g.w.loot.of(0).bag.push_back(Item::make(11, 5, 1, 0));
  g.w.loot.ground.slots[7].owner = 0;
  g.w.loot.ground.slots[8].owner = 1;
  const uint32_t version = g.w.loot.loot_version;
  g.slot(0).revive_ticks = 5;
  g.press(0, BTN_TO_TOWN);
  const PlayerSlot& s = g.slot(0);
  EXPECT_TRUE(s.out);
  EXPECT_TRUE(s.downed);
  EXPECT_EQ(s.revive_ticks, 0);
  EXPECT_EQ(s.hp, 0);
  EXPECT_EQ(g.w.boons[0], BoonState::fresh());
  EXPECT_TRUE(g.w.loot.of(0).bag.empty());
  // One version step covers both the emptied bag and the released drop.
  EXPECT_EQ(g.w.loot.loot_version, version + 1);
  EXPECT_EQ(g.w.loot.ground.slots[7].owner, kNoPlayer);
  EXPECT_EQ(g.w.loot.ground.slots[8].owner, 1);

  // Out players are left alone: no paid revive, no ally revive.
  g.slot(0).gold = 1000;
  // Brings player 1 back beside player 0. The 100 ticks below exceed the 90 an ally needs, so a
  // count of 0 shows that out players are passed over, not short of time.
  g.keep_apart(1, -60);
  g.press(0, BTN_REVIVE_ENTRANCE);
  g.ticks(100);
  EXPECT_TRUE(g.slot(0).downed);
  EXPECT_EQ(g.slot(0).gold, 1000u);
  EXPECT_EQ(g.slot(0).revive_ticks, 0);
}

TEST(GiveUp, RefusedInTheTown) {
  DownedGame g;
  g.w.loot.of(0).bag.push_back(Item::make(11, 5, 1, 0));
  g.press(0, BTN_TO_TOWN);
  EXPECT_FALSE(g.slot(0).out);
  EXPECT_EQ(g.w.loot.of(0).bag.size(), 1u);
}

TEST(Revive, OpenFieldRefusesPaymentAndStandsUpAfter150Ticks) {
  Game g(2, 1);
  g.keep_apart(1, 60);
  g.knock_down(0);
  // The 150 ticks run from the knock-down and the press below uses one of them, so the loop goes
  // by the world's tick instead of a fixed number of steps.
  const uint32_t down_at = g.w.tick;
  g.slot(0).xp = 1000;
  g.slot(0).gold = 1000;
  g.press(0, BTN_REVIVE_HERE | BTN_REVIVE_ENTRANCE | BTN_TO_TOWN);
  EXPECT_TRUE(g.slot(0).downed);
  EXPECT_FALSE(g.slot(0).out);
  EXPECT_EQ(g.slot(0).xp, 1000u);
  EXPECT_EQ(g.slot(0).gold, 1000u);
  while (g.w.tick < down_at + 149) g.tick();
  EXPECT_TRUE(g.slot(0).downed);
  g.tick();
  EXPECT_FALSE(g.slot(0).downed);
  EXPECT_EQ(g.slot(0).hp, g.slot(0).max_hp * 30 / 100);
}

TEST(Regeneration, StandingPlayersHealEveryTenthTickAfterNinetyQuietTicks) {
  Game g(1);
  PlayerSlot& s = g.slot(0);
  s.max_hp = 250;  // heals max(1, 250 * 10 / 1000) = 2 a time
  s.hp = 100;
  s.last_hit_at = 300;
  while (g.w.tick < 300 || g.w.tick % 10 != 9) g.tick();
  EXPECT_EQ(s.hp, 100);
  // The loop stops at tick 309, so the next tick, 310, is a healing tick and the quiet time alone
  // holds healing back.
  s.last_hit_at = g.w.tick + 1 - 89;  // 89 ticks passed on the next tick: not yet
  g.tick();
  EXPECT_EQ(s.hp, 100);
  // From tick 310 this gives 230, so exactly 90 ticks have passed on tick 320, the next healing
  // tick.
  s.last_hit_at = g.w.tick + 10 - 90;
  g.ticks(9);
  EXPECT_EQ(s.hp, 100);
  g.tick();
  EXPECT_EQ(s.hp, 102);
  s.last_hit_at = g.w.tick + 50;  // a hit "later" than now counts as none passed
  g.ticks(10);
  EXPECT_EQ(s.hp, 102);
  s.last_hit_at = 1;
  // Healing ticks 340 and 350 both fall in the 20 below; the first would give 251, so health stops
  // at the maximum.
  s.hp = 249;
  g.ticks(20);
  EXPECT_EQ(s.hp, 250);
}

// ---- The player phase on the world ---------------------------------------------------------------

TEST(PlayerPhase, FullStickMovesEveryStandingPlayerAndSkipsDownedOnes) {
  Game g(2);
  g.knock_down(1);
  const int32_t x0 = g.slot(0).x, x1 = g.slot(1).x;
  for (int t = 1; t <= 3; ++t) {
    g.in.players[0].move_x = 127;
    g.in.players[1].move_x = 127;
    g.tick();
    EXPECT_EQ(g.slot(0).x - x0, 1109 * t);
    EXPECT_EQ(g.slot(0).prev_x - x0, 1109 * (t - 1));
    EXPECT_EQ(g.slot(1).x, x1);
  }
}

TEST(PlayerPhase, DodgeEventAtThePositionBeforeTheMove) {
  Game g(1);
  const int32_t x0 = g.slot(0).x, y0 = g.slot(0).y;
  g.in.players[0].move_x = -127;
  g.in.players[0].buttons = BTN_DODGE;
  g.tick();
  const GameEvent& e = g.w.events.newest();
  EXPECT_EQ(e.kind, FX_DODGE);
  EXPECT_EQ(e.x, x0);
  EXPECT_EQ(e.y, y0);
  // A direction has length 256, so full left is -256. The slot has already moved the first of the
  // dodge's six 13 px steps, while the event keeps the start.
  EXPECT_EQ(e.a, -256);
  EXPECT_EQ(e.b, 0);
  EXPECT_EQ(e.player, 0);
  EXPECT_EQ(e.tick, g.w.tick);
  EXPECT_EQ(g.slot(0).x, x0 - 13 * 256);
}

TEST(PlayerPhase, StormglassShocksTheMobsAroundADodge) {
  Game g(1);
  g.w.gear[0].relic_kind = RELIC_STORMGLASS;
  const int32_t x = g.slot(0).x, y = g.slot(0).y;
  spawn_mob(g.w, 0, x + 13 * 256 + 40 * 256, y, 0, 0);  // 40 px past where the dodge's first tick ends
  spawn_mob(g.w, 1, x + 13 * 256 + 70 * 256, y, 0, 0);  // out of reach
  g.tick();  // the mob grid takes the new rows
  const int32_t hp0 = g.w.mobs.hp[0], hp1 = g.w.mobs.hp[1];
  g.in.players[0].move_x = 127;
  g.in.players[0].buttons = BTN_DODGE;
  g.tick();
  bool shocked = false;
  for (size_t i = 0; i < g.w.events.size(); ++i) {
    const GameEvent& e = g.w.events[i];
    if (e.kind != FX_RELIC_SHOCK) continue;
    shocked = true;
    // 56 lies between the two mobs' distances of 40 and 70 px from the shock's centre, so the
    // first is hurt and the second is not.
    EXPECT_EQ(e.a, 56);
    EXPECT_EQ(e.x, x + 13 * 256);
    EXPECT_EQ(e.player, 0);
  }
  EXPECT_TRUE(shocked);
  EXPECT_LT(g.w.mobs.hp[0], hp0);
  EXPECT_EQ(g.w.mobs.hp[1], hp1);
  // Only the dodge's first tick shocks.
  const size_t n = g.w.events.size();
  // A dodge lasts six ticks, so these five cover the rest of it.
  g.ticks(5);
  for (size_t i = n; i < g.w.events.size(); ++i) EXPECT_NE(g.w.events[i].kind, FX_RELIC_SHOCK);
}

}  // namespace
}  // namespace zun
