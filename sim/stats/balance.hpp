#pragma once
// Floor scaling and the small balance formulas the combat, spawn, fame and item code share. Every one is a
// pure integer function of its arguments. Depth is taken unclamped (the host passes any u32 start depth),
// so each formula works in 64 bits and saturates where a result would leave its type: a floor in the
// billions gives the same defined value on every build.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "sim/items/item.hpp"
#include "sim/mobs/mob_table.hpp"

namespace zun {

inline constexpr uint8_t kNoFloorModifier = 255;
inline constexpr uint8_t kModifierEliteHunt = 1;

// Built on demand, never stored.
struct FloorScaling {
  int32_t mob_cap = 0;
  int32_t density_pct = 0;
  int32_t pack_min = 0;
  int32_t pack_max = 0;
  int32_t hp_pct = 0;
  int32_t hit_pct = 0;
  std::array<int32_t, kMobKindCount> kind_weights{};
  int32_t swarm_pct = 0;
  int32_t hound_pack_pct = 0;
  int32_t map_width = 0;
  int32_t map_height = 0;

  friend constexpr bool operator==(const FloorScaling&, const FloorScaling&) = default;
};

FloorScaling floor_scaling(uint32_t floor);

// Monster hit percent: 100 on floors 0 and 1, +30 on each of floors 2 and 3, +8 a floor after.
int32_t mob_hit_pct(uint32_t floor);
// 100 at level 1, +20 a level. Wide argument so a floor number converts without loss.
int32_t level_pct(int64_t n);
// Monster health percent of a floor (the `hp_pct` of its scaling).
int32_t floor_hp_pct(uint32_t floor);
// The health of a kind on a floor, from its base hit points: never below the base.
int32_t scaled_mob_hp(int32_t base_hp, const FloorScaling& scaling);
// Same, reading the kind's base hit points from the mob kinds; a kind of 13 or more is fatal.
int32_t mob_base_hp(uint32_t kind, const FloorScaling& scaling);
int32_t party_hp_pct(uint32_t players);

uint32_t elite_pack_pct(uint32_t floor);
uint32_t elite_pct_for_modifier(uint8_t modifier, uint32_t pct);
// 0..4, or kNoFloorModifier. `key` is the floor key.
uint8_t floor_modifier(uint64_t key, uint32_t floor);

int32_t armor_cut_pct(int32_t armor, uint32_t floor);
int32_t weapon_level_bonus(uint16_t level);

// Cost of casting skill `skill` from bar slot `slot`, in hundredths of a resource point; a linked skill
// (`link` below 51; 255 none) adds half its own cost. Costs come from the skill table. A slot of 4 or more
// or a skill id of 51 or more is fatal.
int32_t slot_skill_cost(std::size_t slot, uint8_t skill, uint8_t link, int32_t skill_cost_pct,
                        const std::array<uint8_t, 4>& slot_cost_pct);
// The same from the table costs (whole points) themselves.
int32_t slot_cost_hundredths(std::size_t slot, int32_t cost, std::optional<int32_t> linked_cost,
                             int32_t skill_cost_pct, const std::array<uint8_t, 4>& slot_cost_pct);
// Cooldown in ticks of a bar slot's skill; a link raises it to half the linked skill's cooldown when that
// is longer. Computed in 16 bits. Slot and skill ranges as for the cost.
uint16_t slot_skill_cooldown(std::size_t slot, uint8_t skill, uint8_t link, int32_t cooldown_pct,
                             const std::array<uint8_t, 4>& slot_cooldown_pct);
uint16_t slot_cooldown_ticks(std::size_t slot, uint16_t cooldown, std::optional<uint16_t> linked_cooldown,
                             int32_t cooldown_pct, const std::array<uint8_t, 4>& slot_cooldown_pct);
// 1 << the element of the weapon-linked skill (`weapon_link`, 255 none); 0 for no link, ids of 51 or more
// and skills without an element.
uint32_t weapon_link_element_bit(uint8_t weapon_link);

uint32_t floor_fame(uint32_t floor);
// Fame of every floor 1..min(depth, 999).
uint32_t depth_fame(uint32_t depth);
// (The fame of a descent, floors deepest + 1 .. reached, is `floor_fame(deepest, reached)` of sim/fame.)
uint32_t boss_fame(uint32_t floor);
// The larger of `rank` and the fame rank the item's rarity needs; relics leave it unchanged.
uint8_t rarity_fame_rank(const Item& item, uint8_t rank);

uint32_t level_scaled(uint32_t value, uint32_t level);
uint32_t item_gold_value(uint32_t affixes, uint16_t level);
uint16_t loot_item_level(uint32_t level, uint8_t source);
// Per million; `source` of 4 or more is fatal.
uint32_t loot_item_chance(uint8_t source, uint32_t depth, uint16_t dry_kills);
int32_t affix_roll_budget(uint16_t level, uint8_t rarity, int32_t bonus);

}  // namespace zun
