/*
 * Picks a damage meter row's colour: the kind selects a table, the id is checked against that
 * table's size, and whatever fails the check falls through to the weapon's colour.
 */
#include "sim/combat/meter.hpp"

#include "sim/boons/boon_table.hpp"
#include "sim/class/class_tables.hpp"

namespace zun {

namespace {

constexpr uint32_t kWeaponColour = 0xD8E6FF;
constexpr std::array<uint32_t, 10> kReactionColours = {0xCFF2FF, 0xC6E03A, 0xFFB347, 0x8FD0FF, 0xBFEFFF,
                                                       0x9FD84A, 0xD0304A, 0xB79CFF, 0xE8DCC0, 0x7EE07A};

// The six spells drawn in their own element's colour; every other skill wears its school's.
constexpr bool has_own_colour(uint8_t skill) {
  switch (skill) {
    case kFireBolt: case kFrostCone: case kArc: case kMeteor: case kBlizzard: case kThunderstorm: return true;
    default: return false;
  }
}

}  // namespace

uint32_t meter_row_colour(uint8_t kind, uint8_t id) {
  switch (kind) {
    case 1:
      if (id < kBoonCount) return kBoons[id].colour;
      break;
    case 2:
      // Only the skill id is checked here. A skill without its own colour takes a second lookup by
      // its school, which must be a valid index into kSchools.
      if (id < kSkillCount)
        return has_own_colour(id) ? kSkills[id].colour : kSchools[kSkills[id].school].colour;
      break;
    case 3:
      if (id < kReactionColours.size()) return kReactionColours[id];
      break;
    default:
      break;
  }
  return kWeaponColour;
}

}  // namespace zun
