/*
 * Decides which skills can be ranked or learned, sums a skill's power percent and rolls gem drops.
 * Learned skills are a 64-bit mask indexed by skill id: learn_into sets bits, can_rank_skill tests
 * them, and roll_gem_drop takes the mask's complement as its candidates. Rolls derive from the
 * seed and hashed keys alone, with no shared generator, so equal inputs give equal results.
 */
#include "sim/class/skill_tree.hpp"

#include <bit>

#include "sim/boons/boon_table.hpp"
#include "sim/core/check.hpp"
#include "sim/core/rng.hpp"
#include "sim/core/tags.hpp"

namespace zun {

// The is_active test comes first because the later lines index ranks with s and shift by it. A
// player without a class is held to the starter mask, whatever the learned mask says.
bool can_rank_skill(const ClassBuild& b, uint8_t player_class, uint32_t s) {
  if (!is_active(s)) return false;
  if (b.spent_points() >= b.earned) return false;
  if (b.ranks[s] >= 5) return false;
  const bool classless = player_class < 1 || player_class > 3;
  const uint64_t allowed = classless ? kStarterMask : b.learned;
  return ((allowed >> s) & 1) != 0;
}

bool learn_into(ClassBuild& b, uint32_t s) {
  if (!is_active(s) || ((b.learned >> s) & 1)) return false;
  b.learned |= uint64_t{1} << s;
  return true;
}

uint64_t skill_gem_glyph(uint64_t seed, uint32_t player, uint32_t s) {
  const uint64_t h = fold(fold(keyed(seed, purpose_tag("skill gem glyph")), player), s);
  Rng rng{h};
  const uint64_t bits = rng.next_u64() & 0xFFFFFFFFull;
  // Bits 0 to 31 are random, bits 32 and up hold the tier, and the id's low byte starts at bit 40.
  return bits | (uint64_t{4} << 32) | (uint64_t{s & 0xFFu} << 40);
}

uint16_t skill_full_cooldown(uint32_t s) { return s < kSkillCount ? kSkills[s].cooldown : 0; }

// Levels of the listed boons are added before the factor: Bees 2 and Shrooms 3 give the poison
// skills 20.
int32_t boon_synergy(const BoonState& boons, uint32_t s) {
  const auto lv = [&](uint8_t id) { return int32_t{boons.levels[id]}; };
  switch (s) {
    case kVenomFan:
    case kEnvenom:
    case kPlagueFlask: return 4 * (lv(kBoonBees) + lv(kBoonShrooms));
    case kFireBolt:
    case kMeteor:
      return 4 * (lv(kBoonFireball) + lv(kBoonBurningBlows) + lv(kBoonFlamethrower) + lv(kBoonFireband));
    case kFrostCone:
    case kBlizzard: return 4 * (lv(kBoonIceband) + lv(kBoonArcticWind));
    case kArc:
    case kThunderstorm: return 4 * (lv(kBoonChainLightning) + lv(kBoonStaticField));
    default: return 0;
  }
}

int32_t skill_power_of(const ClassBuild& b, const BoonState& boons, const DerivedStats& stats,
                       const std::array<uint8_t, 4>& bar, uint32_t s) {
  int64_t power = stats.skill_power_bonus;
  if (is_active(s)) {
    const int64_t r = b.effective_rank(s);
    // Rank 0 counts as rank 1, so an unranked active starts at 100 like a passive; rank 3 gives
    // 140.
    power += 80 + 20 * (r < 1 ? 1 : r);
  } else {
    power += 100;
  }
  for (uint32_t j = 0; j < 4; ++j) {
    if (bar[j] == s) {
      power += 25 * int64_t{b.gems[j][kGemPower]};
      // Only the first slot holding s counts, so a duplicate further along the bar adds no gems.
      break;
    }
  }
  power += boon_synergy(boons, s);
  if (b.has_rank(kArchmage)) power += 50;
  if (s < kSkillCount) {
    switch (kSkills[s].school) {
      case kTrickster:
        power += 15 * int64_t{b.effective_rank(kSharpBlades)} + (b.has_rank(kMinefield) ? 30 : 0);
        break;
      case kPoisoner: power += 20 * int64_t{b.effective_rank(kToxicity)}; break;
      case kElementalist: power += 10 * int64_t{b.effective_rank(kAttunement)}; break;
      case kNecromancer:
        power += 15 * int64_t{b.effective_rank(kDarkPact)} + stats.minion_damage_pct;
        break;
      default: break;
    }
  }
  return static_cast<int32_t>(power > INT32_MAX ? INT32_MAX : power);
}

// Thresholds are chances in a million: 2500 is 0.25 %. With nothing learned the chance is at least
// 50000, or 5 %. Once every active skill is learned the result is kNoSkillId even on a lucky roll.
uint8_t roll_gem_drop(uint64_t seed, const std::array<uint64_t, 4>& keys, uint32_t tier, uint64_t learned,
                      bool none_learned) {
  static constexpr std::array<uint64_t, 4> kThreshold = {2500, 4000, 12000, 50000};
  uint64_t h = keyed(seed, purpose_tag("skill gem drop"));
  for (uint64_t k : keys) h = fold(h, k);
  uint64_t threshold = at(kThreshold, tier);
  if (none_learned && threshold < 50000) threshold = 50000;
  Rng rng{h};
  if (rng.next_u64() % 1000000 >= threshold) return kNoSkillId;
  const uint64_t candidates = kActiveMask & ~learned;
  const int count = std::popcount(candidates);
  if (count == 0) return kNoSkillId;
  int pick = static_cast<int>(rng.next_u64() % static_cast<uint64_t>(count));
  for (uint32_t s = 0; s < kSkillCount; ++s) {
    // pick counts down over the set bits only, so pick 2 selects the third candidate in id order.
    if (((candidates >> s) & 1) && pick-- == 0) return static_cast<uint8_t>(s);
  }
  return kNoSkillId;
}

}  // namespace zun
