#pragma once
// The rules every floor's spawn plan keeps, checked from the outside (shared by the floor sweep).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "sim/core/tags.hpp"
#include "sim/floor/floor_gen.hpp"
#include "sim/floor/spawn_plan.hpp"
#include "sim/stats/balance.hpp"

namespace zun::testing {

// The per-monster checks run millions of times in the sweep: a plain test, reported only when it fails.
#define ZUN_SPAWN_OK(cond)                                                  \
  do {                                                                      \
    if (!(cond)) [[unlikely]]                                               \
      ADD_FAILURE() << "spawn " << row << " of pack " << j << ": " #cond; \
  } while (0)

inline constexpr size_t kRows = 3000;

// The budget as the rules state it, computed apart from the planner.
inline int64_t expected_budget(const FloorPlan& p, size_t rows) {
  const FloorScaling sc = floor_scaling(p.floor);
  int64_t f = 0;
  for (uint8_t t : p.grid.tiles) f += t == kTileFloor;
  int64_t b = std::min<int64_t>(f * sc.density_pct / 100, sc.mob_cap);
  b = b * (p.modifier == MOD_SWARMING ? 150 : 100) / 100;
  return std::min<int64_t>(b, static_cast<int64_t>(rows));
}

// FNV-1a over every spawn record's fields in order, each widened to 64 bits: one value that pins a list.
inline uint64_t spawns_hash(const std::vector<MobSpawn>& spawns) {
  uint64_t h = kFnvOffset;
  for (const MobSpawn& s : spawns)
    for (const int64_t v : {int64_t{s.x}, int64_t{s.y}, int64_t{s.hp}, int64_t{s.pack}, int64_t{s.kind},
                            int64_t{s.side}, int64_t{s.elite}})
      h = (h ^ static_cast<uint64_t>(v)) * kFnvPrime;
  return h;
}

inline bool inside(const Room& r, Vec2 t) { return t.x >= r.x && t.x < r.x + r.w && t.y >= r.y && t.y < r.y + r.h; }

// D is the distance field from the plan's spawn tile.
inline void check_spawns(const FloorPlan& p, const FloorSpawns& s, const std::vector<int32_t>& D) {
  const FloorScaling sc = floor_scaling(p.floor);
  const TileGrid& g = p.grid;
  EXPECT_LE(static_cast<int64_t>(s.spawns.size()), expected_budget(p, kRows));

  // Spawn records come pack by pack, in pack order, as many as each pack's size.
  size_t row = 0;
  std::vector<uint8_t> occupancy(g.tiles.size(), 0);
  for (size_t j = 0; j < s.packs.size(); ++j) {
    const FloorPack& pk = s.packs[j];
    ASSERT_LT(pk.room, p.rooms.size());
    const Room& room = p.rooms[pk.room];
    ASSERT_GT(pk.size, 0);
    EXPECT_TRUE(inside(room, {pk.x, pk.y}));
    if (pk.kind == PACK_GUARD) {
      ASSERT_TRUE(room.role == ROOM_VAULT || room.role == ROOM_BOSS);
      const uint32_t o = room.role == ROOM_VAULT ? p.floor / 4 : p.floor / 10;
      EXPECT_LE(pk.size, std::min<uint32_t>(o, 18) + 6);
    } else {
      EXPECT_TRUE(room.role == ROOM_PLAIN || room.role == ROOM_STAIRS || room.role == ROOM_SHRINE ||
                  room.role == ROOM_ARENA);
      EXPECT_LE(pk.size, pk.kind == PACK_SWARM ? sc.pack_max + sc.pack_max / 2 : sc.pack_max);
    }
    uint8_t pack_bits = 0;
    for (uint32_t i = 0; i < pk.size; ++i, ++row) {
      if (row >= s.spawns.size()) {
        ADD_FAILURE() << "spawn list shorter than its packs";
        return;
      }
      const MobSpawn& m = s.spawns[row];
      ZUN_SPAWN_OK((m.pack) == (static_cast<int16_t>(j)));
      const Vec2 t{m.x / kUnitsPerTile, m.y / kUnitsPerTile};
      if (!g.in_bounds(t.x, t.y)) {
        ADD_FAILURE() << "spawn outside the grid";
        return;
      }
      ZUN_SPAWN_OK(g.tile(t.x, t.y) == kTileFloor);
      const size_t ti = g.index(t.x, t.y);
      ZUN_SPAWN_OK((D[ti]) >= (kSpawnMinSteps));
      ZUN_SPAWN_OK((std::abs(t.x - pk.x) + std::abs(t.y - pk.y)) <= (8));
      // First mob on a tile 3..7 px in, the second 9..13, never a third.
      const int32_t lo = occupancy[ti] == 0 ? 3 : 9;
      ZUN_SPAWN_OK(occupancy[ti]++ < 2);
      for (int32_t off : {(m.x % kUnitsPerTile), (m.y % kUnitsPerTile)}) {
        ZUN_SPAWN_OK((off % kUnitsPerPixel) == (0));
        ZUN_SPAWN_OK((off / kUnitsPerPixel) >= (lo));
        ZUN_SPAWN_OK((off / kUnitsPerPixel) <= (lo + 4));
      }
      ZUN_SPAWN_OK(m.side >= -1 && m.side <= 1);
      switch (pk.kind) {
        case PACK_RUNNERS: ZUN_SPAWN_OK((m.kind) == (2)); break;
        case PACK_SWARM: ZUN_SPAWN_OK((m.kind) == (4)); break;
        case PACK_GUARD:
          ZUN_SPAWN_OK((m.kind) == ((i % 4 == 3 && sc.kind_weights[3] != 0) ? 3 : 1));
          break;
        default:
          ZUN_SPAWN_OK(m.kind != 2 && m.kind != 4 && m.kind < 10);
          ZUN_SPAWN_OK(m.kind == 0 || sc.kind_weights[m.kind] > 0);
      }
      // Elites: the first three of a pack that has them, all with the pack's bits.
      const int32_t base = mob_base_hp(m.kind, sc);
      if (i == 0) pack_bits = m.elite;
      if (i < 3) {
        ZUN_SPAWN_OK((m.elite) == (pack_bits));
      } else {
        ZUN_SPAWN_OK((m.elite) == (0));
      }
      if (m.elite != 0) {
        ZUN_SPAWN_OK((m.hp) == (base * 250 / 100));
        ZUN_SPAWN_OK((m.elite & 1) == (1));
        ZUN_SPAWN_OK((m.elite) <= (15));
        ZUN_SPAWN_OK((m.elite & (ELITE_FAST | ELITE_SHIELDED | ELITE_ENRAGED)) != (0));
      } else {
        ZUN_SPAWN_OK((m.hp) == (base));
      }
    }
    if (p.floor < 3) { EXPECT_EQ(pack_bits, 0); }
    if (p.floor >= 3 && pk.kind == PACK_GUARD) { EXPECT_NE(pack_bits, 0); }
  }
  EXPECT_EQ(row, s.spawns.size());
}

}  // namespace zun::testing
