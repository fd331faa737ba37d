/*
 * Generates dungeon floors and tests them against the layout rules from the outside. The seeded
 * sweep makes each plan, measures walking distance from its spawn, and hands both to one checker;
 * then it generates the floor again to prove the result repeats and checks the spawn plan. That
 * distance field ties the checks together, since reachability, the fishing room and the shrine are
 * all judged by it. The remaining tests feed small hand-made grids, room lists and keys to single
 * generation steps, where the right answer can be worked out by eye.
 */
#include "sim/floor/floor_gen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "sim/floor/floor_chest.hpp"
#include "sim/floor/town.hpp"
#include "sim/stats/balance.hpp"
#include "tools/floor_ascii.hpp"
#include "spawn_checks.hpp"

namespace zun {
namespace {

// Compares member by member, so a field added to FloorPlan must be added here too, or the repeat
// check in the sweep will not notice when it differs.
bool same_plan(const FloorPlan& a, const FloorPlan& b) {
  return a.grid.tiles == b.grid.tiles && a.grid.width == b.grid.width && a.grid.height == b.grid.height &&
         a.rooms == b.rooms && a.secrets == b.secrets && a.spawn == b.spawn && a.exit == b.exit &&
         a.floor_key == b.floor_key && a.shrine == b.shrine && a.fishing_spot == b.fishing_spot &&
         a.chest == b.chest && a.floor == b.floor && a.kind == b.kind && a.style == b.style &&
         a.modifier == b.modifier;
}

// Off the grid, on a wall and unreached all come out as 0, which is below the 14 steps a fishing
// room needs, so such a centre can never count as a candidate.
int32_t d_at(const std::vector<int32_t>& D, const TileGrid& g, Vec2 t) {
  return g.in_bounds(t.x, t.y) && g.tile(t.x, t.y) == kTileFloor ? std::max(D[g.index(t.x, t.y)], 0) : 0;
}

// The bounds test comes first in the condition, so a tile at the map edge gives false instead of
// reading outside the grid.
bool open3(const TileGrid& g, Vec2 t) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (!g.in_bounds(t.x + dx, t.y + dy) || g.tile(t.x + dx, t.y + dy) != kTileFloor) return false;
  return true;
}

int64_t area(const Room& r) { return static_cast<int64_t>(r.w) * r.h; }

// Every rule a generated dungeon floor must keep, checked from the outside.
void check_floor(uint64_t seed, uint32_t f, const FloorPlan& p, const std::vector<int32_t>& D) {
  const FloorScaling sc = floor_scaling(f);
  const TileGrid& g = p.grid;
  const int32_t W = g.width, H = g.height;
  ASSERT_EQ(W, sc.map_width);
  ASSERT_EQ(H, sc.map_height);
  // Fatal, because the loops below index the tiles by width and height. An ASSERT here leaves only
  // check_floor; the sweep carries on until its own failure test.
  ASSERT_EQ(g.tiles.size(), static_cast<size_t>(W) * static_cast<size_t>(H));
  EXPECT_EQ(p.floor, f);
  EXPECT_EQ(p.floor_key, floor_key_of(seed, f));

  // Closed: a two-tile wall border all round, and only floor and wall bytes.
  bool bytes_ok = true, border_ok = true;
  // Results are gathered into two flags, so a broken floor reports one failure and not one for
  // each tile.
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      const uint8_t t = g.tiles[g.index(x, y)];
      bytes_ok &= t == kTileFloor || t == kTileWall;
      if (x < 2 || y < 2 || x >= W - 2 || y >= H - 2) border_ok &= t == kTileWall;
    }
  ASSERT_TRUE(bytes_ok);
  ASSERT_TRUE(border_ok);

  // The kind follows the floor number where the rules fix it.
  const FloorKind& k = p.kind;
  // Rolling again from the stored key must give the same kind, so the kind may depend on nothing
  // but the key and the floor number.
  EXPECT_EQ(k, roll_floor_kind(p.floor_key, f));
  EXPECT_EQ(k.boss, f % 25 == 0 ? 1 : 0);
  EXPECT_EQ(k.shrine_floor, f % 5 == 3 ? 1 : 0);
  // Boss floors win over caves: 75 divides by both 3 and 25 and stays halls.
  EXPECT_EQ(k.style, (f % 3 == 0 && f % 25 != 0) ? STYLE_CAVES : STYLE_HALLS);
  EXPECT_EQ(p.style, k.style);
  // Ten floors share a theme: floors 1 to 10 give 0 and floor 11 gives 1. The cap keeps deep
  // floors within a byte, as floor 2602 would otherwise give 260. Needs f of at least 1, since f -
  // 1 is unsigned.
  EXPECT_EQ(k.theme, std::min<uint32_t>((f - 1) / 10, 255));
  if (k.boss) { EXPECT_EQ(k.fishing | k.vault | k.arena, 0); }
  if (f <= 3) { EXPECT_EQ(k.vault, 0); }
  // From floor 6 on a modifier may be rolled but need not be, so kNoModifier passes there as well.
  if (f < 6 || f % 25 == 0)
    EXPECT_EQ(p.modifier, kNoModifier);
  else
    EXPECT_TRUE(p.modifier <= MOD_VOLATILE || p.modifier == kNoModifier);

  // Spawn reaches exit.
  ASSERT_EQ(g.tile(p.spawn.x, p.spawn.y), kTileFloor);
  // Must hold before the exit is used as an index into D on the next line.
  ASSERT_TRUE(g.in_bounds(p.exit.x, p.exit.y));
  EXPECT_GE(D[g.index(p.exit.x, p.exit.y)], 0);

  // Room shapes per style.
  const size_t n = p.rooms.size();
  if (k.style == STYLE_HALLS) {
    // The room limit grows with the map: 82 x 56 is 4592 tiles, 112 over the base, giving 0 + 18 =
    // 18 rooms; 98 x 68 is 6664 tiles, giving 2184 / 600 = 3 more, so 21.
    EXPECT_LE(n, static_cast<size_t>((W * H - 4480) / 600 + 18));
    EXPECT_GE(n, 1u);
    for (size_t i = 0; i < n; ++i) {
      const Room& r = p.rooms[i];
      EXPECT_TRUE(r.x >= 3 && r.y >= 3 && r.x + r.w <= W - 3 && r.y + r.h <= H - 3);
      // Only the rooms before this one are compared, so each pair is tested once and a room never
      // against itself.
      std::vector<Room> earlier(p.rooms.begin(), p.rooms.begin() + static_cast<std::ptrdiff_t>(i));
      EXPECT_TRUE(room_clear_of(earlier, r));
      bool carved = true;
      for (int32_t y = r.y; y < r.y + r.h; ++y)
        for (int32_t x = r.x; x < r.x + r.w; ++x) carved &= g.tile(x, y) == kTileFloor;
      EXPECT_TRUE(carved);
      // Every room is reached by its corridors.
      EXPECT_GE(D[g.index(r.centre().x, r.centre().y)], 0);
    }
    // The size range belongs to the first room of an arena floor, whichever role that room ends up
    // with.
    if (k.arena) { EXPECT_TRUE(p.rooms[0].w >= 14 && p.rooms[0].w <= 18 && p.rooms[0].h >= 10 && p.rooms[0].h <= 13); }
  } else {
    // Caves may have no rooms at all, so there is no lower limit here as there is for halls.
    EXPECT_LE(n, 24u);
    for (size_t i = 0; i < n; ++i) {
      const Room& r = p.rooms[i];
      EXPECT_EQ(r.w, r.h);
      // An odd side gives the square a true middle tile: sides 7 to 11 are reaches of 3 to 5
      // around the centre.
      EXPECT_TRUE(r.w % 2 == 1 && r.w >= 7 && r.w <= 11);
      EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= W && r.y + r.h <= H);
      EXPECT_GE(D[g.index(r.centre().x, r.centre().y)], 0);
      for (size_t j = 0; j < i; ++j) {
        const Vec2 a = r.centre(), b = p.rooms[j].centre();
        // Centres need 8 tiles between them on one axis only, and the squares may still overlap:
        // two of side 11 with centres 8 apart share three columns.
        EXPECT_GE(std::max(std::abs(a.x - b.x), std::abs(a.y - b.y)), 8);
      }
    }
  }

  // Roles as the floor's flags say.
  std::array<int, 8> count{};
  for (const Room& r : p.rooms) {
    // Fatal because the role is the index into the eight counters on the next line.
    ASSERT_LT(r.role, 8);
    ++count[r.role];
  }
  // With fewer than two rooms there is no pair for entrance and exit, so every room must have
  // stayed plain.
  if (n >= 2) {
    EXPECT_EQ(count[ROOM_ENTRANCE], 1);
    EXPECT_EQ(count[k.boss ? ROOM_BOSS : ROOM_STAIRS], 1);
    EXPECT_EQ(count[k.boss ? ROOM_STAIRS : ROOM_BOSS], 0);
    for (const Room& r : p.rooms) {
      if (r.role == ROOM_ENTRANCE) { EXPECT_EQ(r.centre(), p.spawn); }
      if (r.role == ROOM_STAIRS || r.role == ROOM_BOSS) { EXPECT_EQ(r.centre(), p.exit); }
    }
  } else {
    EXPECT_EQ(count[ROOM_PLAIN], static_cast<int>(n));
  }
  // The flags are 0 or 1 and only permit a special room. It may be absent when no room qualified,
  // which the checks below verify.
  EXPECT_LE(count[ROOM_ARENA], k.arena);
  EXPECT_LE(count[ROOM_VAULT], k.vault);
  EXPECT_LE(count[ROOM_FISHING], k.fishing);
  EXPECT_LE(count[ROOM_SHRINE], k.shrine_floor);

  // The rooms that were still plain when a special room was chosen: plain now, or taken later.
  auto plain_then = [](const Room& r, std::initializer_list<uint8_t> later) {
    return r.role == ROOM_PLAIN || std::find(later.begin(), later.end(), r.role) != later.end();
  };
  // The arena is the largest room among those still plain when it was chosen, and equal areas go
  // to the lower index. Rooms that became vault or fishing later were candidates too, so they are
  // compared as well.
  for (size_t i = 0; i < n; ++i) {
    const Room& a = p.rooms[i];
    if (a.role != ROOM_ARENA) continue;
    for (size_t j = 0; j < n; ++j) {
      const Room& r = p.rooms[j];
      if (!plain_then(r, {ROOM_VAULT, ROOM_FISHING})) continue;
      EXPECT_TRUE(area(a) > area(r) || (area(a) == area(r) && i < j));
    }
  }
  // A flagged arena may be missing only if nothing was left to choose from. The vault check below
  // works the same way, but only fishing is chosen after it.
  if (k.arena && count[ROOM_ARENA] == 0) {
    for (const Room& r : p.rooms) EXPECT_FALSE(plain_then(r, {ROOM_VAULT, ROOM_FISHING}));
  }
  if (k.vault && count[ROOM_VAULT] == 0) {
    for (const Room& r : p.rooms) EXPECT_FALSE(plain_then(r, {ROOM_FISHING}));
  }

  std::optional<Vec2> fishing_centre;
  // The fishing room is the nearest plain room at 14 steps or more, and equal distances go to the
  // lower index. With plain rooms at 13, 17 and 20 steps the one at 17 is taken, because 13 is too
  // close.
  for (size_t i = 0; i < n; ++i) {
    const Room& fr = p.rooms[i];
    if (fr.role != ROOM_FISHING) continue;
    fishing_centre = fr.centre();
    const int32_t fd = d_at(D, g, fr.centre());
    EXPECT_GE(fd, 14);
    for (size_t j = 0; j < n; ++j) {
      const Room& r = p.rooms[j];
      const int32_t d = d_at(D, g, r.centre());
      if (r.role == ROOM_PLAIN && g.tile(r.centre().x, r.centre().y) == kTileFloor && d >= 14) {
        EXPECT_TRUE(d > fd || (d == fd && j > i));
      }
    }
  }
  if (k.fishing && !fishing_centre)
    for (const Room& r : p.rooms)
      if (r.role == ROOM_PLAIN) { EXPECT_LT(d_at(D, g, r.centre()), 14); }
  EXPECT_EQ(p.fishing_spot, fishing_centre);

  // The shrine is the portal back to town: only on checkpoint floors, on an open reached tile.
  if (k.shrine_floor) {
    ASSERT_TRUE(p.shrine.has_value());
    EXPECT_TRUE(open3(g, *p.shrine));
    EXPECT_GE(D[g.index(p.shrine->x, p.shrine->y)], 0);
    // A shrine room is optional, since the shrine may stand on an open tile away from any room
    // centre; if one exists, the shrine must be at its centre.
    for (const Room& r : p.rooms)
      if (r.role == ROOM_SHRINE) { EXPECT_EQ(r.centre(), *p.shrine); }
  } else {
    EXPECT_FALSE(p.shrine.has_value());
  }
  EXPECT_EQ(portal_tile_of(p), p.shrine.value_or(Vec2{-1, -1}));

  if (p.chest) {
    EXPECT_TRUE(f >= 2 && f % 25 != 0 && !k.shrine_floor);
    // Tested against the final roles, so the chest's room must still qualify after all the special
    // rooms have been handed out.
    EXPECT_TRUE(std::any_of(p.rooms.begin(), p.rooms.end(),
                            [&](const Room& r) { return chest_room_ok(r) && r.centre() == *p.chest; }));
  }
  EXPECT_LE(p.secrets.size(), kMaxSecrets);
}

// Every floor of 200 seeds down to floor 60: its layout rules, the same floor from a second
// generation, and its spawn plan's budget and elite rules. Split in blocks of 25 seeds so the test
// runner can take them side by side.
class FloorSweep : public ::testing::TestWithParam<uint64_t> {};

TEST_P(FloorSweep, EveryFloorKeepsItsInvariants) {
  // The parameter is the first seed of a block: 26 covers seeds 26 to 50.
  const uint64_t first = GetParam();
  for (uint64_t seed = first; seed < first + 25; ++seed) {
    for (uint32_t f = 1; f <= 60; ++f) {
      const FloorPlan p = generate_floor(seed, f);
      SCOPED_TRACE(::testing::Message() << "seed " << seed << " floor " << f);
      const std::vector<int32_t> D = p.grid.distance_field(p.spawn.x, p.spawn.y);
      check_floor(seed, f, p, D);
      ASSERT_TRUE(same_plan(p, generate_floor(seed, f)));
      const FloorSpawns s = plan_floor_spawns(p, testing::kRows);
      testing::check_spawns(p, s, D);
      // Stops at the first bad floor and draws it with its spawns, so the output holds one map and
      // not thousands of follow-on failures.
      if (::testing::Test::HasFailure()) {
        std::cout << tools::floor_ascii(p, &s);
        return;
      }
    }
  }
}

// The starts lie 25 apart to match the block length in the test body. Change one without the other
// and seeds are skipped or run twice.
INSTANTIATE_TEST_SUITE_P(Seeds1To200, FloorSweep, ::testing::Values(1, 26, 51, 76, 101, 126, 151, 176));

// Floor 0 is outside the sweep, which starts at 1, so the town is pinned here. Two seeds must give
// the same map and a key of 0.
TEST(FloorGen, TownIsTheFixedMap) {
  for (uint64_t seed : {1ull, 99ull}) {
    const FloorPlan p = generate_floor(seed, 0);
    const TileGrid town = town_grid();
    EXPECT_EQ(p.grid.tiles, town.tiles);
    EXPECT_EQ(p.grid.width, 64);
    EXPECT_EQ(p.grid.height, 44);
    EXPECT_EQ(p.spawn, (Vec2{32, 40}));
    EXPECT_EQ(p.exit, (Vec2{32, 5}));
    EXPECT_TRUE(p.rooms.empty());
    EXPECT_TRUE(p.secrets.empty());
    EXPECT_FALSE(p.shrine || p.fishing_spot || p.chest);
    EXPECT_EQ(p.floor_key, 0u);
    EXPECT_EQ(p.floor, 0u);
    EXPECT_EQ(p.kind, FloorKind{});
    EXPECT_EQ(p.style, STYLE_TOWN);
    EXPECT_EQ(p.modifier, kNoModifier);
    EXPECT_EQ(portal_tile_of(p), (Vec2{-1, -1}));
  }
}

TEST(FloorGen, SeedsAndFloorsGiveDifferentFloors) {
  const FloorPlan a = generate_floor(1, 4), b = generate_floor(2, 4), c = generate_floor(1, 5);
  EXPECT_NE(a.grid.tiles, b.grid.tiles);
  // Floors 4 and 5 can differ in map size, which alone would make their tiles differ, so the keys
  // are what show that the floor number enters the seed.
  EXPECT_NE(a.floor_key, c.floor_key);
}

TEST(FloorKindRoll, FlagsFixedByTheFloorNumber) {
  struct Case {
    uint32_t floor;
    uint8_t style, boss, shrine, theme;
  };
  // Each row must hold for all three keys, from all bits clear to all bits set, which shows these
  // values do not come from the roll. Floor 75 gives boss, halls and theme 74 / 10 = 7.
  const Case cases[] = {
      {1, STYLE_HALLS, 0, 0, 0},  {3, STYLE_CAVES, 0, 1, 0},   {8, STYLE_HALLS, 0, 1, 0},
      {10, STYLE_HALLS, 0, 0, 0}, {11, STYLE_HALLS, 0, 0, 1},  {25, STYLE_HALLS, 1, 0, 2},
      {30, STYLE_CAVES, 0, 0, 2}, {75, STYLE_HALLS, 1, 0, 7},  {2602, STYLE_HALLS, 0, 0, 255},
      {0, STYLE_TOWN, 0, 0, 0},
  };
  for (const Case& c : cases)
    for (uint64_t key : {0ull, 0x123456789ull, ~0ull}) {
      const FloorKind k = roll_floor_kind(key, c.floor);
      EXPECT_EQ(k.style, c.style) << c.floor;
      EXPECT_EQ(k.boss, c.boss) << c.floor;
      EXPECT_EQ(k.shrine_floor, c.shrine) << c.floor;
      EXPECT_EQ(k.theme, c.theme) << c.floor;
      if (c.boss) { EXPECT_EQ(k.fishing + k.vault + k.arena, 0) << c.floor; }
    }
}

TEST(FloorKindRoll, NoVaultUpToFloorThree) {
  // One key would prove little about a rolled flag, so 400 keys on three floors make 1200 rolls.
  for (uint64_t key = 0; key < 400; ++key)
    for (uint32_t f = 1; f <= 3; ++f) EXPECT_EQ(roll_floor_kind(mix(key), f).vault, 0);
}

TEST(HallsRooms, KeepTwoTilesOfWallBetween) {
  const std::vector<Room> placed = {{10, 10, 6, 5, ROOM_PLAIN}};
  struct Case {
    Room r;
    bool ok;
  };
  // The placed room covers columns 10 to 15 and rows 10 to 14. A start at x = 18 leaves columns 16
  // and 17 as wall, while 17 leaves only one. Being two tiles clear on one axis is enough, as in
  // the first row, where both rooms share their rows.
  const Case cases[] = {
      {{18, 10, 6, 5, 0}, true},   // two tiles of wall to the right
      {{17, 10, 6, 5, 0}, false},  // one tile
      {{2, 10, 6, 5, 0}, true},    // two to the left
      {{3, 10, 6, 5, 0}, false},
      {{10, 17, 6, 5, 0}, true},   // two below
      {{10, 16, 6, 5, 0}, false},
      {{17, 17, 6, 5, 0}, true},   // diagonal, two tiles off on both axes
      {{16, 16, 6, 5, 0}, false},  // diagonal, one tile off
      {{11, 11, 2, 2, 0}, false},  // inside
  };
  for (const Case& c : cases) EXPECT_EQ(room_clear_of(placed, c.r), c.ok) << c.r.x << "," << c.r.y;
  EXPECT_TRUE(room_clear_of({}, placed[0]));
}

TileGrid grid_with(int32_t w, int32_t h, std::initializer_list<Vec2> floors) {
  TileGrid g;
  g.width = w;
  g.height = h;
  g.tiles.assign(static_cast<size_t>(w * h), kTileWall);
  // Width must be set before this, as index works from the grid's own size.
  for (Vec2 t : floors) g.tiles[g.index(t.x, t.y)] = kTileFloor;
  return g;
}

TEST(SpawnScan, FollowsTheLayoutStreamsFirstOutput) {
  constexpr uint64_t kTop = 1ull << 63, kBit62 = 1ull << 62;
  struct Case {
    std::initializer_list<Vec2> floors;
    uint64_t o1;
    Vec2 want;
  };
  // The top bit picks rows when set and columns when clear; the next bit picks the far end to
  // start from. Within a line the scan goes from the middle outward: on the 7 wide grid the middle
  // is column 3, so 2 and 4 tie and the left one wins.
  const Case cases[] = {
      {{{1, 1}, {5, 3}}, kTop, {1, 1}},               // rows from the top
      {{{1, 1}, {5, 3}}, kTop | kBit62, {5, 3}},      // rows from the bottom
      {{{1, 1}, {5, 3}}, 0, {1, 1}},                  // columns from the left
      {{{1, 1}, {5, 3}}, kBit62, {5, 3}},             // columns from the right
      {{{2, 1}, {4, 1}}, kTop, {2, 1}},               // middle outward, left first
      {{{0, 1}, {3, 1}}, kTop, {3, 1}},               // the middle column first
      {{{1, 1}, {1, 3}}, 0, {1, 1}},                  // middle outward, upper first
      {{{1, 0}, {1, 2}}, 0, {1, 2}},                  // the middle row first
      {{}, kTop, {3, 2}},                             // all wall: the grid's middle
  };
  for (const Case& c : cases) EXPECT_EQ(scan_spawn_tile(grid_with(7, 5, c.floors), c.o1), c.want);
}

TEST(FarthestTile, LargestDistanceFirstInIndexOrder) {
  // A corridor along row 1 with a branch down at x = 1: (5, 1) and (1, 5) are both four steps away.
  const TileGrid g = grid_with(7, 7, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}});
  EXPECT_EQ(farthest_tile(g, {1, 1}), (Vec2{5, 1}));
  // From this end the branch tip is 4 + 4 = 8 steps away, so there is no tie.
  EXPECT_EQ(farthest_tile(g, {5, 1}), (Vec2{1, 5}));
  const TileGrid lone = grid_with(5, 5, {{2, 2}});
  EXPECT_EQ(farthest_tile(lone, {2, 2}), (Vec2{2, 2}));
  EXPECT_EQ(farthest_tile(lone, {0, 0}), (Vec2{0, 0}));  // from a wall nothing is reached
}

TEST(FloorChest, OnlyOnEligibleFloorsInBigPlainRooms) {
  // Only the first room qualifies. The second has the larger area, 36 against 25, but is just 4
  // wide; the third is big enough but is not plain.
  const std::vector<Room> rooms = {{3, 3, 5, 5, ROOM_PLAIN}, {20, 3, 4, 9, ROOM_PLAIN}, {30, 3, 9, 9, ROOM_VAULT}};
  EXPECT_TRUE(chest_room_ok(rooms[0]));
  EXPECT_FALSE(chest_room_ok(rooms[1]));
  EXPECT_FALSE(chest_room_ok(rooms[2]));
  int chests = 0;
  for (uint64_t key = 0; key < 300; ++key) {
    EXPECT_FALSE(roll_floor_chest(key, 1, rooms, false));
    EXPECT_FALSE(roll_floor_chest(key, 25, rooms, false));
    EXPECT_FALSE(roll_floor_chest(key, 7, rooms, true));
    EXPECT_FALSE(roll_floor_chest(key, 7, {rooms[1], rooms[2]}, false));
    const auto c = roll_floor_chest(key, 7, rooms, false);
    if (c) {
      // The centre of the 5 x 5 room at (3, 3) is 3 + 5 / 2 = 5 on both axes.
      EXPECT_EQ(*c, (Vec2{5, 5}));
      ++chests;
    }
  }
  // About three eligible floors in ten.
  EXPECT_GT(chests, 50);
  // Three in ten of 300 keys is about 90, with 40 of slack either way. The keys are fixed, so the
  // count is the same on each run.
  EXPECT_LT(chests, 130);
}

TEST(FloorNames, RolesAndModifiers) {
  EXPECT_EQ(room_role_name(ROOM_ENTRANCE), "entrance");
  EXPECT_EQ(room_role_name(ROOM_BOSS), "boss");
  // 8 lies just past the role range check_floor accepts, and such a value must give an empty name.
  EXPECT_EQ(room_role_name(8), "");
  EXPECT_EQ(floor_modifier_name(MOD_BRITTLE_HORDE), "Brittle Horde");
  EXPECT_EQ(floor_modifier_text(MOD_ELITE_HUNT), "Twice the elite packs");
  EXPECT_EQ(floor_modifier_name(kNoModifier), "");
}

// Prints one floor: ZUN_SEED and ZUN_FLOOR choose it (run with --gtest_also_run_disabled_tests).
TEST(FloorGen, DISABLED_PrintFloor) {
  const char* s = std::getenv("ZUN_SEED");
  const char* f = std::getenv("ZUN_FLOOR");
  // An unset variable means 1. Text without digits parses as 0, which for the floor means the
  // town.
  const uint64_t seed = s ? std::strtoull(s, nullptr, 10) : 1;
  const uint32_t floor = f ? static_cast<uint32_t>(std::strtoul(f, nullptr, 10)) : 1;
  const FloorPlan p = generate_floor(seed, floor);
  const FloorSpawns spawns = plan_floor_spawns(p, 3000);
  std::cout << tools::floor_ascii(p, &spawns);
}

}  // namespace
}  // namespace zun
