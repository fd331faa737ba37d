// The shape of a weapon's swing or shot, from fixed tables alone.
#include "client/views/frame.hpp"
#include "client/views/registrars.hpp"

namespace zun {
namespace {

zx::PackedFloat32Array weapon_shape(const Horde&, int64_t, int64_t, int32_t) {
  // Seam: empty until this view is built.
  return {};
}

}  // namespace

void register_weapon_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("weapon_shape", "kind", "step", "multishot"), &weapon_shape);
}

}  // namespace zun
