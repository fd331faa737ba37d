/*
 * Draws boon offers and counts the picks that earn them. An offer is drawn from a hash keyed by
 * seed, floor, player, roll count and tick, so the same inputs and state give the same cards.
 * Milestones come every 5 levels and turn into picks, and the banked ones stop at 255.
 */
#include "sim/boons/boon_offer.hpp"

#include <algorithm>

#include "sim/boons/boon_table.hpp"
#include "sim/core/rng.hpp"
#include "sim/core/tags.hpp"

namespace zun {

uint64_t boon_offer_hash(uint64_t seed, uint32_t floor, uint32_t player, uint8_t offers_rolled, uint32_t tick) {
  uint64_t h = keyed(seed, purpose_tag("boon offer"));
  h = fold(h, floor);
  h = fold(h, player);
  h = fold(h, offers_rolled);
  return fold(h, tick);
}

std::array<uint8_t, 3> pick_boons(const BoonState& state, uint64_t h, uint32_t n, uint32_t mask) {
  std::array<uint8_t, 3> cards{kNoCard, kNoCard, kNoCard};
  std::array<bool, kBoonCount> drawn{};
  Rng rng{h};
  for (uint32_t k = 0; k < std::min<uint32_t>(n, 3); ++k) {
    std::array<uint64_t, kBoonCount> weight{};
    uint64_t total = 0;
    for (int i = 0; i < kBoonCount; ++i) {
      const uint8_t lv = state.levels[i];
      // Boons at level 5 or already drawn weigh 0, which keeps the cards distinct.
      if (lv >= 5 || drawn[i]) weight[i] = 0;
      else if (lv >= 1) weight[i] = 2;
      else weight[i] = (kBoons[i].element != kNoElement && ((mask >> kBoons[i].element) & 1)) ? 3 : 1;
      total += weight[i];
    }
    if (total == 0) break;
    // Maps 32 random bits onto 0..total - 1: total 10 and a draw of 2^31 give r = 5.
    const uint64_t r = (total * rng.next_u32()) >> 32;
    uint64_t run = 0;
    for (int i = 0; i < kBoonCount; ++i) {
      run += weight[i];
      if (run > r) {
        cards[k] = static_cast<uint8_t>(i);
        drawn[i] = true;
        break;
      }
    }
  }
  return cards;
}

void roll_offer(BoonState& state, uint64_t h, uint32_t mask) {
  const BoonState copy = state;
  std::array<uint8_t, 3> cards{};
  const uint8_t e = copy.available_evolution();
  if (e != 255) {
    const auto two = pick_boons(copy, h, 2, mask);
    cards = {static_cast<uint8_t>(kEvolutionCard + e), two[0], two[1]};
  } else {
    cards = pick_boons(copy, h, 3, mask);
  }
  state.offer = cards;
  state.offers_rolled = static_cast<uint8_t>(state.offers_rolled + 1);
  // The first card is empty only when nothing at all could be drawn.
  if (cards[0] == kNoCard) state.banked = 0;
}

MilestoneGrant take_milestones(BoonState& state, uint32_t level) {
  const uint32_t m = std::min<uint32_t>(level / 5, 255);
  MilestoneGrant g;
  if (m <= state.milestone) return g;
  g.picks = m - state.milestone;
  state.milestone = static_cast<uint8_t>(m);
  // From milestone 1, level 16 gives m = 3 and 2 picks; with no offer open, one is spent on the
  // roll and 1 is left.
  if (!state.offer_open()) {
    g.roll_now = true;
    g.picks -= 1;
  }
  return g;
}

void bank_picks(BoonState& state, uint32_t picks) {
  state.banked = static_cast<uint8_t>(std::min<uint32_t>(state.banked + picks, 255));
}

}  // namespace zun
