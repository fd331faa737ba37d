// The current floor: its size, open runs and blocked tiles, its layout and the mob packs still alive.
#include "client/views/frame.hpp"
#include "client/views/registrars.hpp"

namespace zun {
namespace {

zx::Vector2 arena_size(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

zx::TypedArray<zx::Rect2> floor_runs(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

zx::Dictionary floor_info(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

zx::Dictionary floor_layout(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

zx::PackedInt32Array packs_live(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

zx::TypedArray<zx::Rect2> pillar_rects(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

}  // namespace

void register_floor_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("arena_size"), &arena_size);
  zx::ClassDB::bind_method(zx::D_METHOD("floor_runs"), &floor_runs);
  zx::ClassDB::bind_method(zx::D_METHOD("floor_info"), &floor_info);
  zx::ClassDB::bind_method(zx::D_METHOD("floor_layout"), &floor_layout);
  zx::ClassDB::bind_method(zx::D_METHOD("packs_live"), &packs_live);
  zx::ClassDB::bind_method(zx::D_METHOD("pillar_rects"), &pillar_rects);
}

}  // namespace zun
