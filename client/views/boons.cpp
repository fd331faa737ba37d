// Boons: the local player's offer, owned boons and evolutions, and the fixed evolution table.
#include "client/views/frame.hpp"
#include "client/views/registrars.hpp"

namespace zun {
namespace {

zx::Dictionary boon_info(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

zx::Array evolution_defs(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

}  // namespace

void register_boon_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("boon_info"), &boon_info);
}

void register_evolution_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("evolution_defs"), &evolution_defs);
}

}  // namespace zun
