// Run statistics of the local player and the node's timing and network figures, and the replay check.
#include "client/views/frame.hpp"
#include "client/views/registrars.hpp"

namespace zun {
namespace {

zx::Dictionary stats(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

zx::Dictionary verify_replay(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

}  // namespace

void register_stats_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("stats"), &stats);
  zx::ClassDB::bind_method(zx::D_METHOD("verify_replay"), &verify_replay);
}

}  // namespace zun
