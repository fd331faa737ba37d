#pragma once
// Kill resolution: what happens, inside the hit that made it, when a mob falls to 0 HP or below.
#include <cstddef>
#include <cstdint>

#include "sim/combat/hit.hpp"
#include "sim/core/tags.hpp"

namespace zun {

struct World;

inline constexpr uint32_t kPetStageKills[3] = {30, 400, 1500};
// Tag of each player's boss-reward stream.
inline constexpr uint64_t kKillTagBossReward = purpose_tag("kill.boss_reward");

// The kill steps of mob row m killed by `source`: death, band bursts, kill keystones, death marks,
// experience, pet growth, and loot, gold, gems and quest credit for ordinary mobs or the boss rewards.
void resolve_kill(World& w, size_t m, HitSource source);

// The boss rewards when m is the floor's boss row on a boss floor; otherwise nothing.
void boss_rewards(World& w, size_t m);

}  // namespace zun
