/*
 * Builds the three offers as a pure function of the arguments: the counters are folded into one
 * random key, then each slot draws a quest kind, a size and, for a slay quest, a mob. Kinds
 * already held or used by an earlier slot are left out. The order and number of draws are part of
 * the result, so an added or moved draw changes the offers after it.
 */
#include "sim/quest/quest_offers.hpp"

#include <algorithm>

#include "sim/core/check.hpp"
#include "sim/core/fixed.hpp"
#include "sim/core/rng.hpp"
#include "sim/core/tags.hpp"

namespace zun {
namespace {

constexpr uint64_t kQuestOfferTag = purpose_tag("quest offer");

// Minimum floor of each mob kind; the boss kinds are never offered.
constexpr std::array<uint32_t, 13> kMobMinFloor = {1, 1, 1, 5, 3, 7, 9, 2, 4, 6, UINT32_MAX, UINT32_MAX, UINT32_MAX};

struct KindRow {
  uint16_t target;
  uint16_t big_target;
  uint32_t fame_base;
};
// Indexed by quest kind. The zero targets of the slay row go unused, as its count comes from
// kSlayKillCounts.
constexpr std::array<KindRow, 6> kKinds = {{{0, 0, 25}, {4, 8, 35}, {3, 5, 30}, {2, 3, 30}, {3, 5, 20}, {3, 5, 40}}};

Quest empty_offer() {
  Quest q;
  q.big = 2;
  return q;
}

}  // namespace

std::vector<uint8_t> quest_target_mob_kinds(uint32_t level, uint8_t lo, uint8_t hi) {
  std::vector<uint8_t> out;
  for (uint32_t k = lo; k <= hi; ++k)
    if (at(kMobMinFloor, k) <= level) out.push_back(static_cast<uint8_t>(k));
  return out;
}

QuestOffers roll_quest_offers(uint64_t seed, uint8_t player, uint16_t quest_counter, uint32_t stock_counter,
                              uint32_t deepest, const QuestList& current) {
  QuestOffers out;
  for (Quest& q : out.offers) q = empty_offer();
  std::vector<uint8_t> candidates = bytes_not_in_list({0, 1, 2, 3, 4, 5}, quest_kinds(current));
  if (candidates.empty()) return out;

  Rng s{fold(fold(fold(keyed(seed, kQuestOfferTag), player), quest_counter), stock_counter)};
  // Depth 0 counts as 1, which leaves mob kinds 0, 1 and 2 to draw from and keeps the gold above
  // zero.
  const uint32_t d = std::max<uint32_t>(deepest, 1);
  for (Quest& q : out.offers) {
    if (candidates.empty()) break;
    const uint32_t pick = s.range(static_cast<uint32_t>(candidates.size()));
    const uint8_t kind = candidates[pick];
    candidates.erase(candidates.begin() + pick);
    // The threshold is 35 % of the 32-bit range.
    const bool big = s.next_u32() < 0x5999999au;

    q = Quest{};
    q.kind = kind;
    q.big = big ? 1 : 0;
    const KindRow& row = at(kKinds, kind);
    if (kind == QUEST_SLAY) {
      const std::vector<uint8_t> mobs = quest_target_mob_kinds(d, 0, 12);
      const uint8_t mob = at(mobs, s.range(static_cast<uint32_t>(mobs.size())));
      const uint16_t kills = at(kSlayKillCounts, mob);
      q.target = static_cast<uint16_t>(big ? kills * 2 : kills);
      q.param = mob;
    } else {
      q.target = big ? row.big_target : row.target;
    }
    // At depth 47 a big elites quest gets 35 + 5 * 4 = 55, raised to 88 fame, and 88 * 6 * 47 / 10
    // = 2481 gold.
    uint32_t fame = row.fame_base + 5 * (std::min<uint32_t>(deepest, 500) / 10);
    if (big) fame = fame * 160 / 100;
    q.fame = fame;
    // Only absurd depths leave the signed range; the reward then stays at the largest one.
    q.gold = sat_i32(static_cast<int64_t>(fame) * 6 * d / 10);
  }
  return out;
}

}  // namespace zun
