#pragma once
// The gambler's stock: three unseen offers per player (weapon, armour, jewellery), recomputed on demand
// from the seed and the stock counter, so it changes with every floor entry and agrees on every peer.
#include <array>
#include <cstdint>

#include "sim/items/item.hpp"

namespace zun {

struct World;

inline constexpr uint8_t kGambleWeapon = 0;
inline constexpr uint8_t kGambleArmour = 1;
inline constexpr uint8_t kGambleJewellery = 2;

struct GambleOffer {
  Item item{};
  uint32_t price = 0;
  friend constexpr bool operator==(const GambleOffer&, const GambleOffer&) = default;
};

struct GambleStock {
  std::array<GambleOffer, 3> offers{};
  std::array<bool, 3> sold{};
  friend constexpr bool operator==(const GambleStock&, const GambleStock&) = default;
};

// Per player: the stock counter at the last purchase and the offers bought from that stock.
struct GamblePlayer {
  uint32_t stamp = 0;
  uint8_t sold = 0;  // bit k = offer k
  friend constexpr bool operator==(const GamblePlayer&, const GamblePlayer&) = default;
};

struct GambleState {
  std::array<GamblePlayer, 6> players{};
  friend constexpr bool operator==(const GambleState&, const GambleState&) = default;
};

// Whether a base's gear slot belongs to the category (2 or more: jewellery).
bool gamble_category_fits(uint8_t category, uint8_t gear_slot);
// One offer. Pure.
GambleOffer roll_gamble_offer(uint64_t seed, uint32_t counter, uint64_t p, uint64_t category, uint32_t level);
// The three offers for p with their sold flags; a slot above 5 is fatal.
GambleStock gamble_stock(const World& w, uint8_t p);
// The buying phase of the tick, every player in slot order.
void step_gamble(World& w);

}  // namespace zun
