// The shape of a weapon's swing or shot, from fixed tables alone.
#include <algorithm>
#include <cmath>

#include "client/views/frame.hpp"
#include "client/views/registrars.hpp"
#include "sim/combat/weapons.hpp"

namespace zun {
namespace {

// The step's shape widened by m as the weapon hit test widens it, in 64 bits so that any count a script
// passes gives a defined answer: [type, p, q, 0].
zx::PackedFloat32Array weapon_shape(const Horde&, int64_t kind, int64_t step, int32_t multishot) {
  const AttackShape s = kWeapons[size_t(std::clamp<int64_t>(kind, 0, kWeaponCount - 1))]
                            .steps[size_t(std::clamp<int64_t>(step, 0, 2))]
                            .shape;
  const int64_t m = std::max(multishot, 0);
  int64_t p = 0;
  float q = 0.0f;
  switch (s.type) {
    case SHAPE_CONE: {
      p = s.a + 3 * m;
      const int64_t c = std::max<int64_t>(s.b - 20 * m, -256);
      q = zx::to_f32(std::acos(std::clamp(double(c) / 256.0, -1.0, 1.0)));
      break;
    }
    case SHAPE_BOX:
      p = s.a + 6 * m;
      q = float(s.b + m / 2);
      break;
    case SHAPE_CIRCLE:
      p = s.a;
      q = float(s.b + 3 * m);
      break;
    default:
      break;
  }
  return zx::PackedFloat32Array({float(s.type), float(p), q, 0.0f});
}

}  // namespace

void register_weapon_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("weapon_shape", "kind", "step", "multishot"), &weapon_shape);
}

}  // namespace zun
