#include "client/views/item_dict.hpp"

namespace zun {

zx::Dictionary item_to_dict(const Item&) {
  // Seam: empty until this view is built.
  return {};
}

zx::Array item_stats_to_array(const Item&) {
  // Seam: empty until this view is built.
  return {};
}

}  // namespace zun
