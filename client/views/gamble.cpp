// The gamble stand: whether the local player stands at it, the stock's change key and the stock itself.
#include "client/views/frame.hpp"
#include "client/views/registrars.hpp"

namespace zun {
namespace {

bool gamble_near(const Horde&) {
  // Seam: empty until this view is built.
  return false;
}

int64_t gamble_key(const Horde&) {
  // Seam: empty until this view is built.
  return -1;
}

zx::Array gamble_stock(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

}  // namespace

void register_gamble_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("gamble_near"), &gamble_near);
  zx::ClassDB::bind_method(zx::D_METHOD("gamble_key"), &gamble_key);
  // The simulation's own gamble_stock shares the name: pick the view.
  zx::ClassDB::bind_method(zx::D_METHOD("gamble_stock"),
                           static_cast<zx::Array (*)(const Horde&)>(&gamble_stock));
}

}  // namespace zun
