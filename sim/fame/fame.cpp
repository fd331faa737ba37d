#include "sim/fame/fame.hpp"

#include <algorithm>

namespace zun {

uint8_t required_fame_rank(uint8_t start, std::span<const Item> first, std::span<const Item> second,
                           std::span<const std::optional<Item>> equipment) {
  uint8_t r = start;
  for (const Item& it : first) r = std::max(r, wear_rank(it));
  for (const Item& it : second) r = std::max(r, wear_rank(it));
  for (const auto& slot : equipment) {
    if (slot) r = std::max(r, wear_rank(*slot));
  }
  return r;
}

uint32_t floor_fame(uint32_t deepest, uint32_t reached) {
  if (reached <= deepest) return 0;
  // Floors up to 200 each give i + 5, the rest 205 apiece; summed in closed form so that a huge jump costs
  // nothing.
  auto prefix = [](uint64_t n) -> uint64_t {  // sum over i = 1..n of min(i, 200) + 5
    const uint64_t low = std::min<uint64_t>(n, 200);
    return low * (low + 1) / 2 + 5 * low + (n - low) * 205;
  };
  const uint64_t sum = prefix(reached) - prefix(deepest);
  return sum > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(sum);
}

uint32_t boss_fame(uint32_t floor, uint8_t boss_mode) {
  const uint32_t full = 5 * std::min<uint32_t>(floor, 200) + 50;
  if (boss_mode == 2) return full;
  if (boss_mode == 1) return full / 2;
  return 0;
}

}  // namespace zun
