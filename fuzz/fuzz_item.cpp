// The item decoder over arbitrary bytes: nothing may crash, every decoded item expands, and its byte form
// decodes back into the same item.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/core/bytes.hpp"
#include "sim/items/item.hpp"

namespace {

// A few items an input cover the list form; every accessor expands its item again, so more items only
// slow the target down.
constexpr int kItemsPerInput = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zun;
  ByteReader r(data, size);
  for (int n = 0; n < kItemsPerInput; ++n) {
    const auto it = Item::decode(r);
    if (!it) break;
    const ItemView v = it->expand();
    volatile size_t sink = v.name().size() + it->sell_value() + it->order_key() + it->legendary_power() +
                           v.mod_slots() + static_cast<size_t>(v.stat_total(0));
    // Mode 0 adds an affix; every other mode takes the same branch.
    sink = sink + it->can_craft(0) + it->can_craft(1);
    for (uint8_t i = 0; i < v.affix_count; ++i) sink = sink + v.affixes[i].text().size();
    (void)sink;
    std::vector<uint8_t> once;
    it->encode(once);
    ByteReader back(once.data(), once.size());
    const auto again = Item::decode(back);
    if (!again || !(*again == *it) || !back.at_end()) __builtin_trap();
  }
  return 0;
}
