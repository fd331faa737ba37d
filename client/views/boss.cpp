// The floor boss: its bar and hazards to draw, the names of the bosses, setting a fight up by hand in a
// solo game, and the boss and boss-move kinds the scripts compare against.
#include "sim/bosses/boss.hpp"

#include "client/views/frame.hpp"
#include "client/views/registrars.hpp"

namespace zun {
namespace {

zx::PackedFloat32Array boss_info(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

zx::String boss_name(const Horde&, int64_t, int64_t) {
  // Seam: empty until this view is built.
  return {};
}

zx::String boss_title(const Horde&, int64_t, int64_t) {
  // Seam: empty until this view is built.
  return {};
}

zx::PackedFloat32Array boss_hazards(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

void debug_boss(Horde&, zx::String, int32_t) {
  // Seam: empty until this view is built.
}

}  // namespace

void register_boss_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("boss_info"), &boss_info);
  zx::ClassDB::bind_method(zx::D_METHOD("boss_name", "kind", "tier"), &boss_name);
  zx::ClassDB::bind_method(zx::D_METHOD("boss_title", "kind", "tier"), &boss_title);
  zx::ClassDB::bind_method(zx::D_METHOD("boss_hazards"), &boss_hazards);
  zx::ClassDB::bind_method(zx::D_METHOD("debug_boss", "action", "px"), &debug_boss);
}

void register_boss_constants() {
  auto c = [](const char* name, int64_t value) {
    zx::ClassDB::bind_integer_constant("Horde", "", name, value);
  };
  c("BOSS_MOVE_LEAP", BOSS_MOVE_LEAP);
  c("BOSS_MOVE_ROAR", BOSS_MOVE_ROAR);
  c("BOSS_MOVE_GORE", BOSS_MOVE_GORE);
  c("BOSS_MOVE_SPIT_FAN", BOSS_MOVE_SPIT_FAN);
  c("BOSS_MOVE_SPIT_RING", BOSS_MOVE_SPIT_RING);
  c("BOSS_MOVE_RAISE", BOSS_MOVE_RAISE);
  c("BOSS_MOVE_BROOD", BOSS_MOVE_BROOD);
  c("BOSS_GRAVEWRIGHT", BOSS_GRAVEWRIGHT);
  c("BOSS_MIRE_QUEEN", BOSS_MIRE_QUEEN);
  c("BOSS_EMBER_TYRANT", BOSS_EMBER_TYRANT);
}

}  // namespace zun
