/*
 * Heals standing players slowly and decides how downed ones get up or give up. For a downed player
 * the paid, ally and waiting revives each propose a point, and a single call at the end applies
 * the last one set. Giving up returns before that call and marks the slot as out, after which the
 * phase passes it over.
 */
#include "sim/player/downed.hpp"

#include <algorithm>
#include <optional>

#include "sim/core/check.hpp"
#include "sim/stats/levels.hpp"

namespace zun {

namespace {

bool open_field_world(const World& w) { return w.config.open_field == 1; }

// A downed player gives up the run: boons and bag are lost, its ground loot is freed, and it stays down
// until the party leaves the floor.
void give_up(World& w, uint8_t p) {
  PlayerSlot& s = at(w.players, p);
  at(w.boons, p) = BoonState::fresh();
  refresh_max_hp(w, p);  // the player is down, so a higher maximum does not heal
  PlayerLoot& loot = w.loot.of(p);
  if (!loot.bag.empty()) w.loot.bump();
  loot.bag.clear();
  w.loot.ground.free_owner(p);
  s.out = true;
  s.revive_ticks = 0;
}

bool ally_near(const World& w, uint8_t p) {
  const PlayerSlot& s = w.players[p];
  for (uint8_t q = 0; q < kPlayers; ++q) {
    const PlayerSlot& o = w.players[q];
    // A distance of exactly 28 px still counts, and one standing ally is enough; more do not speed
    // up the revive.
    if (q != p && o.standing() && dist2(o.x, o.y, s.x, s.y) <= kAllyReach2) return true;
  }
  return false;
}

void revive(World& w, uint8_t p, Vec2 at_point) {
  PlayerSlot& s = at(w.players, p);
  uint32_t& guard = at(w.revive_guard, p);
  // Taking the larger value keeps a longer guard that is already running.
  guard = std::max(guard, sat_add_u32(w.tick, kReviveGuardTicks));
  s.downed = false;
  s.out = false;
  s.revive_ticks = 0;
  s.hp = static_cast<int32_t>(int64_t{s.max_hp} * 30 / 100);
  // Counting the revive as a hit holds regeneration back for 90 ticks.
  s.last_hit_at = w.tick;
  // The previous position moves too, so the trip to the entrance does not look like one tick's
  // movement.
  s.x = s.prev_x = at_point.x;
  s.y = s.prev_y = at_point.y;
}

void regenerate(World& w, PlayerSlot& s) {
  if (w.tick % 10 != 0 || s.hp >= s.max_hp) return;
  // A hit time ahead of the clock counts as just now; the unsigned subtraction would otherwise
  // wrap to a huge wait and allow healing.
  const uint32_t since = s.last_hit_at > w.tick ? 0 : w.tick - s.last_hit_at;
  if (since < 90) return;
  // One percent of the maximum every 10 ticks: 450 gives 4, while 60 would round to 0 and is
  // raised to 1.
  const int64_t gain = std::max<int64_t>(1, int64_t{s.max_hp} * 10 / 1000);
  s.hp = static_cast<int32_t>(std::min<int64_t>(s.max_hp, int64_t{s.hp} + gain));
}

void step_downed(World& w, uint8_t p) {
  PlayerSlot& s = w.players[p];
  const uint16_t pressed = w.pressed_buttons[p];
  const bool open_field = open_field_world(w);
  std::optional<Vec2> point;

  // Paid revives; an open-field world refuses both without taking payment.
  if ((pressed & BTN_REVIVE_HERE) && can_revive_here(w, p)) {
    if (!open_field) {
      s.xp -= revive_here_cost(w, p);
      point = Vec2{s.x, s.y};
    }
  } else if ((pressed & BTN_REVIVE_ENTRANCE) && s.gold >= revive_entrance_cost(w)) {
    if (!open_field) {
      s.gold -= revive_entrance_cost(w);
      point = entrance_point(w, p);
    }
  }
  // A revive bought on this tick beats giving up, but giving up beats an ally who would finish
  // now.
  if (!point && (pressed & BTN_TO_TOWN) && w.floor != 0 && !open_field) {
    give_up(w, p);
    return;
  }
  // The ally revive wins over a paid one on the same tick: the player stays where it lies.
  if (!s.ally_revive_used) {
    if (ally_near(w, p)) {
      // The 90th tick near an ally completes the revive. Ticks without one take off 2 each, so 60
      // ticks of progress fade in 30.
      s.revive_ticks += 1;
      if (s.revive_ticks > kAllyReviveTicks) {
        s.ally_revive_used = true;
        point = Vec2{s.x, s.y};
      }
    } else {
      s.revive_ticks = std::max(0, s.revive_ticks - 2);
    }
  }

  if (!point && open_field) {
    // Waiting 150 ticks is enough here; a downed_at ahead of the clock counts as no wait.
    const uint32_t down_for = w.tick >= s.downed_at ? w.tick - s.downed_at : 0;
    if (down_for >= kOpenFieldReviveTicks) point = Vec2{s.x, s.y};
  }

  if (point) revive(w, p, *point);
}

}  // namespace

uint32_t revive_here_cost(const World& w, uint8_t p) { return level_span_cut(at(w.players, p).xp); }

bool can_revive_here(const World& w, uint8_t p) { return can_pay_span_cut(at(w.players, p).xp); }

uint32_t revive_entrance_cost(const World& w) { return sat_u32(uint64_t{10} * std::max<uint32_t>(w.floor, 1)); }

Vec2 entrance_point(const World& w, uint8_t p) {
  const int32_t cx = tile_centre(w.spawn_tile.x), cy = tile_centre(w.spawn_tile.y);
  const Vec2 d = at(kDirections, p);
  const int32_t x = cx + d.x * 12, y = cy + d.y * 12;
  // The sign is tested before dividing because -1 / kUnitsPerTile is 0, which would pass for the
  // first tile.
  if (x >= 0 && y >= 0 && w.grid.tile(x / kUnitsPerTile, y / kUnitsPerTile) == kTileFloor) return {x, y};
  return {cx, cy};
}

// ---- Phase 29: downed players ---------------------------------------------------------------------

void phase_downed(World& w) {
  for (uint8_t p = 0; p < kPlayers; ++p) {
    PlayerSlot& s = w.players[p];
    if (!s.present) continue;
    if (!s.downed) {
      regenerate(w, s);
    } else if (!s.out) {
      step_downed(w, p);
    }
  }
}

}  // namespace zun
