// How each player slot's hero looks.
#include "client/views/frame.hpp"
#include "client/views/registrars.hpp"

namespace zun {
namespace {

zx::PackedInt32Array hero_looks(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

}  // namespace

void register_hero_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("hero_looks"), &hero_looks);
}

}  // namespace zun
