// The floor's objective, and completing it by hand in a solo game.
#include "client/views/frame.hpp"
#include "client/views/registrars.hpp"

namespace zun {
namespace {

zx::Dictionary objective_info(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

bool debug_objective(Horde&, zx::String) {
  // Seam: empty until this view is built.
  return false;
}

}  // namespace

void register_objective_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("objective_info"), &objective_info);
}

void register_objective_debug_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("debug_objective", "action"), &debug_objective);
}

}  // namespace zun
