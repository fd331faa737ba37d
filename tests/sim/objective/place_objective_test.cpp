#include "sim/objective/place_objective.hpp"

#include <gtest/gtest.h>

#include <set>

#include "sim/mobs/mob_table.hpp"

namespace zun {
namespace {

// An open 60 x 12 field: the entrance in the corner, then `plain` 5 x 5 rooms along the row, one pack of
// four in each (and one in the entrance, which never counts).
struct Layout {
  FloorPlan plan;
  std::vector<FloorPack> packs;
  std::vector<MobSpawn> spawns;
};

Layout layout(uint32_t floor, uint64_t key, int plain = 4, uint16_t pack_size = 4, bool chest = false) {
  Layout l;
  l.plan.grid = TileGrid::filled(60, 12, kTileFloor);
  l.plan.floor = floor;
  l.plan.floor_key = key;
  l.plan.spawn = {1, 1};
  l.plan.rooms.push_back({0, 0, 4, 4, ROOM_ENTRANCE});
  for (int i = 0; i < plain; ++i) l.plan.rooms.push_back({10 + 10 * i, 2, 5, 5, ROOM_PLAIN});
  if (chest) l.plan.chest = Vec2{55, 10};
  for (size_t r = 0; r < l.plan.rooms.size(); ++r) {
    const Vec2 c = l.plan.rooms[r].centre();
    const auto pack = static_cast<int16_t>(l.packs.size());
    l.packs.push_back({c.x, c.y, static_cast<uint16_t>(r), pack_size, PACK_MIXED});
    for (int m = 0; m < pack_size; ++m) {
      MobSpawn s;
      s.x = c.x * 4096;
      s.y = c.y * 4096;
      s.hp = 10;
      s.pack = pack;
      s.kind = 0;
      l.spawns.push_back(s);
    }
  }
  return l;
}

ObjectivePlan place(Layout& l) { return place_objective(l.plan, l.packs, l.spawns); }

TEST(PlaceObjective, TownAndEmptyFloorsGetTheMetHorde) {
  Layout town = layout(0, 5);
  EXPECT_EQ(place(town), ObjectivePlan{});
  Layout empty = layout(7, 5);
  empty.spawns.clear();
  const ObjectivePlan p = place(empty);
  EXPECT_EQ(p, ObjectivePlan{});
  EXPECT_EQ(p.kind, OBJ_HORDE);
  EXPECT_EQ(p.need, 0u);
  EXPECT_EQ(p.positions[0], (Vec2{-1, -1}));
}

TEST(PlaceObjective, BossFloorsAndTheirHitPoints) {
  struct Case {
    uint32_t floor;
    uint8_t mode;
    int32_t hp10, hp11;  // kind 10 (base 80) and kinds 11, 12 (base 70)
  };
  // Floor 10 (HP scale 868): 80 x 868 / 100 = 694, x 9 = 6246; 70 x 868 / 100 = 607, x 9 = 5463.
  // Floor 25 (3538): 2830 x 24 = 67920; 2476 x 24 = 59424. Floor 40 (8008): 6406 x 9, 5605 x 9.
  // Floor 50 (11988): 9590 x 24, 8391 x 24.
  const Case cases[] = {{10, 1, 6246, 5463},    {25, 2, 67920, 59424}, {40, 1, 57654, 50445},
                        {50, 2, 230160, 201384}, {20, 1, 0, 0},         {30, 1, 0, 0},
                        {75, 2, 0, 0},           {100, 2, 0, 0}};
  std::set<uint8_t> kinds;
  for (const Case& c : cases) {
    for (uint64_t key = 0; key < 40; ++key) {
      Layout l = layout(c.floor, key);
      const ObjectivePlan p = place(l);
      ASSERT_EQ(p.kind, OBJ_WARDEN);
      EXPECT_EQ(p.boss_mode, c.mode);
      EXPECT_EQ(p.boss_tier(), c.mode);
      EXPECT_EQ(p.need, 1u);
      // The farthest candidate: the pack of the last room; its first spawn entry.
      EXPECT_EQ(p.target_rows[0], 16);
      const MobSpawn& boss = l.spawns[16];
      ASSERT_GE(boss.kind, 10);
      ASSERT_LE(boss.kind, 12);
      kinds.insert(boss.kind);
      EXPECT_EQ(boss.elite, 0);
      if (c.hp10) {
        EXPECT_EQ(boss.hp, boss.kind == 10 ? c.hp10 : c.hp11) << c.floor;
      }
      EXPECT_EQ(l.spawns[17].kind, 0);  // nobody else changes
    }
  }
  EXPECT_EQ(kinds.size(), 3u);
}

TEST(PlaceObjective, BossRoomGuardPackIsTheTarget) {
  Layout l = layout(25, 3);
  l.plan.rooms[2].role = ROOM_BOSS;
  l.packs[2].kind = PACK_GUARD;
  const ObjectivePlan p = place(l);
  EXPECT_EQ(p.target_rows[0], 8);
}

TEST(PlaceObjective, KindsByFloorDepth) {
  for (uint32_t floor : {1u, 2u, 3u, 7u}) {
    std::array<int, 5> seen{};
    std::array<int, 5> seen_chest{};
    for (uint64_t key = 0; key < 400; ++key) {
      Layout l = layout(floor, key);
      ++seen[place(l).kind];
      Layout c = layout(floor, key, 4, 4, true);
      ++seen_chest[place(c).kind];
    }
    EXPECT_EQ(seen[OBJ_CURSE], 0);
    EXPECT_GT(seen[OBJ_WARDEN], 0);
    EXPECT_GT(seen[OBJ_HORDE], 0);
    EXPECT_EQ(seen[OBJ_WARDS] > 0, floor >= 2) << floor;
    EXPECT_EQ(seen[OBJ_KEYS] > 0, floor >= 3) << floor;
    // With a chest, 60 % of floors break the curse.
    EXPECT_NEAR(seen_chest[OBJ_CURSE] * 100 / 400, 60, 8);
  }
}

TEST(PlaceObjective, WardenOnShallowAndDeeperFloors) {
  int found = 0;
  for (uint64_t key = 0; key < 400; ++key) {
    for (uint32_t floor : {3u, 6u}) {
      Layout l = layout(floor, key);
      const ObjectivePlan p = place(l);
      if (p.kind != OBJ_WARDEN) continue;
      ++found;
      const MobSpawn& m = l.spawns.at(p.target_rows[0]);
      // Floor 3 (HP scale 238): max(30, 30 x 238 / 100 = 71) x 600 / 100 = 426.
      // Floor 6 (scale (200) x (100 + 70 + 60) / 100 = 460): 80 x 460 / 100 = 368, x 6 = 2208.
      EXPECT_EQ(m.kind, floor == 3 ? 1 : 3);
      EXPECT_EQ(m.hp, floor == 3 ? 426 : 2208);
      EXPECT_TRUE(m.elite & 1);
      const int extra = __builtin_popcount(m.elite & 14);
      EXPECT_GE(extra, 1);
      EXPECT_LE(extra, 2);
      EXPECT_EQ(m.elite & ~15, 0);
      // A Warden is picked from the farther half of the candidates: the packs of rooms 3 and 4.
      EXPECT_TRUE(p.target_rows[0] == 12 || p.target_rows[0] == 16) << p.target_rows[0];
      EXPECT_EQ(p.boss_mode, 0);
    }
  }
  EXPECT_GT(found, 20);
}

TEST(PlaceObjective, WardenAmongTheFartherHalfOfFiveCandidates) {
  // Five candidate packs (rooms 1..5), farthest first: the Warden's pack is one of the first
  // ceil(5 / 2) = 3, the packs of rooms 5, 4 and 3, whose first spawn rows are 20, 16 and 12.
  std::set<uint16_t> rows;
  for (uint64_t key = 0; key < 600; ++key) {
    Layout l = layout(4, key, 5);
    const ObjectivePlan p = place(l);
    if (p.kind == OBJ_WARDEN) rows.insert(p.target_rows[0]);
  }
  EXPECT_EQ(rows, (std::set<uint16_t>{12, 16, 20}));
}

TEST(PlaceObjective, HordeNeedByMobCount) {
  // Packs of two are never candidates, so a floor-1 Warden falls back to the Horde.
  struct Case {
    int rooms;
    uint16_t size;
    uint32_t need;
  };
  // 1 room x 2 = 2 mobs + the entrance's 2 = 4: 30 x 4 = 120, need 1. 5 x 2 = 10 -> 3. 3 mobs -> 1.
  for (Case c : {Case{1, 2, 1}, Case{4, 2, 3}}) {
    for (uint64_t key = 0; key < 30; ++key) {
      Layout l = layout(1, key, c.rooms, c.size);
      const ObjectivePlan p = place(l);
      if (p.kind == OBJ_CURSE) continue;
      EXPECT_EQ(p.kind, OBJ_HORDE);
      EXPECT_EQ(p.need, c.need) << c.rooms;
    }
  }
  Layout three = layout(1, 0, 0, 3);
  EXPECT_EQ(place(three).need, 1u);  // the entrance pack only: 30 x 3 < 100
  Layout big = layout(1, 0, 4, 2);
  big.spawns.resize(1000, big.spawns[0]);
  for (uint64_t key = 0; key < 10; ++key) {
    big.plan.floor_key = key;
    const ObjectivePlan p = place(big);
    if (p.kind == OBJ_HORDE) {
      EXPECT_EQ(p.need, 220u);
    }
  }
}

TEST(PlaceObjective, WardsNeedThreeRoomsAndSortNearestFirst) {
  int wards = 0;
  for (uint64_t key = 0; key < 300; ++key) {
    Layout two = layout(2, key, 2);
    EXPECT_NE(place(two).kind, OBJ_WARDS);
    Layout l = layout(2, key, 5);
    const ObjectivePlan p = place(l);
    if (p.kind != OBJ_WARDS) continue;
    ++wards;
    EXPECT_EQ(p.need, 3u);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(p.positions[i].y, 4);
      EXPECT_EQ((p.positions[i].x - 12) % 10, 0);
      if (i) {
        EXPECT_LT(p.positions[i - 1].x, p.positions[i].x);
      }
    }
  }
  EXPECT_GT(wards, 10);
}

TEST(PlaceObjective, WardRoomsMustBeOpenReachableAndNotTheChest) {
  TileGrid grid = TileGrid::filled(20, 20, kTileFloor);
  const std::vector<int32_t> dist = grid.distance_field(0, 0);
  const Room ok{2, 2, 5, 5, ROOM_PLAIN};
  EXPECT_TRUE(objective_room_ok(ok, grid, dist, std::nullopt));
  EXPECT_TRUE(objective_room_ok({2, 2, 5, 5, ROOM_ARENA}, grid, dist, std::nullopt));
  EXPECT_FALSE(objective_room_ok({2, 2, 5, 5, ROOM_VAULT}, grid, dist, std::nullopt));
  EXPECT_FALSE(objective_room_ok({2, 2, 2, 5, ROOM_PLAIN}, grid, dist, std::nullopt));
  EXPECT_FALSE(objective_room_ok({2, 2, 5, 2, ROOM_PLAIN}, grid, dist, std::nullopt));
  EXPECT_FALSE(objective_room_ok({-9, 2, 5, 5, ROOM_PLAIN}, grid, dist, std::nullopt));
  EXPECT_FALSE(objective_room_ok({18, 2, 5, 5, ROOM_PLAIN}, grid, dist, std::nullopt));
  EXPECT_FALSE(objective_room_ok(ok, grid, dist, Vec2{4, 4}));
  TileGrid walled = grid;
  walled.tiles[walled.index(4, 4)] = kTileWall;
  EXPECT_FALSE(objective_room_ok(ok, walled, walled.distance_field(0, 0), std::nullopt));
  // Cut off by a wall ring around it.
  TileGrid ring = grid;
  for (int i = 3; i <= 5; ++i)
    for (int j = 3; j <= 5; ++j)
      if (i != 4 || j != 4) ring.tiles[ring.index(i, j)] = kTileWall;
  EXPECT_FALSE(objective_room_ok(ok, ring, ring.distance_field(0, 0), std::nullopt));
  const std::vector<Room> rooms = {ok, {2, 2, 5, 5, ROOM_VAULT}, ok, ok};
  EXPECT_EQ(objective_candidate_rooms(rooms, 1, 3, grid, dist, std::nullopt), (std::vector<uint32_t>{2}));
}

TEST(PlaceObjective, PackListHelpers) {
  const std::vector<Room> rooms = {{0, 0, 4, 4, ROOM_ENTRANCE}, {9, 0, 4, 4, ROOM_PLAIN}, {19, 0, 4, 4, ROOM_PLAIN}};
  const std::vector<FloorPack> packs = {{1, 1, 0, 5, 0}, {10, 1, 1, 3, 0}, {11, 1, 1, 2, 0},
                                        {20, 1, 2, 9, 0}, {30, 1, 7, 9, 0}, {12, 1, 1, 4, 0}};
  EXPECT_EQ(objective_open_entries(packs, rooms, 0, packs.size()), (std::vector<uint32_t>{1, 3, 5}));
  EXPECT_EQ(objective_open_entries(packs, rooms, 2, 4), (std::vector<uint32_t>{3}));
  const std::vector<uint32_t> cands = {1, 3, 5}, chosen = {5};
  EXPECT_EQ(objective_unlike_entries(cands, chosen, packs), (std::vector<uint32_t>{3}));
  EXPECT_EQ(objective_unlike_entries(cands, {}, packs), cands);
}

TEST(PlaceObjective, KeysTakeThreePacksPreferringNewRooms) {
  int keys = 0;
  for (uint64_t key = 0; key < 400; ++key) {
    Layout few = layout(3, key, 2);
    EXPECT_NE(place(few).kind, OBJ_KEYS);
    Layout l = layout(3, key, 4);
    const ObjectivePlan p = place(l);
    if (p.kind != OBJ_KEYS) continue;
    ++keys;
    EXPECT_EQ(p.need, 3u);
    std::set<int16_t> packs;
    for (uint16_t row : p.target_rows) {
      EXPECT_EQ(row % 4, 0);  // each pack's first entry
      packs.insert(l.spawns.at(row).pack);
    }
    EXPECT_EQ(packs.size(), 3u);
    EXPECT_EQ(packs.count(0), 0u);  // never the entrance
  }
  EXPECT_GT(keys, 10);
  // Two packs sharing a room: a third room is preferred over the second pack of a room.
  for (uint64_t key = 0; key < 400; ++key) {
    Layout l = layout(3, key, 3);
    l.packs[2].room = 1;  // rooms 1, 1, 3 hold packs 1, 2, 3
    const ObjectivePlan p = place(l);
    if (p.kind != OBJ_KEYS) continue;
    std::set<uint16_t> rooms;
    for (uint16_t row : p.target_rows) rooms.insert(l.packs[static_cast<size_t>(l.spawns[row].pack)].room);
    EXPECT_EQ(rooms.size(), 2u);  // only three candidates: all are taken, in two rooms
  }
}

TEST(PlaceObjective, SameFloorSamePlan) {
  for (uint64_t key = 0; key < 50; ++key) {
    Layout a = layout(9, key, 4, 4, true), b = layout(9, key, 4, 4, true);
    EXPECT_EQ(place(a), place(b));
    EXPECT_EQ(a.spawns, b.spawns);
  }
}

}  // namespace
}  // namespace zun
