/*
 * Flies player bolts and mob spit through two fixed slot tables, w.bolts and w.spits, where a life
 * of 0 marks a slot free. Spawning fills the lowest free slot, and the phase functions then age,
 * move and collide each live slot once per call. A bolt that meets a wall may strike a secret
 * there. Fireballs end in burst_fireball, while arrows go through bolt_hits and arrow_hit until
 * their pierce count or life runs out. Spit ends at a wall, at the first player it reaches, or
 * when its life is spent.
 */
#include "sim/combat/projectiles.hpp"

#include <algorithm>

#include "sim/boons/boon_table.hpp"
#include "sim/secrets/secrets.hpp"
#include "sim/combat/hit.hpp"
#include "sim/combat/player_damage.hpp"
#include "sim/mobs/mob_grid.hpp"
#include "sim/player/movement.hpp"
#include "sim/combat/elements.hpp"
#include "sim/combat/grid_walk.hpp"
#include "sim/combat/weapons.hpp"
#include "sim/core/check.hpp"
#include "sim/world/world.hpp"

namespace zun {

namespace {

constexpr int16_t kFireballLife = 30;
constexpr int16_t kArrowLife = 18;  // also the life of any kind without a row of its own
constexpr int32_t kOtherBoltSpeed = 3584;  // 420 px per second
constexpr int32_t kSpitSpeed = 1280;  // 5 px per tick along a length-256 direction
constexpr uint8_t kSpitLife = 54;
constexpr int64_t kSpitReach2 = int64_t{2816} * 2816;  // 11 px
constexpr int64_t kBoltReach2 = int64_t{2560} * 2560;  // 10 px
constexpr int64_t kBossReach2 = int64_t{20 * 256} * (20 * 256);
constexpr int64_t kLesserBossReach2 = int64_t{17 * 256} * (17 * 256);

bool tile_free(const TileGrid& g, int32_t x, int32_t y) {
  const int32_t tx = x / kUnitsPerTile, ty = y / kUnitsPerTile;
  // The bounds test comes first so that index is not used for a tile outside the grid.
  return g.in_bounds(tx, ty) && g.tiles[g.index(tx, ty)] == kTileFloor;
}

// One burst of a fireball: its event, a 10-tick burn and the blast within r px.
void fireball_blast(World& w, int32_t x, int32_t y, int32_t r, int32_t damage, uint8_t o) {
  push_event(w, GameEvent{w.tick, x, y, r, 0, o, 0, FX_BURST});
  afflict_area(w, x, y, r, 10, o, HitKind::Boon, kBoonFireball);
  hit_area(w, x, y, r, damage, HitSource{o, HitKind::Boon, kBoonFireball});
}

// Arrow hit on mob m: Burning Blows, the spark, the damage and the kind's knock-back.
void arrow_hit(World& w, uint32_t s, uint32_t m) {
  BoltTable& b = w.bolts;
  const uint8_t o = b.owner[s];
  const uint8_t burning = w.boons[o].levels[kBoonBurningBlows];
  if (burning > 0) {
    // Each level gives 20 ticks, capped at 255 to fit the byte. A longer burn already running
    // keeps its time, but its owner and source are replaced.
    w.mobs.dot_ticks[m] = static_cast<uint8_t>(std::max<int32_t>(w.mobs.dot_ticks[m], std::min(20 * burning, 255)));
    w.mobs.dot_owner[m] = o;
    w.mobs.dot_source[m] = 1 + kBoonBurningBlows;
  }
  const Vec2 dir = normalize256(b.vx[s], b.vy[s]);
  push_event(w, GameEvent{w.tick, w.mobs.x[m], w.mobs.y[m], dir.x, dir.y, o, 0, FX_SPARK});
  const DerivedStats stats = player_stats(w, o);
  int64_t pct = 100;
  // Kinds 2, 3 and 4 map to bow steps 0, 1 and 2; any other kind keeps 100%.
  if (b.kind[s] >= BOLT_ARROW && b.kind[s] <= BOLT_ARROW_FULL)
    pct = weapon_def(stats.weapon_kind).steps[b.kind[s] - BOLT_ARROW].damage_pct;
  const int32_t damage = std::max(1, sat_i32((pct * stats.weapon_damage + 50) / 100));
  if (hit_mob(w, m, damage, dot_hit_source(o, b.source[s]))) return;
  // Read again after the hit, which may have killed the mob. Bosses are not pushed.
  if (w.mobs.alive[m] == 0 || is_boss_kind(w.mobs.kind[m])) return;
  const int32_t push = at(MOB_KINDS, w.mobs.kind[m]).knockback;
  // dir has length 256 and a pixel is 256 units, so dir times push is a shove of push pixels.
  const Vec2 to = slide_move(w.grid, w.mobs.x[m], w.mobs.y[m], dir.x * push, dir.y * push);
  w.mobs.x[m] = to.x;
  w.mobs.y[m] = to.y;
}

bool in_hit_list(const BoltTable& b, uint32_t s, uint32_t m) {
  return b.hits[s][0] == m || b.hits[s][1] == m || b.hits[s][2] == m;
}

// The mobs of the nine tiles around the bolt; false when the bolt is used up (or burst) by them.
void bolt_hits(World& w, uint32_t s) {
  BoltTable& b = w.bolts;
  const int32_t x = b.x[s], y = b.y[s];
  const int64_t boss_reach = w.floor_info.objective.boss_tier() == 1 ? kLesserBossReach2 : kBossReach2;
  bool done = false;
  for_each_grid_mob(w, x, y, 1, [&](uint32_t m) {
    // The walk goes on after the bolt is spent, so done makes the remaining calls do nothing. The
    // hit list keeps a piercing arrow from striking the same mob again on a later tick.
    if (done || w.mobs.alive[m] == 0 || in_hit_list(b, s, m)) return;
    const int64_t reach = is_boss_kind(w.mobs.kind[m]) ? boss_reach : kBoltReach2;
    if (dist2(w.mobs.x[m], w.mobs.y[m], x, y) > reach) return;
    // The slot follows from the pierce left: 3 writes entry 0, 2 writes entry 1, 1 writes entry 2.
    // An arrow that starts with pierce 1 therefore uses just the last entry.
    b.hits[s][std::min(3 - std::min<uint32_t>(b.pierce[s], 3), 2u)] = m;
    if (b.kind[s] == BOLT_FIREBALL) {
      burst_fireball(w, s);
      done = true;
      return;
    }
    arrow_hit(w, s, m);
    if (b.pierce[s] > 0) b.pierce[s] -= 1;
    if (b.pierce[s] == 0) {
      b.life[s] = 0;
      done = true;
    }
  });
}

}  // namespace

int32_t bolt_speed(uint8_t kind) {
  switch (kind) {
    case BOLT_FIREBALL: return 2218;
    case BOLT_ARROW: return px_per_second(370);
    case BOLT_ARROW_CHARGED: return px_per_second(480);
    case BOLT_ARROW_FULL: return px_per_second(600);
    default: return kOtherBoltSpeed;
  }
}

int16_t bolt_life(uint8_t kind) { return kind == BOLT_FIREBALL ? kFireballLife : kArrowLife; }

BoltSpawn spawn_bolt(World& w, uint8_t owner, int32_t x, int32_t y, int32_t dir_x, int32_t dir_y, uint8_t kind,
                     bool secondary, uint8_t source_id) {
  check(owner < kPlayers, "bolt owner is not a player slot");
  BoltTable& b = w.bolts;
  uint32_t s = 0;
  while (s < kBoltSlots && b.life[s] != 0) ++s;
  if (s == kBoltSlots) return {};
  const int32_t speed = bolt_speed(kind);
  // Every column is overwritten, since a freed slot still holds its old bolt's values. The
  // previous position starts equal to the current one, so the new bolt shows no movement yet.
  b.x[s] = b.prev_x[s] = x;
  b.y[s] = b.prev_y[s] = y;
  b.vx[s] = sat_i32(int64_t{dir_x} * speed / 256);
  b.vy[s] = sat_i32(int64_t{dir_y} * speed / 256);
  b.life[s] = bolt_life(kind);
  b.owner[s] = owner;
  // This is a default; the caller may overwrite the pierce through the returned slot, as shoot
  // does. It must stay within 3, the length of the hit list.
  b.pierce[s] = kind == BOLT_FIREBALL ? 1 : 3;
  b.hits[s] = {kNoMobHit, kNoMobHit, kNoMobHit};
  b.kind[s] = kind;
  b.source[s] = secondary ? static_cast<uint8_t>(source_id + 1) : 0;
  return {true, s};
}

void burst_fireball(World& w, uint32_t s) {
  BoltTable& b = w.bolts;
  const uint8_t o = at(b.owner, s);
  check(o < kPlayers, "fireball owner is not a player slot");
  const int32_t level = w.boons[o].levels[kBoonFireball];
  // Level 5 gives a radius of 39 px and a base damage of 6. Each floor past the first adds 20%, so
  // floor 6 doubles that to 12.
  const int32_t r = 3 * level + 24;
  const int32_t x = b.x[s], y = b.y[s];
  const int64_t base = (level + 1) / 3 + 4;
  const int64_t f = std::max<uint32_t>(w.floor, 1);
  const int32_t damage = sat_i32(std::max(base, base * ((f * 100 + 400) / 5) / 100));
  fireball_blast(w, x, y, r, damage, o);
  knock_back(w, x, y, r, 10);
  if ((w.boons[o].evolutions & (1u << kEvoInferno)) != 0) {
    const int32_t r2 = r * 60 / 100;
    // The offsets lie r pixels from the centre, as 181 is about 256 times the cosine of 45
    // degrees. With r 39 and damage 12, each small burst has radius 23 and damage 6.
    const std::array<Vec2, 3> offsets = {{{181 * r, 181 * r}, {-256 * r, 0}, {181 * r, -181 * r}}};
    for (const Vec2& off : offsets) {
      const Vec2 at_point = slide_move(w.grid, x, y, off.x, off.y);
      fireball_blast(w, at_point.x, at_point.y, r2, damage / 2, o);
    }
  }
  b.life[s] = 0;
}

void phase_bolts(World& w) {
  BoltTable& b = w.bolts;
  for (uint32_t s = 0; s < kBoltSlots; ++s) {
    // Done for free slots too, so a bolt that ended last tick does not keep an old previous
    // position.
    b.prev_x[s] = b.x[s];
    b.prev_y[s] = b.y[s];
    if (b.life[s] == 0) continue;
    // Life drops before the move, so a bolt spawned with life 18 can make 18 steps.
    b.life[s] -= 1;
    const int32_t nx = sat_i32(int64_t{b.x[s]} + b.vx[s]);
    const int32_t ny = sat_i32(int64_t{b.y[s]} + b.vy[s]);
    // Only the end point of the step is tested. When it is blocked the position is left as it was,
    // so a fireball bursts at its last free point and not inside the wall.
    if (!tile_free(w.grid, nx, ny)) {
      const int32_t tx = nx / kUnitsPerTile, ty = ny / kUnitsPerTile;
      const size_t n = std::min(w.floor_info.secrets.size(), kMaxSecrets);
      for (size_t i = 0; i < n; ++i) {
        const SecretWall& sw = w.floor_info.secrets[i];
        // A secret at stage 3 or above no longer takes hits, and the bolt just ends at the wall.
        if (sw.wall_x == tx && sw.wall_y == ty && w.secret_stages[i] < 3) {
          hit_secret(w, static_cast<uint32_t>(i), b.owner[s]);
          break;
        }
      }
      if (b.kind[s] == BOLT_FIREBALL) burst_fireball(w, s);
      b.life[s] = 0;
      continue;
    }
    b.x[s] = nx;
    b.y[s] = ny;
    // A fireball out of life bursts at its new position without looking for mobs, since the blast
    // covers them.
    if (b.kind[s] == BOLT_FIREBALL && b.life[s] == 0) {
      burst_fireball(w, s);
      continue;
    }
    // An arrow whose life just ran out still strikes this tick.
    bolt_hits(w, s);
  }
}

void spawn_spit(World& w, int32_t x, int32_t y, int32_t dir_x, int32_t dir_y, int32_t damage) {
  TacticsState& t = w.spits;
  uint32_t s = 0;
  while (s < kSpitSlots && t.life[s] != 0) ++s;
  if (s == kSpitSlots) return;
  t.x[s] = x;
  t.y[s] = y;
  // A direction of length 256 gives 1280 units a tick, so a full life of 54 ticks carries the glob
  // 270 px.
  t.vx[s] = sat_i32(int64_t{dir_x} * kSpitSpeed / 256);
  t.vy[s] = sat_i32(int64_t{dir_y} * kSpitSpeed / 256);
  t.life[s] = kSpitLife;
  t.damage[s] = damage;
  push_event(w, GameEvent{w.tick, x, y, dir_x, dir_y, kNoPlayer, 0, FX_SPIT});
}

void phase_spits(World& w) {
  TacticsState& t = w.spits;
  for (uint32_t s = 0; s < kSpitSlots; ++s) {
    if (t.life[s] == 0) continue;
    t.life[s] -= 1;
    const int32_t nx = sat_i32(int64_t{t.x[s]} + t.vx[s]);
    const int32_t ny = sat_i32(int64_t{t.y[s]} + t.vy[s]);
    if (!tile_free(w.grid, nx, ny)) {
      t.life[s] = 0;
      // The pop is shown at the last free point. Its fourth value is 0 for a wall and 1 for a
      // player.
      push_event(w, GameEvent{w.tick, t.x[s], t.y[s], 0, 0, kNoPlayer, 0, FX_GLOB_POP});
      continue;
    }
    t.x[s] = nx;
    t.y[s] = ny;
    for (uint8_t p = 0; p < kPlayers; ++p) {
      const PlayerSlot& pl = w.players[p];
      // Spit flies on through players who are down, hidden or untouchable.
      if (!pl.standing() || pl.hidden != 0 || pl.untouchable != 0) continue;
      if (dist2(pl.x, pl.y, nx, ny) > kSpitReach2) continue;
      // The result is ignored: a guarded player takes no damage but still uses up the glob. With
      // several players in reach, the lowest slot takes it.
      hurt_player(w, p, t.damage[s]);
      t.life[s] = 0;
      push_event(w, GameEvent{w.tick, nx, ny, 1, 0, kNoPlayer, 0, FX_GLOB_POP});
      break;
    }
  }
}

}  // namespace zun
