#pragma once
// The perks a character's retired ancestors left it. One per player slot in the world.
#include <array>
#include <cstdint>

namespace zun {

enum class HeirPerk : uint8_t { Vigor = 0, Might = 1, Fleet = 2, Wisdom = 3, Fortune = 4 };
inline constexpr uint8_t kHeirPerkCount = 5;

struct HeirPerks {
  uint32_t lineage_deepest = 0;  // deepest floor any retired ancestor reached
  uint16_t generation = 0;       // retirements behind this character
  uint16_t perk_points = 0;      // perk levels granted by all retirements
  std::array<uint8_t, kHeirPerkCount> levels{};  // 0..5 each, in HeirPerk order

  constexpr uint8_t level(HeirPerk perk) const { return levels[static_cast<uint8_t>(perk)]; }
  constexpr bool is_zero() const { return *this == HeirPerks{}; }
  friend constexpr bool operator==(const HeirPerks&, const HeirPerks&) = default;
};

}  // namespace zun
