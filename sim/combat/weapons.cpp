/*
 * Turns fire input into attacks in two stages. update_attack runs a player's cooldown, combo and
 * charge counters and returns an intent; phase_weapons takes the intents found in w.attacks and
 * carries them out as bolts or as a melee swing. A swing first picks the nearest mobs inside its
 * shape and then hits them one by one, because a hit can change the mobs still waiting. Secret
 * walls and the linked echo are handled after the attack itself.
 */
#include "sim/combat/weapons.hpp"

#include <algorithm>

#include "sim/boons/boon_table.hpp"
#include "sim/secrets/secrets.hpp"
#include "sim/combat/hit.hpp"
#include "sim/combat/player_damage.hpp"
#include "sim/mobs/mob_grid.hpp"
#include "sim/player/movement.hpp"
#include "sim/combat/grid_walk.hpp"
#include "sim/combat/projectiles.hpp"
#include "sim/core/check.hpp"
#include "sim/world/world.hpp"

namespace zun {

const WeaponDef& weapon_def(uint8_t weapon_class) { return at(kWeapons, weapon_class); }

AttackIntent update_attack(PlayerSlot& s, const PlayerInput& input, const DerivedStats& stats) {
  const AttackIntent none{};
  const WeaponDef& def = weapon_def(stats.weapon_kind);
  const int32_t interval = stats.attack_interval;

  const int32_t c0 = s.attack_cooldown;
  // The old value is tested below, so a cooldown of n allows the next attack on the nth later
  // call: 2 blocks one call and fires on the second.
  s.attack_cooldown = std::max(0, c0 - 1);
  // A zero aim keeps the last direction, so a player can fire without aiming anew.
  if (input.aim_x != 0 || input.aim_y != 0) {
    s.aim_x = input.aim_x;
    s.aim_y = input.aim_y;
  }
  if (s.idle_ticks < 255) ++s.idle_ticks;
  // The interval is capped at 200 so that the limit, at most 218, stays within reach of a counter
  // that stops at 255. With an interval of 30 the combo lapses at idle tick 49.
  if (s.idle_ticks > std::min(interval, 200) + 18) s.combo = 0;
  const bool ready = c0 < 2 && (input.buttons & BTN_FIRE) != 0;

  uint8_t step = 0;
  if (stats.weapon_kind == WEAPON_HAMMER || stats.weapon_kind == WEAPON_BOW) {
    const uint8_t full = def.charge_ticks;
    // Charge gathers only once the cooldown is over. With a full charge of 30, letting go at 9
    // swings step 0, at 10 to 29 step 1, and reaching 30 swings step 2.
    if (ready) {
      if (s.charge < 255) ++s.charge;
      if (s.charge < full) return none;
    } else if (s.charge == 0) {
      return none;
    }
    // Full charge swings at once; a release swings with what was gathered.
    step = s.charge >= full ? 2 : (3 * s.charge >= full ? 1 : 0);
    s.charge = 0;
  } else {
    if (!ready) return none;
    // A ramp climbs through steps 0, 1, 2 and then stays at 2, while a cycle returns to 0 after 2.
    if (def.combo_kind == kComboRamp) step = std::min<uint8_t>(s.combo, 2);
    else if (def.combo_kind == kComboCycle) step = s.combo % 3;
  }

  const Vec2 d = normalize256(s.aim_x, s.aim_y);
  // Without any aim nothing is swung, and combo and cooldown stay as they are, but a gathered
  // charge is already gone.
  if (d.x == 0 && d.y == 0) return none;

  if (def.combo_kind == kComboRamp) s.combo = std::min<uint8_t>(s.combo + 1, 3);
  else if (def.combo_kind == kComboCycle) s.combo = static_cast<uint8_t>((s.combo + 1) % 3);
  else s.combo = 0;
  s.idle_ticks = 0;
  s.atk_seq = static_cast<uint8_t>(s.atk_seq + 1);
  s.atk_step = step;

  const int64_t cd = static_cast<int64_t>(interval) * at(def.steps, step).interval_pct / 100;
  // The floor of 2 keeps at least one call without an attack between two attacks, however short
  // the interval.
  s.attack_cooldown = cd < 3 ? 2 : sat_i32(cd);
  return AttackIntent{d.x, d.y, step, kAttackMade};
}

AttackShape grown(AttackShape shape, int32_t n) {
  const int32_t g = std::max(n, 0);
  switch (shape.type) {
    // Cone b is a cosine times 256, so lowering it widens the cone, and -256 is a full circle. Two
    // steps turn radius 30 and b 128 into 36 and 88.
    case SHAPE_CONE: return {shape.type, shape.a + 3 * g, std::max(shape.b - 20 * g, -256)};
    // Box b is half the width and grows by one pixel for every two steps.
    case SHAPE_BOX: return {shape.type, shape.a + 6 * g, shape.b + g / 2};
    case SHAPE_CIRCLE: return {shape.type, shape.a, shape.b + 3 * g};
    default: return shape;
  }
}

bool contains(AttackShape shape, int32_t dx, int32_t dy, Vec2 dir, int32_t extra) {
  const int64_t x = dx, y = dy, ux = dir.x, uy = dir.y, e = extra;
  // dir must have length 256. The extra margin is the target's body radius in units, so a shape
  // that touches the body's edge counts as a hit.
  const int64_t f = x * ux + y * uy;  // projection, units x 256
  switch (shape.type) {
    case SHAPE_BOX: {
      const int64_t along = f / 256;
      // The cross product gives the distance sideways from the aim line.
      int64_t side = (x * uy - y * ux) / 256;
      if (side < 0) side = -side;
      return along >= -e && along <= e + int64_t{shape.a} * 256 && side <= e + int64_t{shape.b} * 256;
    }
    case SHAPE_CIRCLE: {
      const int64_t cx = ux * shape.a, cy = uy * shape.a;
      const int64_t r = e + int64_t{shape.b} * 256;
      return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
    }
    case SHAPE_CONE: {
      const int64_t r = e + int64_t{shape.a} * 256;
      const int64_t d2 = x * x + y * y;
      if (d2 > r * r) return false;
      // A body that overlaps the attacker's own position is hit at any angle, since its direction
      // means little there.
      if (d2 <= e * e) return true;
      // f is the distance times 256 times the cosine of the angle, so comparing it with b times
      // the distance tests the angle without a division.
      return f >= int64_t{shape.b} * static_cast<int64_t>(isqrt(static_cast<uint64_t>(d2)));
    }
    default: return false;
  }
}

bool contains_body(AttackShape shape, int32_t dx, int32_t dy, Vec2 dir) {
  return contains(shape, dx, dy, dir, 6 * kUnitsPerPixel);
}

int32_t melee_damage(int32_t damage_pct, bool dodge, int32_t weapon_damage) {
  // 120% of weapon damage 15 while dodging gives 2700, which rounds to 27.
  const int64_t d = (int64_t{damage_pct} * (dodge ? 150 : 100) * weapon_damage / 100 + 50) / 100;
  return std::max(1, sat_i32(d));
}

int32_t tip_damage(int32_t damage) { return std::max(1, sat_i32((160 * int64_t{damage} + 50) / 100)); }

Vec2 arrow_direction(Vec2 d, uint32_t j) {
  if (j == 0) return d;
  const int32_t sin = (j % 2 == 1) ? 44 : -44;
  // Extra arrows fan out in turns of about 10 degrees, alternating sides: j 1 and 2 take one turn,
  // 3 and 4 take two. From (256, 0), j 1 gives (252, 44) and j 3 gives (240, 86).
  const uint32_t turns = (j + 1) / 2;
  int32_t u = d.x, v = d.y;
  for (uint32_t t = 0; t < turns; ++t) {
    const int32_t nu = (u * 252 - v * sin) / 256;
    const int32_t nv = (v * 252 + u * sin) / 256;
    u = nu;
    v = nv;
  }
  return {u, v};
}

// Each component of a length-256 direction fills one byte as d / 2 + 128; a full +256 would give 256 and
// carry into the other byte (a straight-down aim would read as up), so each byte is held within 0..255.
int32_t pack_strike_direction(Vec2 d) {
  const auto byte = [](int32_t c) { return std::clamp(c / 2 + 128, 0, 255); };
  return (byte(d.x) << 8) | byte(d.y);
}

// Packing halves each component, so odd values lose their last bit and +256 comes back as 254,
// while -256 survives.
Vec2 unpack_strike_direction(int32_t b) { return {(((b >> 8) & 0xFF) - 128) * 2, ((b & 0xFF) - 128) * 2}; }

namespace {

constexpr int32_t kBodyUnits = 6 * kUnitsPerPixel;
constexpr int32_t kSecretBodyUnits = 1536;
// The longest candidate list a swing keeps: the most hits of a step plus the growth of a u8 boon level.
constexpr size_t kMaxSwingHits = 14 + 256 + 1;

struct Candidate {
  int64_t d2 = 0;
  uint32_t row = 0;
};

// The farthest pixel the shape covers ahead of the player; a circle's centre already lies a pixels
// out.
int32_t reach_px(AttackShape s) {
  switch (s.type) {
    case SHAPE_CIRCLE: return s.a + s.b;
    default: return s.a;
  }
}

int32_t boss_body_units(const World& w) {
  return (w.floor_info.objective.boss_tier() == 1 ? 13 : 16) * kUnitsPerPixel;
}

void shoot(World& w, uint8_t p, const WeaponStep& step, uint8_t step_index, Vec2 d, int32_t multishot) {
  const PlayerSlot& s = w.players[p];
  if (multishot < 0) return;
  // Held within 1 to 3 because a bolt's hit list has three entries.
  const uint8_t pierce = static_cast<uint8_t>(std::clamp<uint64_t>(step.hits, 1, 3));
  for (uint32_t j = 0; j <= static_cast<uint32_t>(multishot); ++j) {
    const Vec2 a = arrow_direction(d, j);
    // Steps 0, 1 and 2 become bolt kinds 2, 3 and 4. Arrows after the first are secondary with
    // source id 0, so they are not counted as the weapon.
    const BoltSpawn placed =
        spawn_bolt(w, p, s.x, s.y, a.x, a.y, static_cast<uint8_t>(step_index + 2), j > 0, 0);
    if (placed.placed) w.bolts.pierce[placed.slot] = pierce;
  }
}

void swing(World& w, uint8_t p, const WeaponStep& step, Vec2 d, int32_t g, bool dodge,
           int32_t weapon_damage, bool hammer_finisher) {
  const int32_t px = w.players[p].x, py = w.players[p].y;
  const AttackShape shape = grown(step.shape, g);
  const int32_t r = reach_px(shape);
  const int32_t boss_body = boss_body_units(w);
  // Growth adds targets as well as size, and the cap keeps the count within the array.
  const uint64_t keep = std::min<uint64_t>(step.hits + static_cast<uint64_t>(g), kMaxSwingHits);

  // The nearest `keep` candidates, by squared distance then row, kept sorted by insertion.
  std::array<Candidate, kMaxSwingHits> best;
  size_t count = 0;
  const MobTable& mobs = w.mobs;
  // The walk takes a radius in tiles, with a margin beyond the reach for the width of the bodies.
  for_each_grid_mob(w, px, py, (r + 16) / 16 + 1, [&](uint32_t m) {
    if (mobs.alive[m] == 0) return;
    const int32_t dx = mobs.x[m] - px, dy = mobs.y[m] - py;
    const int32_t body = is_boss_kind(mobs.kind[m]) ? boss_body : kBodyUnits;
    if (!contains(shape, dx, dy, d, body)) return;
    const Candidate c{int64_t{dx} * dx + int64_t{dy} * dy, m};
    const auto before = [](const Candidate& x, const Candidate& y) {
      return x.d2 != y.d2 ? x.d2 < y.d2 : x.row < y.row;
    };
    // When the list is full, a newcomer must beat the last entry, which it then replaces. Testing
    // keep for 0 first avoids reading before the array.
    if (count == keep && (keep == 0 || !before(c, best[count - 1]))) return;
    size_t i = count < keep ? count++ : count - 1;
    while (i > 0 && before(c, best[i - 1])) {
      best[i] = best[i - 1];
      --i;
    }
    best[i] = c;
  });

  const int32_t damage = melee_damage(step.damage_pct, dodge, weapon_damage);
  const int32_t tip = tip_damage(damage);
  // Two thirds of the box length in units: for 30 px this is 5120 units, or 20 px, and mobs whose
  // centre is at least that far away take the tip damage.
  const int64_t tip_from = int64_t{shape.a} * 512 / 3;
  const uint8_t burning = w.boons[p].levels[kBoonBurningBlows];
  for (size_t i = 0; i < count; ++i) {
    const uint32_t m = best[i].row;
    // A hit on an earlier candidate may have killed this one.
    if (w.mobs.alive[m] == 0) continue;
    int32_t dealt = damage;
    if (shape.type == SHAPE_BOX && best[i].d2 >= tip_from * tip_from) dealt = tip;
    if (burning > 0) {
      w.mobs.dot_ticks[m] = static_cast<uint8_t>(std::max<int32_t>(w.mobs.dot_ticks[m], std::min(20 * burning, 255)));
      w.mobs.dot_owner[m] = p;
      w.mobs.dot_source[m] = 1 + kBoonBurningBlows;
    }
    if (hit_mob(w, m, dealt, HitSource{p, HitKind::Weapon, 0})) continue;
    // The hit may have moved or killed the mob through a reaction: read it afresh.
    if (w.mobs.alive[m] == 0) continue;
    if (!is_boss_kind(w.mobs.kind[m])) {  // bosses stand, but the finisher still breaks their wind-up
      Vec2 away = normalize256(int64_t{w.mobs.x[m]} - px, int64_t{w.mobs.y[m]} - py);
      // A mob standing exactly on the player has no direction away, so it is pushed along the
      // swing.
      if (away.x == 0 && away.y == 0) away = d;
      const Vec2 to = slide_move(w.grid, w.mobs.x[m], w.mobs.y[m], away.x * step.knockback_px,
                                 away.y * step.knockback_px);
      w.mobs.x[m] = to.x;
      w.mobs.y[m] = to.y;
    }
    if (hammer_finisher) {
      // The finisher clears the wind-up and leaves at least 36 on the cooldown; a longer one is
      // kept.
      w.mobs.windup[m] = 0;
      w.mobs.cooldown[m] = std::max<uint8_t>(w.mobs.cooldown[m], 36);
    }
  }
}

// Secret walls covered by the step's base shape; the point tested is the entrance tile's nearest point.
void strike_secrets(World& w, uint8_t p, AttackShape base, Vec2 d) {
  const int32_t px = w.players[p].x, py = w.players[p].y;
  const size_t n = std::min(w.floor_info.secrets.size(), kMaxSecrets);
  for (size_t i = 0; i < n; ++i) {
    if (w.secret_stages[i] >= 3) continue;
    const SecretWall& s = w.floor_info.secrets[i];
    const int64_t x0 = int64_t{s.wall_x} * kUnitsPerTile, y0 = int64_t{s.wall_y} * kUnitsPerTile;
    // Clamping the player's position to the tile gives its nearest point, which is the player's
    // own position when standing inside it.
    const int64_t nx = std::clamp<int64_t>(px, x0, x0 + kUnitsPerTile - 1);
    const int64_t ny = std::clamp<int64_t>(py, y0, y0 + kUnitsPerTile - 1);
    if (contains(base, sat_i32(nx - px), sat_i32(ny - py), d, kSecretBodyUnits))
      hit_secret(w, static_cast<uint32_t>(i), p);
  }
}

void queue_link_echo(World& w, uint8_t p, const WeaponDef& def, const WeaponStep& step, uint8_t step_index,
                     Vec2 d) {
  const PlayerSlot& s = w.players[p];
  if (s.weapon_link > 50) return;
  // Cycling and charged weapons echo on their last step, single-step ones when atk_seq divides by
  // 3. Ramp weapons do not echo.
  const bool strikes = ((def.combo_kind == kComboCycle || def.combo_kind == kComboCharged) && step_index == 2) ||
                       (def.combo_kind == kComboSingle && s.atk_seq % 3 == 0);
  if (!strikes) return;
  int32_t ahead = step.shape.a;
  // A bow step has no shape to measure, so its echo lands 80 px ahead.
  if (step.shape.type == SHAPE_NONE) ahead = 80;
  else if (step.shape.type == SHAPE_CIRCLE) ahead = step.shape.a + step.shape.b;
  // A full queue drops the echo.
  w.echoes.push(Echo{sat_i32(int64_t{s.x} + int64_t{d.x} * ahead), sat_i32(int64_t{s.y} + int64_t{d.y} * ahead),
                     d.x, d.y, p, s.weapon_link});
}

}  // namespace

void phase_weapons(World& w) {
  for (uint8_t p = 0; p < kPlayers; ++p) {
    const AttackIntent intent = w.attacks[p];
    // Cleared before the checks, so an intent is used at most once and one from a downed player
    // does not wait for the revival.
    w.attacks[p].kind = kNoAttack;
    const PlayerSlot& slot = w.players[p];
    if (intent.kind == kNoAttack || !slot.present || slot.downed) continue;

    const DerivedStats stats = player_stats(w, p);
    const uint8_t k = stats.weapon_kind;
    const WeaponDef& def = weapon_def(k);
    check(intent.combo <= 2, "attack step above 2");
    const uint8_t step_index = intent.combo;
    const WeaponStep& step = def.steps[step_index];
    const Vec2 d{intent.dir_x, intent.dir_y};
    const int32_t multishot = stats.multishot;
    const bool dodge = intent.kind == kAttackWhileDodging;

    int32_t n = 0;
    if (step.shape.type == SHAPE_NONE) {
      shoot(w, p, step, step_index, d, multishot);
      n = std::max(multishot, 0);
    } else {
      // A dodge attack grows the shape by one step on top of its damage bonus.
      const int32_t g = std::max(multishot, 0) + (dodge ? 1 : 0);
      swing(w, p, step, d, g, dodge, stats.weapon_damage, k == WEAPON_HAMMER && step_index == 2);
      n = g;
    }
    // The size is held to 15 and sits above the low byte, which carries step times 16 plus the
    // weapon kind: size 1, step 2 and kind 3 pack to 256 + 35 = 291.
    push_event(w, GameEvent{w.tick, slot.x, slot.y, (std::min(n, 15) << 8) | (step_index * 16 + k),
                            pack_strike_direction(d), p, 0, FX_STRIKE});
    // Bow shots are left out because their bolts strike secret walls in flight, in phase_bolts.
    if (step.shape.type != SHAPE_NONE) strike_secrets(w, p, step.shape, d);
    queue_link_echo(w, p, def, step, step_index, d);
  }
}

}  // namespace zun
