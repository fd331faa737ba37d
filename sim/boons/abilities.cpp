/*
 * Computes what the self-acting boons do each tick and what their descriptions say. Picking single
 * targets and burst victims goes through two grid searches that break equal distances by the lower
 * row, so the outcome does not depend on the order mobs are visited. Timers, bees, queued bursts
 * and levels live in each player's BoonState, while the marks that limit band bursts are shared by
 * all players in World. Description text shares the period and aura functions but repeats other
 * formulas.
 */
#include "sim/boons/abilities.hpp"

#include <algorithm>
#include <span>

#include "sim/combat/hit.hpp"
#include "sim/combat/projectiles.hpp"
#include "sim/core/check.hpp"
#include "sim/core/fixed.hpp"
#include "sim/core/rng.hpp"
#include "sim/mobs/mob_grid.hpp"
#include "sim/stats/balance.hpp"
#include "sim/world/world.hpp"

namespace zun {

namespace {

__extension__ typedef __int128 i128;

constexpr int64_t units2(int64_t r_px) {
  const int64_t u = r_px * kUnitsPerPixel;
  return u * u;
}

// Floor scaling only ever raises a value: q = 5 at 130 percent gives 650 / 100 = 6, and at 80
// percent the max keeps 5.
constexpr int32_t scaled(int64_t q, int32_t lp) { return sat_i32(std::max(q, q * lp / 100)); }

constexpr HitSource boon_hit(uint8_t p, uint8_t id) { return HitSource{p, HitKind::Boon, id}; }

void push_fx(World& w, uint8_t kind, int32_t x, int32_t y, int32_t a, int32_t b, uint8_t p) {
  push_event(w, GameEvent{w.tick, x, y, a, b, p, 0, kind});
}

// The `limit` (at most K) nearest living mobs within r px of (x, y) that `accept` lets through, nearest first
// and equal distances by the lower row; the result mobs_near gives, kept in a fixed buffer so no tick
// allocates. `accept` runs only for a mob that would enter the list, so its costly tests stay rare.
template <size_t K, typename Accept>
uint32_t nearest_into(const World& w, int32_t x, int32_t y, int32_t r, uint32_t limit,
                      std::array<uint32_t, K>& rows, Accept&& accept) {
  check(limit <= K, "nearest-mob buffer too small");
  std::array<int64_t, K> d2s{};
  uint32_t count = 0;
  if (limit == 0) return 0;
  const int64_t lim = units2(r);
  const MobTable& t = w.mobs;
  for_each_window_slot(w.mob_grid, x, y, r, [&](uint32_t row) {
    if (at(t.alive, row) == 0) return;
    const int64_t d2 = dist2(t.x[row], t.y[row], x, y);
    if (d2 > lim) return;
    // Walks back from the end to the mob's sorted place. Reaching pos == limit means the list is
    // full of better mobs, so this one is dropped before accept is asked.
    uint32_t pos = count;
    while (pos > 0 && (d2 < d2s[pos - 1] || (d2 == d2s[pos - 1] && row < rows[pos - 1]))) --pos;
    if (pos >= limit || !accept(row)) return;
    // When the list is full the last entry is overwritten: with limit 3, count 3 and pos 1, only
    // rows[1] moves to rows[2] and the old third mob is gone.
    const uint32_t end = std::min(count, limit - 1);
    for (uint32_t i = end; i > pos; --i) {
      rows[i] = rows[i - 1];
      d2s[i] = d2s[i - 1];
    }
    rows[pos] = row;
    d2s[pos] = d2;
    count = std::min(count + 1, limit);
  });
  return count;
}

// The nearest living mob within r px that (x, y) sees, not in `exclude`; -1 when there is none.
int64_t nearest_visible(const World& w, int32_t x, int32_t y, int32_t r, std::span<const uint32_t> exclude = {}) {
  const int64_t lim = units2(r);
  const MobTable& t = w.mobs;
  int64_t best = -1, best_d2 = 0;
  for_each_window_slot(w.mob_grid, x, y, r, [&](uint32_t row) {
    if (at(t.alive, row) == 0) return;
    const int64_t d2 = dist2(t.x[row], t.y[row], x, y);
    if (d2 > lim || (best >= 0 && (d2 > best_d2 || (d2 == best_d2 && row > best)))) return;
    if (std::find(exclude.begin(), exclude.end(), row) != exclude.end()) return;
    if (!w.grid.line_clear(x, y, t.x[row], t.y[row])) return;
    best = row;
    best_d2 = d2;
  });
  return best;
}

// ---- bees ----

constexpr int64_t kBeeLeashPx = 400;
// Wider than the seek radius, so a target chosen within 180 px stays chosen while it drifts out to
// 260 px, instead of being dropped at the edge.
constexpr int64_t kBeeKeepPx = 260;
constexpr int32_t kBeeSeekPx = 180;
constexpr uint32_t kBeeSeekCount = 12;
constexpr int64_t kStingReachPx = 15;

uint64_t bee_key(uint64_t t, uint8_t p, size_t b) { return t + (uint64_t{p} << 40) + (uint64_t{b} << 48); }

// The row was stored on an earlier tick, so the mob may have died since. Range and sight are
// measured from the player, not the bee.
bool bee_keeps(const World& w, const PlayerSlot& s, int32_t target) {
  if (target < 0) return false;
  const size_t m = static_cast<size_t>(target);
  if (at(w.mobs.alive, m) == 0) return false;
  if (dist2(s.x, s.y, w.mobs.x[m], w.mobs.y[m]) > units2(kBeeKeepPx)) return false;
  return w.grid.line_clear(s.x, s.y, w.mobs.x[m], w.mobs.y[m]);
}

// Advances one bee on a local copy. Cooldown and target are settled first, then the bee moves, and
// the sting reach is tested from its new position.
void step_bee(World& w, uint8_t p, size_t b, uint32_t count, bool able) {
  const PlayerSlot& s = w.players[p];
  BoonState& bs = w.boons[p];
  Bee bee = bs.bees[b];
  bs.ability_scratch[b] = BeeScratch{bee.x, bee.y};
  if (b >= count) {
    bs.bees[b] = Bee{};
    return;
  }
  const int64_t level = bs.levels[kBoonBees];
  const uint64_t h = mix(bee_key(w.tick, p, b));
  uint8_t before = 0;
  bool seek = false;
  if (bee.active == 0 || dist2(bee.x, bee.y, s.x, s.y) > units2(kBeeLeashPx)) {
    bee.x = s.x;
    bee.y = s.y;
    bs.ability_scratch[b] = BeeScratch{s.x, s.y};
    bee.vx = bee.vy = 0;
    bee.sting_cooldown = 0;
    seek = true;
  } else {
    // Keeps the cooldown from before the decrement, because a value of 1 already allows a sting. A
    // cooldown of 10 set on one tick therefore gives the next sting exactly 10 ticks later, if the
    // target is in reach.
    before = bee.sting_cooldown;
    if (bee.sting_cooldown > 0) bee.sting_cooldown -= 1;
    seek = !bee_keeps(w, s, bee.target);
  }
  if (seek) {
    bee.target = -1;
    // A downed player's bees get no new target, though one they already have is kept and followed
    // without stinging.
    if (able) {
      std::array<uint32_t, kBeeSeekCount> near{};
      const uint32_t n = nearest_into(w, s.x, s.y, kBeeSeekPx, kBeeSeekCount, near, [&](uint32_t row) {
        return w.grid.line_clear(s.x, s.y, w.mobs.x[row], w.mobs.y[row]);
      });
      // The hash differs per bee, which spreads a swarm over up to 12 nearby mobs instead of
      // sending all bees to the nearest.
      if (n > 0) bee.target = static_cast<int32_t>(near[h % n]);
    }
  }

  int64_t aim_x = 0, aim_y = 0;
  if (bee.target >= 0) {
    aim_x = w.mobs.x[static_cast<size_t>(bee.target)];
    aim_y = w.mobs.y[static_cast<size_t>(bee.target)];
  } else {
    // Without a target the aim point runs through the eight directions, 6 ticks each. Bees are 3
    // entries apart: at tick 12 bee 1 uses index (2 + 3) % 8 = 5.
    const Vec2 d = kDirections[(w.tick / 6 + 3 * b) % 8];
    aim_x = int64_t{s.x} + d.x * 20;
    aim_y = int64_t{s.y} + d.y * 20;
  }
  const Vec2 u = normalize256(aim_x - bee.x, aim_y - bee.y);
  // Each wobble holds for three ticks and is applied at right angles to u, at most 80 / 256 of the
  // forward speed.
  const uint64_t h2 = mix(bee_key(w.tick / 3, p, b) ^ kBeeWobbleTag);
  const int64_t wobble = static_cast<int64_t>(h2 % 161) - 80;
  const int64_t speed = (20 * level + 200) * kUnitsPerPixel / kTicksPerSecond;
  const int64_t want_x = (u.x - wobble * u.y / 256) * speed / 256;
  const int64_t want_y = (u.y + wobble * u.x / 256) * speed / 256;
  // Closes a quarter of the gap to the wanted velocity each tick, which makes turns curve: from 0
  // towards 400 it goes 100, then 175.
  bee.vx = sat_i32(bee.vx + (want_x - bee.vx) / 4);
  bee.vy = sat_i32(bee.vy + (want_y - bee.vy) / 4);
  bee.x = sat_i32(int64_t{bee.x} + bee.vx);
  bee.y = sat_i32(int64_t{bee.y} + bee.vy);

  if (bee.target >= 0 && before < 2 && able) {
    const size_t m = static_cast<size_t>(bee.target);
    const int32_t mx = w.mobs.x[m], my = w.mobs.y[m];
    if (dist2(bee.x, bee.y, mx, my) <= units2(kStingReachPx)) {
      push_fx(w, FX_STING, bee.x, bee.y, mx, my, p);
      bee.sting_cooldown = static_cast<uint8_t>(100 / (level + 5));
      bee.active = 1;
      bs.bees[b] = bee;  // stored before the hit so the kill sees the bee's new state
      hit_mob(w, m, scaled(level / 2 + 2, level_pct(w.floor)), boon_hit(p, kBoonBees));
      return;
    }
  }
  bee.active = 1;
  bs.bees[b] = bee;
}

// ---- casts ----

constexpr int64_t kNoCast = -1;  // the cast found nothing to act on: its timer stays at 0

// Strikes the nearest visible mob, then hops up to 110 px from each struck mob to the nearest one
// not yet struck. Level 1 allows 3 strikes of base damage (1 + 1) / 2 + 3 = 4. Running out of mobs
// ends the chain early but still costs the full period.
int64_t cast_chain_lightning(World& w, uint8_t p, int64_t level, int32_t lp) {
  const PlayerSlot& s = w.players[p];
  const int64_t first = nearest_visible(w, s.x, s.y, 200);
  if (first < 0) return kNoCast;
  const int32_t damage = scaled((level + 1) / 2 + 3, lp);
  const bool tempest = (w.boons[p].evolutions >> kEvoTempest) & 1;
  // Every strike and every fork adds one mob: at most twice the strikes plus the first.
  std::array<uint32_t, 2 * (255 + 2) + 1> struck{};
  uint32_t listed = 0;
  struck[listed++] = static_cast<uint32_t>(first);
  const int64_t strikes_max = level + 2;
  int32_t from_x = s.x, from_y = s.y;
  uint32_t target = static_cast<uint32_t>(first);
  for (int64_t strikes = 1;; ++strikes) {
    push_fx(w, FX_LIGHTNING, from_x, from_y, w.mobs.x[target], w.mobs.y[target], p);
    // Positions are read from the target's row again after its hit, even if the hit killed it, so
    // hit_mob must leave rows and their coordinates in place.
    hit_mob(w, target, damage, boon_hit(p, kBoonChainLightning));
    const std::span<const uint32_t> list(struck.data(), listed);
    if (tempest) {
      const int64_t fork = nearest_visible(w, w.mobs.x[target], w.mobs.y[target], 110, list);
      if (fork >= 0) {
        struck[listed++] = static_cast<uint32_t>(fork);
        push_fx(w, FX_LIGHTNING, w.mobs.x[target], w.mobs.y[target], w.mobs.x[static_cast<size_t>(fork)],
                w.mobs.y[static_cast<size_t>(fork)], p);
        hit_mob(w, static_cast<size_t>(fork), damage, boon_hit(p, kBoonChainLightning));
      }
    }
    if (strikes >= strikes_max) break;
    const int64_t next =
        nearest_visible(w, w.mobs.x[target], w.mobs.y[target], 110, std::span<const uint32_t>(struck.data(), listed));
    if (next < 0) break;
    struck[listed++] = static_cast<uint32_t>(next);
    from_x = w.mobs.x[target];
    from_y = w.mobs.y[target];
    target = static_cast<uint32_t>(next);
  }
  return boon_cast_period(kBoonChainLightning, level);
}

int64_t cast_flamethrower(World& w, uint8_t p, int64_t level) {
  const PlayerSlot& s = w.players[p];
  const int32_t reach = static_cast<int32_t>(12 * level + 44);
  const int64_t aim = nearest_visible(w, s.x, s.y, reach);
  if (aim < 0) return kNoCast;
  MobTable& mobs = w.mobs;
  const Vec2 d = normalize256(int64_t{mobs.x[static_cast<size_t>(aim)]} - s.x,
                              int64_t{mobs.y[static_cast<size_t>(aim)]} - s.y);
  push_fx(w, FX_FLAME, s.x, s.y, sat_i32(int64_t{s.x} + int64_t{d.x} * reach),
          sat_i32(int64_t{s.y} + int64_t{d.y} * reach), p);
  const uint8_t burn = static_cast<uint8_t>((8 * level + 20) % 256);
  const int64_t lim = units2(reach);
  // Burning only marks the mobs, so the order they are visited in does not matter.
  for_each_window_slot(w.mob_grid, s.x, s.y, reach, [&](uint32_t row) {
    // A mob with as much or more burn left keeps its ticks, owner and source, so recasting never
    // shortens a burn.
    if (at(mobs.alive, row) == 0 || mobs.dot_ticks[row] >= burn) return;
    const int64_t dx = int64_t{mobs.x[row]} - s.x, dy = int64_t{mobs.y[row]} - s.y;
    const int64_t d2 = dx * dx + dy * dy;
    if (d2 > lim) return;
    // The vector d has length 256, so this keeps mobs whose angle to the aim has a cosine of at
    // least 232 / 256, about 25 degrees to either side. A mob exactly on the player compares 0
    // with 0 and is kept.
    if (dx * d.x + dy * d.y < 232 * static_cast<int64_t>(isqrt(static_cast<uint64_t>(d2)))) return;
    if (!w.grid.line_clear(s.x, s.y, mobs.x[row], mobs.y[row])) return;
    mobs.dot_ticks[row] = burn;
    mobs.dot_owner[row] = p;
    mobs.dot_source[row] = kBoonFlamethrower + 1;
  });
  return boon_cast_period(kBoonFlamethrower, level);
}

// Casts boon `id` of player p at level L; the new timer, or kNoCast.
int64_t cast_boon(World& w, uint8_t p, uint8_t id, int64_t level) {
  const int32_t lp = level_pct(w.floor);
  PlayerSlot& s = w.players[p];
  const int32_t x = s.x, y = s.y;
  switch (id) {
    case kBoonFireball: {
      const int64_t m = nearest_visible(w, x, y, 260);
      if (m < 0) return kNoCast;
      const size_t row = static_cast<size_t>(m);
      const Vec2 d = normalize256(int64_t{w.mobs.x[row]} - x, int64_t{w.mobs.y[row]} - y);
      spawn_bolt(w, p, x, y, d.x, d.y, BOLT_FIREBALL, true, kBoonFireball);
      return boon_cast_period(kBoonFireball, level);
    }
    case kBoonChainLightning: return cast_chain_lightning(w, p, level, lp);
    case kBoonStaticField: {
      const uint32_t n = hit_area(w, x, y, static_cast<int32_t>(boon_aura_px(kBoonStaticField, level)),
                                  scaled(level / 3 + 1, lp), boon_hit(p, kBoonStaticField));
      if (n > 0) push_fx(w, FX_ZAP, x, y, static_cast<int32_t>(n), 0, p);
      return boon_cast_period(kBoonStaticField, level);
    }
    case kBoonMindBeam: {
      const int64_t m = nearest_visible(w, x, y, 220);
      if (m < 0) return kNoCast;
      const size_t row = static_cast<size_t>(m);
      push_fx(w, FX_BEAM, x, y, w.mobs.x[row], w.mobs.y[row], p);
      hit_mob(w, row, scaled(4 * level + 8, lp), boon_hit(p, kBoonMindBeam));
      return boon_cast_period(kBoonMindBeam, level);
    }
    case kBoonPulseWave: {
      const int32_t r = static_cast<int32_t>(10 * level + 50);
      push_fx(w, FX_WAVE, x, y, r, 0, p);
      hit_area(w, x, y, r, scaled(level / 3 + 1, lp), boon_hit(p, kBoonPulseWave));
      knock_back(w, x, y, r, static_cast<int32_t>(3 * level + 10));
      return boon_cast_period(kBoonPulseWave, level);
    }
    case kBoonFlamethrower: return cast_flamethrower(w, p, level);
    case kBoonArcticWind:
      chill_area(w, x, y, static_cast<int32_t>(boon_aura_px(kBoonArcticWind, level)), 12);
      return boon_cast_period(kBoonArcticWind, level);
    case kBoonShrooms: {
      // At full health the timer stays at 0 and the cast is tried again every tick, so healing
      // starts soon after the first lost hit point. The heal is clipped: level 5 at 98 of 100 HP
      // gives 2.
      if (s.hp >= s.max_hp) return kNoCast;
      const int32_t heal = static_cast<int32_t>(std::min<int64_t>(level, int64_t{s.max_hp} - s.hp));
      s.hp += heal;
      push_fx(w, FX_HEAL, x, y, heal, 0, p);
      return boon_cast_period(kBoonShrooms, level);
    }
    default: fatal("not a cast boon");
  }
}

// ---- band bursts ----

// (Fb + Ib) / 3 + 2 with an 8-bit sum: at most 255 / 3 + 2 mobs per burst.
constexpr uint32_t kBurstMobsMax = 255 / 3 + 2;

void burst(World& w, uint8_t p, const QueuedBurst& q) {
  const BoonState& bs = w.boons[p];
  const int64_t fire = bs.levels[kBoonFireband], ice = bs.levels[kBoonIceband];
  const int32_t lp = level_pct(w.floor);
  const int64_t f_base = fire > 0 ? scaled(fire / 2 + 1, lp) : 0;
  const int64_t c_base = ice > 0 ? std::max<int64_t>(1, lp / 100) : 0;
  // Wide so that no gear or stat value can overflow the products.
  const i128 pct = i128{100 + int64_t{w.gear[p].boon_damage}} * player_stats(w, p).damage_pct / 100;
  // In this function gear and stats affect only the fade; hit_mob gets amounts built from f_base
  // and c_base. With pct 100, f_base 3 and c_base 1 the total is 100 * (3 * 150 / 100 + 1) = 500.
  const i128 total = pct * (f_base * (ice > 0 ? 150 : 100) / 100 + c_base);
  if (total <= 0) return;
  const int64_t hp10 = std::max<int64_t>(10, floor_hp_pct(w.floor) / 10);
  // Thousandths of the strength left after q.generation hops. With total 500 and hp10 at 10,
  // generation 1 gives (500 - 100) * 1000 / 500 = 800, and generation 5 gives 0, so nothing
  // bursts.
  const i128 fade = (total - i128{10} * q.generation * hp10) * 1000 / total;
  if (fade <= 0) return;
  const int64_t k = static_cast<int64_t>(fade);  // at most 1000

  const int32_t r_fire = static_cast<int32_t>(2 * fire + 22), r_ice = static_cast<int32_t>(2 * ice + 22);
  if (fire > 0) {
    if (q.generation > 0) push_fx(w, FX_FIRE_HOP, q.origin_x, q.origin_y, q.x, q.y, p);
    push_fx(w, FX_FLARE, q.x, q.y, r_fire, 0, p);
  }
  if (ice > 0) {
    if (q.generation > 0) push_fx(w, FX_ICE_HOP, q.origin_x, q.origin_y, q.x, q.y, p);
    push_fx(w, FX_FROST, q.x, q.y, r_ice, 0, p);
  }

  const int32_t reach = std::max(fire > 0 ? r_fire : 0, ice > 0 ? r_ice : 0);
  const uint32_t cap = static_cast<uint8_t>(fire + ice) / 3u + 2u;
  // One more than the tick, so the zeros that new entries of burst_marks start with do not count
  // as marked at tick 0. The marks are shared, so a mob is taken by at most one band burst per
  // tick, whichever player it belongs to.
  const uint32_t mark = w.tick + 1;
  std::array<uint32_t, kBurstMobsMax> kept{};
  const uint32_t n =
      nearest_into(w, q.x, q.y, reach, cap, kept, [&](uint32_t row) { return w.burst_marks[row] != mark; });

  // Describes the running burst while its hits are dealt, and is cleared after the loop; a return
  // added in between would leave it set.
  w.band_burst = ResolvingBurst{1, q.x, q.y, q.generation};
  const uint8_t chill = static_cast<uint8_t>((10 * ice + 30) % 256);
  const int32_t ice_damage = sat_i32((c_base * k + 500) / 1000);
  for (uint32_t i = 0; i < n; ++i) {
    const size_t m = kept[i];
    MobTable& mobs = w.mobs;
    w.burst_marks[m] = mark;
    // Ice goes first so that its chill is already set when the fire hit reads it, giving 150
    // percent. Life is tested again for each hit because the ice may have killed the mob, and
    // distance because the search used the larger of the two radii.
    if (ice > 0 && mobs.alive[m] != 0 && dist2(mobs.x[m], mobs.y[m], q.x, q.y) <= units2(r_ice)) {
      mobs.chill[m] = std::max(mobs.chill[m], chill);
      hit_mob(w, m, ice_damage, boon_hit(p, kBoonIceband));
    }
    if (fire > 0 && mobs.alive[m] != 0 && dist2(mobs.x[m], mobs.y[m], q.x, q.y) <= units2(r_fire)) {
      const int64_t chilled = mobs.chill[m] != 0 ? 150 : 100;
      hit_mob(w, m, sat_i32((chilled * f_base / 100 * k + 500) / 1000), boon_hit(p, kBoonFireband));
    }
  }
  w.band_burst = ResolvingBurst{};
}

// ---- description numbers ----

std::string interval_text(int64_t t) { return std::to_string(t / 30) + "." + std::to_string((t / 3) % 10) + " s"; }

constexpr std::array<int32_t, 6> kSwiftPct = {0, 10, 18, 24, 29, 33};
constexpr std::array<int32_t, 6> kArmorPct = {0, 10, 18, 25, 31, 36};

}  // namespace

// Division rounds down, so Fireball at level 1 waits 250 / 6 = 41 ticks. Periods of 0 and 1 act
// alike, since cast_boons fires whenever the timer was below 2.
int64_t boon_cast_period(uint8_t id, int64_t level) {
  switch (id) {
    case kBoonFireball:
    case kBoonChainLightning: return 250 / (level + 5);
    case kBoonStaticField: return 180 / (level + 5);
    case kBoonMindBeam: return 150 / (level + 5);
    case kBoonPulseWave: return 300 / (level + 5);
    case kBoonFlamethrower: return 6;
    case kBoonArcticWind: return 8;
    case kBoonShrooms: return 45;
    default: return 0;
  }
}

int64_t boon_aura_px(uint8_t id, int64_t level) {
  switch (id) {
    case kBoonStaticField: return 8 * level + 36;
    case kBoonArcticWind: return 12 * level + 50;
    default: return 0;
  }
}

void step_bees(World& w) {
  for (uint8_t p = 0; p < kPlayers; ++p) {
    const PlayerSlot& s = w.players[p];
    const uint32_t count = s.present ? std::min<uint32_t>(w.boons[p].levels[kBoonBees], kBeeCount) : 0;
    const bool able = s.present && !s.downed;
    for (size_t b = 0; b < kBeeCount; ++b) step_bee(w, p, b, count, able);
  }
}

// Hits around a point that circles the player while its distance swings out and back over 120
// ticks. At level 1 the distance is 20 px at t = 0, 62 * 30 / 60 + 20 = 51 at t = 30 and 82 at t =
// 60.
void fairy_strike(World& w) {
  if (w.tick % 6 != 0) return;
  for (uint8_t p = 0; p < kPlayers; ++p) {
    const PlayerSlot& s = w.players[p];
    const int64_t level = w.boons[p].levels[kBoonFairy];
    if (!s.standing() || level == 0) continue;
    const int64_t t = w.tick % 120;
    const int64_t swing = t < 60 ? t : 120 - t;
    const int64_t r = (12 * level + 50) * swing / 60 + 20;
    // One turn takes 64 ticks, and adding 16 steps to the index turns the sine into a cosine.
    const size_t a = (uint64_t{w.tick} + 8u * p) % 64;
    const int32_t x = sat_i32(int64_t{s.x} + r * kSine64[(a + 16) % 64]);
    const int32_t y = sat_i32(int64_t{s.y} + r * kSine64[a]);
    if (w.grid.tile_at(x, y) != kTileFloor) continue;
    const uint32_t n = hit_area(w, x, y, static_cast<int32_t>(2 * level + 10),
                                scaled(level / 2 + 2, level_pct(w.floor)), boon_hit(p, kBoonFairy));
    if (n > 0) push_fx(w, FX_FAIRY_HIT, x, y, static_cast<int32_t>(n), 0, p);
  }
}

void cast_boons(World& w) {
  for (uint8_t p = 0; p < kPlayers; ++p) {
    if (!w.players[p].standing()) continue;
    for (const uint8_t id : kCastBoons) {
      const int64_t level = w.boons[p].levels[id];
      if (level == 0) continue;
      uint16_t& timer = w.boons[p].cooldowns[id];
      const uint16_t before = timer;
      if (timer > 0) timer -= 1;
      // A timer of 1 counts as ready in the tick that brings it to 0, so a period of 6 means a
      // cast every 6 ticks. kNoCast leaves the timer at 0, which retries the boon on the next
      // tick.
      if (before >= 2) continue;
      const int64_t next = cast_boon(w, p, id, level);
      if (next != kNoCast) w.boons[p].cooldowns[id] = static_cast<uint16_t>(next);
    }
  }
}

// Serves due bursts by player, then by slot. Once 24 have gone off the rest keep their due tick,
// which has passed, so the next call finds them again.
void resolve_band_bursts(World& w) {
  uint32_t resolved = 0;
  for (uint8_t p = 0; p < kPlayers; ++p) {
    for (size_t e = 0; e < kBandBurstSlots; ++e) {
      QueuedBurst& entry = w.boons[p].band_bursts[e];
      if (entry.due == 0 || entry.due > w.tick) continue;
      if (resolved == kBurstsPerTick) return;
      const QueuedBurst q = entry;
      // The entry is copied and freed before the burst runs, so the slot is already empty if the
      // hits queue another burst.
      entry = QueuedBurst{};
      resolved += 1;
      if (w.burst_marks.size() < w.mobs.len()) w.burst_marks.resize(w.mobs.len(), 0);
      burst(w, p, q);
    }
  }
}

std::string boon_numbers_text(uint8_t id, uint32_t level, int32_t b) {
  const int64_t l = level;
  const std::string s = "s";
  auto n = [](int64_t v) { return std::to_string(v); };
  // Appended, not prefixed: GCC 12 at -O3 takes a one-character literal put before a temporary string for
  // an overlapping copy (a false -Wrestrict).
  auto signed_n = [&](char sign, int64_t v) { return std::string(1, sign).append(n(v)); };
  switch (id) {
    case kBoonMultishot: return n(l + 1) + " arrows, +" + n(3 * l) + " px reach";
    case kBoonFireball:
      return "every " + interval_text(boon_cast_period(id, l)) + ", " + n(3 * l + 24) + " px fiery blast";
    case kBoonChainLightning: return n(l + 2) + " hits, every " + interval_text(boon_cast_period(id, l));
    case kBoonBees: {
      // A sting cooldown of 0 (level 96 and up) still stings once a tick.
      const int64_t cooldown = std::max<int64_t>(100 / (l + 5), 1);
      return n(std::min<int64_t>(l, 5)) + " bee" + (l == 1 ? "" : "s") + ", " + n(30 / cooldown) + " stings/s";
    }
    case kBoonBurningBlows: return "burns " + interval_text((20 * l) % 256);
    case kBoonSwift: return signed_n('+', kSwiftPct[std::min<int64_t>(l, 5)]) + "% speed";
    case kBoonVigor: return signed_n('+', 25 * l) + " max HP";
    case kBoonStaticField:
      return n(boon_aura_px(id, l)) + " px aura, zaps every " + interval_text(boon_cast_period(id, l));
    case kBoonFairy: {
      const int64_t q = l / 2 + 2;
      // Uses the same floor scaling as scaled(); the reach is the largest swing, 12 * l + 50, plus
      // the fixed 20 px.
      return n(std::max(q, b * q / 100)) + " dmg, reaches " + n(12 * l + 70) + " px";
    }
    case kBoonMindBeam: {
      const int64_t q = 4 * l + 8;
      return n(std::max(q, q * b / 100)) + " dmg every " + interval_text(boon_cast_period(id, l));
    }
    case kBoonPulseWave: return n(10 * l + 50) + " px wave every " + interval_text(boon_cast_period(id, l));
    case kBoonFlamethrower: return n(12 * l + 44) + " px flames, burn " + interval_text((8 * l + 20) % 256);
    // Counts Fireband alone, while burst adds the Iceband level first: with both at 3 this shows 3
    // and the cap is 4.
    case kBoonFireband: return "bursts hit " + n((l / 3 + 2) % 256) + ", " + n(2 * l + 22) + " px";
    case kBoonIceband: return "bursts chill " + interval_text((10 * l + 30) % 256) + ", +50% Fireband";
    case kBoonArcticWind: return n(boon_aura_px(id, l)) + " px chilling aura";
    case kBoonArmor: return signed_n('-', kArmorPct[std::min<int64_t>(l, 5)]) + "% damage taken";
    case kBoonBeserk: return signed_n('+', 10 * l) + "% dealt, +" + n(10 * l) + "% taken";
    // Prints fifths as tenths: level 7 gives 7 / 5 = 1 and (7 % 5) * 2 = 4, so 1.4.
    case kBoonLeech: return "heal " + n(l / 5) + "." + n((l % 5) * 2) + "% of damage dealt";
    case kBoonShrooms: return signed_n('+', l) + " HP every " + interval_text(boon_cast_period(id, l));
    default: fatal("boon id out of range");
  }
}

void phase_bees_and_fairy(World& w) {
  step_bees(w);
  fairy_strike(w);
}
void phase_boon_casts(World& w) { cast_boons(w); }
void phase_band_bursts(World& w) { resolve_band_bursts(w); }

}  // namespace zun
