// The floor's secrets, the hits that open one, and opening one by hand in a solo game.
#include "client/views/frame.hpp"
#include "client/views/registrars.hpp"

namespace zun {
namespace {

zx::PackedInt32Array floor_secrets(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

int64_t secret_hits_needed(const Horde&) {
  // Seam: empty until this view is built.
  return 3;
}

zx::Vector2 debug_secret(Horde&, zx::String) {
  // Seam: empty until this view is built.
  return {};
}

}  // namespace

void register_secret_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("floor_secrets"), &floor_secrets);
  zx::ClassDB::bind_method(zx::D_METHOD("secret_hits_needed"), &secret_hits_needed);
  zx::ClassDB::bind_method(zx::D_METHOD("debug_secret", "action"), &debug_secret);
}

}  // namespace zun
