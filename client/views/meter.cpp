// The damage meter: what the local player's sources dealt and killed.
#include "client/views/frame.hpp"
#include "client/views/registrars.hpp"

namespace zun {
namespace {

zx::Array damage_meter(const Horde&, bool) {
  // Seam: empty until this view is built.
  return {};
}

}  // namespace

void register_meter_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("damage_meter", "include_zero"), &damage_meter);
}

}  // namespace zun
