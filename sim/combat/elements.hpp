#pragma once
// Elements of hits, the marks they leave on mobs, the ten reactions between a hit's element and a mark,
// and the per-tick countdowns of chill, damage over time, marks and reaction cooldowns.
#include <cstdint>

#include "sim/class/class_tables.hpp"
#include "sim/combat/hit.hpp"

namespace zun {

struct World;

// Element numbers (Fire 0 .. Bone 8) are `elem::` of the class tables; a set holds bit 1 << element.
using Element = uint8_t;
inline constexpr uint32_t kElementBits = 0x1FF;

// Status bits of a mob's `marks` beside the element marks.
inline constexpr uint16_t MARK_EXPOSED = 0x400;  // takes 30 % more from every hit
inline constexpr uint16_t MARK_FROZEN = 0x800;   // neither moves nor starts an attack while chilled
inline constexpr uint16_t MARK_DOUBLED = 0x1000; // the next non-reaction hit deals double
inline constexpr uint16_t MARK_RAISE = 0x2000;   // a skeleton rises where it dies
inline constexpr uint16_t MARK_BLOOM = 0x4000;   // players near it heal when it dies

inline constexpr uint8_t kMarkTicks = 90;
inline constexpr uint8_t kReactionCooldown = 15;

enum ReactionId : uint8_t {
  REACT_SHATTER = 0,
  REACT_IGNITE_GAS = 1,
  REACT_OVERLOAD = 2,
  REACT_SUPERCONDUCT = 3,
  REACT_FREEZE = 4,
  REACT_CONDUCTION = 5,
  REACT_HEMORRHAGE = 6,
  REACT_EXPOSED = 7,
  REACT_RAISE = 8,
  REACT_BLOOM = 9,
};
inline constexpr uint8_t kNoReaction = 255;

// The reaction of one hit element with one mark element, kNoReaction when the pair does not react.
uint8_t reaction_of_pair(Element hit, Element mark);

// The reaction a hit with elements `hit` starts against the marks `marks`: hit element in bits 0..7,
// reaction in bits 8..15, mark element in bits 16..23; kReactionNone (hit element 255) when none reacts.
inline constexpr uint32_t kReactionNone = 0xFFFFFFFFu;
uint32_t reaction_for(uint32_t hit, uint32_t marks);
constexpr uint8_t reaction_hit_element(uint32_t r) { return static_cast<uint8_t>(r); }
constexpr uint8_t reaction_id(uint32_t r) { return static_cast<uint8_t>(r >> 8); }
constexpr uint8_t reaction_mark_element(uint32_t r) { return static_cast<uint8_t>(r >> 16); }

// The element set a hit from `source` carries.
uint32_t hit_elements(const World& w, HitSource source);

// The hit's marks and reactions on mob m (alive), given its running damage a: the exposed and doubled
// bonuses, marking, and a reaction with its effects (which may hit this and other mobs). Returns the
// running damage for the rest of the hit.
int32_t apply_marks_and_reactions(World& w, uint32_t m, int32_t a, HitSource source);

// The hit source a damage-meter row stands for (dot_source, bolt source); rows above 80 count as the weapon.
HitSource dot_hit_source(uint8_t player, uint8_t row);

// The damage of one pulse of damage over time on floor f (the town counts as floor 1).
int32_t dot_pulse_damage(uint32_t floor);

// The countdown step of the tick: chill, the damage-over-time pulse, marks and reaction cooldowns.
void phase_countdowns(World& w);

}  // namespace zun
