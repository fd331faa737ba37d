/*
 * Advances the floor objective by one tick and reports its count and markers. The step first
 * updates the ward or key slots or the slain flag, then has objective_progress derive the count
 * from that state, and on reaching the plan's need sets done, advances quests and pushes the
 * stairs event. Because done makes later steps return at once, that ending runs once until the
 * state is reset.
 */
#include "sim/objective/objective_step.hpp"

#include <algorithm>
#include <optional>

#include "sim/core/check.hpp"
#include "sim/core/fixed.hpp"
#include "sim/quest/quest_board.hpp"

namespace zun {
namespace {

// 28 px x 256 units is 7168, and its square is this value; comparing squares avoids a root.
constexpr int64_t kWardReach2 = 51'380'224;   // 28 px, squared, in units
constexpr int64_t kKeyReach2 = 31'719'424;    // 22 px
constexpr int64_t kWardWake = 170 * kUnitsPerPixel;

void push_fx(World& w, int32_t x, int32_t y, int32_t a, int32_t b, uint8_t player, uint8_t kind) {
  push_event(w, GameEvent{w.tick, x, y, a, b, player, 0, kind});
}

// The first present, standing player in slot order within reach of (x, y); 255 when none.
uint8_t first_player_near(const World& w, int32_t x, int32_t y, int64_t reach2) {
  for (uint8_t p = 0; p < kPlayers; ++p) {
    const PlayerSlot& s = w.players[p];
    if (s.standing() && dist2(s.x, s.y, x, y) <= reach2) return p;
  }
  return kNoPlayer;
}

// Only sets the awake flag of living sleepers, the edge of the circle included.
void wake_around(World& w, int32_t x, int32_t y) {
  MobTable& m = w.mobs;
  for (size_t i = 0; i < m.x.size(); ++i)
    if (m.alive[i] && !m.awake[i] && dist2(m.x[i], m.y[i], x, y) <= kWardWake * kWardWake) m.awake[i] = 1;
}

Vec2 ward_centre(const ObjectivePlan& plan, size_t i) {
  const Vec2 t = plan.positions[i];
  return {tile_centre(t.x), tile_centre(t.y)};
}

// The floor's chest tile; read through a template so the stand-in floor record (without one) still builds.
template <typename Info>
std::optional<Vec2> chest_of(const Info& info) {
  if constexpr (requires { info.chest; })
    return info.chest;
  else
    return std::nullopt;
}

}  // namespace

uint32_t objective_progress(const World& w) {
  const ObjectivePlan& plan = w.floor_info.objective;
  const ObjectiveState& st = w.objective_state;
  if (st.done) return plan.need;
  switch (plan.kind) {
    case OBJ_HORDE: {
      // The guard keeps the unsigned subtraction from wrapping to a huge count, which would
      // complete the Horde at once.
      const uint64_t kills = w.kill_count > st.kills_at_start ? w.kill_count - st.kills_at_start : 0;
      return static_cast<uint32_t>(std::min<uint64_t>(kills, plan.need));
    }
    case OBJ_WARDS:
      // Only full wards count: fills of 75, 74 and 0 give a progress of 1, not 2.
      return static_cast<uint32_t>(
          std::count_if(st.slots.begin(), st.slots.end(), [](const ObjectiveSlot& s) { return s.state >= kWardLit; }));
    case OBJ_KEYS:
      return static_cast<uint32_t>(
          std::count_if(st.slots.begin(), st.slots.end(), [](const ObjectiveSlot& s) { return s.state == kKeyTaken; }));
    // The Warden and the Curse share this flag, so their count is 0 or 1.
    default: return st.target_slain ? 1u : 0u;
  }
}

ObjectiveMarkers objective_markers(const World& w) {
  ObjectiveMarkers out;
  const ObjectivePlan& plan = w.floor_info.objective;
  const ObjectiveState& st = w.objective_state;
  if (w.floor == 0 || w.config.open_field || st.done) return out;
  // Writes without a bounds check, so no plan kind may add more than the three markers the array
  // holds.
  auto add = [&](int32_t x, int32_t y) { out.at[out.count++] = {x, y}; };
  // A row outside the table simply gives no marker here, whereas the step reads it through at().
  auto mob_alive = [&](uint16_t row) { return row < w.mobs.alive.size() && w.mobs.alive[row]; };
  switch (plan.kind) {
    case OBJ_WARDS:
      for (size_t i = 0; i < 3; ++i)
        if (st.slots[i].state < kWardLit) add(ward_centre(plan, i).x, ward_centre(plan, i).y);
      break;
    case OBJ_KEYS:
      for (size_t i = 0; i < 3; ++i) {
        const ObjectiveSlot& k = st.slots[i];
        const uint16_t row = plan.target_rows[i];
        if (k.state == kKeyLying) add(k.x, k.y);
        else if (k.state == kKeyCarried && mob_alive(row)) add(w.mobs.x[row], w.mobs.y[row]);
      }
      break;
    case OBJ_CURSE:
      if (const auto chest = chest_of(w.floor_info)) add(tile_centre(chest->x), tile_centre(chest->y));
      break;
    case OBJ_WARDEN:
      if (!st.target_slain && mob_alive(plan.target_rows[0]))
        add(w.mobs.x[plan.target_rows[0]], w.mobs.y[plan.target_rows[0]]);
      break;
    default: break;
  }
  return out;
}

void step_objective(World& w) {
  if (w.config.open_field || w.floor == 0 || w.objective_state.done) return;
  const ObjectivePlan& plan = w.floor_info.objective;
  ObjectiveState& st = w.objective_state;
  MobTable& mobs = w.mobs;

  switch (plan.kind) {
    case OBJ_WARDEN: {
      const uint16_t row = plan.target_rows[0];
      // The slain flag makes the event fire once, although the row stays dead on later ticks. The
      // dead row still holds its last position, which places the effect.
      if (!st.target_slain && !at(mobs.alive, row)) {
        st.target_slain = true;
        push_fx(w, mobs.x[row], mobs.y[row], 0, 0, kNoPlayer, FX_OBJECTIVE_STEP);
      }
      break;
    }
    case OBJ_WARDS:
      for (size_t i = 0; i < 3; ++i) {
        ObjectiveSlot& ward = st.slots[i];
        if (ward.state >= kWardLit) continue;
        const Vec2 c = ward_centre(plan, i);
        const uint8_t p = first_player_near(w, c.x, c.y, kWardReach2);
        // A ward nobody stands at keeps its fill rather than draining.
        if (p == kNoPlayer) continue;
        // First contact wakes the surroundings and counts as the first tick of the fill, so a ward
        // lights on the 75th tick with a player in reach. Several players at one ward fill it no
        // faster, since only the first in slot order is looked up.
        if (ward.state == 0) {
          wake_around(w, c.x, c.y);
          push_fx(w, c.x, c.y, 170, 0, kNoPlayer, FX_WAKE);
          push_fx(w, c.x, c.y, 2, 3, p, FX_OBJECTIVE_STEP);
          ward.state = 1;
        } else if (++ward.state == kWardLit) {
          push_fx(w, c.x, c.y, 2, 4, p, FX_OBJECTIVE_STEP);
        }
      }
      break;
    case OBJ_KEYS:
      for (size_t i = 0; i < 3; ++i) {
        ObjectiveSlot& key = st.slots[i];
        const uint16_t row = plan.target_rows[i];
        if (key.state == kKeyCarried) {
          if (at(mobs.alive, row)) continue;
          // The position is copied into the slot, so from here on the key no longer depends on the
          // mob row. A key moves one state per tick: it can be taken on the tick after it drops at
          // the earliest.
          key = {kKeyLying, mobs.x[row], mobs.y[row]};
          push_fx(w, key.x, key.y, 3, 1, kNoPlayer, FX_OBJECTIVE_STEP);
        } else if (key.state == kKeyLying) {
          const uint8_t p = first_player_near(w, key.x, key.y, kKeyReach2);
          if (p == kNoPlayer) continue;
          key.state = kKeyTaken;
          push_fx(w, key.x, key.y, 3, 2, p, FX_OBJECTIVE_STEP);
        }
      }
      break;
    default: break;  // the Horde counts kills; the Curse's flag is set by the chest
  }

  // Runs after the switch so that this tick's changes count, and also for the kinds the switch
  // leaves alone. A default plan has need 0 and is met on its first step.
  if (objective_progress(w) >= plan.need) {
    st.done = true;
    advance_quests(w, QUEST_OBJECTIVES, 0);
    push_fx(w, tile_centre(w.exit_tile.x), tile_centre(w.exit_tile.y), plan.kind, 0, kNoPlayer, FX_STAIRS_OPEN);
  }
}

bool stairs_unsealed(const World& w) { return w.floor == 0 || w.config.open_field || w.objective_state.done; }

void phase_objective(World& w) { step_objective(w); }

}  // namespace zun
