// The marks drawn over monsters that threaten the players.
#include "client/views/frame.hpp"
#include "client/views/registrars.hpp"

namespace zun {
namespace {

// The bounds test comes first, so a kind past the table gives false and never indexes MOB_KINDS.
constexpr bool is_charger(uint8_t kind) {
  return kind < kMobKindCount && MOB_KINDS[kind].movement == kMoveCharger;
}

void append(zx::PackedFloat32Array& out, const float (&record)[6]) {
  for (float x : record) out.push_back(x);
}

// Returns flat records of six floats whose first value gives the type: 0 for a spit, 1 for a
// charge and 2 for an elite. Without a world the array is empty.
zx::PackedFloat32Array mob_marks(const Horde& h) {
  const GameView v = game_view(h);
  zx::PackedFloat32Array out;
  if (!v.world) return out;
  const World& w = *v.world;
  const float alpha = view_alpha();
  // Spits fly straight: one tick ago they were one velocity step back.
  const TacticsState& s = w.spits;
  for (size_t i = 0; i < kSpitSlots; ++i) {
    if (s.life[i] == 0) continue;
    const float x = float(int64_t{s.x[i]} - s.vx[i]) + alpha * float(s.vx[i]);
    const float y = float(int64_t{s.y[i]} - s.vy[i]) + alpha * float(s.vy[i]);
    append(out, {0.0f, x / 256.0f, y / 256.0f, float(s.vx[i]) / 256.0f, float(s.vy[i]) / 256.0f,
                 float(s.life[i]) / 54.0f});
  }
  const MobTable& t = w.mobs;
  for (size_t i = 0; i < t.len(); ++i) {
    // Any alive value other than 1 is skipped.
    if (t.alive[i] != 1) continue;
    // A charger is marked both while it winds up and while it charges.
    const bool charge = is_charger(at(t.kind, i)) && (at(t.windup, i) != 0 || at(t.charge, i) != 0);
    const uint8_t elite = at(t.elite, i);
    if (!charge && elite == 0) continue;
    const float x = lerp_units(at(t.prev_x, i), at(t.x, i), alpha) / 256.0f;
    const float y = lerp_units(at(t.prev_y, i), at(t.y, i), alpha) / 256.0f;
    if (charge) {
      // Windup counts as 0 to 1, so 7 left gives 1 - 7/21, about 0.67. The value 2 lies outside
      // that range and says the charge itself is running.
      const float progress = t.charge[i] != 0 ? 2.0f : 1.0f - float(t.windup[i]) / 21.0f;
      append(out,
             {1.0f, x, y, float(at(t.charge_dx, i)) / 256.0f, float(at(t.charge_dy, i)) / 256.0f, progress});
    }
    // An elite charger gets this record as well as the one above.
    if (elite != 0) append(out, {2.0f, x, y, float(elite), float(at(t.awake, i)), float(t.kind[i])});
  }
  return out;
}

}  // namespace

void register_threat_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("mob_marks"), &mob_marks);
}

}  // namespace zun
