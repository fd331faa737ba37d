// Retirement: what a saved character may pass on, making its heir, and the scripted elder for trying it.
#include "client/views/frame.hpp"
#include "client/views/registrars.hpp"

namespace zun {
namespace {

zx::Dictionary retire_info(zx::PackedByteArray) {
  // Seam: empty until this view is built.
  return {};
}

zx::PackedByteArray retire_character(zx::PackedByteArray, int64_t, int64_t, zx::PackedInt32Array) {
  // Seam: empty until this view is built.
  return {};
}

zx::PackedByteArray demo_elder_character() {
  // Seam: empty until this view is built.
  return {};
}

}  // namespace

void register_retire_methods() {
  zx::ClassDB::bind_static_method("Horde", zx::D_METHOD("retire_info", "bytes"), &retire_info);
  zx::ClassDB::bind_static_method("Horde", zx::D_METHOD("retire_character", "bytes", "kind", "idx", "ranks"),
                                  &retire_character);
}

void register_demo_methods() {
  zx::ClassDB::bind_static_method("Horde", zx::D_METHOD("demo_elder_character"), &demo_elder_character);
}

}  // namespace zun
