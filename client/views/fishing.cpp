// Fishing in the town: the cast lines to draw, the local player's line and the last catch.
#include "client/views/frame.hpp"
#include "client/views/registrars.hpp"

namespace zun {
namespace {

zx::PackedFloat32Array fishing_lines(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

zx::PackedInt32Array fishing_me(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

int64_t fishing_last_tick(const Horde&) {
  // Seam: empty until this view is built.
  return -1;
}

zx::Dictionary fishing_last(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

}  // namespace

void register_fishing_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("fishing_lines"), &fishing_lines);
  zx::ClassDB::bind_method(zx::D_METHOD("fishing_me"), &fishing_me);
  zx::ClassDB::bind_method(zx::D_METHOD("fishing_last_tick"), &fishing_last_tick);
  zx::ClassDB::bind_method(zx::D_METHOD("fishing_last"), &fishing_last);
}

}  // namespace zun
