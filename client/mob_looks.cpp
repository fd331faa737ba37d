#include "client/mob_looks.hpp"

namespace zun {

// Seam: the drawing is built with the monster looks.
void fill_mob_looks(MobLookState&, const World&, float, float, float, bool, zx::PackedFloat32Array&) {}

}  // namespace zun
