/*
 * Checks the tile grid that finds mobs near a point, and the queries, hits, afflictions and pushes
 * that go through it. The tests write mob rows straight into an arena's table, call build_mob_grid
 * and then query or strike; placing comes first because the grid is a snapshot that does not
 * follow later moves. Row order settles equal distances and the order of hits. Positions are in
 * units, 256 to a pixel and 4096 to a tile, while radii are in pixels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "sim/class/cast.hpp"
#include "sim/core/rng.hpp"
#include "sim/world/fx.hpp"
#include "tests/sim/mobs/mob_arena.hpp"

namespace zun {
namespace {

using testing::arena;
using testing::mid;
using testing::put_mob;
using testing::put_player;
using testing::px;

// What mobs_near must return, from a scan of every row.
std::vector<uint32_t> brute_near(const World& w, int32_t x, int32_t y, int32_t r, uint32_t n, bool clear_line,
                                 const std::vector<uint32_t>& exclude) {
  std::vector<std::pair<int64_t, uint32_t>> all;
  // The cast on the first factor makes the whole product 64-bit; in 32 bits it would overflow from
  // a radius of 182 px on.
  const int64_t lim = static_cast<int64_t>(r) * 256 * r * 256;
  for (uint32_t i = 0; i < w.mobs.len(); ++i) {
    if (!w.mobs.alive[i] || std::count(exclude.begin(), exclude.end(), i)) continue;
    const int64_t d = dist2(w.mobs.x[i], w.mobs.y[i], x, y);
    if (d <= lim) all.push_back({d, i});
  }
  // Pairs compare by distance first and row second, so equal distances come out in row order.
  std::sort(all.begin(), all.end());
  std::vector<uint32_t> out;
  for (auto& [d, i] : all) {
    if (out.size() == n) break;
    // A mob out of sight is skipped without using up one of the n places, so a farther visible one
    // can still fill it.
    if (clear_line && !w.grid.line_clear(x, y, w.mobs.x[i], w.mobs.y[i])) continue;
    out.push_back(i);
  }
  return out;
}

TEST(MobGrid, RebuildFilesLivingRowsByTileInRowOrder) {
  World w = arena(8, 6, 6);
  put_mob(w, 0, 0, mid(3), mid(2));
  put_mob(w, 1, 0, -500, -9000);  // negative coordinates go to column and row 0
  put_mob(w, 2, 0, mid(3) + 100, mid(2) - 100);
  put_mob(w, 3, 0, mid(5), mid(4));
  w.mobs.alive[3] = 0;  // dead: not filed
  put_mob(w, 4, 0, mid(7), mid(5));
  build_mob_grid(w);
  const MobGrid& g = w.mob_grid;
  // One start per tile plus a closing entry with the number of filed mobs, so tile c owns the
  // slots from cell_start[c] up to cell_start[c + 1].
  ASSERT_EQ(g.cell_start.size(), 8u * 6u + 1u);
  EXPECT_EQ(g.cell_start.back(), 4u);
  EXPECT_EQ(g.mob_cell[1], 0u);
  const uint32_t c = 2 * 8 + 3;
  ASSERT_EQ(g.cell_start[c + 1] - g.cell_start[c], 2u);
  EXPECT_EQ(g.slot_mob[g.cell_start[c]], 0u);
  EXPECT_EQ(g.slot_mob[g.cell_start[c] + 1], 2u);
  EXPECT_EQ(g.slot_x[g.cell_start[c] + 1], mid(3) + 100);
  EXPECT_EQ(g.mob_cell[4], 5u * 8u + 7u);
}

TEST(MobGrid, NearestQueriesMatchABruteForceScan) {
  World w = arena(40, 30, 400);
  Rng rng{99};
  for (uint32_t i = 0; i < 400; ++i) {
    put_mob(w, i, 0, static_cast<int32_t>(rng.range(40 * 4096)), static_cast<int32_t>(rng.range(30 * 4096)));
    if (i % 7 == 0) w.mobs.alive[i] = 0;
  }
  // A few crowds on one point, so equal distances come up.
  for (uint32_t i = 1; i < 30; i += 3) {
    w.mobs.x[i] = mid(10);
    w.mobs.y[i] = mid(10);
  }
  for (int32_t t = 5; t < 25; ++t) testing::wall(w, t, 15);
  build_mob_grid(w);
  std::vector<uint32_t> out;
  for (int q = 0; q < 300; ++q) {
    // Query points reach up to two tiles past the map on each side, so windows hanging over the
    // border are covered.
    const int32_t x = static_cast<int32_t>(rng.range(44 * 4096)) - 2 * 4096;
    const int32_t y = static_cast<int32_t>(rng.range(34 * 4096)) - 2 * 4096;
    const int32_t r = static_cast<int32_t>(rng.range(120));
    const uint32_t n = 1 + rng.range(30);
    const bool clear = q % 2 == 1;
    const std::vector<uint32_t> excl = {static_cast<uint32_t>(rng.range(400)), 1};
    // The vector is reused without clearing, so leftovers of the previous query would show up as a
    // mismatch.
    mobs_near_into(w, x, y, r, n, clear, excl, out);
    EXPECT_EQ(out, brute_near(w, x, y, r, n, clear, excl)) << "query " << q;
  }
  // The crowd comes back in row order.
  EXPECT_EQ(mobs_near(w, mid(10), mid(10), 0, 4, false), (std::vector<uint32_t>{1, 4, 10, 13}));
}

TEST(MobGrid, ClearLineSkipsAMobBehindAWall) {
  World w = arena(20, 10, 3);
  for (int32_t t = 0; t < 10; ++t) testing::wall(w, 6, t);
  const int32_t x = mid(5) + px(4), y = mid(5);
  put_mob(w, 0, 0, mid(7), y);             // behind the wall, nearest
  put_mob(w, 1, 0, mid(5) - px(30), y);    // farther, in sight
  put_mob(w, 2, 0, x + px(7), y + px(7));  // within 8 px on both axes: no sample, always visible
  build_mob_grid(w);
  // Rows 2, 0 and 1 are about 10, 28 and 34 px from the query point. Row 2 even stands on a wall
  // tile itself and still counts as visible.
  EXPECT_EQ(mobs_near(w, x, y, 100, 3, true), (std::vector<uint32_t>{2, 1}));
  EXPECT_EQ(mobs_near(w, x, y, 100, 3, false), (std::vector<uint32_t>{2, 0, 1}));
}

TEST(MobGrid, AMobThatMovedFarAfterTheBuildIsMissed) {
  World w = arena(20, 10, 1);
  put_mob(w, 0, 0, mid(2), mid(2));
  build_mob_grid(w);
  // The grid still files the mob under its old tile, so a small query at the new place does not
  // look there.
  w.mobs.x[0] = mid(15);
  EXPECT_TRUE(mobs_near(w, mid(15), mid(2), 10, 5, false).empty());
  EXPECT_EQ(mobs_near(w, mid(2), mid(2), 300, 5, false), std::vector<uint32_t>{0});
}

TEST(MobGrid, AQueryFarOutsideTheMapFindsNothing) {
  World w = arena(10, 10, 1);
  put_mob(w, 0, 0, mid(9), mid(9));
  build_mob_grid(w);
  // Adding the radius to this extreme does not fit in 32 bits, so a window worked out in plain
  // int32_t would wrap around.
  EXPECT_TRUE(mobs_near(w, INT32_MAX, INT32_MAX, 100, 5, false).empty());
  EXPECT_EQ(hit_area(w, INT32_MIN, 0, 50, 5, HitSource{}), 0u);
}

TEST(MobGrid, HitAreaCountsAndHitsInRowOrderWidenedOnlyForBarSkills) {
  struct Case {
    HitKind kind;
    uint8_t id;
    uint8_t wider;
    bool far_hit;
  };
  // The far mob stands at 150 % of the radius: only a skill on the bar with two Wider gems (160 %) reaches.
  for (const Case c : {Case{HitKind::Skill, 12, 2, true}, Case{HitKind::Skill, 12, 1, false},
                       Case{HitKind::Boon, 12, 2, false}, Case{HitKind::Skill, 13, 2, false}}) {
    World w = arena(30, 30, 3);
    put_player(w, 0, mid(1), mid(1));
    w.players[0].bar = {kNoSkill, 12, kNoSkill, kNoSkill};
    // The gems belong to bar slot 1, where skill 12 sits. Two of them turn the 40 px radius into
    // 64 px, past the mob at 60 px. A boon with the same id, or skill 13 off the bar, gets no
    // widening.
    w.classes[0].gems[1][kGemWider] = c.wider;
    const int32_t x = mid(15), y = mid(15);
    put_mob(w, 0, 0, x + px(20), y);
    put_mob(w, 1, 0, x, y - px(10));
    put_mob(w, 2, 0, x - px(60), y);
    build_mob_grid(w);
    const uint32_t n = hit_area(w, x, y, 40, 7, HitSource{0, c.kind, c.id});
    EXPECT_EQ(n, c.far_hit ? 3u : 2u);
    EXPECT_LT(w.mobs.hp[0], 1000);
    EXPECT_LT(w.mobs.hp[1], 1000);
    EXPECT_EQ(w.mobs.hp[2] < 1000, c.far_hit);
    EXPECT_TRUE(w.mob_grid.area_stack.empty());
  }
}

TEST(MobGrid, HitAreaStrikesInRowOrderNotWindowOrder) {
  // The window visits row 1 (upper left), then 2 (centre), then 0 (lower right); the hits, seen through
  // the deaths they cause, come in row order 0, 1, 2. Row 3 lies outside the radius.
  World w = arena(30, 30, 4);
  put_player(w, 0, mid(1), mid(1));
  const int32_t x = mid(15), y = mid(15);
  put_mob(w, 0, 0, x + px(30), y + px(30));
  put_mob(w, 1, 0, x - px(30), y - px(30));
  put_mob(w, 2, 0, x, y);
  put_mob(w, 3, 0, x + px(80), y);
  // One hit kills, so each struck mob leaves a death event. The lookup below matches events to
  // rows by position, which needs the four positions to differ.
  for (uint32_t i = 0; i < 4; ++i) w.mobs.hp[i] = 1;
  build_mob_grid(w);
  EXPECT_EQ(hit_area(w, x, y, 50, 5, HitSource{0, HitKind::Boon, 1}), 3u);
  std::vector<uint32_t> deaths;
  for (size_t i = 0; i < w.events.size(); ++i)
    if (w.events[i].kind == FX_DEATH)
      for (uint32_t m = 0; m < 4; ++m)
        if (w.events[i].x == w.mobs.x[m] && w.events[i].y == w.mobs.y[m]) deaths.push_back(m);
  EXPECT_EQ(deaths, (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(w.mobs.alive[3], 1);
}

TEST(MobGrid, AnAfflictionAsLongAsTheOneRunningKeepsItsOwner) {
  World w = arena(10, 10, 2);
  put_mob(w, 0, 0, mid(5), mid(5));
  put_mob(w, 1, 0, mid(5) + px(5), mid(5));
  for (uint32_t m = 0; m < 2; ++m) {
    w.mobs.dot_ticks[m] = 30;
    w.mobs.dot_owner[m] = 3;
    w.mobs.dot_source[m] = 9;
  }
  build_mob_grid(w);
  // Equal length is not enough to take over: both calls bring 30 ticks against 30 running, so
  // owner 3 and source 9 stay.
  afflict_area(w, mid(5), mid(5), 20, 30, 2, HitKind::Skill, 16);
  afflict_mob(w, 1, 30, 4, 20);
  for (uint32_t m = 0; m < 2; ++m)
    EXPECT_EQ(std::tuple(w.mobs.dot_ticks[m], w.mobs.dot_owner[m], w.mobs.dot_source[m]),
              std::tuple(30, 3, 9))
        << m;
  afflict_mob(w, 1, 31, 4, 20);  // one tick longer takes over
  EXPECT_EQ(std::tuple(w.mobs.dot_ticks[1], w.mobs.dot_owner[1], w.mobs.dot_source[1]),
            std::tuple(31, 4, 40));
}

TEST(MobGrid, ChillAndAfflictKeepTheStrongerValue) {
  World w = arena(10, 10, 2);
  put_mob(w, 0, 0, mid(5), mid(5));
  put_mob(w, 1, 0, mid(5) + px(5), mid(5));
  w.mobs.chill[1] = 50;
  w.mobs.dot_ticks[1] = 40;
  w.mobs.dot_owner[1] = 3;
  w.mobs.dot_source[1] = 9;
  build_mob_grid(w);
  chill_area(w, mid(5), mid(5), 20, 30);
  EXPECT_EQ(w.mobs.chill[0], 30);
  EXPECT_EQ(w.mobs.chill[1], 50);
  afflict_area(w, mid(5), mid(5), 20, 30, 2, HitKind::Skill, 16);
  // The stored source is not the bare id: skill 16 becomes 36 here and boon 5 becomes 6 below.
  EXPECT_EQ(std::tuple(w.mobs.dot_ticks[0], w.mobs.dot_owner[0], w.mobs.dot_source[0]), std::tuple(30, 2, 36));
  EXPECT_EQ(std::tuple(w.mobs.dot_ticks[1], w.mobs.dot_owner[1], w.mobs.dot_source[1]), std::tuple(40, 3, 9));
  afflict_area(w, mid(5), mid(5), 20, 60, 4, HitKind::Boon, 5);
  EXPECT_EQ(std::tuple(w.mobs.dot_ticks[1], w.mobs.dot_owner[1], w.mobs.dot_source[1]), std::tuple(60, 4, 6));
}

TEST(MobGrid, KnockBackPushesSlidesClampsAndSparesBosses) {
  World w = arena(10, 10, 5);
  testing::wall(w, 6, 4);
  const int32_t x = mid(5), y = mid(5);
  put_mob(w, 0, 0, x + px(10), y);               // straight push along +x
  put_mob(w, 1, 0, x + px(6), y - px(6));        // up-right into the wall tile (6, 4): slides along x only
  put_mob(w, 2, 0, x, y);                        // at the centre: no push
  put_mob(w, 3, 11, x - px(10), y);              // a boss
  put_mob(w, 4, 0, px(2), y);                    // pushed out past the border: clamped to 1 px
  w.mobs.x[4] = px(2);
  build_mob_grid(w);
  knock_back(w, x, y, 12, 6);
  // A radius of 5 px around px(3) touches mob 4 alone. A 30 px push from 2 px would end at -28 px,
  // outside the map.
  knock_back(w, px(3), y, 5, 30);
  EXPECT_EQ(w.mobs.x[0], x + px(16));
  EXPECT_EQ(w.mobs.y[0], y);
  // Direction (181, -181) times 6 px: (1086, -1086) units; the full move lands in the wall tile.
  EXPECT_EQ(w.mobs.x[1], x + px(6) + 1086);
  // The full move would end in tile (6, 4); x alone ends in the free tile (6, 5), so y is left as
  // it was.
  EXPECT_EQ(w.mobs.y[1], y - px(6));
  EXPECT_EQ(w.mobs.x[2], x);
  EXPECT_EQ(w.mobs.x[3], x - px(10));
  EXPECT_EQ(w.mobs.x[4], 256);
}

}  // namespace
}  // namespace zun
