#include "sim/flow/flow_field.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "sim/core/rng.hpp"
#include "sim/floor/open_field.hpp"
#include "sim/floor/town.hpp"

namespace zun {
namespace {

constexpr int32_t kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int32_t kDy[8] = {0, 1, 1, 1, 0, -1, -1, -1};

TileGrid grid_of(std::vector<std::string_view> rows) {
  TileGrid g = TileGrid::filled(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()), 0);
  for (int32_t y = 0; y < g.height; ++y)
    for (int32_t x = 0; x < g.width; ++x)
      g.tiles[g.index(x, y)] = rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#' ? 1 : 0;
  return g;
}

bool step_ok(const TileGrid& g, int32_t x, int32_t y, int d) {
  if (g.tile(x + kDx[d], y + kDy[d]) != 0) return false;
  if (d & 1) return g.tile(x + kDx[d], y) == 0 && g.tile(x, y + kDy[d]) == 0;
  return true;
}

// Step counts by relaxation to a fixed point, straight from the grid: a different road to the same answer.
std::vector<int32_t> reference_dist(const TileGrid& g, const std::vector<TilePos>& src) {
  std::vector<int32_t> d(g.tiles.size(), -1);
  for (auto [x, y] : src)
    if (g.tile(x, y) == 0) d[g.index(x, y)] = 0;
  for (bool changed = true; changed;) {
    changed = false;
    for (int32_t y = 0; y < g.height; ++y)
      for (int32_t x = 0; x < g.width; ++x) {
        if (g.tile(x, y) != 0) continue;
        for (int k = 0; k < 8; ++k) {
          // A step from neighbour n = (x,y) - step k toward (x,y) is step k from n.
          const int32_t nx = x - kDx[k], ny = y - kDy[k];
          if (!g.in_bounds(nx, ny) || !step_ok(g, nx, ny, k)) continue;
          const int32_t dn = d[g.index(nx, ny)];
          int32_t& dt = d[g.index(x, y)];
          if (dn >= 0 && (dt < 0 || dn + 1 < dt)) {
            dt = dn + 1;
            changed = true;
          }
        }
      }
  }
  return d;
}

void expect_field_sound(const TileGrid& g, const FlowField& f, const std::vector<TilePos>& src) {
  const std::vector<int32_t> ref = reference_dist(g, src);
  for (int32_t y = 0; y < g.height; ++y)
    for (int32_t x = 0; x < g.width; ++x) {
      const size_t t = g.index(x, y);
      if (ref[t] < 0) {
        EXPECT_EQ(f.dist[t], kFlowUnreached) << x << "," << y;
        EXPECT_EQ(f.dir[t], kFlowNoDir) << x << "," << y;
        continue;
      }
      ASSERT_EQ(f.dist[t], ref[t]) << x << "," << y;  // the nearest source
      if (ref[t] == 0) {
        EXPECT_EQ(f.dir[t], kFlowNoDir);
        continue;
      }
      const int d = f.dir[t];
      ASSERT_LT(d, 8);
      EXPECT_TRUE(step_ok(g, x, y, d)) << "step through a wall or a corner at " << x << "," << y;
      EXPECT_EQ(f.dist[g.index(x + kDx[d], y + kDy[d])] + 1, f.dist[t]);
    }
}

TEST(FlowField, FreshFieldReachesNothing) {
  TileGrid g = grid_of({"...", "..."});
  FlowField f = FlowField::make(g);
  EXPECT_EQ(f.dist, std::vector<uint16_t>(6, kFlowUnreached));
  EXPECT_EQ(f.dir, std::vector<uint8_t>(6, kFlowNoDir));
  EXPECT_TRUE(f.sources.empty());
  EXPECT_EQ(f.offsets, (std::array<int64_t, 8>{1, 4, 3, 2, -1, -4, -3, -2}));
  EXPECT_GE(f.queue.capacity(), 6u);
  // Tile (0,0): right, diagonal down-right and down; nothing leads out of the grid.
  EXPECT_EQ(f.mask[0], 0b0000'0111);
}

TEST(FlowField, EveryReachedTileStepsTowardANearestSource) {
  struct Case {
    const char* name;
    TileGrid grid;
    std::vector<TilePos> src;
  };
  std::vector<Case> cases;
  cases.push_back({"town, one player", town_grid(), {{kTownSpawnX, kTownSpawnY}}});
  cases.push_back({"town, three players", town_grid(), {{32, 40}, {22, 8}, {55, 20}}});
  for (uint64_t seed : {1ull, 7ull, 99ull}) {
    Rng r{seed};
    cases.push_back({"open field", open_field_grid(48, 40, 30, r), {{3, 3}, {44, 36}, {20, 30}}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlowField f = FlowField::make(c.grid);
    f.update(c.grid, c.src);
    expect_field_sound(c.grid, f, c.src);
    EXPECT_EQ(f.sources, c.src);
  }
}

TEST(FlowField, QueueHoldsReachedTilesInStepOrder) {
  TileGrid g = town_grid();
  FlowField f = FlowField::make(g);
  const std::vector<TilePos> src = {{32, 40}, {41, 7}};
  f.update(g, src);
  size_t reached = 0;
  for (uint16_t d : f.dist) reached += d != kFlowUnreached;
  ASSERT_EQ(f.queue.size(), reached);
  for (size_t i = 1; i < f.queue.size(); ++i) EXPECT_LE(f.dist[f.queue[i - 1]], f.dist[f.queue[i]]);
  EXPECT_EQ(f.queue[0], g.index(32, 40));
  EXPECT_EQ(f.queue[1], g.index(41, 7));
}

TEST(FlowField, NoDiagonalThroughAWallCorner) {
  // From (0,0) the diagonal to (1,1) passes the corner of (1,0): the field must go around.
  TileGrid g = grid_of({
      ".#.",
      "...",
      "...",
  });
  FlowField f = FlowField::make(g);
  EXPECT_EQ(f.mask[g.index(0, 0)] & (1u << 1), 0u);
  f.update(g, std::vector<TilePos>{{0, 0}});
  EXPECT_EQ(f.dist[g.index(1, 1)], 2);
  EXPECT_EQ(f.dir[g.index(1, 1)], 4);  // via (0,1), reached before any other tile at step 1
  // A one-tile diagonal gap between two walls blocks completely.
  TileGrid gap = grid_of({".#", "#."});
  FlowField fg = FlowField::make(gap);
  fg.update(gap, std::vector<TilePos>{{0, 0}});
  EXPECT_EQ(fg.dist[gap.index(1, 1)], kFlowUnreached);
  EXPECT_EQ(fg.dir[gap.index(1, 1)], kFlowNoDir);
}

TEST(FlowField, TiesGoToTheEarlierSourceAndTheLowerDirection) {
  TileGrid row = grid_of({"....."});
  FlowField f = FlowField::make(row);
  f.update(row, std::vector<TilePos>{{0, 0}, {4, 0}});
  EXPECT_EQ(f.dist[2], 2);
  EXPECT_EQ(f.dir[2], 4);  // toward the first source, slot order
  f.update(row, std::vector<TilePos>{{4, 0}, {0, 0}});
  EXPECT_EQ(f.dir[2], 0);

  // Within one tile's neighbours the lowest direction wins: (7,6) is one step from both (6,5)
  // (reached by direction 0 from the source) and (6,6) (direction 1); (6,5) is queued first.
  TileGrid open = TileGrid::filled(12, 12, 0);
  FlowField fo = FlowField::make(open);
  fo.update(open, std::vector<TilePos>{{5, 5}});
  EXPECT_EQ(fo.dir[open.index(7, 6)], 5);
  EXPECT_EQ(fo.dir[open.index(7, 5)], 4);
  EXPECT_EQ(fo.dir[open.index(6, 6)], 5);
}

TEST(FlowField, SeedingSkipsWallsOutsideAndRepeats) {
  TileGrid g = grid_of({"..#", "..."});
  FlowField f = FlowField::make(g);
  const std::vector<TilePos> src = {{1, 1}, {2, 0}, {-1, 0}, {3, 1}, {1, 1}};
  f.update(g, src);
  EXPECT_EQ(f.sources, src);  // kept as given
  EXPECT_EQ(f.dist[g.index(1, 1)], 0);
  EXPECT_EQ(f.dist[g.index(2, 0)], kFlowUnreached);
  EXPECT_EQ(f.queue.size(), 5u);  // the five floor tiles, the source once
  // Only wall or outside sources: nothing is reached.
  f.update(g, std::vector<TilePos>{{2, 0}, {5, 5}});
  EXPECT_EQ(f.queue.size(), 0u);
  EXPECT_EQ(f.dir, std::vector<uint8_t>(6, kFlowNoDir));
}

TEST(FlowField, RefreshRunsOnlyWhenTheOrderedListChanges) {
  TileGrid g = TileGrid::filled(8, 8, 0);
  FlowField f = FlowField::make(g);
  const std::vector<TilePos> ab = {{1, 1}, {6, 6}};
  const std::vector<TilePos> ba = {{6, 6}, {1, 1}};
  EXPECT_TRUE(f.refresh(g, ab));
  EXPECT_FALSE(f.refresh(g, ab));
  EXPECT_TRUE(f.refresh(g, ba));  // a swap is a change
  EXPECT_TRUE(f.refresh(g, std::vector<TilePos>{{6, 6}}));
  // Everyone down: the list empties, the field clears.
  EXPECT_TRUE(f.refresh(g, std::span<const TilePos>{}));
  EXPECT_EQ(f.dir, std::vector<uint8_t>(64, kFlowNoDir));
  EXPECT_EQ(f.dist, std::vector<uint16_t>(64, kFlowUnreached));
  EXPECT_FALSE(f.refresh(g, std::span<const TilePos>{}));
}

// A 3x3 chamber sealed off beside an open room, opened during the floor.
TEST(FlowField, OpenedTilesSteerLikeAFreshlyBuiltField) {
  TileGrid g = grid_of({
      "##########",
      "#....#####",
      "#....#...#",
      "#....#...#",
      "#....#...#",
      "##########",
  });
  FlowField live = FlowField::make(g);
  const std::vector<TilePos> players = {{2, 3}};
  live.refresh(g, players);
  EXPECT_EQ(live.dist[g.index(7, 3)], kFlowUnreached);

  // Break the entrance (5,3): the chamber behind it joins the room.
  set_tile(g, live, 5, 3, 0);
  // The field keeps its values until the next refresh, which runs even though no player moved.
  EXPECT_EQ(live.dist[g.index(5, 3)], kFlowUnreached);
  EXPECT_TRUE(live.refresh(g, players));

  FlowField fresh = FlowField::make(g);
  fresh.update(g, players);
  EXPECT_EQ(live.mask, fresh.mask);
  EXPECT_EQ(live.dist, fresh.dist);
  EXPECT_EQ(live.dir, fresh.dir);
  EXPECT_EQ(live.dist[g.index(7, 3)], 5);
  expect_field_sound(g, live, players);

  // A player inside the opened chamber steers the room's monsters out through the entrance.
  const std::vector<TilePos> inside = {{7, 3}};
  live.refresh(g, inside);
  fresh.update(g, inside);
  EXPECT_EQ(live.dist, fresh.dist);
  EXPECT_EQ(live.dir, fresh.dir);
  EXPECT_EQ(live.dir[g.index(4, 3)], 0);
}

TEST(FlowField, ChangeWithNobodyStandingStillClearsLikeAFreshField) {
  TileGrid g = TileGrid::filled(6, 6, 0);
  FlowField live = FlowField::make(g);
  live.refresh(g, std::vector<TilePos>{{1, 1}});
  set_tile(g, live, 3, 3, 1);
  // The last player went down the same tick: the list is empty, as the emptied sources are, yet the
  // old search must not linger.
  EXPECT_TRUE(live.refresh(g, std::span<const TilePos>{}));
  FlowField fresh = FlowField::make(g);
  fresh.update(g, std::span<const TilePos>{});
  EXPECT_EQ(live.mask, fresh.mask);
  EXPECT_EQ(live.dist, fresh.dist);
  EXPECT_EQ(live.dir, fresh.dir);
}

TEST(FlowField, SetTileOutsideTheGridChangesNothing) {
  TileGrid g = TileGrid::filled(4, 4, 0);
  FlowField f = FlowField::make(g);
  const TileGrid before = g;
  const std::vector<uint8_t> mask = f.mask;
  set_tile(g, f, 4, 0, 1);
  set_tile(g, f, -1, 2, 1);
  EXPECT_EQ(g.tiles, before.tiles);
  EXPECT_EQ(f.mask, mask);
}

}  // namespace
}  // namespace zun
