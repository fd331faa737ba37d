// The marks drawn over monsters that threaten the players.
#include "client/views/frame.hpp"
#include "client/views/registrars.hpp"

namespace zun {
namespace {

zx::PackedFloat32Array mob_marks(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

}  // namespace

void register_threat_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("mob_marks"), &mob_marks);
}

}  // namespace zun
