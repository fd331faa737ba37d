#include "sim/mobs/mob_step.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZUN_SEPARATION_AVX2 1
#include <immintrin.h>
#endif

#include "sim/boons/boon_table.hpp"
#include "sim/bosses/boss.hpp"
#include "sim/combat/player_damage.hpp"
#include "sim/core/fixed.hpp"
#include "sim/floor/floor_gen.hpp"
#include "sim/player/movement.hpp"
#include "sim/world/world.hpp"

namespace zun {

namespace {

constexpr int64_t px2(int64_t px) { return (px * kUnitsPerPixel) * (px * kUnitsPerPixel); }

constexpr int64_t kLureReach2 = px2(64) + 1;      // a lure counts when strictly closer than this
constexpr int64_t kFlowChase2 = px2(32) + 1;      // from here on the flow field steers
constexpr int64_t kSeparation2 = 3072 * 3072;     // 12 px
constexpr uint32_t kMaxNeighbours = 10;
constexpr int64_t kToadBackOff2 = px2(80);
constexpr int64_t kToadSlow2 = px2(140);
constexpr int64_t kSpitRange2 = int64_t{48640} * 48640;   // under 190 px
constexpr int64_t kChargeRange2 = int64_t{43520} * 43520; // under 170 px
constexpr int64_t kChargeHit2 = int64_t{3584} * 3584;     // within 14 px
constexpr int64_t kWakeReach2 = int64_t{12288} * 12288;   // 48 px
constexpr int32_t kWakeRadiusPx = 48;
constexpr int32_t kSpitSpeed = 1280;  // per 256 of direction: 5 px a tick
constexpr uint8_t kSpitLife = 54;

struct Lure {
  int32_t x = 0;
  int32_t y = 0;
  uint8_t zone = 0;
};

struct Lures {
  std::array<Lure, kMaxLures> list{};
  uint8_t count = 0;
};

Lures lure_list(const World& w) {
  Lures out;
  for (size_t z = 0; z < w.zones.size() && out.count < kMaxLures; ++z) {
    const Zone& s = w.zones[z];
    if (s.kind == kSkeletonZone && s.health > 0) out.list[out.count++] = {s.x, s.y, static_cast<uint8_t>(z)};
  }
  return out;
}

bool glacier_flag(const World& w) {
  for (size_t p = 0; p < kPlayers; ++p)
    if (w.players[p].standing() && (w.boons[p].evolutions & (1u << kEvoGlacier)) != 0) return true;
  return false;
}

// A glob into the first free slot of the spit table; none free drops it silently.
void spawn_spit(World& w, int32_t x, int32_t y, Vec2 dir, int32_t damage) {
  TacticsState& s = w.spits;
  for (size_t k = 0; k < kSpitSlots; ++k) {
    if (s.life[k] != 0) continue;
    s.x[k] = x;
    s.y[k] = y;
    s.vx[k] = dir.x * kSpitSpeed / 256;
    s.vy[k] = dir.y * kSpitSpeed / 256;
    s.life[k] = kSpitLife;
    s.damage[k] = damage;
    push_event(w, GameEvent{w.tick, x, y, dir.x, dir.y, kNoPlayer, 0, FX_SPIT});
    return;
  }
}

// The first step of the speed chain, (kind speed x 256) / 30, or / 120 while winding up.
constexpr auto kBaseSpeed = [] {
  std::array<std::array<int64_t, kMobKindCount>, 2> t{};
  for (size_t k = 0; k < kMobKindCount; ++k) {
    t[0][k] = static_cast<int64_t>(MOB_KINDS[k].speed) * 256 / 30;
    t[1][k] = static_cast<int64_t>(MOB_KINDS[k].speed) * 256 / 120;
  }
  return t;
}();

constexpr uint8_t dec(uint8_t v) { return v > 0 ? static_cast<uint8_t>(v - 1) : 0; }

// Everything the per-row code shares.
struct StepCtx {
  World& w;
  MobTargets targets;
  Lures lures;
  int64_t speed_pct = 100;
  bool glacier = false;
};

struct Reach {
  int64_t r17 = 0, r12 = 0, r11 = 0;  // squared, units
};

Reach reach_of(uint8_t kind) {
  const int64_t extra = MOB_KINDS[kind].reach;
  return {px2(17 + extra), px2(12 + extra), px2(11 + extra)};
}

void knock_from(const TileGrid& g, int32_t fx, int32_t fy, Vec2& n) {
  const Vec2 u = normalize256(static_cast<int64_t>(n.x) - fx, static_cast<int64_t>(n.y) - fy);
  n = slide_move(g, n.x, n.y, 5 * u.x, 5 * u.y);
}

void melee(StepCtx& c, uint32_t i, const MobTarget& t, int32_t x, int32_t y, bool frozen, Vec2& n) {
  World& w = c.w;
  MobTable& m = w.mobs;
  const Reach r = reach_of(m.kind[i]);
  const int64_t d = dist2(n.x, n.y, t.x, t.y);
  if (m.windup[i] > 0) {
    m.windup[i] -= 1;
    if (m.windup[i] != 0) return;
    if (d >= r.r17) {
      m.cooldown[i] = kCooldownMissed;
      return;
    }
    m.cooldown[i] = kCooldownLanded;
    const uint8_t p = static_cast<uint8_t>(t.slot);
    PlayerSlot& target = w.players[p];
    if (target.untouchable != 0 && !target.downed) {
      push_event(w, GameEvent{w.tick, x, y, 0, 0, p, 0, FX_WHIFF});
      m.cooldown[i] = kCooldownMissed;
    } else if (hurt_player(w, p, mob_contact_damage(w, i))) {
      thorns_strike(w, p, i);
      if (target.downed) c.targets = mob_targets(w);
      knock_from(w.grid, t.x, t.y, n);
    } else {
      m.cooldown[i] = kCooldownMissed;
    }
  } else if (d < r.r12 && m.cooldown[i] == 0 && !frozen) {
    m.windup[i] = kMeleeWindup;
  }
}

void skeleton_attack(StepCtx& c, uint32_t i, const Lure& l, bool frozen, Vec2& n) {
  World& w = c.w;
  MobTable& m = w.mobs;
  const Reach r = reach_of(m.kind[i]);
  const int64_t d = dist2(n.x, n.y, l.x, l.y);
  if (m.windup[i] > 0) {
    m.windup[i] -= 1;
    if (m.windup[i] != 0) return;
    Zone& z = at(w.zones, l.zone);
    if (d < r.r17 && z.health > 0) {
      m.cooldown[i] = kCooldownLanded;
      z.health = sat_i32(static_cast<int64_t>(z.health) - mob_contact_damage(w, i));
      push_event(w, GameEvent{w.tick, z.x, z.y, z.health <= 0 ? 1 : 0, 0, z.owner, 0, FX_MINION_HIT});
      knock_from(w.grid, z.x, z.y, n);
    } else {
      m.cooldown[i] = kCooldownMissed;
    }
  } else if (d < r.r11 && m.cooldown[i] == 0 && !frozen) {
    m.windup[i] = kMeleeWindup;
  }
}

void spit(StepCtx& c, uint32_t i, const MobTarget& t, bool frozen, Vec2 n) {
  World& w = c.w;
  MobTable& m = w.mobs;
  const int64_t d = dist2(n.x, n.y, t.x, t.y);
  if (m.windup[i] > 0) {
    m.windup[i] -= 1;
    if (m.windup[i] != 0) return;
    m.cooldown[i] = kSpitCooldown;
    const Vec2 u = normalize256(static_cast<int64_t>(t.x) - n.x, static_cast<int64_t>(t.y) - n.y);
    spawn_spit(w, n.x, n.y, u, mob_contact_damage(w, i));
  } else if (m.cooldown[i] == 0 && d < kSpitRange2 && !frozen && w.grid.line_clear(n.x, n.y, t.x, t.y)) {
    m.windup[i] = kSpitWindup;
  }
}

void charge(StepCtx& c, uint32_t i, const MobTarget& t, int32_t x, int32_t y, bool frozen, Vec2 n) {
  World& w = c.w;
  MobTable& m = w.mobs;
  const int64_t d = dist2(n.x, n.y, t.x, t.y);
  if (m.charge[i] > 0) {
    m.charge[i] -= 1;
    const bool stuck = n.x == x && n.y == y;
    bool downed = false;
    if (d < kChargeHit2) {
      const uint8_t p = static_cast<uint8_t>(t.slot);
      if (hurt_player(w, p, mob_contact_damage(w, i))) {
        thorns_strike(w, p, i);
        downed = w.players[p].downed;
      }
      m.charge[i] = 0;
    }
    if (stuck || m.charge[i] == 0) {
      m.charge[i] = 0;
      m.cooldown[i] = kChargeCooldown;
    }
    if (downed) c.targets = mob_targets(w);
  } else if (m.windup[i] > 0) {
    m.windup[i] -= 1;
    if (m.windup[i] == 0) m.charge[i] = kChargeTicks;
  } else if (m.cooldown[i] == 0 && !frozen && d < kChargeRange2 && w.grid.line_clear(n.x, n.y, t.x, t.y)) {
    m.windup[i] = kChargeWindup;
    Vec2 u = normalize256(static_cast<int64_t>(t.x) - n.x, static_cast<int64_t>(t.y) - n.y);
    if (u.x == 0 && u.y == 0) u = {256, 0};
    m.charge_dx[i] = static_cast<int16_t>(u.x);
    m.charge_dy[i] = static_cast<int16_t>(u.y);
  }
}

// One neighbour's share of the crowd push; false when the slot is skipped (12 px or more away).
inline bool push_from(uint32_t i, uint32_t j, int64_t ox, int64_t oy, int64_t& vx, int64_t& vy) {
  const int64_t q = ox * ox + oy * oy;
  if (q >= kSeparation2) return false;
  if (q == 0) {
    vx += i >= j ? 64 : -64;
  } else {
    vx += ox * (kSeparation2 - q) / (3 * kSeparation2);
    vy += oy * (kSeparation2 - q) / (3 * kSeparation2);
  }
  return true;
}

// Runs of this many slots or more are scanned a chunk at a time; shorter ones are cheaper one by one.
constexpr uint32_t kChunkRun = 4;

// The slots of one chunk that passed the distance test (bit k for slot s + k), in order; false once the
// tenth neighbour is counted.
inline bool take_chunk(const MobGrid& g, uint32_t i, int32_t x, int32_t y, uint32_t s, unsigned bits,
                       uint32_t& used, int64_t& vx, int64_t& vy) {
  while (bits != 0) {
    const uint32_t k = s + static_cast<uint32_t>(std::countr_zero(bits));
    bits &= bits - 1;
    push_from(i, g.slot_mob[k], int64_t{x} - g.slot_x[k], int64_t{y} - g.slot_y[k], vx, vy);
    if (++used == kMaxNeighbours) return false;
  }
  return true;
}

// Lanes of a chunk of `width` slots from s that lie inside the run ending at s1.
constexpr unsigned run_lanes(uint32_t s, uint32_t s1, uint32_t width) {
  return s1 - s < width ? (1u << (s1 - s)) - 1u : (1u << width) - 1u;
}

// The chunked scans below decide the distance test of several slots at once: the differences packed to
// 16 bits (saturating, and a saturated one is far beyond 12 px) and squared and summed in pairs, then
// compared as unsigned (the one sum that can reach 2^31 is two saturated -32768s). The mob's own slot is
// masked off, and so are the lanes past the run: the slot arrays are padded for a chunk that reads past
// the last slot. What passes is exactly what the slot-by-slot test accepts. They need the mob and every
// filed slot within +-2^30 units, so that 32-bit differences are exact.
#if defined(__SSE2__)
bool separate_run_sse2(const MobGrid& g, uint32_t i, int32_t x, int32_t y, uint32_t s, uint32_t s1,
                       uint32_t& used, int64_t& vx, int64_t& vy) {
  const __m128i mx = _mm_set1_epi32(x), my = _mm_set1_epi32(y);
  const __m128i self = _mm_set1_epi32(static_cast<int32_t>(i));
  const __m128i sign = _mm_set1_epi32(static_cast<int32_t>(0x80000000u));
  const __m128i lim = _mm_set1_epi32(static_cast<int32_t>(0x80000000u + static_cast<uint32_t>(kSeparation2)));
  for (; s < s1; s += 4) {
    const __m128i dx = _mm_sub_epi32(mx, _mm_loadu_si128(reinterpret_cast<const __m128i*>(g.slot_x.data() + s)));
    const __m128i dy = _mm_sub_epi32(my, _mm_loadu_si128(reinterpret_cast<const __m128i*>(g.slot_y.data() + s)));
    const __m128i p = _mm_packs_epi32(dx, dy);
    const __m128i xy = _mm_unpacklo_epi16(p, _mm_srli_si128(p, 8));
    const __m128i q = _mm_madd_epi16(xy, xy);
    const __m128i in = _mm_cmplt_epi32(_mm_xor_si128(q, sign), lim);
    const __m128i me =
        _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(g.slot_mob.data() + s)), self);
    const unsigned bits = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_andnot_si128(me, in))));
    if (!take_chunk(g, i, x, y, s, bits & run_lanes(s, s1, 4), used, vx, vy)) return false;
  }
  return true;
}
#endif

#if defined(ZUN_SEPARATION_AVX2)
// Eight slots a chunk where the processor has AVX2, chosen at run time; the lanes are tested exactly as
// in the four-slot scan, so every machine accepts the same slots.
[[gnu::target("avx2")]] bool separate_run_avx2(const MobGrid& g, uint32_t i, int32_t x, int32_t y, uint32_t s,
                                                uint32_t s1, uint32_t& used, int64_t& vx, int64_t& vy) {
  const __m256i mx = _mm256_set1_epi32(x), my = _mm256_set1_epi32(y);
  const __m256i self = _mm256_set1_epi32(static_cast<int32_t>(i));
  const __m256i sign = _mm256_set1_epi32(static_cast<int32_t>(0x80000000u));
  const __m256i lim =
      _mm256_set1_epi32(static_cast<int32_t>(0x80000000u + static_cast<uint32_t>(kSeparation2)));
  for (; s < s1; s += 8) {
    const __m256i dx =
        _mm256_sub_epi32(mx, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g.slot_x.data() + s)));
    const __m256i dy =
        _mm256_sub_epi32(my, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g.slot_y.data() + s)));
    // Packing and unpacking work inside each 128-bit half, so the lanes come out in slot order.
    const __m256i p = _mm256_packs_epi32(dx, dy);
    const __m256i xy = _mm256_unpacklo_epi16(p, _mm256_srli_si256(p, 8));
    const __m256i q = _mm256_madd_epi16(xy, xy);
    const __m256i in = _mm256_cmpgt_epi32(lim, _mm256_xor_si256(q, sign));
    const __m256i me =
        _mm256_cmpeq_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(g.slot_mob.data() + s)), self);
    const unsigned bits =
        static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_andnot_si256(me, in))));
    if (!take_chunk(g, i, x, y, s, bits & run_lanes(s, s1, 8), used, vx, vy)) return false;
  }
  return true;
}

bool has_avx2() {
  __builtin_cpu_init();  // the check may run before the library's own constructors
  return __builtin_cpu_supports("avx2") != 0;
}
const bool kHasAvx2 = has_avx2();
#endif

std::atomic<CrowdScan> g_crowd_scan{CrowdScan::Auto};

// Crowd push from the slots s .. s1 - 1 of one run, in order; false once the tenth neighbour is counted.
// `near` tells that the mob and every filed slot lie within +-2^30 units.
bool separate_run(const MobGrid& g, uint32_t i, int32_t x, int32_t y, uint32_t s, uint32_t s1, bool near,
                  uint32_t& used, int64_t& vx, int64_t& vy) {
  [[maybe_unused]] const CrowdScan scan = g_crowd_scan.load(std::memory_order_relaxed);
  const bool long_run = near && s1 - s >= kChunkRun;
  [[maybe_unused]] const bool chunked = long_run && scan != CrowdScan::Scalar;
#if defined(ZUN_SEPARATION_AVX2)
  if (chunked && (scan == CrowdScan::Avx2 || (scan == CrowdScan::Auto && kHasAvx2))) {
    ++g.scan_tally.runs[2];
    return separate_run_avx2(g, i, x, y, s, s1, used, vx, vy);
  }
#endif
#if defined(__SSE2__)
  if (chunked) {
    ++g.scan_tally.runs[1];
    return separate_run_sse2(g, i, x, y, s, s1, used, vx, vy);
  }
#endif
  if (long_run) ++g.scan_tally.runs[0];
  for (; s < s1; ++s) {
    const uint32_t j = g.slot_mob[s];
    if (j == i) continue;
    if (!push_from(i, j, int64_t{x} - g.slot_x[s], int64_t{y} - g.slot_y[s], vx, vy)) continue;
    if (++used == kMaxNeighbours) return false;
  }
  return true;
}

// Crowd push from the grid's nine cells around the mob's tile, at most ten neighbours.
void separate(const MobGrid& g, uint32_t i, int32_t x, int32_t y, int64_t& vx, int64_t& vy) {
  if (g.columns <= 0 || g.rows <= 0) return;
  const int32_t tx = x / kUnitsPerTile, ty = y / kUnitsPerTile;
  int32_t r0 = std::max(ty - 1, 0), r1 = std::min(ty + 1, g.rows - 1);
  int32_t c0 = std::max(tx - 1, 0), c1 = std::min(tx + 1, g.columns - 1);
  if (c0 > c1) return;
  // A mob on the map skips the side cells that lie 12 px or more away: every slot filed there is at
  // least that far (the build files by the truncated tile, clamped only at the map's edges), so none of
  // them would pass the distance test and the slots that do are met in the same order.
  constexpr int32_t kSepUnits = 3072;
  if (x >= 0 && tx < g.columns) {
    const int32_t fx = x - tx * kUnitsPerTile;
    if (fx >= kSepUnits) c0 = tx;
    if (kUnitsPerTile - fx >= kSepUnits) c1 = tx;
  }
  if (y >= 0 && ty < g.rows) {
    const int32_t fy = y - ty * kUnitsPerTile;
    if (fy >= kSepUnits) r0 = ty;
    if (kUnitsPerTile - fy >= kSepUnits) r1 = ty;
  }
  const bool near = g.slots_near && ((near_bias(x) | near_bias(y)) & 0x80000000u) == 0;
  uint32_t used = 0;
  for (int32_t row = r0; row <= r1; ++row) {
    const size_t base = static_cast<size_t>(row) * static_cast<size_t>(g.columns);
    const uint32_t s0 = g.cell_start[base + static_cast<size_t>(c0)];
    const uint32_t s1 = g.cell_start[base + static_cast<size_t>(c1) + 1];
    if (!separate_run(g, i, x, y, s0, s1, near, used, vx, vy)) return;
  }
}

void step_row(StepCtx& c, uint32_t i) {
  World& w = c.w;
  MobTable& m = w.mobs;
  const int32_t x = m.x[i], y = m.y[i];
  const int32_t tx = x / kUnitsPerTile, ty = y / kUnitsPerTile;
  const bool on_map = w.grid.in_bounds(tx, ty) && w.flow.dist.size() == w.grid.tiles.size();
  const size_t tile = on_map ? w.grid.index(tx, ty) : 0;

  if (m.awake[i] == 0) {
    if (!on_map || w.flow.dist[tile] > kWakeFlowDistance) return;
    m.awake[i] = 1;
    w.woken_mobs.push_back(i);
  }

  int best = -1;
  int64_t best_d = INT64_MAX;
  for (int k = 0; k < c.targets.count; ++k) {
    const int64_t d = dist2(x, y, c.targets.list[k].x, c.targets.list[k].y);
    if (d < best_d) {
      best_d = d;
      best = k;
    }
  }
  const uint8_t kind = m.kind[i];
  int lure = -1;
  if (kind <= 7) {
    int64_t lim = std::min(best_d, kLureReach2);
    for (int k = 0; k < c.lures.count; ++k) {
      const int64_t d = dist2(x, y, c.lures.list[k].x, c.lures.list[k].y);
      if (d < lim) {
        lim = d;
        lure = k;
      }
    }
  }
  if (best < 0 && lure < 0) return;
  const MobTarget target = best >= 0 ? c.targets.list[best] : MobTarget{};
  const Lure l = lure >= 0 ? c.lures.list[lure] : Lure{};

  Vec2 dir;
  if (lure >= 0) {
    dir = normalize256(static_cast<int64_t>(l.x) - x, static_cast<int64_t>(l.y) - y);
  } else if (best_d >= kFlowChase2 && on_map && w.flow.dir[tile] != kFlowNoDir) {
    dir = kDirections[w.flow.dir[tile]];
  } else {
    dir = normalize256(static_cast<int64_t>(target.x) - x, static_cast<int64_t>(target.y) - y);
  }

  int32_t s = m.side_step[i];
  if (kind == 5) s = ((w.tick + 7u * i) / 18u) % 2u == 0 ? 2 : -2;
  const int64_t dx = dir.x - (s * dir.y) / 2, dy = dir.y + (s * dir.x) / 2;

  int64_t pulse = 100;
  if (kind == 7 || kind == 11) pulse = (w.tick + 5u * i) % 24u < 10u ? 220 : 10;

  const bool chilled = m.chill[i] > 0;
  const bool marked_frozen = m.mark_ticks[i] > 0 && (m.marks[i] & kMarkFrozen) != 0;
  const bool frozen = chilled && (c.glacier || marked_frozen);
  // A factor of 100 % leaves v as it is, so the common mob skips those steps of the chain.
  int64_t v = kBaseSpeed[m.windup[i] > 0 ? 1 : 0][kind];
  if (pulse != 100) v = v * pulse / 100;
  if ((m.elite[i] & ELITE_FAST) != 0) v = v * 140 / 100;
  if (chilled || c.speed_pct != 100) v = v * c.speed_pct / (chilled ? 200 : 100);
  if (marked_frozen && chilled) v = 0;
  int64_t vx = dx * v / 256, vy = dy * v / 256;

  const uint8_t style = MOB_KINDS[kind].movement;
  if (kind >= 8) {
    if (m.windup[i] > 0) {
      v *= 4;
      vx *= 4;
      vy *= 4;
    }
    if (style == kMoveSpitter) {
      if (m.windup[i] > 0) {
        vx = vy = 0;
      } else if (best_d < kToadBackOff2) {
        const Vec2 u = normalize256(static_cast<int64_t>(target.x) - x, static_cast<int64_t>(target.y) - y);
        vx = -u.x * v / 256;
        vy = -u.y * v / 256;
      } else if (best_d < kToadSlow2) {
        vx /= 4;
        vy /= 4;
      }
    } else if (style == kMoveCharger) {
      if (m.charge[i] > 0) {
        vx = 14 * m.charge_dx[i];
        vy = 14 * m.charge_dy[i];
      } else if (m.windup[i] > 0 || m.cooldown[i] > 38) {
        vx = vy = 0;
      }
    } else if (style == kMoveBoss) {
      const Vec2 bv = boss_velocity(w, best_d, {sat_i32(vx), sat_i32(vy)});
      vx = bv.x;
      vy = bv.y;
    }
  }

  separate(w.mob_grid, i, x, y, vx, vy);
  Vec2 n = slide_move(w.grid, x, y, sat_i32(vx), sat_i32(vy));
  m.cooldown[i] = dec(m.cooldown[i]);

  if (kind == 8) {
    spit(c, i, target, frozen, n);
  } else if (kind == 9) {
    charge(c, i, target, x, y, frozen, n);
  } else if (kind >= 10) {
    if (is_boss_row(w, i)) boss_behaviour(w, i, n.x, n.y, target.x, target.y, frozen);
  } else if (lure >= 0) {
    skeleton_attack(c, i, l, frozen, n);
  } else {
    melee(c, i, target, x, y, frozen, n);
  }
  w.mob_grid.next_x[i] = n.x;
  w.mob_grid.next_y[i] = n.y;
}

}  // namespace

MobTargets mob_targets(const World& w) {
  MobTargets out;
  for (size_t p = 0; p < kPlayers; ++p) {
    const PlayerSlot& s = w.players[p];
    if (!s.present || s.downed || s.hidden != 0) continue;
    out.list[out.count++] = {p, s.x, s.y};
  }
  return out;
}

void step_mobs(World& w) {
  MobTable& m = w.mobs;
  MobGrid& g = w.mob_grid;
  const size_t n = m.len();
  if (g.next_x.size() != n || g.next_y.size() != n) {  // only after the table changed size
    g.next_x.assign(n, 0);
    g.next_y.assign(n, 0);
  }
  // The chunked separation scan reads up to a chunk past the last filed slot.
  if (!g.cell_start.empty()) {
    const size_t need = size_t{g.cell_start.back()} + MobGrid::kSlotPad;
    check(need <= g.slot_mob.size() && need <= g.slot_x.size() && need <= g.slot_y.size(),
          "mob grid slots without their padding");
  }
  StepCtx c{w, mob_targets(w), lure_list(w), w.floor_info.modifier == MOD_FRENZIED ? 125 : 100, glacier_flag(w)};
  for (uint32_t i = 0; i < n; ++i) {
    g.next_x[i] = m.x[i];
    g.next_y[i] = m.y[i];
    if (m.alive[i] == 0 || (c.targets.count == 0 && c.lures.count == 0)) continue;
    step_row(c, i);
  }
  std::swap(m.x, g.next_x);
  std::swap(m.y, g.next_y);
}

void wake_pass(World& w) {
  std::vector<uint32_t>& list = w.woken_mobs;
  if (list.empty()) return;
  MobTable& m = w.mobs;
  std::vector<uint32_t>& packs = w.mob_grid.wake_packs;
  packs.clear();
  for (uint32_t r : list)
    if (at(m.pack, r) != kPackNone) packs.push_back(static_cast<uint16_t>(m.pack[r]));
  std::sort(packs.begin(), packs.end());
  packs.erase(std::unique(packs.begin(), packs.end()), packs.end());

  // Low 16 bits: the pack as unsigned; bit 16: its wake effect was pushed this tick.
  constexpr uint32_t kDone = 1u << 16;
  auto find_pack = [&packs](int16_t pack) {
    const uint32_t v = static_cast<uint16_t>(pack);
    auto it = std::lower_bound(packs.begin(), packs.end(), v, [](uint32_t e, uint32_t key) { return (e & 0xFFFF) < key; });
    return it != packs.end() && (*it & 0xFFFF) == v ? it : packs.end();
  };

  if (!packs.empty()) {
    for (size_t r = 0; r < m.len(); ++r)
      if (m.alive[r] != 0 && m.awake[r] == 0 && m.pack[r] != kPackNone && find_pack(m.pack[r]) != packs.end())
        m.awake[r] = 1;
  }

  for (uint32_t r : list) {
    const int32_t x = m.x[r], y = m.y[r];
    if (m.pack[r] == kPackNone) {
      bool woke = false;
      for_each_window_slot(w.mob_grid, x, y, kWakeRadiusPx, [&](uint32_t j) {
        if (at(m.alive, j) == 0 || m.awake[j] != 0) return;
        if (dist2(m.x[j], m.y[j], x, y) > kWakeReach2) return;
        m.awake[j] = 1;
        woke = true;
      });
      if (woke) push_event(w, GameEvent{w.tick, x, y, kWakeRadiusPx, 0, kNoPlayer, 0, FX_WAKE});
    } else {
      auto it = find_pack(m.pack[r]);
      if (it == packs.end() || (*it & kDone) != 0) continue;
      *it |= kDone;
      push_event(w, GameEvent{w.tick, x, y, kWakeRadiusPx, 0, kNoPlayer, 0, FX_WAKE});
    }
  }
  list.clear();
}

void phase_mobs(World& w) { step_mobs(w); }
void phase_wake(World& w) { wake_pass(w); }

bool crowd_scan_available(CrowdScan s) {
  switch (s) {
    case CrowdScan::Auto:
    case CrowdScan::Scalar: return true;
#if defined(__SSE2__)
    case CrowdScan::Sse2: return true;
#endif
#if defined(ZUN_SEPARATION_AVX2)
    case CrowdScan::Avx2: return kHasAvx2;
#endif
    default: return false;
  }
}

bool force_crowd_scan(CrowdScan s) {
  if (!crowd_scan_available(s)) return false;
  g_crowd_scan.store(s, std::memory_order_relaxed);
  return true;
}

}  // namespace zun
