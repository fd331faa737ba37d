/*
 * Moves the standing players by one tick and starts their attacks and skills. In step_player the
 * dodge is settled first, then one of dodge, dash or walking moves the slot through slide_move,
 * and the attack and skill buttons follow from the new position. Cooldowns, buffers and charges
 * live in the player slot, so the order of their decrements decides which tick an action falls on.
 * The relic shocks wait for a second loop, when all players have moved.
 */
#include "sim/player/movement.hpp"

#include <algorithm>

#include "sim/class/class_tables.hpp"
#include "sim/combat/hit.hpp"
#include "sim/core/check.hpp"
#include "sim/mobs/mob_grid.hpp"
#include "sim/combat/weapons.hpp"
#include "sim/stats/balance.hpp"

namespace zun {

namespace {

constexpr uint8_t kSkillIdLimit = 50;  // bar and link entries above this are empty
constexpr uint16_t kSkillButton1 = BTN_SKILL_1;
constexpr int32_t kRelicShockPx = 56;

struct Bounds {
  int32_t lo_x, hi_x, lo_y, hi_y;
};

Bounds bounds_of(const TileGrid& g) {
  check(g.width > 0 && g.height > 0, "tile grid without cells");
  // The limits are inclusive and leave kEdgeMargin free on each side; they are worked out in 64
  // bits and saturated for very large grids.
  return {kEdgeMargin, sat_i32(int64_t{g.width} * kUnitsPerTile - kEdgeMargin), kEdgeMargin,
          sat_i32(int64_t{g.height} * kUnitsPerTile - kEdgeMargin)};
}

bool inside(const Bounds& b, int64_t x, int64_t y) { return x >= b.lo_x && x <= b.hi_x && y >= b.lo_y && y <= b.hi_y; }

int32_t clamp_axis(int64_t v, int32_t lo, int32_t hi) { return static_cast<int32_t>(std::clamp<int64_t>(v, lo, hi)); }

// The cell under a unit position, or a wall outside the grid.
uint8_t cell_at(const TileGrid& g, int64_t x, int64_t y) {
  // Division rounds toward zero, so without this test a position just left of or above the map
  // would read as cell 0.
  if (x < 0 || y < 0) return kTileWall;
  return g.tile(static_cast<int32_t>(x / kUnitsPerTile), static_cast<int32_t>(y / kUnitsPerTile));
}

uint8_t sat_dec(uint8_t v) { return v > 0 ? static_cast<uint8_t>(v - 1) : 0; }

uint8_t rune_form(const DerivedStats& stats, uint8_t skill) {
  // Each skill has two bits, giving forms 0 to 3; skill 3 is read from bits 6 and 7.
  return static_cast<uint8_t>((stats.rune_forms >> (2u * skill)) & 3u);
}

// The slot's aim as a 256-vector; straight along +x when there is none.
Vec2 aim_direction(const PlayerSlot& s) {
  const Vec2 d = normalize256(s.aim_x, s.aim_y);
  return d == Vec2{0, 0} ? Vec2{256, 0} : d;
}

// Blinks along d in 4 px steps, stopping before the first step off the map or onto a wall.
void shadowstep(PlayerSlot& s, const TileGrid& grid, Vec2 d, uint32_t max_steps) {
  const Bounds b = bounds_of(grid);
  int64_t x = s.x, y = s.y;
  for (uint32_t i = 0; i < max_steps; ++i) {
    const int64_t nx = x + int64_t{d.x} * 4, ny = y + int64_t{d.y} * 4;
    // The step's end point is tested, and only a wall or the edge stops the blink. 32 steps cover
    // at most 128 px and 65 steps 260 px.
    if (!inside(b, nx, ny) || cell_at(grid, nx, ny) == kTileWall) break;
    x = nx;
    y = ny;
  }
  s.x = static_cast<int32_t>(x);
  s.y = static_cast<int32_t>(y);
}

void instant_self_effect(PlayerSlot& s, const TileGrid& grid, uint8_t skill, uint8_t rune) {
  switch (skill) {
    // Bloodrage and Vanish set their timers outright, while the cases using std::max never shorten
    // one that is already longer.
    case kBloodrage: s.bloodrage = rune == 2 ? 255 : 180; break;
    case kCharge: {
      const Vec2 d = aim_direction(s);
      s.dash_dx = static_cast<int16_t>(d.x);
      s.dash_dy = static_cast<int16_t>(d.y);
      s.untouchable = std::max<uint8_t>(s.untouchable, 9);
      s.dash_ticks = kDashTicks;
      // The tick's ordinary movement is already over when skills are cast, so the first dash step
      // is made here and dash_ticks covers the following ones. If a dodge is still running, it
      // goes first and the dash continues after it.
      const Vec2 p = slide_move(grid, s.x, s.y, d.x * kDashStepPx, d.y * kDashStepPx);
      s.x = p.x;
      s.y = p.y;
      break;
    }
    case kVanish: s.hidden = rune == 1 ? 150 : 75; break;
    case kShadowstep:
      shadowstep(s, grid, aim_direction(s), rune == 1 ? 65 : 32);
      s.untouchable = std::max<uint8_t>(s.untouchable, 12);
      s.hidden = std::max<uint8_t>(s.hidden, 30);
      break;
    case kSmokeBomb: s.hidden = std::max<uint8_t>(s.hidden, 60); break;
    default: break;
  }
}

// One try of bar slot i; false (nothing changed) when it cannot be cast now.
bool try_cast(PlayerSlot& s, const TileGrid& grid, size_t i, const DerivedStats& stats) {
  const uint8_t skill = s.bar[i];
  if (s.cooldowns[i] != 0 || !is_active(skill)) return false;
  // A link above the limit is treated as none before it enters the cost and cooldown.
  const uint8_t link = s.links[i] <= kSkillIdLimit ? s.links[i] : kNoSkill;
  const int32_t cost = slot_skill_cost(i, skill, link, stats.skill_cost_pct, stats.slot_cost_pct);
  if (s.resource < cost) return false;
  // Clearing the buffer stops the same press from casting again on a later tick.
  s.press_buffer[i] = 0;
  s.resource -= cost;
  s.cooldowns[i] = slot_skill_cooldown(i, skill, link, stats.cooldown_pct, stats.slot_cooldown_pct);
  // One bit per bar slot: slot 2 sets 4. A skill without a case in instant_self_effect leaves this
  // bit, the cost and the cooldown as its only traces here.
  s.cast_mask = static_cast<uint8_t>(s.cast_mask | (1u << i));
  instant_self_effect(s, grid, skill, rune_form(stats, skill));
  return true;
}

}  // namespace

Vec2 slide_move(const TileGrid& grid, int32_t x, int32_t y, int32_t dx, int32_t dy) {
  const Bounds b = bounds_of(grid);
  const int32_t nx = clamp_axis(int64_t{x} + dx, b.lo_x, b.hi_x);
  const int32_t ny = clamp_axis(int64_t{y} + dy, b.lo_y, b.hi_y);
  // Only the end cell is tested, not the way to it. A blocked diagonal falls back to x alone, then
  // y alone, then standing still.
  if (cell_at(grid, nx, ny) != kTileWall) return {nx, ny};
  // Sliding along x needs an exactly free cell; along y any cell that is not a wall will do.
  if (cell_at(grid, nx, y) == kTileFloor) return {nx, y};
  if (cell_at(grid, x, ny) != kTileWall) return {x, ny};
  return {x, y};
}

Vec2 dash_target(const TileGrid& grid, int32_t echo_power, int32_t x, int32_t y, int32_t dir_x, int32_t dir_y,
                 int32_t distance_px, bool walk) {
  const Bounds b = bounds_of(grid);
  if (walk) {
    // Whole 4 px steps only: a distance of 30 px gives 7 steps, 28 px. Unlike the Shadowstep
    // blink, this walk stops at any cell that is not floor.
    const int64_t n = distance_px / 4;
    const int64_t sx = int64_t{dir_x} * 4, sy = int64_t{dir_y} * 4;
    int64_t cx = x, cy = y;
    for (int64_t i = 0; i < n; ++i) {
      const int64_t nx = cx + sx, ny = cy + sy;
      if (!inside(b, nx, ny) || cell_at(grid, nx, ny) != kTileFloor) break;
      cx = nx;
      cy = ny;
    }
    return {static_cast<int32_t>(cx), static_cast<int32_t>(cy)};
  }
  // A replayed echo casts where its player stands.
  if (echo_power != 0) return {clamp_axis(x, b.lo_x, b.hi_x), clamp_axis(y, b.lo_y, b.hi_y)};
  // Without walking the target is the straight end point held inside the map, so walls in between
  // do not shorten it.
  return {clamp_axis(int64_t{x} + int64_t{dir_x} * distance_px, b.lo_x, b.hi_x),
          clamp_axis(int64_t{y} + int64_t{dir_y} * distance_px, b.lo_y, b.hi_y)};
}

Vec2 dash_target(const World& w, int32_t x, int32_t y, int32_t dir_x, int32_t dir_y, int32_t distance_px,
                 bool walk) {
  return dash_target(w.grid, w.echo_power, x, y, dir_x, dir_y, distance_px, walk);
}

bool update_dodge(PlayerSlot& s, const PlayerInput& input, uint16_t pressed, int32_t refill_ticks) {
  const uint8_t refill = static_cast<uint8_t>(std::clamp<int32_t>(refill_ticks, 0, 255));
  if (s.dodge_charges < kMaxDodgeCharges) {
    const uint8_t before = s.dodge_refill;
    s.dodge_refill = sat_dec(before);
    // A refill of 60 set by a dodge returns the charge 60 ticks later, when the value before the
    // decrement is 1.
    if (before <= 1) {
      s.dodge_charges += 1;
      // The second charge starts refilling only once the first is back.
      if (s.dodge_charges == 1) s.dodge_refill = refill;
    }
  }
  // The old protection is lowered before a new dodge sets its own, so the new one starts at its
  // full length.
  s.untouchable = sat_dec(s.untouchable);

  if ((pressed & BTN_DODGE) == 0 || s.dodge_charges == 0 || s.dodge_ticks != 0) return false;
  Vec2 d = normalize256(input.move_x, input.move_y);
  if (d == Vec2{0, 0}) d = normalize256(s.aim_x, s.aim_y);
  // With neither movement nor aim there is no direction, and the press costs no charge.
  if (d == Vec2{0, 0}) return false;

  s.dodge_dx = static_cast<int16_t>(d.x);
  s.dodge_dy = static_cast<int16_t>(d.y);
  s.dodge_ticks = kDodgeTicks;
  s.dodge_charges -= 1;
  // A refill already under way keeps its progress; a second dodge does not restart it.
  if (s.dodge_refill == 0) s.dodge_refill = refill;
  s.untouchable = kDodgeUntouchable;
  s.dash_ticks = 0;  // a dodge cancels a Charge dash
  return true;
}

void skill_buttons(PlayerSlot& s, const TileGrid& grid, uint16_t pressed, const DerivedStats& stats) {
  // Without a class from 1 to 3 nothing below runs, including the countdown of cooldowns and
  // hidden time.
  if (s.class_id < 1 || s.class_id > 3) return;
  s.cast_mask = 0;
  // Counting down before the casts makes a cooldown of 1 ready on this very tick.
  for (uint16_t& c : s.cooldowns) c = c > 0 ? static_cast<uint16_t>(c - 1) : 0;
  s.hidden = sat_dec(s.hidden);
  s.bloodrage = sat_dec(s.bloodrage);

  // Gains from hits enter at the back of the queue and are credited ten ticks later.
  const int64_t gain = (33 * int64_t{stats.regen_bonus} + 3300) / 100;
  const uint16_t due = s.resource_queue[0];
  // The rotation brings the credited front entry to the back, where it is zeroed so that it is not
  // paid out again. The credit comes before the casts, which can spend it at once.
  std::rotate(s.resource_queue.begin(), s.resource_queue.begin() + 1, s.resource_queue.end());
  s.resource_queue.back() = 0;
  s.resource = static_cast<int32_t>(std::min<int64_t>(kFullResource, int64_t{s.resource} + gain + due));

  for (size_t i = 0; i < 4; ++i) {
    if (s.bar[i] > kSkillIdLimit) {
      s.press_buffer[i] = 0;
      continue;
    }
    bool attempt;
    // The shift relies on the four skill buttons being consecutive bits. Slots are tried in order,
    // so the lower slot has first claim on the resource.
    if (pressed & static_cast<uint16_t>(kSkillButton1 << i)) {
      s.press_buffer[i] = kPressBufferTicks;
      attempt = true;
    } else {
      const uint8_t before = s.press_buffer[i];
      s.press_buffer[i] = sat_dec(before);
      // A press is tried at once and, while it fails, on the next kPressBufferTicks - 1 ticks; a
      // value of 1 just runs out.
      attempt = before >= 2;
    }
    if (attempt) try_cast(s, grid, i, stats);
  }
}

AttackIntent step_player(PlayerSlot& s, const TileGrid& grid, const PlayerInput& input, uint16_t pressed,
                         const DerivedStats& stats) {
  // The button is masked out before update_dodge, which still has to run for the charges and the
  // untouchable time.
  if (stats.no_dodge) pressed = static_cast<uint16_t>(pressed & ~BTN_DODGE);

  if (update_dodge(s, input, pressed, stats.dodge_refill) && stats.dodge_trims_cooldowns)
    for (uint16_t& c : s.cooldowns) c = c > 30 ? static_cast<uint16_t>(c - 30) : 0;

  // Taken before the countdown, so an attack on the last dodge tick still counts as made while
  // dodging.
  const bool dodging = s.dodge_ticks > 0;
  int64_t vx = 0, vy = 0;
  if (s.dodge_ticks > 0) {
    s.dodge_ticks -= 1;
    vx = int64_t{s.dodge_dx} * kDodgeStepPx;
    vy = int64_t{s.dodge_dy} * kDodgeStepPx;
  } else if (s.dash_ticks > 0) {
    s.dash_ticks -= 1;
    vx = int64_t{s.dash_dx} * kDashStepPx;
    vy = int64_t{s.dash_dy} * kDashStepPx;
  } else {
    int64_t mx = input.move_x, my = input.move_y;
    const int64_t len2 = mx * mx + my * my;
    // Longer input is scaled back to length 127, so diagonals are no faster: (127, 127) has length
    // 179 and becomes (90, 90). Shorter input is kept and walks slower.
    if (len2 > 127 * 127) {
      const int64_t len = static_cast<int64_t>(isqrt(static_cast<uint64_t>(len2)));
      mx = mx * 127 / len;
      my = my * 127 / len;
    }
    const int64_t pct = int64_t{stats.move_pct} - (s.charge != 0 ? 40 : 0);
    // With move_pct 0 the speed is 130 px per second, and 20 gives 156. A held charge takes off 40
    // points, so 0 becomes -40 and the speed 78.
    const int64_t v = ((130 * pct + 13000) / 100) * kUnitsPerPixel / kTicksPerSecond;
    vx = mx * v / 127;
    vy = my * v / 127;
  }
  const Vec2 p = slide_move(grid, s.x, s.y, sat_i32(vx), sat_i32(vy));
  s.x = p.x;
  s.y = p.y;

  AttackIntent intent = update_attack(s, input, stats);
  if (intent.kind != kNoAttack) intent.kind = dodging ? kAttackWhileDodging : kAttackMade;

  skill_buttons(s, grid, pressed, stats);
  return intent;
}

// ---- Phase 6: the players' steps, after the previous positions are taken --------------------------

void phase_step_players(World& w, const TickInput& input) {
  for (uint8_t p = 0; p < kPlayers; ++p) {
    PlayerSlot& s = w.players[p];
    // An intent left from an earlier tick must never reach this tick's weapon phase.
    w.attacks[p] = AttackIntent{};
    if (!s.standing()) continue;
    const DerivedStats stats = player_stats(w, p);
    // The dodge event is sent after the step but reports where the dodge began, so the position is
    // saved first.
    const int32_t x0 = s.x, y0 = s.y;
    w.attacks[p] = step_player(s, w.grid, input.players[p], w.pressed_buttons[p], stats);
    // The step that starts a dodge also uses up its first tick, so this value marks exactly the
    // starting tick.
    if (s.dodge_ticks == kDodgeTicks - 1)
      push_event(w, GameEvent{w.tick, x0, y0, s.dodge_dx, s.dodge_dy, p, 0, FX_DODGE});
  }
  for (uint8_t p = 0; p < kPlayers; ++p) {
    const PlayerSlot& s = w.players[p];
    // The same starting tick is recognised again here, so one dodge gives one shock, centred where
    // the first dodge step ended.
    if (w.gear[p].relic_kind != RELIC_STORMGLASS || !s.standing() || s.dodge_ticks != kDodgeTicks - 1) continue;
    push_event(w, GameEvent{w.tick, s.x, s.y, kRelicShockPx, 0, p, 0, FX_RELIC_SHOCK});
    hit_area(w, s.x, s.y, kRelicShockPx, std::max(1, player_stats(w, p).weapon_damage),
             HitSource{p, HitKind::Weapon, 0});
  }
}

}  // namespace zun
