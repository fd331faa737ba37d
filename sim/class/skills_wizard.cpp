// The Wizard skills (ids 24 to 38) as cast_skill dispatches them. Most leave a zone; what zones do each
// tick is the zone phase's.
#include <array>
#include <vector>

#include "sim/class/build_ops.hpp"
#include "sim/class/cast.hpp"
#include "sim/class/class_tables.hpp"
#include "sim/class/echo.hpp"
#include "sim/class/skills.hpp"
#include "sim/mobs/mob_grid.hpp"
#include "sim/player/movement.hpp"
#include "sim/world/world.hpp"

namespace zun {

namespace {

// A rotation relative to the cast direction in units of 256; {247, 66} is about 15 degrees to one
// side.
struct Bolt {
  int32_t cos, sin;
};

// Rune 1 fires three bolts at half damage each, so 12 becomes 6. Rune 2 fires a slower bolt that
// lives longer, which keeps speed times life nearly equal: 1689 x 40 = 67560 against 2816 x 24 =
// 67584. Change one of the pair and the reach changes too.
void fire_bolt(const Cast& c) {
  const int32_t u = c.dmg(12);
  static constexpr std::array<Bolt, 1> kOne{{{256, 0}}};
  static constexpr std::array<Bolt, 3> kSpray{{{247, -66}, {256, 0}, {247, 66}}};
  const std::span<const Bolt> bolts = c.rune == 1 ? std::span<const Bolt>(kSpray) : std::span<const Bolt>(kOne);
  const bool inferno = c.rune == 2;
  const int32_t speed = inferno ? 1689 : 2816;
  for (const Bolt& b : bolts) {
    const Vec2 d = rotate256(c.dx, c.dy, b.cos, b.sin);
    Zone z = c.zone(kZoneBolt, c.x, c.y, c.rune == 1 ? u / 2 : u, inferno ? 40 : 24);
    // The direction has length 256, so dividing by 256 leaves a vector of length speed.
    z.vx = sat_i32(int64_t{d.x} * speed / 256);
    z.vy = sat_i32(int64_t{d.y} * speed / 256);
    z.timer = inferno ? 80 : 40;  // burn length
    add_zone(c.w, z);
  }
}

// Rune 1 covers a circle of 80 instead of the cone. Rune 2 pierces along a line for double damage,
// but chills for 30 rather than 60. In each form the chill comes before the hit.
void frost_cone(const Cast& c) {
  const int32_t v = c.dmg(8);
  if (c.rune == 1) {
    c.blast(c.x, c.y, 80);
    chill_area(c.w, c.x, c.y, 80, 60);
    c.hit_area(c.x, c.y, 80, v);
    return;
  }
  if (c.rune == 2) {
    const Vec2 end = dash_target(c.w, c.x, c.y, c.dx, c.dy, 220, true);
    c.fx(FX_SKILL_LINE, c.x, c.y, end.x, end.y);
    for (uint32_t m : mobs_on_segment(c.w, c.x, c.y, end.x, end.y, c.dx, c.dy, 10)) {
      chill_mob(c.w, m, 30);
      c.hit(m, sat_i32(2 * int64_t{v}));
    }
    return;
  }
  c.fx(FX_SKILL_CONE, c.x, c.y, c.ahead_x(110), c.ahead_y(110));
  for (uint32_t m : mobs_in_cone(c.w, c.x, c.y, c.dx, c.dy, 110, 205)) {
    chill_mob(c.w, m, 60);
    c.hit(m, v);
  }
}

// The first target comes from a cone, and each further one is sought within 70 of the mob just
// struck. From a base of 10, the full chain is 5 hits of 10, 8 hits of 7 with rune 1, or 3 hits of
// 20 with rune 2. With no mob in the cone it draws a short bolt and returns before an echo is
// queued.
void arc(const Cast& c) {
  int32_t dmg = c.dmg(10);
  uint32_t hits = 5;
  if (c.rune == 1) {
    dmg = dmg * 7 / 10;
    hits = 8;
  } else if (c.rune == 2) {
    dmg = sat_i32(2 * int64_t{dmg});
    hits = 3;
  }
  World& w = c.w;
  const std::vector<uint32_t> first = mobs_in_cone(w, c.x, c.y, c.dx, c.dy, 200, 154);
  if (first.empty()) {
    c.fx(FX_SKILL_BOLT, c.x, c.y, c.ahead_x(40), c.ahead_y(40));
    return;
  }
  std::vector<uint32_t> done;
  done.reserve(hits);
  uint32_t target = first.front();
  int32_t cx = c.x, cy = c.y;
  for (uint32_t k = 0; k < hits; ++k) {
    // The position is read before the hit, as the next bolt and the next search start from it
    // whatever the hit does to the mob.
    const int32_t tx = w.mobs.x[target], ty = w.mobs.y[target];
    c.fx(FX_SKILL_BOLT, cx, cy, tx, ty);
    c.hit(target, dmg);
    done.push_back(target);
    cx = tx;
    cy = ty;
    if (k + 1 == hits) break;
    // Passing the mobs already struck keeps the chain from jumping back to one of them.
    const std::vector<uint32_t> next = mobs_near(w, tx, ty, 70, 1, true, done);
    if (next.empty()) break;
    target = next.front();
  }
  // The echo starts from the last mob struck, not from the caster, and keeps the original
  // direction.
  queue_echo(w, c.p, kArc, cx, cy, c.dx, c.dy);  // nothing during a replay
}

void meteor(const Cast& c) {
  const Vec2 mark = dash_target(c.w, c.x, c.y, c.dx, c.dy, 150, false);
  const int32_t v = c.dmg(40);
  if (c.rune != 1) {
    Zone z = c.zone(kZoneMeteor, mark.x, mark.y, v, 21);
    z.timer = c.rune == 2 ? 0 : 75;  // a comet chills instead of burning
    add_zone(c.w, z);
    return;
  }
  struct Drop {
    int32_t ox, oy;
    uint16_t life;
  };
  // Three smaller meteors at two fifths of the damage each, so 40 becomes 16 apiece and 48 in all.
  // Lives of 21, 29 and 37 space them 8 apart.
  static constexpr std::array<Drop, 3> kShower{{{0, -40, 21}, {-35, 22, 29}, {35, 22, 37}}};
  for (const Drop& d : kShower) {
    const Vec2 q = dash_target(c.w, sat_i32(int64_t{mark.x} + d.ox * 256), sat_i32(int64_t{mark.y} + d.oy * 256),
                               c.dx, c.dy, 0, false);
    Zone z = c.zone(kZoneMeteor, q.x, q.y, sat_i32(2 * int64_t{v} / 5), d.life);
    z.timer = 37;
    add_zone(c.w, z);
  }
}

// Damage is the floor plus 4, with floor 0 counted as 1. Rune 2 doubles after echo scaling: floor
// 6 gives 10, a 40 % replay 4, and the rune then 8. Rune 1 centres the zone on the cast point
// instead of up to 140 ahead.
void blizzard(const Cast& c) {
  int32_t d = c.scaled(sat_i32(int64_t{std::max<uint32_t>(c.w.floor, 1)} + 4));
  if (c.rune == 2) d = sat_i32(2 * int64_t{d});
  const Vec2 at_point = c.rune == 1 ? Vec2{c.x, c.y} : dash_target(c.w, c.x, c.y, c.dx, c.dy, 140, false);
  add_zone(c.w, c.zone(kZoneBlizzard, at_point.x, at_point.y, d, c.halved_in_echo(120)));
}

// A replay leaves no storm: it strikes once around the nearest mob within 110, or does nothing if
// there is none. Placement is the reverse of blizzard, as here rune 1 is the form set ahead.
void thunderstorm(const Cast& c) {
  const int32_t d = c.dmg(20);
  if (c.echo) {
    const std::optional<uint32_t> m = nearest_mob_within(c.w, c.x, c.y, 110);
    if (!m) return;
    const int32_t mx = c.w.mobs.x[*m], my = c.w.mobs.y[*m];
    // The bolt is drawn from 160 pixels above the mob; the subtraction is done in 64 bits and
    // clamped so that it cannot wrap.
    c.fx(FX_SKILL_BOLT, mx, sat_i32(int64_t{my} - 160 * 256), mx, my);
    c.blast(mx, my, 22);
    c.hit_area(mx, my, 22, d);
    return;
  }
  const Vec2 at_point = c.rune == 1 ? dash_target(c.w, c.x, c.y, c.dx, c.dy, 140, false) : Vec2{c.x, c.y};
  add_zone(c.w, c.zone(kZoneThunder, at_point.x, at_point.y, d, 105));
}

// Rune 1 doubles the damage and halves the life, from 90 to 45.
void entangle(const Cast& c) {
  int32_t d = c.dmg(3);
  if (c.rune == 1) d = sat_i32(2 * int64_t{d});
  const Vec2 at_point = dash_target(c.w, c.x, c.y, c.dx, c.dy, 140, false);
  add_zone(c.w, c.zone(kZoneVines, at_point.x, at_point.y, d, c.halved_in_echo(c.rune == 1 ? 45 : 90)));
}

// Rune 2 heals at once and leaves no zone; power 125 gives (3750 + 50) / 100 = 38, rounded to
// nearest. Of the zone forms, only rune 1 carries damage.
void grove(const Cast& c) {
  if (c.rune == 2) {
    const int32_t heal = c.scaled(sat_i32((30 * int64_t{skill_power(c.w, c.p, kGrove)} + 50) / 100));
    c.blast(c.x, c.y, 90);
    heal_players_near(c.w, c.p, c.x, c.y, 90, heal);
    return;
  }
  const int32_t d = c.rune == 1 ? c.scaled(floor_x(c.w.floor)) : 0;
  add_zone(c.w, c.zone(kZoneGrove, c.x, c.y, d, c.halved_in_echo(150)));
}

void raise_dead(const Cast& c) {
  const int32_t v = c.dmg(8);
  if (c.echo) {
    c.blast(c.x, c.y, 24);
    add_skeleton_zone(c.w, c.p, c.x, c.y, v);
    return;
  }
  c.blast(c.x, c.y, 44);
  if (c.rune == 1) {
    // One skeleton at two and a half times the damage, so 8 becomes 20. The product is made in 64
    // bits to avoid overflow.
    ring_skeleton_zones(c.w, c.p, c.x, c.y, sat_i32(int64_t{v} * 250 / 100), 1);
    return;
  }
  const ClassBuild& b = c.w.classes[c.p];
  const uint32_t army = b.effective_rank(kBoneArmy);
  // Two ranks of Bone Army add one skeleton and an odd rank adds nothing: rank 3 with Lich gives 3
  // + 1 + 1 = 5.
  const uint32_t n = 3 + army / 2 + (b.has_rank(kLich) ? 1 : 0);
  ring_skeleton_zones(c.w, c.p, c.x, c.y, v, n);
}

// A replay makes one direct hit and returns before the clearing, so it leaves existing zones
// alone. In a normal cast the clearing comes before the adds and so cannot touch the new pair.
void summon_wraiths(const Cast& c) {
  const int32_t d = c.dmg(10);
  if (c.echo) {
    const std::optional<uint32_t> m = nearest_mob_within(c.w, c.x, c.y, 170);
    if (!m) return;
    c.fx(FX_SKILL_BOLT, c.x, c.y, c.w.mobs.x[*m], c.w.mobs.y[*m]);
    c.hit(*m, d);
    return;
  }
  c.blast(c.x, c.y, 30);
  clear_owner_kind11_zones(c.w, c.p);
  Zone first = c.zone(kZoneWraith, c.x, c.y, d, 450);
  // Copied before anything is changed, so the two differ only in timer and side.
  Zone second = first;
  second.timer = 13;  // shoots 12 ticks after the first
  second.side = 1;    // circles opposite it
  add_zone(c.w, first);
  add_zone(c.w, second);
}

}  // namespace

// Ids without a case fall through to no effect.
void cast_wizard(const Cast& c) {
  switch (c.s) {
    case kFireBolt: fire_bolt(c); break;
    case kFrostCone: frost_cone(c); break;
    case kArc: arc(c); break;
    case kMeteor: meteor(c); break;
    case kBlizzard: blizzard(c); break;
    case kThunderstorm: thunderstorm(c); break;
    case kEntangle: entangle(c); break;
    case kGrove: grove(c); break;
    case kRaiseDead: raise_dead(c); break;
    case kSummonWraiths: summon_wraiths(c); break;
    default: break;
  }
}

}  // namespace zun
