// Effects and projectiles to draw, and the crowd pressure around the local player.
#include "client/views/frame.hpp"
#include "client/views/registrars.hpp"

namespace zun {
namespace {

int64_t pressure(const Horde&, double) {
  // Seam: empty until this view is built.
  return 0;
}

zx::PackedFloat32Array effects(const Horde&, int32_t) {
  // Seam: empty until this view is built.
  return {};
}

zx::PackedFloat32Array bolt_trails(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

zx::Dictionary threat(const Horde&, double) {
  // Seam: empty until this view is built.
  return {};
}

zx::PackedVector2Array bolts(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

zx::PackedFloat32Array bees(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

zx::PackedFloat32Array fairies(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

}  // namespace

void register_fx_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("pressure", "radius_px"), &pressure);
  zx::ClassDB::bind_method(zx::D_METHOD("effects", "max_age"), &effects);
  zx::ClassDB::bind_method(zx::D_METHOD("bolt_trails"), &bolt_trails);
  zx::ClassDB::bind_method(zx::D_METHOD("threat", "radius_px"), &threat);
  zx::ClassDB::bind_method(zx::D_METHOD("bolts"), &bolts);
  zx::ClassDB::bind_method(zx::D_METHOD("bees"), &bees);
  zx::ClassDB::bind_method(zx::D_METHOD("fairies"), &fairies);
}

}  // namespace zun
