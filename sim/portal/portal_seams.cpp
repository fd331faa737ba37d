/*
 * Defines regroup_minions in portal_seam as a call that changes nothing.
 */
#include "sim/portal/portal_seams.hpp"

namespace zun::portal_seam {

void regroup_minions(World&) {}

}  // namespace zun::portal_seam
