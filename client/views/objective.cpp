// The floor's objective, and completing it by hand in a solo game.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "client/views/frame.hpp"
#include "client/views/registrars.hpp"
#include "sim/bosses/boss.hpp"
#include "sim/objective/objective_step.hpp"

namespace zun {
namespace {

struct ObjectiveText {
  std::string_view name;
  std::string_view text;
  int64_t colour;
};
// The row number is the objective kind, since objective_info looks rows up by plan.kind. The order
// must follow the OBJ_ values.
constexpr std::array<ObjectiveText, 5> kObjectives = {{
    {"Slay the Warden", "A Warden holds the stairs' seal. Hunt it down", 0xFF5A4A},
    {"Cull the Horde", "Thin the horde to break the seal", 0xE8C04A},
    {"Light the Wards", "Stand by each ward stone until it burns", 0x5AE0FF},
    {"Recover the Keys", "Carriers hold the keys. Kill them, take the keys", 0xFFD25A},
    {"Break the Curse", "Open the cursed chest and outlast it", 0xC26BFF},
}};
// Used in place of the row's own text when the plan has a boss tier.
constexpr std::string_view kBossText = "The boss holds the stairs' seal. Read the ground, and bring it down";

// There are 256 units to a pixel, so 640 becomes 2.5.
zx::Vector2 px_of(int32_t x, int32_t y) { return {float(x) / 256.0f, float(y) / 256.0f}; }

// Where a target mob is drawn this frame, or (0, 0) when it is dead.
zx::Vector2 mob_drawn_at(const MobTable& m, uint16_t row, float alpha) {
  if (at(m.alive, row) == 0) return {};
  return lerp_px(m.prev_x[row], m.prev_y[row], m.x[row], m.y[row], alpha);
}

// Adds the keys that just one kind of objective has. Kinds without a case add nothing, so a reader
// should look at kind before reading these keys.
void kind_keys(zx::Dictionary& d, const World& w, float alpha) {
  const ObjectivePlan& plan = w.floor_info.objective;
  const ObjectiveState& st = w.objective_state;
  const MobTable& m = w.mobs;
  switch (plan.kind) {
    case OBJ_WARDEN: {
      // Both tests are needed: once target_slain is set, the row no longer counts as the Warden,
      // whatever its alive flag says.
      const bool alive = !st.target_slain && at(m.alive, plan.target_rows[0]) != 0;
      d["warden_alive"] = alive;
      d["warden"] = alive ? mob_drawn_at(m, plan.target_rows[0], alpha) : zx::Vector2();
      break;
    }
    case OBJ_WARDS: {
      zx::PackedVector2Array wards;
      zx::PackedFloat32Array fill;
      for (size_t i = 0; i < 3; ++i) {
        wards.push_back(tile_centre_px(plan.positions[i].x, plan.positions[i].y));
        // The cast makes this a real fraction, so a half-burnt ward gives 0.5 instead of 0. The
        // cap holds a state above kWardLit at 1.
        fill.push_back(std::min(float(st.slots[i].state) / float(kWardLit), 1.0f));
      }
      d["wards"] = wards;
      d["ward_fill"] = fill;
      break;
    }
    case OBJ_KEYS: {
      zx::PackedVector2Array keys;
      zx::PackedInt32Array states;
      // The two arrays stay in step with three entries each, so a taken key still pushes (0, 0). A
      // key not yet dropped is shown at its carrier's drawn position, and key_state tells the
      // cases apart.
      for (size_t i = 0; i < 3; ++i) {
        const ObjectiveSlot& k = st.slots[i];
        if (k.state == kKeyTaken)
          keys.push_back({});
        else if (k.state == kKeyLying)
          keys.push_back(px_of(k.x, k.y));
        else
          keys.push_back(mob_drawn_at(m, plan.target_rows[i], alpha));
        states.push_back(k.state);
      }
      d["keys"] = keys;
      d["key_state"] = states;
      break;
    }
    default: break;
  }
}

// An empty dictionary means no world, while has set to false means a world without an objective:
// an open field or floor 0.
zx::Dictionary objective_info(const Horde& h) {
  zx::Dictionary d;
  const World* wp = h.current_world();
  if (!wp) return d;
  const World& w = *wp;
  if (w.config.open_field != 0 || w.floor == 0) {
    d["has"] = false;
    return d;
  }
  const ObjectivePlan& plan = w.floor_info.objective;
  const ObjectiveText& kind = at(kObjectives, plan.kind);
  d["has"] = true;
  d["kind"] = plan.kind;
  if (plan.boss_tier() == 0) {
    d["name"] = kind.name;
    d["text"] = kind.text;
  } else {
    // The subtraction is signed, so a kind below the first boss becomes negative and is clamped to
    // 0 instead of wrapping. The result picks one of three bosses.
    const int32_t boss = std::clamp(int32_t(at(w.mobs.kind, plan.target_rows[0])) - BOSS_GRAVEWRIGHT, 0, 2);
    d["name"] = "Defeat " + std::string(boss_name(uint8_t(BOSS_GRAVEWRIGHT + boss), plan.boss_tier()));
    d["text"] = kBossText;
    d["boss"] = plan.boss_tier();
  }
  d["color"] = kind.colour;
  d["have"] = objective_progress(w);
  d["need"] = plan.need;
  d["done"] = w.objective_state.done;
  // Alpha smooths the mob positions added by kind_keys; the target markers below use the positions
  // as they are given.
  const float alpha = view_alpha();
  const ObjectiveMarkers markers = objective_markers(w);
  zx::PackedVector2Array targets;
  for (size_t i = 0; i < markers.count; ++i) targets.push_back(px_of(markers.at[i].x, markers.at[i].y));
  d["targets"] = targets;
  kind_keys(d, w, alpha);
  return d;
}

// Where a debug action puts the player: none for no move.
using Spot = std::optional<Vec2>;
// Callers add in 64 bits, and the result is saturated here, so a sum that is too large stops at
// the 32-bit limit instead of wrapping.
Spot spot_at(int64_t x, int64_t y) { return Vec2{sat_i32(x), sat_i32(y)}; }

// Picks the first key lying on the ground, moved sideways by shift_x units; there is no spot if no
// key lies there.
Spot lying_key_spot(const World& w, int64_t shift_x) {
  if (w.floor_info.objective.kind != OBJ_KEYS) return std::nullopt;
  for (const ObjectiveSlot& k : w.objective_state.slots)
    if (k.state == kKeyLying) return spot_at(int64_t(k.x) + shift_x, k.y);
  return std::nullopt;
}

// Picks the first ward below kWardLit. The offsets of 4608 and 3584 units are 18 and 14 px from
// the tile's corner, so the player stands close by its centre and not on it.
Spot unlit_ward_spot(const World& w) {
  const ObjectivePlan& plan = w.floor_info.objective;
  if (plan.kind != OBJ_WARDS) return std::nullopt;
  for (size_t i = 0; i < 3; ++i)
    if (w.objective_state.slots[i].state < kWardLit)
      return spot_at(int64_t(plan.positions[i].x) * kUnitsPerTile + 4608,
                     int64_t(plan.positions[i].y) * kUnitsPerTile + 3584);
  return std::nullopt;
}

// Returns false without a debug world, for an unknown action, or for a kill on an objective
// without target mobs. A move that finds no spot still returns true and leaves the player in
// place.
bool debug_objective(Horde& h, zx::String action) {
  World* wp = debug_world(h);
  if (!wp) return false;
  World& w = *wp;
  const ObjectivePlan& plan = w.floor_info.objective;
  const std::string action_text = action.utf8();
  const std::string_view a = action_text;
  Spot spot;
  if (a == "kill") {
    // Just the alive flags are cleared here; the objective's own state is left alone.
    if (plan.kind == OBJ_WARDEN)
      at(w.mobs.alive, plan.target_rows[0]) = 0;
    else if (plan.kind == OBJ_KEYS)
      for (uint16_t row : plan.target_rows) at(w.mobs.alive, row) = 0;
    else
      return false;
  } else if (a == "clear") {
    // The player's own position serves as the spot, so the shared code below clears the mobs
    // around without moving anyone.
    spot = Vec2{w.players[0].x, w.players[0].y};
  } else if (a == "take_key") {
    spot = lying_key_spot(w, 0);
  } else if (a == "stand_key") {
    // Stands 30 px to the side of the key, where take_key stands right on it.
    spot = lying_key_spot(w, 30 * kUnitsPerPixel);
  } else if (a == "stand_ward") {
    spot = unlit_ward_spot(w);
  } else if (a == "stand_stairs") {
    // In x this is the middle of the exit tile. In y it is 28 px from the tile's edge, 12 px into
    // the next 16 px tile, so the player is near the stairs but not on them.
    spot = spot_at(int64_t(w.exit_tile.x) * kUnitsPerTile + 2048, int64_t(w.exit_tile.y) * kUnitsPerTile + 7168);
  } else {
    return false;
  }
  if (spot) {
    debug_put_player(w, spot->x, spot->y);
    const std::array<size_t, 3> targets = {plan.target_rows[0], plan.target_rows[1], plan.target_rows[2]};
    debug_clear_mobs_near(w, spot->x, spot->y, targets);
  }
  // Runs for each accepted action, including those that move nobody, since a kill has changed the
  // world too.
  debug_rebase(h);
  return true;
}

}  // namespace

void register_objective_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("objective_info"), &objective_info);
}

// Bound apart from objective_info, so the view can be registered without the debug action.
void register_objective_debug_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("debug_objective", "action"), &debug_objective);
}

}  // namespace zun
