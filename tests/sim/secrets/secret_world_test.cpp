/*
 * Tests secret walls: three hits turn a wall and its chamber into floor, bring the flow masks up
 * to date, and pay gold and one owned item to each player still in the game. The hit tests
 * generate a world, step it once so the party joins, call hit_secret and read the result out of
 * the World. The others set the grid, stages or bytes by hand. The stage array ties them together:
 * hits raise it, reopen_secrets applies it to a rebuilt grid, and the tier quad functions carry it
 * as bytes.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "sim/flow/flow_field.hpp"
#include "sim/items/item_tables.hpp"
#include "sim/quest/quest.hpp"
#include "sim/secrets/secrets.hpp"
#include "sim/tick/tick.hpp"
#include "sim/world/fx.hpp"
#include "sim/world/world.hpp"

namespace zun {
namespace {

SimConfig config_of(uint64_t seed, uint32_t depth) {
  SimConfig c;
  c.obstacles = 40;
  c.mob_count = 64;
  c.seed = seed;
  c.width_px = 2048;
  c.height_px = 2048;
  c.start_depth = depth;
  return c;
}

// A world that starts on a floor with at least one secret, the party of `presence` joined.
World world_with_secret(uint8_t presence, uint32_t depth = 4) {
  // Whether a floor has a secret depends on the seed, so seeds are tried in order. Players join
  // through the step, slot n when bit n of presence is set: 0b111 fills slots 0, 1 and 2.
  for (uint64_t seed = 1; seed < 100; ++seed) {
    World w = create(config_of(seed, depth));
    if (w.floor_info.secrets.empty()) continue;
    TickInput in;
    in.presence = presence;
    step(w, in);
    return w;
  }
  ADD_FAILURE() << "no seed with a secret on floor " << depth;
  return create(config_of(1, depth));
}

size_t events_of(const World& w, uint8_t kind) {
  size_t n = 0;
  for (size_t i = 0; i < w.events.size(); ++i) n += w.events[i].kind == kind ? 1 : 0;
  return n;
}

// The pointers lead into the ground slots of w, so read them before w changes or goes away.
std::vector<const GroundSlot*> drops_of(const World& w, uint8_t owner) {
  std::vector<const GroundSlot*> out;
  for (const GroundSlot& g : w.loot.ground.slots)
    if (g.owner == owner) out.push_back(&g);
  return out;
}

bool masks_true(const World& w) {
  for (int32_t y = 0; y < w.grid.height; ++y)
    for (int32_t x = 0; x < w.grid.width; ++x)
      if (w.flow.mask[w.grid.index(x, y)] != flow_mask_of(w.grid, x, y)) return false;
  return true;
}

TEST(HitSecret, ThreeHitsOpenTheWallAndRewardThePresentParty) {
  World w = world_with_secret(0b111);
  const SecretWall s = w.floor_info.secrets[0];
  // Slot 1 is down but still in the game; slot 2 is out.
  w.players[1].downed = true;
  // Slot 2 differs from slot 1 only by the out flag, and the reward checks below turn on that.
  w.players[2].downed = true;
  w.players[2].out = true;
  Quest q;
  q.kind = QUEST_SECRETS;
  q.target = 2;
  w.quests[0].push(q);
  const std::vector<uint8_t> closed = w.grid.tiles;
  const uint32_t gold0 = w.players[0].gold, gold2 = w.players[2].gold;

  hit_secret(w, 0, 0);
  hit_secret(w, 0, 1);  // a downed player's hit counts
  EXPECT_EQ(w.secret_stages[0], 2);
  EXPECT_EQ(w.grid.tiles, closed);
  ASSERT_EQ(events_of(w, FX_SECRET_HIT), 2u);
  const GameEvent& e = w.events.newest();
  EXPECT_EQ(e, (GameEvent{w.tick, tile_centre(s.wall_x), tile_centre(s.wall_y), 2, 3, 1, 0, FX_SECRET_HIT}));

  // Slot 2 is out, yet its hit still counts; it just gets no gold or item for it.
  hit_secret(w, 0, 2);  // the third hit opens it
  EXPECT_EQ(w.secret_stages[0], kSecretOpen);
  EXPECT_EQ(w.grid.tile(s.wall_x, s.wall_y), kTileFloor);
  size_t changed = 0;
  for (size_t i = 0; i < closed.size(); ++i) changed += closed[i] != w.grid.tiles[i] ? 1 : 0;
  EXPECT_EQ(changed, 10u);  // the wall tile and the 3 x 3 chamber
  for (int32_t y = s.room_y; y < s.room_y + 3; ++y)
    for (int32_t x = s.room_x; x < s.room_x + 3; ++x) EXPECT_EQ(w.grid.tile(x, y), kTileFloor);
  // The flow field follows the opened grid and searches again next tick.
  EXPECT_TRUE(masks_true(w));
  EXPECT_TRUE(w.flow.sources.empty());

  const int32_t mx = s.room_x + s.room_w / 2, my = s.room_y + s.room_h / 2;
  bool found_open = false;
  for (size_t i = 0; i < w.events.size(); ++i)
    if (w.events[i].kind == FX_SECRET_OPEN) {
      EXPECT_EQ(w.events[i], (GameEvent{w.tick, tile_centre(mx), tile_centre(my), 0, 0, 2, 0, FX_SECRET_OPEN}));
      found_open = true;
    }
  EXPECT_TRUE(found_open);
  EXPECT_EQ(w.quests[0][0].progress, 1);

  // 25 gold per floor and one item in the chamber for each player still in the game.
  EXPECT_EQ(w.players[0].gold, gold0 + 25 * w.floor);
  EXPECT_EQ(w.players[2].gold, gold2);
  EXPECT_TRUE(drops_of(w, 2).empty());
  for (uint8_t p : {0, 1}) {
    const std::vector<const GroundSlot*> d = drops_of(w, p);
    ASSERT_EQ(d.size(), 1u) << int(p);
    const Item& it = d[0]->item;
    EXPECT_EQ(it.level, w.floor + 2);
    EXPECT_TRUE(it.rarity == kRarityMagic || it.rarity == kRarityRare);  // floors 0..4
    EXPECT_EQ(it.origin, kOriginDrop);
    EXPECT_EQ(it.stored_count, 0);
    // A spot is the middle tile's corner - 512 + 256 x a draw of 0 to 20, so the furthest offset
    // is 5120 - 512 = 4608, or 18 x 256.
    EXPECT_GE(d[0]->x, mx * kUnitsPerTile - 512);
    EXPECT_LE(d[0]->x, mx * kUnitsPerTile + 18 * 256);
    EXPECT_GE(d[0]->y, my * kUnitsPerTile - 512);
    EXPECT_LE(d[0]->y, my * kUnitsPerTile + 18 * 256);
    EXPECT_EQ(d[0]->x % 256, 0);
  }
  EXPECT_NE(drops_of(w, 0)[0]->item.seed, drops_of(w, 1)[0]->item.seed);

  // An open wall takes no more hits.
  const size_t events = w.events.size();
  const uint32_t gold_after = w.players[0].gold;
  hit_secret(w, 0, 0);
  EXPECT_EQ(w.events.size(), events);
  EXPECT_EQ(w.players[0].gold, gold_after);
}

// Only slot 0 joined. An empty slot's hit is ignored, unlike that of slot 2 in the test above,
// which had joined before it was out.
TEST(HitSecret, HitsThatDoNothing) {
  World w = world_with_secret(0b1);
  const size_t events = w.events.size();
  hit_secret(w, 0, 3);   // an empty slot
  hit_secret(w, 0, 6);   // no such slot
  hit_secret(w, 0, 255);
  EXPECT_EQ(w.secret_stages[0], 0);
  EXPECT_EQ(w.events.size(), events);
}

// The size is the first bad index for this floor, and 4 is also past the four stages. EXPECT_DEATH
// runs its statement in a child process, so w is unchanged for the second call.
TEST(HitSecretDeathTest, AnIndexPastTheFloorsSecretsIsFatal) {
  World w = world_with_secret(0b1);
  const size_t n = w.floor_info.secrets.size();
  EXPECT_DEATH(hit_secret(w, n, 0), "");
  EXPECT_DEATH(hit_secret(w, 4, 0), "");
}

// Secret rewards on two golden floors, worked out separately from the rules (the loot key folded with
// floor, secret, slot and floor-entry count; rarity, the Rare share, seed and spot), not copied from this
// code. By hand for seed 11 floor 4, secret 0: the chamber (58, 50) 3 x 3 has its middle tile at (59, 51),
// so x = 59 x 4096 - 512 + 256 x 13 = 244480, the spot draw being 13 of 0..20.
TEST(HitSecret, GoldenRewardsOnGeneratedFloors) {
  struct Drop {
    uint64_t seed;
    uint8_t rarity;
    int32_t x, y;
  };
  struct Case {
    uint64_t seed;
    uint32_t floor;
    size_t secret;
    Drop p0, p1;
  };
  const Case cases[] = {
      {11, 4, 0, {0xf62692c90da7104bull, 2, 244480, 210688}, {0x8ec31dcf5b79f82dull, 1, 241920, 208640}},
      {11, 4, 1, {0xdc773360b3fbdc01ull, 2, 211712, 100352}, {0x65c6a6ff369e30bcull, 1, 211200, 102144}},
      {2, 7, 1, {0x7ddd1ade905749acull, 2, 191232, 213504}, {0x2a9b125cb7a763c8ull, 2, 188160, 210688}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "seed " << c.seed << " floor " << c.floor << " secret " << c.secret);
    World w = create(config_of(c.seed, c.floor));
    TickInput in;
    in.presence = 0b11;
    step(w, in);
    // The floor-entry count is folded into the loot key, so the expected seeds hold for a count of
    // 1 and no other.
    ASSERT_EQ(w.mapgen_count, 1u);
    ASSERT_GT(w.floor_info.secrets.size(), c.secret);
    const uint32_t gold = w.players[1].gold;
    for (int i = 0; i < 3; ++i) hit_secret(w, c.secret, 0);
    EXPECT_EQ(w.players[1].gold, gold + 25 * c.floor);
    // In the first row, p0's y is 51 x 4096 - 512 + 256 x 9 = 210688, and p1's x is 59 x 4096 -
    // 512 + 256 x 3 = 241920.
    const Drop want[] = {c.p0, c.p1};
    for (uint8_t q = 0; q < 2; ++q) {
      const std::vector<const GroundSlot*> d = drops_of(w, q);
      ASSERT_EQ(d.size(), 1u) << int{q};
      EXPECT_EQ(d[0]->item.seed, want[q].seed) << int{q};
      EXPECT_EQ(d[0]->item.rarity, want[q].rarity) << int{q};
      EXPECT_EQ(d[0]->item.level, c.floor + 2) << int{q};
      EXPECT_EQ(d[0]->item.origin, kOriginDrop) << int{q};
      EXPECT_EQ(d[0]->x, want[q].x) << int{q};
      EXPECT_EQ(d[0]->y, want[q].y) << int{q};
    }
  }
}

TEST(HitSecret, TheRewardDependsOnTheFloorEntryCount) {
  // Copied before any hit, b and c share a's map and party. b then differs in the count alone, and
  // c is the unchanged control.
  World a = world_with_secret(0b1);
  World b = a;
  World c = a;
  b.mapgen_count += 1;
  for (int i = 0; i < 3; ++i) hit_secret(a, 0, 0), hit_secret(b, 0, 0), hit_secret(c, 0, 0);
  EXPECT_NE(drops_of(a, 0)[0]->item.seed, drops_of(b, 0)[0]->item.seed);
  EXPECT_EQ(a.loot.ground, c.loot.ground);
}

// Stages survive a map rebuild: a world built afresh for the same floor, given the stages and
// reopened, has the same tiles and the same flow field as the one where the wall was broken.
TEST(ReopenSecrets, AFreshMapWithTheStagesMatchesTheLiveOne) {
  World w = world_with_secret(0b1);
  for (int i = 0; i < 3; ++i) hit_secret(w, 0, 0);
  if (w.floor_info.secrets.size() > 1) hit_secret(w, 1, 0);  // stage 1 stays shut

  // build leaves the walls shut, so the grids differ until the stages are applied. The secret
  // lists must match first, because a stage finds its wall by index.
  World fresh = build(w.config, w.floor);
  ASSERT_EQ(fresh.floor_info.secrets, w.floor_info.secrets);
  EXPECT_NE(fresh.grid, w.grid);
  fresh.secret_stages = w.secret_stages;
  reopen_secrets(fresh);
  EXPECT_EQ(fresh.grid, w.grid);
  EXPECT_EQ(fresh.flow.mask, w.flow.mask);
  EXPECT_TRUE(masks_true(fresh));

  // Through the stage bytes, as a snapshot carries them.
  std::vector<uint8_t> bytes;
  write_tier_quad(w.secret_stages, bytes);
  ByteReader r(bytes);
  World loaded = build(w.config, w.floor);
  loaded.secret_stages = read_tier_quad(r).value();
  reopen_secrets(loaded);
  EXPECT_EQ(loaded.grid, w.grid);
}

TEST(OpenSecret, TilesOutsideTheGridAndEmptyChambers) {
  // In the first case the chamber spans x -1 to 1 and y 0 to 2: 2 x 3 = 6 tiles lie inside the
  // grid, and the entrance at (2, 1) makes 7. In the last, the chamber gives 4 and the entrance at
  // (-1, 9) none.
  struct Case {
    const char* what;
    SecretWall s;
    size_t freed;
  };
  const Case cases[] = {
      {"a chamber half outside the left edge", {-1, 0, 3, 3, 2, 1, -1, 0}, 7},
      {"an empty chamber frees the entrance only", {4, 4, 0, 3, 5, 5, 0, 1}, 1},
      {"an entrance outside the grid", {1, 1, 2, 2, -1, 9, 0, 1}, 4},
  };
  for (const Case& k : cases) {
    World w = create(config_of(1, 0));
    // With every tile a wall, any floor found later was freed by open_secret. The flow field must
    // be remade to fit the new grid.
    w.grid = TileGrid::filled(8, 8, kTileWall);
    w.flow = FlowField::make(w.grid);
    w.floor_info.secrets = {k.s};
    open_secret(w, 0);
    size_t freed = 0;
    for (uint8_t t : w.grid.tiles) freed += t == kTileFloor ? 1 : 0;
    EXPECT_EQ(freed, k.freed) << k.what;
    EXPECT_TRUE(masks_true(w)) << k.what;
  }
}

TEST(ReopenSecretsDeathTest, MoreThanFourSecretsIsFatal) {
  World w = create(config_of(1, 0));
  w.floor_info.secrets.assign(5, SecretWall{});
  EXPECT_DEATH(reopen_secrets(w), "");
}

TEST(SecretQueries, TheBoltAndSwingTestPoints) {
  World w = create(config_of(1, 0));
  // Both walls share the entrance (5, 6), so the query gives the lowest index still closed, and
  // nullopt once both are open.
  w.floor_info.secrets = {SecretWall{0, 0, 3, 3, 5, 6, 1, 0}, SecretWall{0, 0, 3, 3, 5, 6, 0, 1}};
  EXPECT_EQ(closed_secret_at(w, 5, 6), 0u);
  w.secret_stages[0] = kSecretOpen;
  EXPECT_EQ(closed_secret_at(w, 5, 6), 1u);
  w.secret_stages[1] = kSecretOpen;
  EXPECT_EQ(closed_secret_at(w, 5, 6), std::nullopt);
  EXPECT_EQ(closed_secret_at(w, 6, 6), std::nullopt);

  const SecretWall& s = w.floor_info.secrets[0];
  // The point is clamped into the entrance tile, whose x runs from 20480 to 24575: 99999 becomes
  // 24575, while 20580 stays.
  EXPECT_EQ(secret_entrance_point(s, 0, 0), (Vec2{5 * 4096, 6 * 4096}));
  EXPECT_EQ(secret_entrance_point(s, 99999, 99999), (Vec2{6 * 4096 - 1, 7 * 4096 - 1}));
  EXPECT_EQ(secret_entrance_point(s, 5 * 4096 + 100, 0), (Vec2{5 * 4096 + 100, 6 * 4096}));
}

// A draw whose range(1000) is r.
uint64_t draw_for(uint32_t r) {
  // Rounds r x 2^32 / 1000 up, so that the high half times 1000, shifted down 32 bits, gives r
  // again. For 970 this is 4166118278; rounding down would give 969.
  const uint64_t hi = ((static_cast<uint64_t>(r) << 32) + 999) / 1000;
  return hi << 32;
}

TEST(RewardRarity, WeightsByFloorBandAndNeverCommon) {
  struct Case {
    uint32_t floor, r;
    uint8_t rarity;
  };
  // The rows straddle the band changes at floors 5, 10 and 30 and some cut-offs inside a band: on
  // floor 5 a roll of 969 is Magic and 970 is Rare, on floor 30 a roll of 994 is Elite and 995
  // Legendary.
  const Case cases[] = {
      {0, 0, kRarityMagic},   {4, 699, kRarityMagic},   {4, 999, kRarityMagic},
      {5, 969, kRarityMagic}, {5, 970, kRarityRare},    {9, 999, kRarityRare},
      {10, 549, kRarityMagic}, {10, 880, kRarityRare},  {29, 989, kRarityRare},
      {29, 990, kRarityElite}, {29, 999, kRarityElite}, {30, 399, kRarityMagic},
      {30, 775, kRarityRare}, {30, 994, kRarityElite},  {30, 995, kRarityLegendary},
      {4000000000u, 999, kRarityLegendary},
  };
  for (const Case& k : cases) {
    ASSERT_EQ(range_of(draw_for(k.r), 1000), k.r);
    EXPECT_EQ(reward_rarity(draw_for(k.r), k.floor), k.rarity) << k.floor << " " << k.r;
  }
}

TEST(TierQuad, ByteForm) {
  std::vector<uint8_t> b;
  // The first byte has a bit for each nonzero stage, and those stages follow in order: {0, 2, 0,
  // 3} sets bits 1 and 3, giving 0x0A, then 2 and 3.
  write_tier_quad(SecretStages{0, 2, 0, 3}, b);
  EXPECT_EQ(b, (std::vector<uint8_t>{0x0A, 0x02, 0x03}));
  b.clear();
  write_tier_quad(SecretStages{}, b);
  EXPECT_EQ(b, (std::vector<uint8_t>{0x00}));

  // Every stage combination comes back, and the reader stops right after it.
  for (uint32_t code = 0; code < 256; ++code) {
    // Two bits per stage, so the 256 codes cover 0 to 3 in all four places.
    const SecretStages st{static_cast<uint8_t>(code & 3), static_cast<uint8_t>((code >> 2) & 3),
                          static_cast<uint8_t>((code >> 4) & 3), static_cast<uint8_t>(code >> 6)};
    std::vector<uint8_t> out;
    write_tier_quad(st, out);
    out.push_back(0xEE);
    ByteReader r(out);
    EXPECT_EQ(read_tier_quad(r), st);
    EXPECT_EQ(r.remaining(), 1u);
  }
}

TEST(TierQuad, MalformedBytesAreRejected) {
  // Refused are an empty input, mask bits above the low four, a stage over 3, a listed stage of 0,
  // which the writer would have left out, and a mask that promises more stages than follow.
  const std::vector<std::vector<uint8_t>> bad = {
      {}, {0x10}, {0xFF}, {0x01, 0x04}, {0x01, 0x00}, {0x03, 0x01}, {0x08}, {0x0F, 1, 2, 3},
  };
  for (const auto& bytes : bad) {
    ByteReader r(bytes);
    EXPECT_FALSE(read_tier_quad(r).has_value()) << bytes.size();
  }
}

}  // namespace
}  // namespace zun

namespace zun {
namespace {

// The gold is 25 per floor, so floor 31 pays 25 x 31 = 775 and drops a level 33 item.
TEST(HitSecret, GoldGrowsWithTheFloor) {
  for (const auto& [depth, gold] : {std::pair<uint32_t, uint32_t>{1, 25}, {10, 250}, {31, 775}}) {
    World w = world_with_secret(0b1, depth);
    ASSERT_EQ(w.floor, depth);
    const uint32_t before = w.players[0].gold;
    for (int i = 0; i < 3; ++i) hit_secret(w, 0, 0);
    EXPECT_EQ(w.players[0].gold - before, gold) << depth;
    EXPECT_EQ(drops_of(w, 0).at(0)->item.level, depth + 2);
  }
}

}  // namespace
}  // namespace zun
