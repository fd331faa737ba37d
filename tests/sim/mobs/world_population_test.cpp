/*
 * Checks the World versions of the mob functions, which take the players, floor modifier, tick,
 * grid and random stream from the world and work on its mob table.
 */
#include "sim/mobs/world_population.hpp"

#include <gtest/gtest.h>

namespace zun {
namespace {

TEST(WorldPopulation, FloorLoadCountsPresentPlayersAndTheModifier) {
  World w;
  w.mobs = MobTable::with_len(2);
  for (size_t p : {0u, 2u, 5u}) w.players[p].present = true;
  w.players[2].downed = true;  // downed players still count
  const MobSpawn s[] = {{0, 0, 100, 0, 0, 0, 0}};
  load_floor_mobs(w, s);
  // Three players give 200 %, so 100 becomes 200. The modifier then makes it 200 * 65 / 100 = 130
  // %, applied to the list's 100 and not to the 200 already in the table.
  EXPECT_EQ(w.mobs.hp[0], 200);
  w.floor_info.modifier = kModifierBrittleHorde;
  load_floor_mobs(w, s);
  EXPECT_EQ(w.mobs.hp[0], 130);
  EXPECT_EQ(w.mobs.alive[1], 0);
}

TEST(WorldPopulation, RespawnOnlyInOpenFieldWorlds) {
  World w;
  w.grid = TileGrid::filled(64, 64, 0);
  w.mobs = MobTable::with_len(3);
  for (size_t i = 0; i < 3; ++i) w.mobs.respawn_tick[i] = 10;
  w.players[3].present = true;
  w.players[3].downed = true;
  w.players[3].x = w.players[3].y = 32 * 4096;
  w.tick = 10;
  w.rng = Rng{8};
  respawn_pass(w);
  // Rows are due and a player is present, so the unchanged state proves that the pass stops before
  // its first draw.
  EXPECT_EQ(w.rng.state, 8u);
  EXPECT_EQ(w.mobs.alive[0], 0);
  w.config.open_field = 1;
  respawn_pass(w);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(w.mobs.alive[i], 1);
    EXPECT_EQ(w.mobs.awake[i], 1);
  }
  // The world's stream is the one drawn from: one spawn draws one value.
  const Rng before = w.rng;
  spawn_mob(w, 0, 0, 0, roll_mob_kind(w), 0);
  EXPECT_EQ(w.rng.state, before.state + 2 * kGamma);
}

}  // namespace
}  // namespace zun
