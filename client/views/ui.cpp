// The party's status line and the health of the network link.
#include "client/views/frame.hpp"
#include "client/views/registrars.hpp"

namespace zun {
namespace {

zx::Array party_status(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

zx::Dictionary net_health(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

}  // namespace

void register_ui_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("party_status"), &party_status);
  zx::ClassDB::bind_method(zx::D_METHOD("net_health"), &net_health);
}

}  // namespace zun
