#include "sim/portal/portal_seams.hpp"

namespace zun::portal_seam {

void regroup_minions(World&) {}
void reopen_secrets(World&) {}
void step_chest(World&) {}

}  // namespace zun::portal_seam
