/*
 * Moves, times and resolves the lasting skill effects held in `w.zones`. The add functions append
 * records and make room under the limits; `step_zones` then hands each zone to `walk_zones`, which
 * ages a copy and passes it through `act` to the handler for its kind. A handler changes that
 * copy, strikes mobs through the world and sets `remove` when the zone is spent. Strikes and
 * echoes can add or drop zones while a handler runs, so handlers must work through the copy and
 * never hold an index or reference into the list.
 */
#include "sim/class/zone.hpp"

#include <algorithm>

#include "sim/class/build_ops.hpp"
#include "sim/class/cast.hpp"
#include "sim/class/class_tables.hpp"
#include "sim/class/echo.hpp"
#include "sim/core/check.hpp"
#include "sim/mobs/mob_grid.hpp"
#include "sim/player/movement.hpp"
#include "sim/world/world.hpp"

namespace zun {

namespace {

// Lives count zone phases: the walk takes one off before each act and removes the zone when it
// reaches 0.
constexpr uint16_t kTrapLife = 600;
constexpr uint16_t kSkeletonLife = 360;
constexpr uint16_t kEchoSkeletonLife = 180;
constexpr uint32_t kAreaResults = 1024;

// Squared radius in position units, 256 to the px. 20 px is 5120 units, squared 26,214,400; 220 px
// already exceeds 32 bits, hence the widening before each product.
int64_t radius2(int32_t r_px) { return int64_t{r_px} * 256 * int64_t{r_px} * 256; }

// New zones are appended and others keep their order, so the first match is also the oldest one.
void remove_first(World& w, auto pred) {
  const auto it = std::find_if(w.zones.begin(), w.zones.end(), pred);
  if (it != w.zones.end()) w.zones.erase(it);
}

// The offset goes through `slide_move` on the grid instead of being added directly, so walls are
// taken into account. Any `dir` is accepted because it wraps at 8.
Vec2 ring_point(const World& w, int32_t x, int32_t y, uint32_t dir) {
  const Vec2 d = kDirections[dir % 8];
  return slide_move(w.grid, x, y, d.x * 18, d.y * 18);
}

}  // namespace

int32_t zone_reach_px(uint8_t kind, uint8_t rune) {
  switch (kind) {
    case kZoneBolt: return rune == 2 ? 54 : 36;
    case kZoneMeteor: return 76;
    case kZoneBlizzard: return rune == 2 ? 40 : 80;
    case kZoneThunder: return 22;
    case kZoneTrap: return 50;
    case kZoneSpin: return rune == 1 ? 80 : 64;
    case kZoneSmoke: return rune == 2 ? 105 : 70;
    case kZoneFlask: return 62;
    case kZoneVines: return rune == 2 ? 96 : 64;
    case kZoneGrove: return 90;
    case kZoneSkeleton: return 36;
    case kZoneWraith: return 26;
    default: return 0;
  }
}

// ---- the list and its limits ----

void add_zone(World& w, const Zone& z) {
  // The front of the list is the oldest zone, whoever owns it. During the zone phase that can be
  // the one now acting, which `walk_zones` detects by its missing mark.
  if (w.zones.size() >= kMaxZones) w.zones.erase(w.zones.begin());
  w.zones.push_back(z);
  // A record arriving with a walk mark would be skipped by the walk, so the mark is cleared here
  // whatever the caller passed.
  w.zones.back().walk = kWalkNone;
}

int32_t skeleton_health(const World& w, uint8_t p) { return skeleton_max_hp(w, p); }

void add_owner_zone(World& w, uint8_t p, int32_t x, int32_t y, int32_t damage) {
  auto trap_of_p = [p](const Zone& z) { return z.kind == kZoneTrap && z.owner == p; };
  const size_t limit = at(w.classes, p).has_rank(kMinefield) ? 8 : 3;
  // Making room comes before the append: with a limit of 3 and three traps down, one goes, two
  // stay and the new one makes three.
  if (static_cast<size_t>(std::count_if(w.zones.begin(), w.zones.end(), trap_of_p)) >= limit)
    remove_first(w, trap_of_p);
  // Age stays 0 here, which starts the arming delay in `act_trap`.
  Zone z;
  z.x = x;
  z.y = y;
  z.damage = damage;
  z.life = kTrapLife;
  z.owner = p;
  z.skill = kBladeTrap;
  z.kind = kZoneTrap;
  add_zone(w, z);
}

void ring_skeleton_zones(World& w, uint8_t p, int32_t x, int32_t y, int32_t damage, uint32_t n) {
  // Clearing first leaves just the new ring. It erases directly, so the replaced skeletons do not
  // go through `corpse_explosion`.
  clear_owner_skeletons(w, p);
  const int64_t full = skeleton_health(w, p);
  // The tripled health is computed in 64 bits and then clamped to the 32-bit field.
  const int32_t health = sat_i32(rune_of(w, p, kRaiseDead) == 1 ? 3 * full : full);
  for (uint32_t k = 0; k < n; ++k) {
    // Spreads n skeletons over the eight directions, starting at 1: n = 4 gives 1, 3, 5, 7 and n =
    // 3 gives 1, 3, 6. With n = 0 the loop never runs, so there is no division by zero.
    const uint32_t dir = (8 * k / n + 1) % 8;
    const Vec2 at_point = ring_point(w, x, y, dir);
    Zone z;
    z.x = at_point.x;
    z.y = at_point.y;
    z.damage = damage;
    z.health = health;
    z.life = kSkeletonLife;
    z.owner = p;
    // The third skeleton gets 12, and since `act_skeleton` holds back while the timer reads 2 or
    // more, it can first strike on its twelfth act.
    z.timer = static_cast<uint8_t>(std::min<uint32_t>(6 * k, 255));  // staggers the first attacks
    z.side = static_cast<uint8_t>(dir);
    z.skill = kRaiseDead;
    z.kind = kZoneSkeleton;
    add_zone(w, z);
  }
}

void add_skeleton_zone(World& w, uint8_t p, int32_t x, int32_t y, int32_t damage) {
  auto echo_skeleton_of_p = [p](const Zone& z) {
    return z.kind == kZoneSkeleton && z.owner == p && z.echoes == kZoneFromEcho;
  };
  if (std::count_if(w.zones.begin(), w.zones.end(), echo_skeleton_of_p) >= 2) remove_first(w, echo_skeleton_of_p);
  // A non-zero `echo_power` means an echo is being replayed; it halves the life below and sets the
  // mark that the limit of two counts.
  const bool replay = w.echo_power != 0;
  Zone z;
  z.x = x;
  z.y = y;
  z.damage = damage;
  // At least 1, because `act_skeleton` removes a skeleton whose health is below 1; a full health
  // of 2 would otherwise divide to 0.
  z.health = std::max(1, skeleton_health(w, p) / 3);
  z.life = replay ? kEchoSkeletonLife : kSkeletonLife;
  z.owner = p;
  z.echoes = replay ? kZoneFromEcho : 0;
  z.skill = kRaiseDead;
  z.kind = kZoneSkeleton;
  add_zone(w, z);
}

void clear_owner_skeletons(World& w, uint8_t p) {
  std::erase_if(w.zones, [p](const Zone& z) { return z.kind == kZoneSkeleton && z.owner == p; });
}

void clear_owner_kind11_zones(World& w, uint8_t p) {
  std::erase_if(w.zones, [p](const Zone& z) { return z.kind == kZoneWraith && z.owner == p; });
}

// Keeps the surviving minions' health, age and timers; only their place and velocity change.
void regroup_minions(World& w) {
  // The owner range test must come before the player lookup it guards. The loop below relies on
  // this pass having dropped every zone with an owner out of range.
  std::erase_if(w.zones, [&](const Zone& z) {
    const bool minion = z.kind == kZoneSkeleton || z.kind == kZoneWraith;
    return !minion || z.owner >= kPlayers || !w.players[z.owner].present;
  });
  for (size_t i = 0; i < w.zones.size(); ++i) {
    Zone& z = w.zones[i];
    const PlayerSlot& o = w.players[z.owner];
    // The index runs over all owners' minions. Steps of 3 modulo 8 give 1, 4, 7, 2, 5, 0, 3, 6, so
    // eight neighbours in the list take eight different directions.
    const Vec2 q = ring_point(w, o.x, o.y, static_cast<uint32_t>(1 + 3 * i));
    z.x = q.x;
    z.y = q.y;
    z.vx = 0;
    z.vy = 0;
  }
}

// ---- mob searches ----

std::optional<uint32_t> nearest_mob_within(const World& w, int32_t x, int32_t y, int32_t r) {
  const MobGrid& g = w.mob_grid;
  // Cell c ends where cell c + 1 starts, so the table needs one entry more than there are cells. A
  // grid not yet filled yields no mob.
  if (g.columns <= 0 || g.rows <= 0 || g.cell_start.size() < static_cast<size_t>(g.columns) * g.rows + 1)
    return std::nullopt;
  const MobTable& t = w.mobs;
  const int64_t lim = radius2(r);
  const int64_t tx = x / kUnitsPerTile, ty = y / kUnitsPerTile;
  // One ring for each 16 px, plus one because the point may lie anywhere inside its tile: 170 px
  // gives 10 + 1 = 11.
  const int64_t rings = int64_t{r} / 16 + 1;
  std::optional<uint32_t> best;
  int64_t best_d2 = 0;

  auto visit_cell = [&](int64_t cx, int64_t cy) {
    if (cx < 0 || cy < 0 || cx >= g.columns || cy >= g.rows) return;
    const size_t c = static_cast<size_t>(cy) * static_cast<size_t>(g.columns) + static_cast<size_t>(cx);
    for (uint32_t s = g.cell_start[c]; s < g.cell_start[c + 1]; ++s) {
      const uint32_t m = g.slot_mob[s];
      // A row can still be listed in the grid after its mob has died, for example from an earlier
      // strike in this phase.
      if (at(t.alive, m) == 0) continue;
      const int64_t d2 = dist2(t.x[m], t.y[m], x, y);
      if (d2 > lim) continue;
      // Breaking ties by row makes the answer independent of the order in which cells are visited.
      const bool better = !best || d2 < best_d2 || (d2 == best_d2 && m < *best);
      // The line test runs only for a mob that would win. A hidden mob never becomes `best`, so a
      // farther visible one can still be found.
      if (better && w.grid.line_clear(x, y, t.x[m], t.y[m])) {
        best = m;
        best_d2 = d2;
      }
    }
  };

  for (int64_t j = 0; j <= rings; ++j) {
    // Every point of ring j is more than j - 1 tiles away, so once the best is nearer than that,
    // no later ring can beat or tie it. Below j = 2 this bound says nothing useful.
    if (j >= 2 && best) {
      const int64_t near = (j - 1) * kUnitsPerTile;
      if (best_d2 < near * near) break;
    }
    if (j == 0) {
      visit_cell(tx, ty);
      continue;
    }
    for (int64_t cx = tx - j; cx <= tx + j; ++cx) {
      visit_cell(cx, ty - j);
      visit_cell(cx, ty + j);
    }
    // The two rows above already covered the corners, so the columns leave them out. Ring 2 visits
    // 10 cells in rows and 6 in columns, 16 in all, none twice.
    for (int64_t cy = ty - j + 1; cy <= ty + j - 1; ++cy) {
      visit_cell(tx - j, cy);
      visit_cell(tx + j, cy);
    }
  }
  return best;
}

bool any_mob_within(const World& w, int32_t x, int32_t y, int32_t r) {
  const MobGrid& g = w.mob_grid;
  const grid_detail::Window win = grid_detail::window_of(g, x, y, r);
  const int64_t lim = radius2(r);
  const MobTable& t = w.mobs;
  for (int32_t ty = win.ty0; ty <= win.ty1; ++ty) {
    const size_t base = static_cast<size_t>(ty) * static_cast<size_t>(g.columns);
    // Cells of one grid row lie next to each other in `slot_mob`, so a single run from the first
    // cell's start to the last cell's end covers the row.
    for (uint32_t s = g.cell_start[base + static_cast<size_t>(win.tx0)];
         s < g.cell_start[base + static_cast<size_t>(win.tx1) + 1]; ++s) {
      const uint32_t m = g.slot_mob[s];
      if (at(t.alive, m) != 0 && dist2(t.x[m], t.y[m], x, y) <= lim) return true;
    }
  }
  return false;
}

// ---- the zone phase ----

namespace {

// What one act needs. `life_before` is the life before this phase's decrement, so a value of 1
// marks the last act; `remove` goes back to the walk as its answer.
struct Act {
  World& w;
  Zone& z;     // the working copy
  uint8_t rune = 0;
  uint16_t life_before = 0;
  bool remove = false;

  HitSource source() const { return {z.owner, HitKind::Skill, z.skill}; }
  void fx(uint8_t kind, int32_t x, int32_t y, int32_t a, int32_t b) const {
    push_event(w, GameEvent{w.tick, x, y, a, b, z.owner, z.skill, kind});
  }
  // The member hides the free function of the same name, so the `zun::` is required to reach it.
  uint32_t hit_area(int32_t x, int32_t y, int32_t r) const { return zun::hit_area(w, x, y, r, z.damage, source()); }
  void hit(uint32_t m) const {
    if (w.mobs.alive[m] != 0) hit_mob(w, m, z.damage, source());
  }
  void chill_near(int32_t r, uint8_t t) const {
    ScratchRows near(w.scratch);
    mobs_near_into(w, z.x, z.y, r, kAreaResults, false, {}, near.vec());
    for (uint32_t m : near) chill_mob(w, m, t);
  }
  void afflict_near(int32_t r, uint8_t t) const { zun::afflict_near(w, z.x, z.y, r, t, z.owner, z.skill); }
  const PlayerSlot& owner() const { return at(w.players, z.owner); }
  void follow_owner() {
    z.x = owner().x;
    z.y = owner().y;
  }
};

// Flies one step per act and bursts on a wall, near a mob, or on its last act.
void act_bolt(Act& a) {
  Zone& z = a.z;
  const int64_t nx = int64_t{z.x} + z.vx, ny = int64_t{z.y} + z.vy;
  // Negative positions are tested before dividing, since division rounds toward zero and -1 would
  // count as tile 0.
  const bool blocked = nx < 0 || ny < 0 ||
                       a.w.grid.tile(static_cast<int32_t>(nx / kUnitsPerTile),
                                     static_cast<int32_t>(ny / kUnitsPerTile)) != kTileFloor;
  // A blocked bolt does not take the step; it bursts at its last free position.
  if (!blocked) {
    z.x = static_cast<int32_t>(nx);
    z.y = static_cast<int32_t>(ny);
    if (a.life_before >= 2 && !any_mob_within(a.w, z.x, z.y, 11)) return;
  }
  const int32_t r = zone_reach_px(kZoneBolt, a.rune);
  a.fx(FX_SKILL_BLAST, z.x, z.y, r, z.skill);
  // A bolt's `timer` is not a countdown: it carries the strength handed to the affliction.
  afflict_area(a.w, z.x, z.y, r, z.timer, z.owner, HitKind::Skill, z.skill);
  a.hit_area(z.x, z.y, r);
  echo_cast(a.w, z, z.x, z.y);
  a.remove = true;
}

void act_meteor(Act& a) {
  Zone& z = a.z;
  // Waits until the last act: a life of 3 is seen as 3, 2, 1, and the strike falls on the third.
  if (a.life_before >= 2) return;
  const int32_t r = zone_reach_px(kZoneMeteor, a.rune);
  a.fx(FX_SKILL_BLAST, z.x, z.y, r, z.skill);
  if (a.rune == 2)
    chill_area(a.w, z.x, z.y, r, 75);
  else
    afflict_area(a.w, z.x, z.y, r, z.timer, z.owner, HitKind::Skill, z.skill);
  a.hit_area(z.x, z.y, r);
  knock_back(a.w, z.x, z.y, r, 14);
  echo_cast(a.w, z, z.x, z.y);
  a.remove = true;
}

void act_blizzard(Act& a) {
  Zone& z = a.z;
  // Only this form is tied to its owner; the others stay put and go on when the owner is down.
  if (a.rune == 1) {
    if (!a.owner().standing()) {
      a.remove = true;
      return;
    }
    a.follow_owner();
  }
  // Age is raised before the act, so the first strike comes at age 10, not on arrival.
  if (z.age % 10 != 0) return;
  const int32_t r = zone_reach_px(kZoneBlizzard, a.rune);
  a.chill_near(r, 30);
  a.hit_area(z.x, z.y, r);
}

void act_thunder(Act& a) {
  Zone& z = a.z;
  if (!a.owner().standing()) {
    a.remove = true;
    return;
  }
  const bool eye = a.rune == 1;
  if (!eye) a.follow_owner();
  const uint16_t period = eye ? 5 : 7;
  if (z.age % period != 0) return;
  ScratchRows near(a.w.scratch);
  mobs_near_into(a.w, z.x, z.y, eye ? 110 : 220, 8, true, {}, near.vec());
  // Needed before the next line, where an empty list would mean a remainder by zero.
  if (near.empty()) return;
  // Takes turns among the mobs found without a random draw: at age 21 with period 7 the turn is 3,
  // which picks entry 3 of 8 or entry 1 of 2.
  const uint32_t m = near[(z.age / period) % near.size()];
  // The position is copied before the strikes, so the effects, the hit and the echo all use one
  // spot even if the mob dies.
  const int32_t mx = a.w.mobs.x[m], my = a.w.mobs.y[m];
  a.fx(FX_SKILL_BOLT, mx, sat_i32(int64_t{my} - 160 * 256), mx, my);
  const int32_t r = zone_reach_px(kZoneThunder, a.rune);
  a.fx(FX_SKILL_BLAST, mx, my, r, z.skill);
  if (a.rune == 2) chill_area(a.w, mx, my, r, 30);
  a.hit_area(mx, my, r);
  echo_cast(a.w, z, mx, my);
}

void act_trap(Act& a) {
  Zone& z = a.z;
  // Ages 1 to 11 do nothing. After that a mob within 20 px sets it off, even behind a wall,
  // because this search has no line test.
  if (z.age < 12 || !any_mob_within(a.w, z.x, z.y, 20)) return;  // arming, or waiting
  const int32_t r = zone_reach_px(kZoneTrap, a.rune);
  a.fx(FX_SKILL_BLAST, z.x, z.y, r, z.skill);
  echo_cast(a.w, z, z.x, z.y);
  if (a.rune == 2) {
    chill_area(a.w, z.x, z.y, r, 45);
    a.hit_area(z.x, z.y, r);
    knock_back(a.w, z.x, z.y, r, 40);
  } else {
    a.afflict_near(r, 30);
    a.hit_area(z.x, z.y, r);
  }
  a.remove = true;
}

void act_spin(Act& a) {
  Zone& z = a.z;
  if (!a.owner().standing()) {
    a.remove = true;
    return;
  }
  a.follow_owner();
  if (z.age % 6 != 0) return;
  const int32_t r = zone_reach_px(kZoneSpin, a.rune);
  const uint32_t n = a.hit_area(z.x, z.y, r);
  whirl_mobs(a.w, z.owner, z.x, z.y, r, a.rune, n);
  echo_cast(a.w, z, z.x, z.y);
}

void act_smoke(Act& a) {
  Zone& z = a.z;
  if (z.age % 8 != 0) return;
  const int32_t r = zone_reach_px(kZoneSmoke, a.rune);
  ScratchRows near(a.w.scratch);
  mobs_near_into(a.w, z.x, z.y, r, kAreaResults, false, {}, near.vec());
  // Smoke deals no direct damage; rune form 1 adds an affliction to the slowing.
  for (uint32_t m : near) {
    chill_mob(a.w, m, 20);
    if (a.rune == 1) afflict_mob(a.w, m, 16, z.owner, z.skill);
  }
}

void act_flask(Act& a) {
  Zone& z = a.z;
  // Flies during ages 1 to 12, so the landing below happens after the twelfth step.
  if (z.age < 13) {
    z.x = sat_i32(int64_t{z.x} + z.vx);
    z.y = sat_i32(int64_t{z.y} + z.vy);
  }
  const int32_t r = zone_reach_px(kZoneFlask, a.rune);
  if (z.age == 12) {
    z.vx = 0;
    z.vy = 0;
    a.fx(FX_SKILL_BLAST, z.x, z.y, r, z.skill);
    echo_cast(a.w, z, z.x, z.y);
    // The damage value selects the form: with damage it bursts once and goes, with 0 it stays and
    // afflicts at ages 22, 32 and so on.
    if (z.damage >= 1) {
      a.afflict_near(r, 20);
      a.hit_area(z.x, z.y, r);
      a.remove = true;
    }
    return;
  }
  if (z.age > 12 && (z.age - 12) % 10 == 0) a.afflict_near(r, 20);
}

void act_vines(Act& a) {
  Zone& z = a.z;
  // Strikes at ages 1, 11, 21, so unlike the blizzard it hits on its first act.
  if (z.age % 10 != 1) return;
  const int32_t r = zone_reach_px(kZoneVines, a.rune);
  a.chill_near(r, 24);
  a.hit_area(z.x, z.y, r);
}

void act_grove(Act& a) {
  Zone& z = a.z;
  if (z.age % 15 != 0) return;
  const int32_t r = zone_reach_px(kZoneGrove, a.rune);
  if (z.damage >= 1) a.hit_area(z.x, z.y, r);
  // 3 percent of the skill power, rounded to nearest: 120 gives (360 + 50) / 100 = 4.
  const int32_t heal = sat_i32((3 * int64_t{skill_power(a.w, z.owner, z.skill)} + 50) / 100);
  heal_players_near(a.w, z.owner, z.x, z.y, r, heal);
}

void act_skeleton(Act& a) {
  Zone& z = a.z;
  World& w = a.w;
  // Presence is enough: skeletons fight on while their owner is down.
  if (z.health < 1 || !a.owner().present) {
    a.remove = true;
    return;
  }
  const ClassBuild& b = w.classes[z.owner];
  const uint8_t bond = static_cast<uint8_t>(std::min<uint32_t>(uint32_t{b.ranks[kGraveBond]} + b.bonus_ranks[kGraveBond], 255));
  if (z.age % 30 == 0 && bond != 0) {
    const int64_t g = std::min<int64_t>(int64_t{bond} + b.class_bonus[2], 255);
    const int64_t full = skeleton_health(w, z.owner);
    // Regrows 2 percent of full health per point, at least 1: full 200 and g = 3 give 12. The cap
    // is the larger of full and current health, so the tripled form is not cut down.
    z.health = sat_i32(std::min<int64_t>(std::max<int64_t>(full, z.health),
                                         int64_t{z.health} + std::max<int64_t>(1, g * full / 50)));
  }
  const uint8_t t = z.timer;
  z.timer = t > 0 ? static_cast<uint8_t>(t - 1) : 0;

  const std::optional<uint32_t> m = nearest_mob_within(w, z.x, z.y, 170);
  // Without a visible mob the owner is the goal.
  int64_t tx = a.owner().x, ty = a.owner().y;
  if (m) {
    tx = w.mobs.x[*m];
    ty = w.mobs.y[*m];
  }
  const int64_t ox = tx - z.x, oy = ty - z.y;
  const int64_t d2 = ox * ox + oy * oy;
  // 4864 units are 19 px, the striking distance.
  if (m && d2 <= int64_t{4864} * 4864) {
    z.vx = 0;
    z.vy = 0;
    z.side = heading_octant(ox, oy);
    if (t >= 2) return;
    // Set after the countdown above, so the next strike comes 18 acts later.
    z.timer = 18;
    push_event(w, GameEvent{w.tick, static_cast<int32_t>(tx), static_cast<int32_t>(ty), 10, kRaiseDead, z.owner,
                            z.skill, FX_SKILL_BLAST});
    a.hit(*m);
    echo_cast(w, z, static_cast<int32_t>(tx), static_cast<int32_t>(ty));
    return;
  }
  // A mob is always approached; the owner only when farther than the reach, which keeps idle
  // skeletons from crowding in.
  if (m || d2 > radius2(zone_reach_px(kZoneSkeleton, a.rune))) {
    const Vec2 u = normalize256(ox, oy);
    const Vec2 n = slide_move(w.grid, z.x, z.y, u.x * 896 / 256, u.y * 896 / 256);
    // Stores the distance really covered, so a skeleton held by a wall shows no velocity.
    z.vx = n.x - z.x;
    z.vy = n.y - z.y;
    z.x = n.x;
    z.y = n.y;
    z.side = heading_octant(ox, oy);
    return;
  }
  z.vx = 0;
  z.vy = 0;
}

void act_wraith(Act& a) {
  Zone& z = a.z;
  World& w = a.w;
  if (!a.owner().present) {
    a.remove = true;
    return;
  }
  // The factor is 256/240 in fixed point, so one turn takes 240 ticks: age 120 gives 128, half a
  // turn. An odd `side` starts on the opposite side.
  const uint8_t heading = static_cast<uint8_t>((uint64_t{z.age} * 8947849 / (uint64_t{1} << 23) + 128u * z.side) % 256);
  const Vec2 off = direction_vector(heading, zone_reach_px(kZoneWraith, a.rune));
  const int64_t px = int64_t{a.owner().x} + off.x, py = int64_t{a.owner().y} + off.y;
  // Covers a quarter of the gap each act, so the wraith eases toward its orbit; a gap under 4
  // units gives no step. No wall test is made.
  const int32_t sx = static_cast<int32_t>((px - z.x) / 4), sy = static_cast<int32_t>((py - z.y) / 4);
  z.x = sat_i32(int64_t{z.x} + sx);
  z.y = sat_i32(int64_t{z.y} + sy);
  z.vx = sx;
  z.vy = sy;

  const uint8_t t = z.timer;
  z.timer = t > 0 ? static_cast<uint8_t>(t - 1) : 0;
  if (t >= 2) return;
  const std::optional<uint32_t> m = nearest_mob_within(w, z.x, z.y, 170);
  if (!m) return;
  z.timer = 27;
  const int32_t mx = w.mobs.x[*m], my = w.mobs.y[*m];
  a.fx(FX_SKILL_BOLT, z.x, z.y, mx, my);
  if (a.rune == 1) {
    PlayerSlot& o = w.players[z.owner];
    if (o.standing() && o.hp < o.max_hp) {
      o.hp += 1;
      push_event(w, GameEvent{w.tick, o.x, o.y, 1, 0, z.owner, 0, FX_HEAL});
    }
  }
  if (a.rune == 2) chill_mob(w, *m, 30);
  a.hit(*m);
  echo_cast(w, z, mx, my);
}

void act(Act& a) {
  switch (a.z.kind) {
    case kZoneBolt: act_bolt(a); break;
    case kZoneMeteor: act_meteor(a); break;
    case kZoneBlizzard: act_blizzard(a); break;
    case kZoneThunder: act_thunder(a); break;
    case kZoneTrap: act_trap(a); break;
    case kZoneSpin: act_spin(a); break;
    case kZoneSmoke: act_smoke(a); break;
    case kZoneFlask: act_flask(a); break;
    case kZoneVines: act_vines(a); break;
    case kZoneGrove: act_grove(a); break;
    case kZoneSkeleton: act_skeleton(a); break;
    case kZoneWraith: act_wraith(a); break;
    // An unknown kind does nothing and simply runs out its life.
    default: break;
  }
}

// A removed skeleton of an owner with Corpse Explosion bursts where it stood.
void corpse_explosion(World& w, const Zone& z) {
  // The walk calls this for every removal it makes, so other kinds must be turned away here.
  if (z.kind != kZoneSkeleton || z.owner >= kPlayers || !w.players[z.owner].present) return;
  if (rune_of(w, z.owner, kRaiseDead) != 2) return;
  push_event(w, GameEvent{w.tick, z.x, z.y, 50, 22, z.owner, 22, FX_SKILL_BLAST});
  // Never below 15; a floor scale of 250 percent gives 3750 / 100 = 37.
  const int32_t d = sat_i32(std::max<int64_t>(15, 15 * floor_scale_pct(w.floor) / 100));
  hit_area(w, z.x, z.y, 50, d, HitSource{z.owner, HitKind::Skill, kRaiseDead});
}

}  // namespace

void step_zones(World& w) {
  walk_zones(
      w,
      [](World& world, Zone& z, uint16_t life_before) {
        // The rune is looked up for every act, so a changed rune alters zones that are already
        // out.
        Act a{world, z, rune_of(world, z.owner, z.skill), life_before};
        act(a);
        return a.remove;
      },
      corpse_explosion);
}

void phase_zones(World& w) { step_zones(w); }

}  // namespace zun
