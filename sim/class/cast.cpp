/*
 * Turns the players' cast masks into skill casts and holds the arithmetic, target search and
 * mob-moving helpers those casts share. phase_casts walks players and bar slots, cast_skill fills
 * a Cast with position, direction and rune form and hands it to one of two class dispatchers, and
 * bar_echo_point then finds where an echo lands for the skills that have one. An echoed cast
 * brings its own point and direction instead of the player's. Directions have length 256 and a
 * pixel is 256 units, so direction times pixels gives units.
 */
#include "sim/class/cast.hpp"

#include <algorithm>

#include "sim/class/class_tables.hpp"
#include "sim/class/echo.hpp"
#include "sim/class/skills.hpp"
#include "sim/core/check.hpp"
#include "sim/mobs/mob_grid.hpp"
#include "sim/player/movement.hpp"
#include "sim/world/world.hpp"

namespace zun {

namespace {

constexpr uint8_t kFirstBossKind = 10;
// The highest active skill id, Summon Wraiths; a higher id ends after its cast event.
constexpr uint8_t kLastCastable = 38;
// The last skill id, so a bar slot holding 255 is skipped.
constexpr uint8_t kBarSkillLimit = 50;
constexpr uint32_t kConeResults = 512;
constexpr uint32_t kAreaResults = 1024;

int32_t clamp_i32(int64_t v) { return sat_i32(v); }

bool is_boss(const World& w, uint32_t m) { return w.mobs.kind[m] >= kFirstBossKind; }

// Moves mob m by (mx, my) units with the player movement's wall slide.
void slide_mob(World& w, uint32_t m, int64_t mx, int64_t my) {
  const Vec2 n = slide_move(w.grid, w.mobs.x[m], w.mobs.y[m], clamp_i32(mx), clamp_i32(my));
  w.mobs.x[m] = n.x;
  w.mobs.y[m] = n.y;
}

// Where the echo of a bar cast lands; nothing for the skills whose zones or chain echo instead.
std::optional<Vec2> bar_echo_point(const World& w, uint8_t p, uint8_t s, Vec2 d) {
  // Read after the cast has run, so x and y are where the cast left the player, while d is the aim
  // taken before it.
  const PlayerSlot& pl = w.players[p];
  const uint8_t r = rune_of(w, p, s);
  const Vec2 at{pl.x, pl.y};
  auto ahead = [&](int32_t px) {
    return Vec2{clamp_i32(int64_t{pl.x} + int64_t{d.x} * px), clamp_i32(int64_t{pl.y} + int64_t{d.y} * px)};
  };
  switch (s) {
    case kWhirlwind: case kBloodrage: case kRallyingCry: case kVanish: case kShadowstep: case kSmokeBomb:
    case kGrove:
      return at;
    case kShieldBash:
      if (r == 1) return at;
      return r == 2 ? walk_line(w, pl.x, pl.y, d.x, d.y, 200) : ahead(70);
    // Measured from the previous position, because x and y may already be the end of the charge
    // and would put the echo a second dash further on.
    case kCharge: return walk_line(w, pl.prev_x, pl.prev_y, d.x, d.y, 140);
    case kSunder: return walk_line(w, pl.x, pl.y, d.x, d.y, r == 1 ? 120 : 220);
    case kVenomFan:
      if (r == 1) return at;
      return ahead(r == 2 ? 130 : 80);
    case kFrostCone:
      if (r == 1) return at;
      return r == 2 ? walk_line(w, pl.x, pl.y, d.x, d.y, 220) : ahead(110);
    case kBlizzard:
      if (r == 1) return at;
      return dash_target(w, pl.x, pl.y, d.x, d.y, 140, false);
    case kEntangle: return dash_target(w, pl.x, pl.y, d.x, d.y, 140, false);
    default: return std::nullopt;
  }
}

}  // namespace

// ---- shared numbers ----

int64_t floor_scale_pct(uint32_t floor) {
  const int64_t f = std::max<int64_t>(floor, 1);
  // Divides without remainder: floor 1 gives 100 and floor 10 gives 280.
  return (100 * f + 400) / 5;
}

int32_t floor_base(uint32_t floor, int32_t k) {
  // A k of 15 on floor 10 becomes 280 x 15 / 100 = 42.
  return clamp_i32(std::max<int64_t>(k, floor_scale_pct(floor) * k / 100));
}

int32_t floor_x(uint32_t floor) {
  const int64_t f = std::max<int64_t>(floor, 1);
  // Floor 1 gives 500 / 125 = 4, floor 10 gives 1400 / 125 = 11 after truncation.
  return clamp_i32(std::max<int64_t>(4, (100 * f + 400) / 125));
}

Vec2 rotate256(int32_t dx, int32_t dy, int32_t cos, int32_t sin) {
  // Multiplies in 64 bits, then truncates toward zero: (256, 0) turned by (181, 181), an eighth of
  // a circle, gives (181, 181).
  return {clamp_i32((int64_t{cos} * dx - int64_t{sin} * dy) / 256),
          clamp_i32((int64_t{sin} * dx + int64_t{cos} * dy) / 256)};
}

uint8_t rune_of(const World& w, uint8_t p, uint32_t s) {
  const ClassBuild& b = at(w.classes, p);
  return s < b.runes.size() ? b.runes[s] : 0;
}

Vec2 aim_of(const World& w, uint8_t p) {
  const PlayerSlot& s = at(w.players, p);
  const Vec2 d = normalize256(s.aim_x, s.aim_y);
  // Without an aim the cast goes along +x, so directional skills are not left with a zero vector.
  return d == Vec2{0, 0} ? Vec2{256, 0} : d;
}

// ---- target helpers ----

std::vector<uint32_t> mobs_in_cone(const World& w, int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t r,
                                   int32_t c) {
  std::vector<uint32_t> out = mobs_near(w, x, y, r, kConeResults, true);
  std::erase_if(out, [&](uint32_t m) {
    const int64_t ox = int64_t{w.mobs.x[m]} - x, oy = int64_t{w.mobs.y[m]} - y;
    const int64_t len = static_cast<int64_t>(isqrt(static_cast<uint64_t>(ox * ox + oy * oy)));
    // The dot product is |o| x 256 x cos(angle), so c is the cosine of the half angle times 256;
    // 181 means 45 degrees. An offset of (2560, 2560) against (256, 0) gives 655360 >= 3620 x 181
    // = 655220 and stays. A mob exactly on the origin compares 0 with 0 and stays too.
    return ox * dx + oy * dy < len * c;
  });
  return out;
}

std::vector<uint32_t> mobs_on_segment(const World& w, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t dx,
                                      int32_t dy, int32_t width) {
  const int64_t sx = int64_t{x1} - x0, sy = int64_t{y1} - y0;
  const int64_t len = static_cast<int64_t>(isqrt(static_cast<uint64_t>(sx * sx + sy * sy)));  // units
  const int32_t mx = clamp_i32((int64_t{x0} + x1) / 2), my = clamp_i32((int64_t{y0} + y1) / 2);
  // One circle around the midpoint covers the whole strip: a 100 px segment of width 10 searches
  // 10 + 50 + 6 = 66 px. The exact strip test follows below.
  const int32_t reach = clamp_i32(int64_t{width} + len / 256 / 2 + 6);
  std::vector<uint32_t> out = mobs_near(w, mx, my, reach, kAreaResults, false);
  const int64_t side_lim = (int64_t{width} + 6) * 256;
  std::erase_if(out, [&](uint32_t m) {
    const int64_t ox = int64_t{w.mobs.x[m]} - x0, oy = int64_t{w.mobs.y[m]} - y0;
    const int64_t along = ox * dx + oy * dy;
    const int64_t cross = ox * dy - oy * dx;
    const int64_t off = (cross < 0 ? -cross : cross) / 256;
    // along is the distance down the line times 256, so -255 forgives less than one unit behind
    // the start. The direction comes in separately from the end points, so a segment of zero
    // length still has a defined strip.
    return !(along >= -255 && along / 256 <= len && off <= side_lim);
  });
  // Row order replaces the search order, so effects are applied in an order that does not depend
  // on distance.
  std::sort(out.begin(), out.end());
  return out;
}

Vec2 walk_line(const World& w, int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t d) {
  return dash_target(w.grid, 0, x, y, dx, dy, d, true);
}

Vec2 walk_to_wall(const World& w, int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t steps) {
  const TileGrid& g = w.grid;
  check(g.width > 0 && g.height > 0, "walk on an empty map");
  const int64_t hi_x = int64_t{g.width} * kUnitsPerTile - kEdgeMargin;
  const int64_t hi_y = int64_t{g.height} * kUnitsPerTile - kEdgeMargin;
  int64_t cx = x, cy = y;
  for (int32_t i = 0; i < steps; ++i) {
    // One step is 4 px. Only the end of each step is tested, and the start point not at all.
    const int64_t nx = cx + int64_t{dx} * 4, ny = cy + int64_t{dy} * 4;
    // The border test comes before the tile lookup, which therefore sees only points inside the
    // margins.
    if (nx < kEdgeMargin || nx > hi_x || ny < kEdgeMargin || ny > hi_y) break;
    if (g.tile(static_cast<int32_t>(nx / kUnitsPerTile), static_cast<int32_t>(ny / kUnitsPerTile)) == kTileWall)
      break;
    cx = nx;
    cy = ny;
  }
  return {static_cast<int32_t>(cx), static_cast<int32_t>(cy)};
}

// ---- effects ----

void push_cone(World& w, int32_t x, int32_t y, int32_t dx, int32_t dy) {
  for (uint32_t m : mobs_in_cone(w, x, y, dx, dy, 70, 181)) {
    if (w.mobs.alive[m] == 0 || is_boss(w, m)) continue;
    Vec2 u = normalize256(int64_t{w.mobs.x[m]} - x, int64_t{w.mobs.y[m]} - y);
    // A mob exactly on the caster has no direction of its own and is shoved along the aim.
    if (u == Vec2{0, 0}) u = {dx, dy};
    slide_mob(w, m, int64_t{u.x} * 24, int64_t{u.y} * 24);
  }
}

void whirl_mobs(World& w, uint8_t p, int32_t x, int32_t y, int32_t radius, uint8_t r, uint32_t n) {
  if (r == 1) {
    for (uint32_t m : mobs_near(w, x, y, radius, kAreaResults, false)) {
      if (is_boss(w, m)) continue;
      const int64_t ox = int64_t{x} - w.mobs.x[m], oy = int64_t{y} - w.mobs.y[m];
      const int64_t dist = static_cast<int64_t>(isqrt(static_cast<uint64_t>(ox * ox + oy * oy)));
      // Half the distance keeps a pulled mob from overshooting the centre: from 10 px away it
      // moves 5 px, from 20 px it moves 7.
      const int64_t step = std::min<int64_t>(dist / 2, 7 * kUnitsPerPixel);
      const Vec2 u = normalize256(ox, oy);
      slide_mob(w, m, int64_t{u.x} * step / 256, int64_t{u.y} * step / 256);
    }
    return;
  }
  knock_back(w, x, y, radius, 6);
  if (r != 2 || n == 0) return;
  PlayerSlot& s = at(w.players, p);
  if (!s.standing()) return;
  // Heals the smallest of the hit count, 3 and the missing health; five hits with 2 HP missing
  // heal 2.
  const int64_t amount = std::min<int64_t>({int64_t{n}, 3, int64_t{s.max_hp} - s.hp});
  if (amount <= 0) return;
  s.hp = clamp_i32(int64_t{s.hp} + amount);
  push_event(w, GameEvent{w.tick, s.x, s.y, static_cast<int32_t>(amount), 0, p, 0, FX_HEAL});
}

void heal_player(World& w, uint8_t p, int32_t amount, uint8_t healer) {
  PlayerSlot& s = at(w.players, p);
  if (!s.standing() || amount < 1) return;
  const int64_t healed = std::min<int64_t>(amount, int64_t{s.max_hp} - s.hp);
  // At full health nothing changes and no event is pushed.
  if (healed <= 0) return;
  s.hp = clamp_i32(int64_t{s.hp} + healed);
  push_event(w, GameEvent{w.tick, s.x, s.y, static_cast<int32_t>(healed), 0, healer, 0, FX_HEAL});
}

void heal_players_near(World& w, uint8_t healer, int32_t x, int32_t y, int32_t r, int32_t amount) {
  if (amount < 1) return;
  // Compares squared distances in units, computed in 64 bits.
  const int64_t lim = int64_t{r} * 256 * r * 256;
  for (uint8_t q = 0; q < kPlayers; ++q) {
    const PlayerSlot& s = w.players[q];
    if (s.standing() && dist2(s.x, s.y, x, y) <= lim) heal_player(w, q, amount, healer);
  }
}

void push_aside(World& w, std::span<const uint32_t> mobs, int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t d) {
  for (uint32_t m : mobs) {
    if (w.mobs.alive[m] == 0 || is_boss(w, m)) continue;
    // The sign of the cross product tells which side of the line the mob is on; a mob exactly on
    // the line takes the 1 side.
    const int64_t side =
        int64_t{dx} * (int64_t{w.mobs.y[m]} - y) > int64_t{dy} * (int64_t{w.mobs.x[m]} - x) ? -1 : 1;
    // With direction (256, 0), d 40 and a mob at greater y, side is -1 and v is (64, 192), which
    // moves it 10 px forward and 30 px away from the line.
    const int64_t vx = (dx + 3 * side * dy) / 4, vy = (dy - 3 * side * dx) / 4;
    slide_mob(w, m, vx * d, vy * d);
  }
}

void afflict_mob(World& w, uint32_t m, uint8_t t, uint8_t p, uint8_t s) {
  MobTable& mobs = w.mobs;
  // An equal or longer affliction keeps its ticks, owner and source, so a weaker one cannot take
  // over the credit.
  if (at(mobs.alive, m) == 0 || mobs.dot_ticks[m] >= t) return;
  mobs.dot_ticks[m] = t;
  mobs.dot_owner[m] = p;
  mobs.dot_source[m] = static_cast<uint8_t>(kRowSkill + s);
}

void chill_mob(World& w, uint32_t m, uint8_t t) {
  if (at(w.mobs.alive, m) != 0) w.mobs.chill[m] = std::max(w.mobs.chill[m], t);
}

void afflict_near(World& w, int32_t x, int32_t y, int32_t r, uint8_t t, uint8_t p, uint8_t s) {
  for (uint32_t m : mobs_near(w, x, y, r, kAreaResults, false)) afflict_mob(w, m, t, p, s);
}

// ---- one cast ----

int32_t Cast::scaled(int32_t v) const { return echo_scaled(w, v); }
// The floor scale is applied first and the echo scale to its result, so the never-below-k rule
// holds before echo scaling only.
int32_t Cast::dmg(int32_t k) const { return scaled(floor_base(w.floor, k)); }
int32_t Cast::ahead_x(int32_t d) const { return clamp_i32(int64_t{x} + int64_t{dx} * d); }
int32_t Cast::ahead_y(int32_t d) const { return clamp_i32(int64_t{y} + int64_t{dy} * d); }

void Cast::fx(uint8_t kind, int32_t ex, int32_t ey, int32_t a, int32_t b) const {
  push_event(w, GameEvent{w.tick, ex, ey, a, b, p, s, kind});
}

void Cast::hit(uint32_t m, int32_t d) const {
  // Target lists are gathered before the damage, so a mob may have died since; the dead are
  // skipped.
  if (at(w.mobs.alive, m) != 0) hit_mob(w, m, d, source());
}

uint32_t Cast::hit_area(int32_t ex, int32_t ey, int32_t r, int32_t d) const {
  // The qualifier picks the free function; without it the name would find this member.
  return zun::hit_area(w, ex, ey, r, d, source());
}

Zone Cast::zone(uint8_t kind, int32_t zx, int32_t zy, int32_t damage, uint16_t life) const {
  Zone z;
  z.x = zx;
  z.y = zy;
  z.damage = damage;
  z.life = life;
  z.owner = p;
  // Follows the world's echo power rather than the cast's own echo flag, as halved_in_echo does.
  z.echoes = w.echo_power != 0 ? kZoneFromEcho : 0;
  z.skill = s;
  z.kind = kind;
  return z;
}

uint16_t Cast::halved_in_echo(uint16_t life) const { return w.echo_power != 0 ? life / 2 : life; }

void cast_skill(World& w, uint8_t p, uint8_t s, std::optional<CastAt> where) {
  const PlayerSlot& pl = at(w.players, p);
  Cast c{w};
  c.p = p;
  c.s = s;
  c.echo = where.has_value();
  if (where) {
    c.x = where->x;
    c.y = where->y;
    c.dx = where->dx;
    c.dy = where->dy;
  } else {
    const Vec2 d = aim_of(w, p);
    c.x = pl.x;
    c.y = pl.y;
    c.dx = d.x;
    c.dy = d.y;
  }
  c.rune = rune_of(w, p, s);
  c.fx(FX_CAST, c.x, c.y, c.rune, c.echo ? 1 : 0);
  // The cast event above has already gone out, so even an id that does nothing here is announced.
  if (s > kLastCastable || !is_active(s)) return;
  if (s <= kPlagueFlask)
    cast_warrior_rogue(c);
  else
    cast_wizard(c);
}

void phase_casts(World& w) {
  for (uint8_t p = 0; p < kPlayers; ++p) {
    const PlayerSlot& pl = w.players[p];
    // Standing is tested once per player, before the slots; a mask of binary 0101 casts slots 0
    // and 2, in that order.
    if (pl.cast_mask == 0 || !pl.standing()) continue;
    for (uint8_t i = 0; i < 4; ++i) {
      const uint8_t s = w.players[p].bar[i];
      if (((w.players[p].cast_mask >> i) & 1u) == 0 || s > kBarSkillLimit) continue;
      // Taken before the cast, so that the echo keeps the direction the skill was cast in even if
      // the cast changes the player.
      const Vec2 d = aim_of(w, p);
      cast_skill(w, p, s);
      if (const auto e = bar_echo_point(w, p, s, d)) queue_echo(w, p, s, e->x, e->y, d.x, d.y);
    }
  }
}

}  // namespace zun
