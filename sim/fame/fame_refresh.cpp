// The grant's build refresh, kept apart from the rest of the grant so that the grant can be used before
// the class module provides the refresh.
#include "sim/fame/fame_grant.hpp"

namespace zun {

// Re-evaluates p's glyph board into its class build; owned by the class module.
void refresh_build(World& w, uint8_t p);

void grant_fame(World& w, uint8_t p, uint32_t amount, uint8_t reason) {
  if (apply_fame_grant(w, p, amount, reason).rank_changed) refresh_build(w, p);
}

}  // namespace zun
