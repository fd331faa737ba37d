#pragma once
// The quest board's offers: rolled afresh from the world seed and three counters whenever needed, so
// every peer and every view sees the same three.
#include <cstdint>

#include "sim/quest/quest.hpp"

namespace zun {

// Kill counts of a slay quest by mob kind 0..9.
inline constexpr std::array<uint16_t, 10> kSlayKillCounts = {150, 40, 60, 15, 80, 50, 40, 60, 30, 25};

QuestOffers roll_quest_offers(uint64_t seed, uint8_t player, uint16_t quest_counter, uint32_t stock_counter,
                              uint32_t deepest, const QuestList& current);

// The mob kinds lo..hi whose minimum floor is at most `level`.
std::vector<uint8_t> quest_target_mob_kinds(uint32_t level, uint8_t lo, uint8_t hi);

}  // namespace zun
