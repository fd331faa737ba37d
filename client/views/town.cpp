// The town: its fixed map and the spots the local player stands on.
#include "client/views/frame.hpp"
#include "client/views/registrars.hpp"

namespace zun {
namespace {

zx::PackedStringArray town_map(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

int64_t town_here(const Horde&) {
  // Seam: empty until this view is built.
  return 0;
}

}  // namespace

void register_town_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("town_map"), &town_map);
  zx::ClassDB::bind_method(zx::D_METHOD("town_here"), &town_here);
}

}  // namespace zun
