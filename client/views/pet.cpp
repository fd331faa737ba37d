// Pets: the ones to draw, the local player's pet, and setting it by hand in a solo game.
#include "client/views/frame.hpp"
#include "client/views/registrars.hpp"

namespace zun {
namespace {

zx::PackedFloat32Array pets_draw(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

zx::Dictionary pet_info(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

bool debug_pet(Horde&, int64_t, int64_t, int64_t) {
  // Seam: empty until this view is built.
  return false;
}

}  // namespace

void register_pet_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("pets_draw"), &pets_draw);
  zx::ClassDB::bind_method(zx::D_METHOD("pet_info"), &pet_info);
  zx::ClassDB::bind_method(zx::D_METHOD("debug_pet", "stage", "line", "mood"), &debug_pet);
}

}  // namespace zun
