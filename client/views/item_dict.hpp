#pragma once
// The one dictionary form of an item, used wherever a view shows an item.
#include <span>

#include "binding/variant.hpp"
#include "sim/items/item.hpp"

namespace zun {

zx::Dictionary item_to_dict(const Item& item);
// One {text, q} line per stat, in the given order.
zx::Array item_stats_to_array(std::span<const ItemStat> stats);
template <class Items>
zx::Array items_to_array(const Items& items) {
  zx::Array out;
  for (const Item& it : items) out.push_back(item_to_dict(it));
  return out;
}

}  // namespace zun
