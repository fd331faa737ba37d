// The Warrior and Rogue skills (ids 0 to 22) as cast_skill dispatches them.
#include <array>

#include "sim/class/build_ops.hpp"
#include "sim/class/cast.hpp"
#include "sim/class/class_tables.hpp"
#include "sim/class/skills.hpp"
#include "sim/mobs/mob_grid.hpp"
#include "sim/player/movement.hpp"
#include "sim/world/world.hpp"

namespace zun {

namespace {

// The area hit must come first, since its count is handed to whirl_mobs. A replay makes the one
// impact and leaves no spin zone.
void whirlwind(const Cast& c) {
  const int32_t d = c.dmg(6);
  const int32_t r = c.rune == 1 ? 80 : 64;
  if (c.echo) c.blast(c.x, c.y, r);
  const uint32_t n = c.hit_area(c.x, c.y, r, d);
  whirl_mobs(c.w, c.p, c.x, c.y, r, c.rune, n);
  if (!c.echo) add_zone(c.w, c.zone(kZoneSpin, c.x, c.y, d, 24));
}

// Only the visual event is sent from here, smaller for a replay.
void bloodrage(const Cast& c) { c.blast(c.x, c.y, c.echo ? 30 : 40); }

// Rune 1 strikes a full circle, rune 2 a line up to 200 ahead, and the default a cone whose limit
// 181/256 is the cosine of 45 degrees to either side. In each form the chill lands before the
// damage, and the circle and the cone push mobs only after they were hit.
void shield_bash(const Cast& c) {
  const int32_t u = c.dmg(12);
  switch (c.rune) {
    case 1:
      c.blast(c.x, c.y, 60);
      chill_area(c.w, c.x, c.y, 60, 45);
      c.hit_area(c.x, c.y, 60, u);
      knock_back(c.w, c.x, c.y, 60, 24);
      return;
    case 2: {
      const Vec2 end = dash_target(c.w, c.x, c.y, c.dx, c.dy, 200, true);
      c.fx(FX_SKILL_LINE, c.x, c.y, end.x, end.y);
      for (uint32_t m : mobs_on_segment(c.w, c.x, c.y, end.x, end.y, c.dx, c.dy, 12)) {
        chill_mob(c.w, m, 45);
        c.hit(m, u);
      }
      return;
    }
    default:
      c.fx(FX_SKILL_CONE, c.x, c.y, c.ahead_x(70), c.ahead_y(70));
      for (uint32_t m : mobs_in_cone(c.w, c.x, c.y, c.dx, c.dy, 70, 181)) {
        chill_mob(c.w, m, 45);
        c.hit(m, u);
      }
      push_cone(c.w, c.x, c.y, c.dx, c.dy);
      return;
  }
}

// Adding 50 before the division rounds to the nearest whole: power 130 gives 3300 / 100 = 33. Echo
// scaling is applied before the rune changes, so rune 2 heals the caster alone for 66, while rune
// 1 halves to 16 and chills the area.
void rallying_cry(const Cast& c) {
  int32_t t = c.scaled(sat_i32((25 * int64_t{skill_power(c.w, c.p, kRallyingCry)} + 50) / 100));
  if (c.rune == 2) {
    c.blast(c.x, c.y, 40);
    heal_player(c.w, c.p, sat_i32(2 * int64_t{t}), c.p);
    return;
  }
  if (c.rune == 1) {
    chill_area(c.w, c.x, c.y, 150, 45);
    t /= 2;
  }
  c.blast(c.x, c.y, 150);
  heal_players_near(c.w, c.p, c.x, c.y, 150, t);
}

// A replay has no dash behind it, so it walks from the given point to a wall in at most 22 steps
// and ignores the runes. A normal cast strikes along the path from the player's previous position.
void charge(const Cast& c) {
  const int32_t h = c.dmg(15);
  if (c.echo) {
    const Vec2 end = walk_to_wall(c.w, c.x, c.y, c.dx, c.dy, 22);
    c.fx(FX_SKILL_LINE, c.x, c.y, end.x, end.y);
    const std::vector<uint32_t> hit = mobs_on_segment(c.w, c.x, c.y, end.x, end.y, c.dx, c.dy, 14);
    for (uint32_t m : hit) c.hit(m, h);
    push_aside(c.w, hit, c.x, c.y, c.dx, c.dy, 18);
    return;
  }
  // The dash already moved the player; the cast works on the path from the start of the tick.
  const PlayerSlot& s = c.w.players[c.p];
  const int32_t sx = s.prev_x, sy = s.prev_y;
  const Vec2 end = walk_line(c.w, sx, sy, c.dx, c.dy, 140);
  c.fx(FX_CHARGE, sx, sy, end.x, end.y);
  if (c.rune == 1) {
    c.blast(end.x, end.y, 56);
    // One and a half times the damage, with the half rounded down: 15 becomes 22. The sum is made
    // in 64 bits and then clamped.
    c.hit_area(end.x, end.y, 56, sat_i32(int64_t{h} + h / 2));
    knock_back(c.w, end.x, end.y, 56, 18);
    return;
  }
  // The list is taken once, before any damage, and the same mobs are then hit and pushed aside.
  const std::vector<uint32_t> hit = mobs_on_segment(c.w, sx, sy, end.x, end.y, c.dx, c.dy, 14);
  for (uint32_t m : hit) {
    if (c.rune == 2) chill_mob(c.w, m, 45);
    c.hit(m, h);
  }
  push_aside(c.w, hit, sx, sy, c.dx, c.dy, 18);
}

// A rotation relative to the cast direction in units of 256, so {256, 0} is straight ahead and
// {232, 108} is about 25 degrees to one side.
struct Crack {
  int32_t cos, sin;
};

// Rune 1 trades reach for force, with 30 steps instead of 55 at double damage. Rune 2 sends three
// cracks at 70 %, so 30 becomes 21 each. Every crack gathers its own mobs, so one standing near
// the origin can be struck by more than one of them.
void sunder(const Cast& c) {
  const int32_t b = c.dmg(30);
  static constexpr std::array<Crack, 1> kOne{{{256, 0}}};
  static constexpr std::array<Crack, 3> kThree{{{232, -108}, {256, 0}, {232, 108}}};
  const std::span<const Crack> cracks = c.rune == 2 ? std::span<const Crack>(kThree) : std::span<const Crack>(kOne);
  const int32_t steps = c.rune == 1 ? 30 : 55;
  const int32_t d = c.rune == 1 ? sat_i32(2 * int64_t{b}) : c.rune == 2 ? sat_i32(int64_t{b} * 7 / 10) : b;
  for (const Crack& k : cracks) {
    const Vec2 dir = rotate256(c.dx, c.dy, k.cos, k.sin);
    const Vec2 end = walk_to_wall(c.w, c.x, c.y, dir.x, dir.y, steps);
    c.fx(FX_SKILL_LINE, c.x, c.y, end.x, end.y);
    const std::vector<uint32_t> hit = mobs_on_segment(c.w, c.x, c.y, end.x, end.y, dir.x, dir.y, 14);
    for (uint32_t m : hit) {
      chill_mob(c.w, m, 30);
      c.hit(m, d);
    }
    push_aside(c.w, hit, c.x, c.y, dir.x, dir.y, 16);
  }
}

// A normal cast does damage only with rune 2. A replay leaves a small smoke zone instead, whatever
// the rune.
void vanish(const Cast& c) {
  if (c.echo) {
    c.fx(FX_VANISH, c.x, c.y, 20, 0);
    // The cloud acts as the caster's Smoke Bomb, with its rune form.
    Zone z = c.zone(kZoneSmoke, c.x, c.y, 0, 60);
    z.skill = kSmokeBomb;
    add_zone(c.w, z);
    return;
  }
  c.fx(FX_VANISH, c.x, c.y, 75, 0);
  if (c.rune != 2) return;
  c.blast(c.x, c.y, 70);
  c.hit_area(c.x, c.y, 70, c.dmg(15));
}

// A replay has no jump to draw, so it shows a blast and hits the area in every rune form.
// Otherwise rune 2 swaps the area hit for triple damage to the single nearest mob within 50, and
// does nothing more when there is none.
void shadowstep(const Cast& c) {
  const int32_t l = c.dmg(25);
  if (c.echo) {
    c.blast(c.x, c.y, 40);
    c.hit_area(c.x, c.y, 40, l);
    return;
  }
  const PlayerSlot& s = c.w.players[c.p];
  c.fx(FX_BLINK, s.prev_x, s.prev_y, c.x, c.y);
  if (c.rune != 2) {
    c.hit_area(c.x, c.y, 40, l);
    return;
  }
  const std::optional<uint32_t> m = nearest_mob_within(c.w, c.x, c.y, 50);
  if (!m) return;
  push_ambush_fx(c.w, c.p, c.w.mobs.x[*m], c.w.mobs.y[*m]);
  c.hit(*m, sat_i32(3 * int64_t{l}));
}

void blade_trap(const Cast& c) {
  const int32_t l = c.dmg(25);
  if (c.echo) {
    // An echoed trap bursts at once.
    c.blast(c.x, c.y, 50);
    afflict_near(c.w, c.x, c.y, 50, 30, c.p, c.s);
    c.hit_area(c.x, c.y, 50, l);
    return;
  }
  if (c.rune != 1) {
    add_owner_zone(c.w, c.p, c.x, c.y, l);
    return;
  }
  // Three traps around the cast point replace the single one, each with half the damage rounded
  // down: 25 becomes 12. The offsets are in pixels and are multiplied by 256 to reach position
  // units; slide_move takes each from the cast point through the grid.
  static constexpr std::array<Vec2, 3> kCluster{{{0, -20}, {-17, 10}, {17, 10}}};
  for (const Vec2 o : kCluster) {
    const Vec2 q = slide_move(c.w.grid, c.x, c.y, o.x * 256, o.y * 256);
    add_owner_zone(c.w, c.p, q.x, q.y, l / 2);
  }
}

void smoke_bomb(const Cast& c) {
  c.fx(FX_VANISH, c.x, c.y, 60, 0);
  add_zone(c.w, c.zone(kZoneSmoke, c.x, c.y, 0, c.halved_in_echo(c.rune == 2 ? 180 : 120)));
}

// Damage comes from the floor alone through floor_x, not from c.dmg. Rune 2 reaches further in a
// narrower cone: cosine 240/256 is about 20 degrees to either side, against about 35 for 210/256.
// The affliction is applied before the hit.
void venom_fan(const Cast& c) {
  const int32_t x = c.scaled(floor_x(c.w.floor));
  int32_t reach = 80, cosine = 210;
  uint8_t t = 20;
  if (c.rune == 1) {
    reach = 60;
    cosine = -256;  // every direction
    c.blast(c.x, c.y, 60);
  } else {
    if (c.rune == 2) {
      reach = 130;
      cosine = 240;
      t = 40;
    }
    c.fx(FX_SKILL_CONE, c.x, c.y, c.ahead_x(reach), c.ahead_y(reach));
  }
  for (uint32_t m : mobs_in_cone(c.w, c.x, c.y, c.dx, c.dy, reach, cosine)) {
    afflict_mob(c.w, m, t, c.p, c.s);
    c.hit(m, x);
  }
}

// The speed is a twelfth of the way to the target, so a target 150 pixels (38400 units) along one
// axis gives 3200. Rune 1's life of 13 is just over those twelve steps, and only that form carries
// damage in the zone.
void plague_flask(const Cast& c) {
  const Vec2 target = dash_target(c.w, c.x, c.y, c.dx, c.dy, 150, false);
  const bool volatile_flask = c.rune == 1;
  Zone z = c.zone(kZoneFlask, c.x, c.y, volatile_flask ? c.dmg(40) : 0,
                  volatile_flask ? 13 : c.rune == 2 ? 216 : 114);
  z.vx = sat_i32((int64_t{target.x} - c.x) / 12);
  z.vy = sat_i32((int64_t{target.y} - c.y) / 12);
  add_zone(c.w, z);
}

}  // namespace

// An id without a case does nothing, so a new skill needs its own line here.
void cast_warrior_rogue(const Cast& c) {
  switch (c.s) {
    case kWhirlwind: whirlwind(c); break;
    case kBloodrage: bloodrage(c); break;
    case kShieldBash: shield_bash(c); break;
    case kRallyingCry: rallying_cry(c); break;
    case kCharge: charge(c); break;
    case kSunder: sunder(c); break;
    case kVanish: vanish(c); break;
    case kShadowstep: shadowstep(c); break;
    case kBladeTrap: blade_trap(c); break;
    case kSmokeBomb: smoke_bomb(c); break;
    case kVenomFan: venom_fan(c); break;
    case kPlagueFlask: plague_flask(c); break;
    default: break;
  }
}

}  // namespace zun
