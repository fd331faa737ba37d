// The grant with the build refresh a rank change needs.
#include "sim/class/build_ops.hpp"
#include "sim/fame/fame_grant.hpp"

namespace zun {

void grant_fame(World& w, uint8_t p, uint32_t amount, uint8_t reason) {
  if (apply_fame_grant(w, p, amount, reason).rank_changed) refresh_build(w, p);
}

}  // namespace zun
