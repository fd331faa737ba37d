/*
 * Binds the row-filling functions to one world by passing its mob table, random stream, players,
 * grid, tick and floor modifier.
 */
#include "sim/mobs/world_population.hpp"

#include <array>

namespace zun {

void spawn_mob(World& w, uint32_t slot, int32_t x, int32_t y, uint8_t kind, uint32_t level) {
  spawn_mob(w.mobs, w.rng, slot, x, y, kind, level);
}

uint8_t roll_mob_kind(World& w) { return roll_mob_kind(w.rng); }

uint32_t present_player_count(const World& w) {
  uint32_t n = 0;
  for (const PlayerSlot& p : w.players) n += p.present ? 1u : 0u;
  return n;
}

void load_floor_mobs(World& w, std::span<const MobSpawn> spawns) {
  load_floor_mobs(w.mobs, spawns, present_player_count(w), w.floor_info.modifier);
}

void respawn_pass(World& w) {
  if (w.config.open_field != 1) return;
  // Packed in slot order because the respawn pass picks a player by drawing an index into this
  // list; another order would change who is picked for the same draw.
  std::array<Vec2, kPlayers> present{};
  size_t n = 0;
  for (const PlayerSlot& p : w.players)
    if (p.present) present[n++] = {p.x, p.y};  // downed players count
  respawn_mobs(w.mobs, w.rng, w.grid, w.tick, std::span<const Vec2>(present.data(), n));
}

void phase_respawn(World& w) { respawn_pass(w); }

}  // namespace zun
