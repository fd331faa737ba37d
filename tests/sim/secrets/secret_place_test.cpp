#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "sim/floor/floor_gen.hpp"
#include "sim/floor/secret_wall.hpp"

namespace zun {
namespace {

// A 16 x 14 rock with one free tile at (7, 7) that is its own room: walls up, left and right of it can
// hide a chamber; the wall below cannot, its rock reaches too close to the bottom edge.
TileGrid pocket_grid() {
  TileGrid g = TileGrid::filled(16, 14, kTileWall);
  g.tiles[g.index(7, 7)] = kTileFloor;
  return g;
}
const std::vector<Room> kPocketRoom = {Room{7, 7, 1, 1, ROOM_ENTRANCE}};

TEST(SecretCandidates, ChambersLieBehindTheWallInEachDirection) {
  const std::vector<SecretWall> c = secret_candidates(pocket_grid(), kPocketRoom);
  // Scan order: the wall above (row 6), then the left and right walls of row 7.
  const std::vector<SecretWall> want = {
      {6, 3, 3, 3, 7, 6, 0, -1},
      {3, 6, 3, 3, 6, 7, -1, 0},
      {9, 6, 3, 3, 8, 7, 1, 0},
  };
  EXPECT_EQ(c, want);
}

TEST(SecretCandidates, TheRulesThatRejectASpot) {
  struct Case {
    const char* what;
    int32_t free_x, free_y;  // one more free tile, or (-1, -1)
    bool rooms;
    size_t count;
  };
  const Case cases[] = {
      {"no rooms, no candidates", -1, -1, false, 0},
      {"a hole in the rock behind the upper wall", 9, 2, true, 2},
      {"a hole next to the right wall's flank", 8, 6, true, 1},  // also opens the upper wall's flank
      {"a hole in the far row of the left chamber's rock", 2, 9, true, 2},
  };
  for (const Case& k : cases) {
    TileGrid g = pocket_grid();
    if (k.free_x >= 0) g.tiles[g.index(k.free_x, k.free_y)] = kTileFloor;
    const std::vector<Room> rooms = k.rooms ? kPocketRoom : std::vector<Room>{};
    EXPECT_EQ(secret_candidates(g, rooms).size(), k.count) << k.what;
  }
  // A free tile outside every room does not count as the room side.
  EXPECT_TRUE(secret_candidates(pocket_grid(), {Room{1, 1, 2, 2, ROOM_PLAIN}}).empty());
}

TEST(SecretSpot, SpacingFromTheStartAndFromChosenEntrances) {
  const SecretWall at{0, 0, 3, 3, 30, 30, 1, 0};
  EXPECT_TRUE(secret_spot_ok(at, 18, 30, {}));    // 12 from the start
  EXPECT_FALSE(secret_spot_ok(at, 19, 41, {}));   // Chebyshev 11
  const SecretWall near{0, 0, 3, 3, 49, 11, 1, 0};  // Chebyshev 19
  const SecretWall far{0, 0, 3, 3, 50, 45, 1, 0};   // Chebyshev 20
  EXPECT_FALSE(secret_spot_ok(at, 0, 0, std::vector<SecretWall>{far, near}));
  // The list form keeps the indices that pass, in order, within the range asked.
  const std::vector<SecretWall> cands = {at, near, far, at};
  EXPECT_EQ(allowed_secret_spots(cands, 0, 4, 19, 41, {}), (std::vector<size_t>{1, 2}));  // 0 and 3 sit 11 from the start
  EXPECT_EQ(allowed_secret_spots(cands, 0, 4, 0, 0, {}), (std::vector<size_t>{0, 1, 2, 3}));
  EXPECT_EQ(allowed_secret_spots(cands, 1, 3, 0, 0, {}), (std::vector<size_t>{1, 2}));
  EXPECT_TRUE(secret_spot_ok(at, 0, 0, std::vector<SecretWall>{far}));
  EXPECT_FALSE(secret_spot_ok(at, 0, 0, std::vector<SecretWall>{at}));
}

int64_t cheb(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
  return std::max(std::llabs(static_cast<int64_t>(ax) - bx), std::llabs(static_cast<int64_t>(ay) - by));
}

// Every generated secret is one of the floor's candidates, spaced, and the floors that must stay
// plain stay plain.
TEST(GenerateSecrets, GeneratedFloorsKeepTheRules) {
  size_t with_secrets = 0, eligible = 0, three = 0;
  for (uint64_t seed : {1ull, 7ull, 123ull}) {
    for (uint32_t f = 1; f <= 52; ++f) {
      const FloorPlan p = generate_floor(seed, f);
      if (f % 25 == 0 || f % 5 == 3) {
        EXPECT_TRUE(p.secrets.empty()) << "floor " << f;
        continue;
      }
      ++eligible;
      ASSERT_LE(p.secrets.size(), kMaxPlacedSecrets);
      with_secrets += p.secrets.empty() ? 0 : 1;
      three += p.secrets.size() == 3 ? 1 : 0;
      const std::vector<SecretWall> cand = secret_candidates(p.grid, p.rooms);
      for (size_t i = 0; i < p.secrets.size(); ++i) {
        const SecretWall& s = p.secrets[i];
        EXPECT_NE(std::find(cand.begin(), cand.end(), s), cand.end());
        EXPECT_EQ(s.room_w, 3);
        EXPECT_EQ(s.room_h, 3);
        EXPECT_GE(cheb(s.wall_x, s.wall_y, p.spawn.x, p.spawn.y), 12);
        for (size_t j = 0; j < i; ++j)
          EXPECT_GE(cheb(s.wall_x, s.wall_y, p.secrets[j].wall_x, p.secrets[j].wall_y), 20);
        // The chamber is solid rock and the wall stands between it and a free tile.
        for (int32_t y = s.room_y; y < s.room_y + s.room_h; ++y)
          for (int32_t x = s.room_x; x < s.room_x + s.room_w; ++x) EXPECT_EQ(p.grid.tile(x, y), kTileWall);
        EXPECT_EQ(p.grid.tile(s.wall_x, s.wall_y), kTileWall);
        EXPECT_EQ(p.grid.tile(s.wall_x - s.dir_x, s.wall_y - s.dir_y), kTileFloor);
      }
      // The draw is the floor's alone: the same plan again gives the same list.
      EXPECT_EQ(generate_secrets(p.floor_key, f, p.grid, p.rooms, p.spawn.x, p.spawn.y, false), p.secrets);
    }
  }
  // About 65 % of eligible floors hide something; a few hide three.
  EXPECT_GT(with_secrets * 100, eligible * 45);
  EXPECT_LT(with_secrets * 100, eligible * 85);
  EXPECT_GT(three, 0u);
}

TEST(GenerateSecrets, ShrineFloorsAndFloorsWithoutRoomsHaveNone) {
  const FloorPlan p = generate_floor(5, 4);
  EXPECT_TRUE(generate_secrets(p.floor_key, 4, p.grid, p.rooms, p.spawn.x, p.spawn.y, true).empty());
  EXPECT_TRUE(generate_secrets(p.floor_key, 4, p.grid, {}, p.spawn.x, p.spawn.y, false).empty());
}

}  // namespace
}  // namespace zun
