#include "sim/portal/floor_flow.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "sim/fame/fame.hpp"
#include "sim/tick/tick.hpp"
#include "sim/world/world.hpp"

namespace zun {
namespace {

constexpr uint64_t kRows = 300;

SimConfig config_of(uint64_t seed, uint32_t start_depth = 0) {
  SimConfig c;
  c.obstacles = 40;
  c.mob_count = kRows;
  c.seed = seed;
  c.width_px = 2048;
  c.height_px = 2048;
  c.start_depth = start_depth;
  return c;
}

// A seed whose floor 3 has its shrine, so the party can portal out of it.
uint64_t seed_with_portal_on_3() {
  for (uint64_t s = 1; s < 200; ++s)
    if (map_pieces(s, 3, kRows).portal.x >= 0) return s;
  ADD_FAILURE() << "no seed with a portal on floor 3";
  return 1;
}

void tick(World& w, uint8_t presence, uint32_t n = 1) {
  TickInput in;
  in.presence = presence;
  for (uint32_t i = 0; i < n; ++i) step(w, in);
}

void put(World& w, uint8_t p, TileXY t) {
  w.players[p].x = tile_centre(t.x);
  w.players[p].y = tile_centre(t.y);
}

// The party of `presence` gathers at t and waits `n` ticks there.
void wait_at(World& w, uint8_t presence, TileXY t, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    for (uint8_t p = 0; p < kPlayers; ++p)
      if ((presence >> p) & 1u) put(w, p, t);
    tick(w, presence);
  }
}

size_t count_events(const World& w, uint8_t kind, uint8_t player) {
  size_t n = 0;
  for (size_t i = 0; i < w.events.size(); ++i)
    if (w.events[i].kind == kind && w.events[i].player == player) ++n;
  return n;
}

bool near_tile(const PlayerSlot& s, TileXY t) { return stands_at(s.x, s.y, t); }

// A position column changes every tick (the previous position); the return makes it the current one.
MobTable settled(MobTable t) {
  t.prev_x = t.x;
  t.prev_y = t.y;
  return t;
}

TEST(FloorFlow, ScriptedPartyStairsPortalHoldAndWipe) {
  const uint64_t seed = seed_with_portal_on_3();
  World w = create(config_of(seed));
  constexpr uint8_t kParty = 0b11;
  tick(w, kParty);
  ASSERT_EQ(w.floor, 0u);
  EXPECT_EQ(w.mapgen_count, 0u);

  // The town's stairs: 59 ticks are not enough, the 60th takes the party down (without rewards).
  wait_at(w, kParty, w.exit_tile, 59);
  EXPECT_EQ(w.floor, 0u);
  EXPECT_EQ(w.stairs_dwell, 59u);
  wait_at(w, kParty, w.exit_tile, 1);
  ASSERT_EQ(w.floor, 1u);
  EXPECT_EQ(w.stairs_dwell, 0u);
  EXPECT_EQ(w.mapgen_count, 1u);
  EXPECT_GT(alive_mob_count(w), 0u);
  for (uint8_t p = 0; p < 2; ++p) {
    EXPECT_EQ(w.deepest[p], 1u);
    EXPECT_EQ(w.fame[p], 6u);  // floor 1: 1 + 5
    EXPECT_EQ(w.classes[p].floors, 0u);
    EXPECT_TRUE(near_tile(w.players[p], w.spawn_tile));
    EXPECT_EQ(w.players[p].prev_x, w.players[p].x);
  }

  // Closed stairs do nothing; open ones go down from 1 to 3, each descent counted.
  wait_at(w, kParty, w.exit_tile, 70);
  EXPECT_EQ(w.floor, 1u);
  for (uint32_t f = 2; f <= 3; ++f) {
    w.objective_state.done = true;
    wait_at(w, kParty, w.exit_tile, kStairsTicks);
    ASSERT_EQ(w.floor, f);
  }
  EXPECT_EQ(w.classes[0].floors, 2u);
  EXPECT_EQ(w.boons[0].rerolls, 2u);  // floor 3 is a checkpoint
  EXPECT_EQ(w.fame[0], 6u + 7u + 8u);
  ASSERT_GE(w.portal_tile.x, 0);

  // Some monsters dead, one hurt, an item left on the ground for player 0.
  w.mobs.alive[0] = 0;
  w.mobs.hp[1] = 3;
  GroundSlot drop;
  drop.owner = 0;
  drop.item = Item::make(99, 4, 2, 0);
  drop.x = w.players[0].x;
  drop.y = w.players[0].y;
  w.loot.ground.slots[7] = drop;
  const uint32_t mapgen = w.mapgen_count;
  w.players[1].hp = 1;

  wait_at(w, kParty, w.portal_tile, kPortalTicks - 1);
  ASSERT_EQ(w.floor, 3u);
  const MobTable before = w.mobs;
  wait_at(w, kParty, w.portal_tile, 1);
  const uint32_t departure = w.tick;
  ASSERT_EQ(w.floor, 0u);
  ASSERT_TRUE(w.held.has_value());
  EXPECT_EQ(w.held->floor, 3u);
  EXPECT_EQ(w.held->expiry, departure + kHoldTicks);
  EXPECT_EQ(w.held->mobs.alive, before.alive);
  EXPECT_EQ(w.held->mobs.hp, before.hp);
  EXPECT_EQ(alive_mob_count(w), 0u);
  ASSERT_TRUE(w.loot.held.has_value());
  EXPECT_EQ(w.loot.held->slots[7], drop);
  EXPECT_TRUE(w.loot.ground.slots[7].free());
  EXPECT_EQ(w.mapgen_count, mapgen);
  EXPECT_EQ(w.players[1].hp, w.players[1].max_hp);
  EXPECT_TRUE(near_tile(w.players[0], w.spawn_tile));
  const MobTable kept = w.held->mobs;

  // A while in town, then the town's stairs lead back to the hold as it was left.
  tick(w, kParty, 100);
  wait_at(w, kParty, w.exit_tile, kStairsTicks);
  ASSERT_EQ(w.floor, 3u);
  EXPECT_FALSE(w.held.has_value());
  EXPECT_EQ(w.mobs, settled(kept));
  EXPECT_FALSE(w.loot.held.has_value());
  EXPECT_EQ(w.loot.ground.slots[7], drop);
  EXPECT_EQ(w.mapgen_count, mapgen);
  EXPECT_EQ(w.floor_info, map_pieces(seed, 3, kRows).info);
  for (uint8_t p = 0; p < 2; ++p) {
    EXPECT_TRUE(near_tile(w.players[p], w.portal_tile));
    EXPECT_EQ(w.revive_guard[p], w.tick + kReturnGuardTicks);
  }
  // Standing where they arrived counts for the portal at once, already on the tick of the return.
  EXPECT_EQ(w.portal_dwell, 1u);
  tick(w, kParty, kPortalTicks - 2);
  EXPECT_EQ(w.portal_dwell, kPortalTicks - 1);
  for (uint8_t p = 0; p < 2; ++p) put(w, p, w.spawn_tile);
  tick(w, kParty);
  EXPECT_EQ(w.portal_dwell, 0u);
  ASSERT_EQ(w.floor, 3u);

  // Everybody down: 300 ticks of bleeding, then the wipe takes bags and owned drops, not the stash.
  w.loot.of(0).bag.push_back(Item::make(5, 3, 1, 0));
  w.loot.of(0).stash.push_back(Item::make(6, 3, 1, 0));
  for (uint8_t p = 0; p < 2; ++p) w.players[p].downed = true;
  tick(w, kParty);
  const uint32_t deadline = w.wipe_deadline;
  EXPECT_EQ(deadline, w.tick + kBleedOutTicks);
  tick(w, kParty, deadline - w.tick - 1);
  EXPECT_EQ(w.floor, 3u);
  EXPECT_EQ(w.wipes, 0u);
  tick(w, kParty);
  ASSERT_EQ(w.floor, 0u);
  EXPECT_EQ(w.wipes, 1u);
  EXPECT_TRUE(w.loot.of(0).bag.empty());
  EXPECT_EQ(w.loot.of(0).stash.size(), 1u);
  EXPECT_EQ(w.wipe_deadline, 0u);
  for (uint8_t p = 0; p < 2; ++p) {
    EXPECT_FALSE(w.players[p].downed);
    EXPECT_EQ(w.players[p].hp, w.players[p].max_hp);
  }
  EXPECT_EQ(alive_mob_count(w), 0u);
}

TEST(FloorFlow, GivingUpWipesAtOnceAndNobodyBleedsInTown) {
  World w = create(config_of(11, 4));
  tick(w, 0b101);
  ASSERT_EQ(w.floor, 4u);
  w.players[0].downed = true;
  tick(w, 0b101);
  EXPECT_EQ(w.wipe_deadline, 0u);  // player 2 still stands
  for (uint8_t p : {0, 2}) w.players[p].downed = w.players[p].out = true;
  tick(w, 0b101);
  EXPECT_EQ(w.floor, 0u);
  EXPECT_EQ(w.wipes, 1u);

  // In town nobody bleeds.
  for (uint8_t p : {0, 2}) w.players[p].downed = true;
  tick(w, 0b101, 400);
  EXPECT_EQ(w.floor, 0u);
  EXPECT_EQ(w.wipe_deadline, 0u);
}

TEST(FloorFlow, DeepStartIsQuickAndDefined) {
  World w = create(config_of(3, 1'000'000));
  EXPECT_EQ(w.floor, 1'000'000u);
  EXPECT_EQ(w.mapgen_count, 1u);
  EXPECT_GE(w.exit_tile.x, 0);
  EXPECT_GT(alive_mob_count(w), 0u);
  EXPECT_FALSE(w.floor_info.rooms.empty());
  EXPECT_EQ(w.grid.tile(w.spawn_tile.x, w.spawn_tile.y), kTileFloor);
  EXPECT_EQ(state_hash(w), state_hash(create(config_of(3, 1'000'000))));

  // A fresh player (deepest 0) descending from there is paid for every floor at once: floors 1..200 give
  // f + 5 (20100 + 1000), the other 999801 give 205 each; the points stop at the cap. The floor's monsters
  // would down a fresh player at once, so they are cleared first.
  std::fill(w.mobs.alive.begin(), w.mobs.alive.end(), uint8_t{0});
  tick(w, 1);
  w.objective_state.done = true;
  wait_at(w, 1, w.exit_tile, kStairsTicks);
  ASSERT_EQ(w.floor, 1'000'001u);
  EXPECT_EQ(w.deepest[0], 1'000'001u);
  EXPECT_EQ(w.fame[0], kFameCap);
  const GameEvent* gain = nullptr;
  for (size_t i = 0; i < w.events.size(); ++i)
    if (w.events[i].kind == FX_FAME_GAIN) gain = &w.events[i];
  ASSERT_NE(gain, nullptr);
  EXPECT_EQ(static_cast<uint32_t>(gain->a), 21100u + 205u * 999'801u);
}

TEST(FloorFlow, FameOfNewFloorsMatchesTheFloorByFloorSum) {
  for (uint32_t d = 0; d <= 260; d += 13)
    for (uint32_t n = 0; n <= 420; n += 7) {
      uint64_t sum = 0;
      for (uint32_t f = d + 1; f <= n; ++f) sum += std::min<uint32_t>(f, 200) + 5;
      EXPECT_EQ(floor_fame(d, n), sum) << d << " " << n;
    }
  EXPECT_EQ(floor_fame(0, 11), 121u);
  EXPECT_EQ(floor_fame(0, UINT32_MAX), UINT32_MAX);  // saturates

  // Through the floor entry: a player who has seen floor 4 entering floor 11 gains floors 5..11.
  World w = create(config_of(5));
  tick(w, 1);
  w.deepest[0] = 4;
  enter_floor(w, 11);
  EXPECT_EQ(w.fame[0], 10u + 11 + 12 + 13 + 14 + 15 + 16);
  const uint32_t fame = w.fame[0];
  enter_floor(w, 6);  // nothing new
  EXPECT_EQ(w.fame[0], fame);
  EXPECT_EQ(w.deepest[0], 11u);
}

TEST(FloorFlow, StairsNeedTheWholeStandingPartyForSixtyTicks) {
  World w = create(config_of(8, 2));
  tick(w, 0b11);
  w.objective_state.done = true;
  const TileXY exit = w.exit_tile;
  wait_at(w, 0b11, exit, 30);
  // Player 1 steps three tiles away for one tick: the count restarts.
  put(w, 0, exit);
  put(w, 1, {exit.x + 3, exit.y});
  tick(w, 0b11);
  EXPECT_EQ(w.stairs_dwell, 0u);
  // A downed player does not hold the party back.
  w.players[1].downed = true;
  for (uint32_t i = 0; i < kStairsTicks - 1; ++i) {
    put(w, 0, exit);
    tick(w, 0b11);
  }
  EXPECT_EQ(w.floor, 2u);
  put(w, 0, exit);
  tick(w, 0b11);
  EXPECT_EQ(w.floor, 3u);
  // A party whose only player is down cannot use the stairs.
  World lone = create(config_of(8, 2));
  tick(lone, 1);
  lone.objective_state.done = true;
  lone.players[0].downed = true;
  wait_at(lone, 1, lone.exit_tile, 80);
  EXPECT_EQ(lone.floor, 2u);
  EXPECT_EQ(lone.stairs_dwell, 0u);
}

TEST(FloorFlow, DescentRewards) {
  struct Case {
    uint32_t floors_before;
    bool downed, out;
    uint16_t points;  // earned after
    size_t glyphs;
  };
  const Case cases[] = {
      {3, false, false, 2, 0}, {4, false, false, 3, 0}, {9, false, false, 3, 1},
      {9, true, false, 3, 1},  {9, false, true, 2, 0},
  };
  for (const Case& c : cases) {
    World w = create(config_of(21, 6));
    tick(w, 1);
    w.classes[0].floors = c.floors_before;
    w.players[0].downed = c.downed;
    w.players[0].out = c.out;
    next_floor(w);
    EXPECT_EQ(w.floor, 7u);
    EXPECT_EQ(w.classes[0].floors, c.out ? c.floors_before : c.floors_before + 1);
    EXPECT_EQ(w.classes[0].earned, c.points) << c.floors_before;
    EXPECT_EQ(count_events(w, FX_SKILL_POINT, 0), c.points > 2 ? 1u : 0u);
    EXPECT_EQ(w.glyph_boards[0].bag.size(), c.glyphs);
    if (c.glyphs) {
      EXPECT_EQ(w.glyph_boards[0].bag[0], descent_glyph(21, 0, 10));
    }
  }
  // From the town no rewards.
  World t = create(config_of(21));
  tick(t, 1);
  next_floor(t);
  EXPECT_EQ(t.floor, 1u);
  EXPECT_EQ(t.classes[0].floors, 0u);
}

TEST(FloorFlow, DescentGlyphTiers) {
  // r = mix(h + gamma) mod 1000 picks the tier: below 60 tier 2, below 350 tier 1, else 3.
  size_t seen[4] = {};
  for (uint32_t c = 10; c <= 4000; c += 10) {
    const Glyph g = descent_glyph(77, 2, c);
    ASSERT_GE(g.tier(), 1);
    ASSERT_LE(g.tier(), 3);
    ++seen[g.tier()];
    EXPECT_EQ(g.bits >> 40, 0u);
  }
  EXPECT_GT(seen[1], seen[2]);
  EXPECT_GT(seen[3], seen[1]);
}

TEST(FloorFlow, DescentGlyphTierBandsAtSixtyAndThreeHundredFifty) {
  // Worked out apart from this code for seed 77, player 2: the tier draw r of count 553 is 59, of 128 is
  // 60, of 55 is 349 and of 197 is 350; the seed is the low half of the next value.
  struct Case {
    uint32_t count;
    uint8_t tier;
    uint32_t seed;
  };
  for (const Case c : {Case{553, 2, 3395008257u}, Case{128, 1, 3347431655u}, Case{55, 1, 3186955844u},
                       Case{197, 3, 2780917553u}}) {
    const Glyph g = descent_glyph(77, 2, c.count);
    EXPECT_EQ(g.tier(), c.tier) << c.count;
    EXPECT_EQ(static_cast<uint32_t>(g.bits), c.seed) << c.count;
  }
}

TEST(FloorFlow, CheckpointRerollsStopAtNine) {
  World w = create(config_of(4));
  tick(w, 1);
  const uint8_t start = w.boons[0].rerolls;
  enter_floor(w, 8);
  enter_floor(w, 8);
  EXPECT_EQ(w.boons[0].rerolls, start + 2);
  for (int i = 0; i < 10; ++i) enter_floor(w, 13);
  EXPECT_EQ(w.boons[0].rerolls, kMaxRerolls);
}

TEST(FloorFlow, PortalFloorChoices) {
  // The walk of the rule: from the limit down to 1, keeping floors with n mod 5 = 3, at most three.
  auto walk = [](uint32_t limit) {
    std::vector<uint32_t> kept;
    for (uint32_t n = limit; n >= 1 && kept.size() < 3; --n)
      if (n % 5 == 3) kept.insert(kept.begin(), n);
    kept.resize(3, 0);
    return std::array<uint32_t, 3>{kept[0], kept[1], kept[2]};
  };
  World w = create(config_of(2));
  EXPECT_EQ(portal_floor_choices(w), (std::array<uint32_t, 3>{0, 0, 0}));  // nobody present
  tick(w, 0b11);
  for (uint32_t limit : {0u, 2u, 3u, 7u, 8u, 9u, 12u, 13u, 14u, 20u, 23u, 1000u, UINT32_MAX - 3, UINT32_MAX}) {
    w.deepest[0] = limit;
    w.deepest[1] = limit > UINT32_MAX - 40 ? UINT32_MAX : limit + 40;  // the smaller one counts
    EXPECT_EQ(party_depth_limit(w), limit);
    EXPECT_EQ(portal_floor_choices(w), walk(limit)) << limit;
  }
  w.deepest[0] = 20;
  EXPECT_EQ(portal_floor_choices(w), (std::array<uint32_t, 3>{8, 13, 18}));
}

TEST(FloorFlow, DivePadsSealSpotAndExpiry) {
  const uint64_t seed = seed_with_portal_on_3();
  World w = create(config_of(seed));
  tick(w, 1);
  w.deepest[0] = 9;  // pads offer 3, 8, nothing
  // Pad 2 offers nothing; pad 1 starts a dive at floor 8 after 60 ticks.
  wait_at(w, 1, {49, 7}, 70);
  EXPECT_EQ(w.floor, 0u);
  wait_at(w, 1, {45, 7}, kPadTicks - 1);
  EXPECT_EQ(w.pad_index, 1u);
  EXPECT_EQ(w.floor, 0u);
  wait_at(w, 1, {45, 7}, 1);
  EXPECT_EQ(w.floor, 8u);

  // Back to floor 3 through the pads, portal out with an item left, then give the hold up on the seal.
  enter_floor(w, 0);
  wait_at(w, 1, {41, 7}, kPadTicks);
  ASSERT_EQ(w.floor, 3u);
  GroundSlot drop;
  drop.owner = 0;
  drop.item = Item::make(42, 3, 1, 0);
  w.loot.ground.slots[0] = drop;
  portal_to_town(w);
  ASSERT_TRUE(w.held.has_value());
  const size_t bag = w.loot.of(0).bag.size();
  wait_at(w, 1, {22, 8}, kSealTicks - 1);
  EXPECT_TRUE(w.held.has_value());
  EXPECT_EQ(w.seal_ticks, kSealTicks - 1);
  wait_at(w, 1, {22, 8}, 1);
  EXPECT_FALSE(w.held.has_value());
  EXPECT_FALSE(w.loot.held.has_value());
  EXPECT_EQ(w.seal_ticks, 0u);
  EXPECT_EQ(w.loot.of(0).bag.size(), bag + 1);

  // A hold not given up expires at departure + 30 minutes and hands the loot out the same way.
  enter_floor(w, 3);
  w.loot.ground.slots[0] = drop;
  portal_to_town(w);
  const uint32_t expiry = w.held->expiry;
  EXPECT_EQ(expiry, w.tick + kHoldTicks);
  w.tick = expiry - 2;
  tick(w, 1);  // tick = expiry - 1
  EXPECT_TRUE(w.held.has_value());
  tick(w, 1);
  EXPECT_FALSE(w.held.has_value());
  EXPECT_EQ(w.loot.of(0).bag.size(), bag + 2);
}

TEST(FloorFlow, PortalStopsARunningCurse) {
  for (uint8_t kind : {OBJ_CURSE, OBJ_WARDEN}) {
    World w = create(config_of(seed_with_portal_on_3(), 3));
    tick(w, 1);
    w.floor_info.objective.kind = kind;
    w.countdown = Countdown{w.tick + 300, 4, kCountdownCursed};
    portal_to_town(w);
    EXPECT_EQ(w.countdown.phase, kind == OBJ_CURSE ? kCountdownIdle : kCountdownSpent);
    EXPECT_EQ(w.countdown.wave, 4u);
    return_to_hold(w);
    EXPECT_EQ(w.floor, 3u);
    EXPECT_EQ(w.countdown.phase, kind == OBJ_CURSE ? kCountdownIdle : kCountdownSpent);
  }
}

TEST(FloorFlow, FloorEntryClearsWhatBelongedToTheFloor) {
  World w = create(config_of(6, 5));
  tick(w, 1);
  w.players[0].ally_revive_used = true;
  w.countdown = Countdown{900, 2, kCountdownCursed};
  w.objective_state.done = true;
  w.secret_stages = {1, 2, 0, 0};
  w.boss.cooldown = 7;
  w.bolts.life[3] = 10;
  w.spits.life[2] = 5;
  w.kill_count = 33;
  w.stairs_dwell = 12;
  const uint32_t mapgen = w.mapgen_count;
  enter_floor(w, 6);
  EXPECT_FALSE(w.players[0].ally_revive_used);
  EXPECT_EQ(w.countdown, Countdown{});
  EXPECT_FALSE(w.objective_state.done);
  EXPECT_EQ(w.objective_state.kills_at_start, 33u);
  EXPECT_EQ(w.floor_start_kills, 33u);
  EXPECT_EQ(w.secret_stages, (std::array<uint8_t, 4>{}));
  EXPECT_EQ(w.boss, BossState{});
  EXPECT_EQ(w.bolts, BoltTable::make());
  EXPECT_EQ(w.spits, TacticsState{});
  EXPECT_EQ(w.stairs_dwell, 0u);
  EXPECT_EQ(w.mapgen_count, mapgen + 1);
  EXPECT_TRUE(w.flow.sources.empty());
  // The rebuilt map is the one the seed and floor give.
  const MapPieces m = map_pieces(6, 6, kRows);
  EXPECT_EQ(w.grid, m.grid);
  EXPECT_EQ(w.exit_tile, m.exit);
  EXPECT_EQ(w.spawn_tile, m.spawn);
  EXPECT_EQ(w.mob_grid.cell_start.size(), w.grid.tiles.size() + 1);
}

TEST(FloorFlow, ArrivalPointFallsBackToTheTileCentre) {
  TileGrid g = TileGrid::filled(5, 5, kTileFloor);
  g.tiles[g.index(3, 2)] = kTileWall;
  // Slot 0 goes 12 px along +x: into the wall tile east of (2, 2), so the centre.
  EXPECT_EQ(arrival_point(g, {2, 2}, 0, 12), (Vec2{tile_centre(2), tile_centre(2)}));
  // Slot 2 goes 12 px along +y: 3072 units below the centre, still a floor tile.
  EXPECT_EQ(arrival_point(g, {2, 2}, 2, 12), (Vec2{tile_centre(2), tile_centre(2) + 3072}));
  // Slot 1 diagonally: 2172 units on each axis.
  EXPECT_EQ(arrival_point(g, {2, 2}, 1, 12), (Vec2{tile_centre(2) + 2172, tile_centre(2) + 2172}));
  EXPECT_EQ(arrival_point(g, {2, 2}, 1, 10), (Vec2{tile_centre(2) + 1810, tile_centre(2) + 1810}));
  // Off the grid reads as a wall.
  EXPECT_EQ(arrival_point(g, {4, 4}, 0, 12), (Vec2{tile_centre(4), tile_centre(4)}));
}

}  // namespace
}  // namespace zun
