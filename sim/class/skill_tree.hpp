#pragma once
// Ranking and learning skills, the power of a skill and the skill gems that kills drop.
#include <array>
#include <cstdint>

#include "sim/boons/boon_state.hpp"
#include "sim/class/class_build.hpp"
#include "sim/stats/derived.hpp"

namespace zun {

// The first-tier actives a class-less player may rank.
inline constexpr uint64_t kStarterMask = kActiveMask & kFirstTierMask;

// Whether skill s may take one more bought rank; `player_class` outside 1..3 means no class yet.
bool can_rank_skill(const ClassBuild& b, uint8_t player_class, uint32_t s);

// Marks active skill s learned; false (and nothing changes) for a learned or non-active skill.
bool learn_into(ClassBuild& b, uint32_t s);

// The skill-gem glyph a learned skill puts in the glyph list: seed bits, tier 4, skill id.
uint64_t skill_gem_glyph(uint64_t seed, uint32_t player, uint32_t s);

// Cooldown a skill starts on when it comes onto the bar on a floor (0 for ids above 50).
uint16_t skill_full_cooldown(uint32_t s);

// 4 for every level of the boons that share the skill's element.
int32_t boon_synergy(const BoonState& boons, uint32_t s);

// The power percent of skill s: Arcana, rank, Power gems of the first bar slot holding it, boon synergy,
// Archmage and the school passive.
int32_t skill_power_of(const ClassBuild& b, const BoonState& boons, const DerivedStats& stats,
                       const std::array<uint8_t, 4>& bar, uint32_t s);

// The skill gem a kill drops for its killer, 255 for none. tier is the kill's loot tier 0..3.
uint8_t roll_gem_drop(uint64_t seed, const std::array<uint64_t, 4>& keys, uint32_t tier, uint64_t learned,
                      bool none_learned);

}  // namespace zun
