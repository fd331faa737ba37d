/*
 * Runs the floor boss's fight on two clocks that share the world's BossState. boss_behaviour
 * counts moves and cooldowns, and starts the next move by fixing its direction and aim and then
 * placing delayed hazards or arming spit volleys. step_boss wakes the boss, switches a full boss
 * to its second phase and counts the hazards down, so a hazard hurts only where players stand when
 * it runs out. Hazards keep their own timers and can outlast the move that placed them. The random
 * choices of a move come from a stream keyed by seed, floor and tick, which makes them repeatable.
 */
#include "sim/bosses/boss.hpp"

#include <algorithm>
#include <span>

#include "sim/combat/hit.hpp"
#include "sim/combat/player_damage.hpp"
#include "sim/combat/projectiles.hpp"
#include "sim/core/rng.hpp"
#include "sim/floor/floor_gen.hpp"
#include "sim/stats/balance.hpp"
#include "sim/world/world.hpp"

namespace zun {

namespace {

constexpr int32_t px(int32_t p) { return p * kUnitsPerPixel; }
constexpr int32_t kMargin = 1536;  // 6 px of slack on every hazard shape
constexpr int64_t kCloseRange2 = int64_t{16384} * 16384;  // 64 px
constexpr uint16_t kCloseCooldown = 150;

// Indexed by move number, with 0 for no move. A duration must exceed the last tick on which its
// move acts: the leap lasts 40 because its disc lands after 34, and the spit ring 36 because it
// fires again on tick 28.
constexpr std::array<uint16_t, 14> kDuration = {0, 40, 34, 30, 30, 40, 34, 36, 40, 30, 36, 34, 36, 30};

// Move numbers per boss, the a list for the first phase and the b list for the second. Each is
// read in a loop, so 3, 4, 3 gives bone rain, raise, bone rain and then starts again.
constexpr std::array<uint8_t, 3> kSeq10a = {3, 4, 3};
constexpr std::array<uint8_t, 5> kSeq10b = {5, 3, 4, 5, 3};
constexpr std::array<uint8_t, 5> kSeq11a = {7, 8, 9, 7, 8};
constexpr std::array<uint8_t, 6> kSeq11b = {10, 8, 7, 9, 8, 10};
constexpr std::array<uint8_t, 3> kSeq12a = {12, 13, 12};
constexpr std::array<uint8_t, 6> kSeq12b = {12, 12, 13, 11, 12, 13};

// The spans view constants of this namespace, so they stay valid after the return. A herald stays
// on the first list because phase2 is false for it.
std::span<const uint8_t> sequence_of(uint8_t kind, bool phase2) {
  switch (kind) {
    case BOSS_GRAVEWRIGHT: return phase2 ? std::span<const uint8_t>(kSeq10b) : std::span<const uint8_t>(kSeq10a);
    case BOSS_MIRE_QUEEN: return phase2 ? std::span<const uint8_t>(kSeq11b) : std::span<const uint8_t>(kSeq11a);
    case BOSS_EMBER_TYRANT: return phase2 ? std::span<const uint8_t>(kSeq12b) : std::span<const uint8_t>(kSeq12a);
    default: fatal("boss kind out of range");
  }
}

constexpr uint8_t close_move(uint8_t kind) {
  return kind == BOSS_GRAVEWRIGHT ? kMoveGraveBlast : kind == BOSS_MIRE_QUEEN ? kMoveBogBlast : kMoveFlameRays;
}

uint8_t tier_of(const World& w) { return w.floor_info.objective.boss_tier(); }
bool herald(const World& w) { return tier_of(w) == kBossHerald; }
// Phase-2 rules apply to a full boss past its roar; a herald never gets there.
bool phase2(const World& w) { return tier_of(w) == kBossFull && w.boss.second_phase != 0; }
// Herald or full-boss size.
int32_t size_px(const World& w, int32_t herald_px, int32_t full_px) { return px(herald(w) ? herald_px : full_px); }

// Ticks of rest between moves: 30 in the second phase, 46 before it, and 59 for a herald, as 46 *
// 130 / 100 is cut down from 59.8.
uint16_t cooldown_after_move(const World& w) {
  if (phase2(w)) return 30;
  return herald(w) ? static_cast<uint16_t>(46 * 130 / 100) : 46;
}

// Callers compute points in 64 bits. The range check has to come before the narrowing, or a far
// point could wrap round onto an unrelated floor tile.
bool floor_at(const TileGrid& g, int64_t x, int64_t y) {
  if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) return false;
  return g.tile_at(static_cast<int32_t>(x), static_cast<int32_t>(y)) == kTileFloor;
}

// The percentage is applied in 64 bits and the result is at least 1: a base of 10 at 220 gives 22,
// a base of 0 still gives 1.
int32_t hazard_damage(int32_t base, int32_t pct) {
  return sat_i32(std::max<int64_t>(1, static_cast<int64_t>(base) * pct / 100));
}

void push(World& w, int32_t x, int32_t y, int32_t a, int32_t b, uint8_t player, uint8_t kind) {
  push_event(w, GameEvent{w.tick, x, y, a, b, player, 0, kind});
}

int32_t spit_damage(const World& w, uint8_t kind) {
  return std::max<int32_t>(1, static_cast<int32_t>(static_cast<int64_t>(boss_damage_base(w, kind)) * 90 / 100));
}

// A point R px around the centre on a floor tile, from up to six tries of two stream values each.
bool random_spot(const World& w, Rng& stream, int32_t cx, int32_t cy, int32_t r_px, Vec2& out) {
  // Offsets are whole pixels from -r to +r on both axes, a square rather than a circle. A radius
  // of 90 gives 181 values per axis.
  const uint32_t span = static_cast<uint32_t>(2 * r_px + 1);
  for (int t = 0; t < 6; ++t) {
    const int64_t x = static_cast<int64_t>(cx) - px(r_px) + static_cast<int64_t>(range_of(stream.next_u64(), span)) * 256;
    const int64_t y = static_cast<int64_t>(cy) - px(r_px) + static_cast<int64_t>(range_of(stream.next_u64(), span)) * 256;
    if (x >= -4095 && y >= -4095 && floor_at(w.grid, x, y)) {
      out = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
      return true;
    }
  }
  return false;
}

// Used both for choosing targets and for applying blast damage, so a downed or hidden player is
// neither aimed at nor hit.
bool targetable(const PlayerSlot& s) { return s.present && !s.downed && s.hidden == 0; }

// Discs under every targetable player, then `extra` more around (cx, cy); ticks t0 + s * count.
void rain(World& w, Rng& stream, int32_t radius, int32_t damage, int32_t t0, int32_t step, uint32_t extra,
          int32_t cx, int32_t cy, int32_t spread_px) {
  // Counts the discs asked for, not the players or tries, so skipped ones leave no gap in the
  // rhythm. With t0 36, step 3, two targets and four extras, the delays are 36, 39, then 42, 45,
  // 48 and 51.
  int32_t c = 0;
  for (const PlayerSlot& s : w.players) {
    if (!targetable(s)) continue;
    add_hazard(w, kHazardDisc, s.x, s.y, radius, 0, 0, 0, t0 + step * c, damage, 0);
    ++c;
  }
  for (uint32_t k = 0; k < extra; ++k) {
    Vec2 at{};
    if (!random_spot(w, stream, cx, cy, spread_px, at)) continue;
    add_hazard(w, kHazardDisc, at.x, at.y, radius, 0, 0, 0, t0 + step * c, damage, 0);
    ++c;
  }
}

// Places up to n risings that do no damage. The mob kind travels in the hazard's extra field, and
// raise_add creates the mob 24 ticks later. A rising without a floor spot is skipped, so fewer
// than n may appear.
void rises(World& w, Rng& stream, int32_t bx, int32_t by, uint32_t n, uint8_t raise_kind) {
  for (uint32_t k = 0; k < n; ++k) {
    Vec2 at{};
    if (!random_spot(w, stream, bx, by, 90, at)) continue;
    add_hazard(w, kHazardRise, at.x, at.y, px(9), 0, 0, 0, 24, 0, raise_kind);
  }
}

// A flame ray's length: walls cut it 8 px short of the first blocked sample.
int32_t ray_length(const World& w, int32_t bx, int32_t by, int32_t dx, int32_t dy) {
  // A direction has length 256, which is one pixel in units, so multiplying it by a pixel count
  // needs no division.
  const auto blocked = [&](int32_t dist_px) {
    return !floor_at(w.grid, static_cast<int64_t>(bx) + static_cast<int64_t>(dx) * dist_px,
                     static_cast<int64_t>(by) + static_cast<int64_t>(dy) * dist_px);
  };
  // Even a ray against a wall keeps 8 px. Otherwise a first blocked sample at 48 px gives 40 px.
  if (blocked(8)) return px(8);
  const int32_t last = herald(w) ? 144 : 176;
  for (int32_t d = 16; d <= last; d += 8)
    if (blocked(d)) return px(d - 8);
  return herald(w) ? px(144) : px(170);
}

void flame_rays(World& w, int32_t bx, int32_t by, int32_t damage) {
  // Half of the directions; the sign loop mirrors each one, giving 4 rays before the second phase
  // and 8 in it. The diagonals use 181, about 256 / sqrt(2), to keep the length near 256.
  static constexpr std::array<Vec2, 4> kRays = {{{256, 0}, {0, 256}, {181, 181}, {181, -181}}};
  const size_t n = phase2(w) ? 4 : 2;
  const int32_t half = size_px(w, 10, 12);
  for (size_t r = 0; r < n; ++r)
    for (const int32_t sign : {1, -1}) {
      const int32_t dx = kRays[r].x * sign, dy = kRays[r].y * sign;
      add_hazard(w, kHazardLine, bx, by, ray_length(w, bx, by, dx, dy), half, dx, dy, 26, damage, 0);
    }
}

void gore(World& w, int32_t bx, int32_t by, int32_t damage) {
  BossState& b = w.boss;
  const int32_t cap_px = herald(w) ? 195 : 230;
  // Counts clear 8 px steps along the fixed direction up to the first blocked one.
  int32_t free_points = 0;
  // Past cap / 8 + 1 free points the length is capped anyway.
  while (free_points <= cap_px / 8) {
    const int64_t d = 8 * static_cast<int64_t>(free_points + 1);
    if (!floor_at(w.grid, bx + b.dir_x * d, by + b.dir_y * d)) break;
    ++free_points;
  }
  // The line is at least 8 px long, even when the first step is blocked.
  const int32_t len = std::clamp(px(8) * free_points, px(8), px(cap_px));
  add_hazard(w, kHazardLine, bx, by, len, size_px(w, 12, 15), b.dir_x, b.dir_y, 28, damage, 0);
  // The aim is no longer needed as a point and now holds the charge speed. boss_velocity applies
  // it for six ticks, so a line of 80 px, 20480 units, gives 3413 per tick and the boss covers the
  // line just before its hazard resolves.
  b.aim_x = len / 6;
}

void start_effect(World& w, size_t row, uint8_t m, int32_t bx, int32_t by, Rng& stream) {
  BossState& b = w.boss;
  const int32_t base = boss_damage_base(w, w.mobs.kind[row]);
  const bool p2 = phase2(w);
  switch (m) {
    case kMoveGraveBlast:
      add_hazard(w, kHazardDisc, bx, by, size_px(w, 49, 58), 0, 0, 0, 27, hazard_damage(base, 220), 0);
      break;
    case kMoveBoneRain:
      rain(w, stream, size_px(w, 22, 26), hazard_damage(base, 140), 36, 3, p2 ? 8 : 4, bx, by, 150);
      break;
    case BOSS_MOVE_RAISE:
      rises(w, stream, bx, by, p2 ? 8 : 5, w.floor < 9 ? 1 : 6);
      break;
    // The rings go off from the inside out with calm bands between them. A full boss's first two
    // cover 28 to 52 px and 74 to 98 px, which with the 6 px margin leaves 58 to 68 px free.
    case kMoveDeathRings: {
      const int32_t width = size_px(w, 20, 24), dmg = hazard_damage(base, 170);
      add_hazard(w, kHazardRing, bx, by, size_px(w, 44, 52), width, 0, 0, 30, dmg, 0);
      add_hazard(w, kHazardRing, bx, by, size_px(w, 83, 98), width, 0, 0, 42, dmg, 0);
      add_hazard(w, kHazardRing, bx, by, size_px(w, 122, 144), width, 0, 0, 54, dmg, 0);
      break;
    }
    case kMoveBogBlast:
      add_hazard(w, kHazardDisc, bx, by, size_px(w, 45, 54), 0, 0, 0, 25, hazard_damage(base, 200), 0);
      break;
    case BOSS_MOVE_SPIT_FAN:
    case BOSS_MOVE_SPIT_RING:
      // Spit moves place no hazard. The count matches the first volley, which boss_behaviour fires
      // on move_tick 14.
      w.mobs.windup[row] = 14;
      break;
    case BOSS_MOVE_LEAP: {
      std::array<uint8_t, kPlayers> list{};
      uint32_t n = 0;
      for (uint8_t p = 0; p < kPlayers; ++p)
        if (targetable(w.players[p])) list[n++] = p;
      // With nobody to target no disc is placed, and the leap just runs out its duration.
      if (n == 0) break;
      const PlayerSlot& s = w.players[list[range_of(stream.next_u64(), n)]];
      // The aim must equal the disc's centre exactly, since resolve recognises the landing by
      // comparing the two.
      b.aim_x = s.x;
      b.aim_y = s.y;
      add_hazard(w, kHazardDisc, s.x, s.y, size_px(w, 42, 50), 0, 0, 0, 34, hazard_damage(base, 230), 0);
      break;
    }
    case BOSS_MOVE_BROOD:
      rises(w, stream, bx, by, p2 ? 6 : 4, 7);
      break;
    case kMoveFlameRays:
      flame_rays(w, bx, by, hazard_damage(base, 180));
      break;
    case BOSS_MOVE_GORE:
      gore(w, bx, by, hazard_damage(base, 230));
      break;
    case kMoveEmberRain:
      // The extra discs fall around the aim, which begin_move set to the target's position, while
      // bone rain spreads around the boss.
      rain(w, stream, size_px(w, 25, 30), hazard_damage(base, 160), 40, 4, p2 ? 4 : 2, b.aim_x, b.aim_y, 90);
      break;
    default:
      break;
  }
}

void begin_move(World& w, size_t row, int32_t bx, int32_t by, int32_t tx, int32_t ty, uint16_t close_before) {
  BossState& b = w.boss;
  const uint8_t kind = w.mobs.kind[row];
  uint8_t m = 0;
  // close_before is the counter before this tick's decrement, so 1 or less means it has just run
  // out or was already 0.
  if (close_before <= 1 && dist2(bx, by, tx, ty) < kCloseRange2) {
    m = close_move(kind);
    b.close_cooldown = kCloseCooldown;
  } else {
    // Only this branch advances the sequence, so a close move delays the list without skipping an
    // entry.
    const auto seq = sequence_of(kind, phase2(w));
    m = seq[b.sequence % seq.size()];
    b.sequence = static_cast<uint16_t>(b.sequence + 1);
  }
  b.move = m;
  b.move_timer = boss_move_duration(m);
  b.move_tick = 0;
  Vec2 d = normalize256(static_cast<int64_t>(tx) - bx, static_cast<int64_t>(ty) - by);
  // A boss standing exactly on its target has no direction, so it faces +x; a zero vector would
  // leave gore and the spit fan without a heading.
  if (d.x == 0 && d.y == 0) d = {256, 0};
  b.dir_x = static_cast<int16_t>(d.x);
  b.dir_y = static_cast<int16_t>(d.y);
  // Set before start_effect, because ember rain reads the aim and both leap and gore replace it.
  b.aim_x = tx;
  b.aim_y = ty;
  w.mobs.windup[row] = 0;
  push(w, bx, by, m, kind, kNoPlayer, FX_BOSS_MOVE);
  Rng stream{fold(fold(keyed(w.config.seed, kBossMoveTag), w.floor), w.tick)};
  start_effect(w, row, m, bx, by, stream);
}

// Rotates the direction fixed at the move's start in steps of 12 degrees: 5 spits from -24 to 24,
// or 7 from -36 to 36 in the second phase. The target's later movement does not turn the fan.
void fire_fan(World& w, uint8_t kind, int32_t bx, int32_t by) {
  const BossState& b = w.boss;
  const int32_t half = phase2(w) ? 36 : 24;
  const int32_t dmg = spit_damage(w, kind);
  for (int32_t deg = -half; deg <= half; deg += 12) {
    const auto [sn, cs] = sin_cos_deg(deg);
    const int32_t dx = (b.dir_x * cs - b.dir_y * sn) / 256;
    const int32_t dy = (b.dir_x * sn + b.dir_y * cs) / 256;
    spawn_spit(w, bx, by, dx, dy, dmg);
  }
}

// Whole-degree division spaces the 14 spits 25 or 26 degrees apart: 0, 25, 51, 77 and so on. An
// offset of 13 puts a volley about midway between the spits of one at 0.
void fire_ring(World& w, uint8_t kind, int32_t bx, int32_t by, int32_t offset) {
  const int32_t dmg = spit_damage(w, kind);
  for (int32_t k = 0; k < 14; ++k) {
    const auto [sn, cs] = sin_cos_deg(offset + k * 360 / 14);
    spawn_spit(w, bx, by, cs, sn, dmg);
  }
}

// Turns a finished rising into a mob, unless the boss has already raised kMaxRaised or
// kMaxLivingAdds of them are alive. The table never grows here: the mob takes over the highest row
// that is not alive, and with no such row nothing is raised.
void raise_add(World& w, const BossHazard& h) {
  BossState& b = w.boss;
  MobTable& m = w.mobs;
  if (b.raised >= kMaxRaised) return;
  uint32_t living = 0;
  for (size_t i = 0; i < m.len(); ++i)
    if (m.alive[i] != 0 && m.pack[i] == kPackRaised) ++living;
  if (living >= kMaxLivingAdds) return;
  size_t row = m.len();
  while (row > 0 && m.alive[row - 1] != 0) --row;
  if (row == 0) return;
  const size_t i = row - 1;
  b.raised = static_cast<uint16_t>(b.raised + 1);
  uint32_t present = 0;
  for (const PlayerSlot& s : w.players) present += s.present ? 1 : 0;
  m.x[i] = m.prev_x[i] = h.x;
  m.y[i] = m.prev_y[i] = h.y;
  // Hit points scale with the floor and the number of present players, downed ones included, and
  // are at least 1.
  const int64_t hp = static_cast<int64_t>(mob_base_hp(h.extra, floor_scaling(w.floor))) * party_hp_pct(present) / 100;
  m.kind[i] = h.extra;
  m.hp[i] = sat_i32(std::max<int64_t>(1, hp));
  m.alive[i] = 1;
  m.awake[i] = 1;
  m.respawn_tick[i] = kNoRespawn;
  m.cooldown[i] = 20;
  m.windup[i] = 0;
  // The row still holds the state of its previous mob, so timed effects, marks, elite status and
  // charge must be cleared or the new mob would inherit them.
  m.dot_ticks[i] = 0;
  m.chill[i] = 0;
  m.marks[i] = 0;
  m.mark_ticks[i] = 0;
  m.reaction_cooldown[i] = 0;
  m.elite[i] = 0;
  m.charge[i] = 0;
  // Cycles through 0, 1 and -1 as raised counts 1, 2, 3.
  m.side_step[i] = static_cast<int8_t>(b.raised % 3 - 1);
  // This mark is what the living count above looks for.
  m.pack[i] = kPackRaised;
}

void resolve(World& w, const BossHazard& h) {
  if (h.kind == kHazardRise) {
    raise_add(w, h);
    push(w, h.x, h.y, h.extra, 0, kNoPlayer, FX_BOSS_RISE);
    return;
  }
  BossState& b = w.boss;
  // The disc moves the boss only while the same leap is still running. If the roar interrupts it,
  // the disc still hurts players but the boss stays where it is.
  const bool landing = boss_alive(w) && b.move == BOSS_MOVE_LEAP && h.x == b.aim_x && h.y == b.aim_y;
  if (landing && floor_at(w.grid, h.x, h.y)) {
    const uint16_t row = w.floor_info.objective.boss_row();
    w.mobs.x[row] = h.x;
    w.mobs.y[row] = h.y;
  }
  // The second value packs three things: the kind in the low byte, the width in pixels above it,
  // and 65536 for a landing. A ring 24 px wide gives 1 + 256 * 24 = 6145.
  push(w, h.x, h.y, h.a / 256, h.kind + 256 * (h.b / 256) + (landing ? 65536 : 0), kNoPlayer, FX_BOSS_BLAST);
  for (uint8_t p = 0; p < kPlayers; ++p) {
    const PlayerSlot& s = w.players[p];
    if (!targetable(s) || !hazard_contains(h, s.x, s.y)) continue;
    // An untouchable player inside the shape gets only the whiff event and no damage.
    if (s.untouchable != 0)
      push(w, s.x, s.y, 0, 0, p, FX_WHIFF);
    else
      hurt_player(w, p, h.damage);
  }
}

// Call only while boss_alive holds, since the row is used without a bounds check. Waking and the
// second phase each happen once, guarded by their flags, and never in the same call.
void wake_and_phase(World& w) {
  BossState& b = w.boss;
  const uint16_t row = w.floor_info.objective.boss_row();
  MobTable& m = w.mobs;
  const uint8_t kind = m.kind[row];
  if (b.woken == 0) {
    if (m.awake[row] == 0) return;
    b.woken = 1;
    // The hit points at waking become the reference for the half-health test, so with 1000 the
    // second phase starts at 499, not at 500.
    b.max_hp = std::max(m.hp[row], 1);
    b.cooldown = kBossWakeCooldown;
    push(w, m.x[row], m.y[row], kind, tier_of(w), kNoPlayer, FX_BOSS_WAKE);
  } else if (tier_of(w) == kBossFull && b.second_phase == 0 &&
             static_cast<int64_t>(m.hp[row]) * 100 < static_cast<int64_t>(b.max_hp) * 50) {
    b.second_phase = 1;
    // The roar replaces whatever move is running, but hazards already placed keep counting.
    // Resetting the sequence starts the second list from its first entry.
    b.move = BOSS_MOVE_ROAR;
    b.move_timer = boss_move_duration(BOSS_MOVE_ROAR);
    b.move_tick = 0;
    b.sequence = 0;
    m.windup[row] = 0;
    push(w, m.x[row], m.y[row], kind, 0, kNoPlayer, FX_BOSS_PHASE);
  }
}

}  // namespace

uint16_t boss_move_duration(uint8_t move) { return move < kDuration.size() ? kDuration[move] : 0; }

std::string_view boss_name(uint8_t kind, uint8_t tier) {
  const bool lesser = tier == kBossHerald;
  switch (kind) {
    case BOSS_GRAVEWRIGHT: return lesser ? "Bone Herald" : "The Gravewright";
    case BOSS_MIRE_QUEEN: return lesser ? "Bog Matron" : "The Mire Queen";
    case BOSS_EMBER_TYRANT: return lesser ? "Cinder Hound" : "The Ember Tyrant";
    default: return {};
  }
}

std::string_view boss_title(uint8_t kind, uint8_t tier) {
  const bool lesser = tier == kBossHerald;
  switch (kind) {
    case BOSS_GRAVEWRIGHT: return lesser ? "Herald of the Gravewright" : "Who Stacks the Dead";
    case BOSS_MIRE_QUEEN: return lesser ? "Spawn of the Mire" : "Who Sings Under the Bog";
    case BOSS_EMBER_TYRANT: return lesser ? "Whelp of the Furnace" : "Who Burns the Stair";
    default: return {};
  }
}

bool boss_alive(const World& w) {
  const uint16_t row = w.floor_info.objective.boss_row();
  // The row is checked against the table before it is used as an index, so callers can ask on a
  // floor without a boss.
  if (tier_of(w) == 0 || w.floor == 0 || row >= w.mobs.len()) return false;
  const uint8_t kind = w.mobs.kind[row];
  return w.mobs.alive[row] != 0 && kind >= BOSS_GRAVEWRIGHT && kind <= BOSS_EMBER_TYRANT;
}

bool is_boss_row(const World& w, size_t m) { return m == w.floor_info.objective.boss_row() && boss_alive(w); }

// Adding 50 rounds to the nearest whole number: 115 percent of 10 becomes 12. The modifier's 135
// percent is then cut down, giving 16.
int32_t boss_damage_base(const World& w, uint8_t kind) {
  const int64_t f = mob_hit_pct(w.floor);
  const int64_t d = (f * at(MOB_KINDS, kind).damage + 50) / 100;
  return sat_i32(d * (w.floor_info.modifier == MOD_BRITTLE_HORDE ? 135 : 100) / 100);
}

void add_hazard(World& w, uint8_t kind, int32_t x, int32_t y, int32_t a, int32_t b, int32_t dx, int32_t dy,
                int32_t ticks, int32_t damage, uint8_t extra) {
  for (BossHazard& h : w.boss.hazards) {
    if (h.ticks_left != 0) continue;
    // At least 1, because 0 marks a free slot and the hazard would vanish unresolved.
    const uint8_t t = static_cast<uint8_t>(std::clamp(ticks, 1, 255));
    h = BossHazard{x, y, a, b, damage, static_cast<int16_t>(dx), static_cast<int16_t>(dy), kind, t, t, extra};
    return;
  }
}

Vec2 boss_velocity(const World& w, int64_t target_d2, Vec2 chase) {
  const BossState& b = w.boss;
  if (b.move == BOSS_MOVE_GORE) {
    // Gore stands still while it warns, then charges on these six ticks, ahead of its hazard at
    // 28.
    if (b.move_tick < 22 || b.move_tick > 27) return {};
    return {static_cast<int32_t>(static_cast<int64_t>(b.aim_x) * b.dir_x / 256),
            static_cast<int32_t>(static_cast<int64_t>(b.aim_x) * b.dir_y / 256)};
  }
  // Other moves root the boss. Between moves it chases until it is within 33 px of the target as a
  // herald, or 36 px as a full boss.
  if (b.move != 0) return {};
  const int64_t s = px(herald(w) ? 33 : 36);
  return target_d2 < s * s ? Vec2{} : chase;
}

// Each call does one of three things: advances the running move, counts down the rest after it, or
// starts a new move. Being frozen blocks only the start, so a running move still finishes and the
// rest still runs down.
void boss_behaviour(World& w, size_t row, int32_t bx, int32_t by, int32_t tx, int32_t ty, bool frozen) {
  BossState& b = w.boss;
  const uint8_t kind = at(w.mobs.kind, row);
  // Kept from before the decrement for begin_move's close-range test.
  const uint16_t c = b.close_cooldown;
  b.close_cooldown = c > 0 ? static_cast<uint16_t>(c - 1) : 0;
  if (b.move != 0) {
    b.move_tick = static_cast<uint16_t>(b.move_tick + 1);
    b.move_timer = b.move_timer > 0 ? static_cast<uint16_t>(b.move_timer - 1) : 0;
    // The second volley at tick 26 belongs to the second phase; the ring below fires twice in both
    // phases.
    if (b.move == BOSS_MOVE_SPIT_FAN && (b.move_tick == 14 || (phase2(w) && b.move_tick == 26)))
      fire_fan(w, kind, bx, by);
    if (b.move == BOSS_MOVE_SPIT_RING && (b.move_tick == 14 || b.move_tick == 28))
      fire_ring(w, kind, bx, by, b.move_tick == 14 ? 0 : 13);
    if (b.move_timer == 0) {
      b.move = 0;
      b.cooldown = cooldown_after_move(w);
    }
  } else if (b.cooldown > 0) {
    b.cooldown = static_cast<uint16_t>(b.cooldown - 1);
  } else if (!frozen) {
    begin_move(w, row, bx, by, tx, ty, c);
  }
}

bool hazard_contains(const BossHazard& h, int32_t px_, int32_t py_) {
  const int64_t u = static_cast<int64_t>(px_) - h.x, v = static_cast<int64_t>(py_) - h.y;
  const int64_t q = u * u + v * v;
  // Squared distances are compared in 64 bits, which avoids both a square root and 32-bit
  // overflow.
  const int64_t outer = static_cast<int64_t>(h.a) + kMargin;
  switch (h.kind) {
    case kHazardDisc: return q <= outer * outer;
    case kHazardRing: {
      // Clamped to 0, because squaring a negative inner radius would open a hole in the middle. A
      // ring of 52 px and width 24 hits from 22 to 58 px with the margin.
      const int64_t inner = std::max<int64_t>(static_cast<int64_t>(h.a) - h.b - kMargin, 0);
      return q <= outer * outer && q >= inner * inner;
    }
    case kHazardLine: {
      // With a direction of length 256, the dot product over 256 is the distance along the line
      // and the cross product over 256 the distance to its side. A half-width of 15 px therefore
      // reaches 21 px, and the line also hits 6 px behind its start.
      const int64_t s = (u * h.dx + v * h.dy) / 256;
      if (s < -kMargin || s > outer) return false;
      const int64_t cross = u * h.dy - v * h.dx;
      return (cross < 0 ? -cross : cross) / 256 <= static_cast<int64_t>(h.b) + kMargin;
    }
    default: return false;
  }
}

// The phase check runs before the hazards, so a roar starting on the tick a leap's disc lands
// already cancels the landing.
void step_boss(World& w) {
  if (boss_alive(w)) wake_and_phase(w);
  for (BossHazard& h : w.boss.hazards) {
    if (h.ticks_left == 0) continue;
    h.ticks_left = static_cast<uint8_t>(h.ticks_left - 1);
    if (h.ticks_left == 0) resolve(w, h);
  }
}

void phase_boss(World& w) { step_boss(w); }

// Clears only the hazards and the move; the waking flag, second phase and raised count stay as
// they were.
void boss_death_reset(BossState& b) {
  b.hazards.fill(BossHazard{});
  b.move = 0;
}

void debug_kill_boss(World& w) {
  if (!boss_alive(w)) return;
  const uint16_t row = w.floor_info.objective.boss_row();
  // Goes through hit_mob like any weapon hit instead of clearing the alive flag directly.
  hit_mob(w, row, sat_i32(static_cast<int64_t>(w.mobs.hp[row]) + 1), HitSource{0, HitKind::Weapon, 0});
}

}  // namespace zun
