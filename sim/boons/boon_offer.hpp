#pragma once
// Boon offers: the weighted draw of cards, the roll of an offer and the level milestones that earn picks.
#include <array>
#include <cstdint>

#include "sim/boons/boon_state.hpp"

namespace zun {

// The keyed value an offer is drawn from: seed and purpose, then floor, player, offer count and tick.
uint64_t boon_offer_hash(uint64_t seed, uint32_t floor, uint32_t player, uint8_t offers_rolled, uint32_t tick);

// Draws n (at most 3) distinct boons from the stream started at h, favouring (weight 3 instead of 1) unowned
// boons whose element is in `mask`; unfilled positions are 255.
std::array<uint8_t, 3> pick_boons(const BoonState& state, uint64_t h, uint32_t n, uint32_t mask);

// Fills the offer from h: an evolution heads it when one qualifies, then boons. Counts the roll; an offer with
// nothing to show drops the banked picks.
void roll_offer(BoonState& state, uint64_t h, uint32_t mask);

// Turns the milestones of `level` into picks. When `roll_now` is set the caller rolls an offer at once, then
// banks the remaining `picks` with `bank_picks`. Nothing happens below the next milestone.
struct MilestoneGrant {
  uint32_t picks = 0;  // picks earned by this call
  bool roll_now = false;
};
MilestoneGrant take_milestones(BoonState& state, uint32_t level);
void bank_picks(BoonState& state, uint32_t picks);

}  // namespace zun
