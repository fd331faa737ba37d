#include "client/views/debug_build.hpp"

namespace zun {

// Seam: the debug build and gear settings are built with the class view.
bool apply_debug_gear(Horde&, World&) {
  return false;
}
bool apply_debug_build(Horde&, World&) {
  return false;
}

}  // namespace zun
