/*
 * Holds the constant tables that give each boon and evolution its name, text and colour, plus the
 * ids that index them. A boon id is both a row of kBoons and an index into a player's levels. An
 * evolution id is both a row of kEvolutions and a bit number in that player's evolutions byte.
 * BoonState::available_evolution joins the two by reading a row's boon pair and looking up their
 * levels.
 */
#pragma once
// The boon and evolution tables.
#include <array>
#include <cstdint>
#include <string_view>

#include "sim/boons/boon_state.hpp"
#include "sim/class/class_tables.hpp"

namespace zun {

// The order must match the rows of kBoons, since nothing else ties a name to its row. Inserting an
// id in the middle shifts every later index into levels.
enum BoonId : uint8_t {
  kBoonMultishot = 0, kBoonFireball, kBoonChainLightning, kBoonBees, kBoonBurningBlows, kBoonSwift, kBoonVigor,
  kBoonStaticField, kBoonFairy, kBoonMindBeam, kBoonPulseWave, kBoonFlamethrower, kBoonFireband, kBoonIceband,
  kBoonArcticWind, kBoonArmor, kBoonBeserk, kBoonLeech, kBoonShrooms,
};

// Evolution e is taken when bit e of BoonState::evolutions is set, so one byte has room for ids 0
// to 7.
enum EvolutionId : uint8_t { kEvoInferno = 0, kEvoTempest, kEvoBloodbath, kEvoGlacier };

struct BoonRow {
  std::string_view name;
  std::string_view tag;
  uint32_t colour;
  bool timed;  // fires on its own per-boon timer
  uint8_t element;  // kNoElement: none
  std::string_view text;
};

struct EvolutionRow {
  std::string_view name;
  std::string_view text;
  uint32_t colour;
  uint8_t first;   // needs this boon at level 5 or more
  uint8_t second;  // and this one at level 1 or more
};

// A missing row would still compile and leave an empty last row, while one too many fails to
// compile.
inline constexpr std::array<BoonRow, kBoonCount> kBoons = {{
    {"Multishot", "physical", 0xE8E8F0, false, kNoElement, "+1 arrow per shot, or a longer, wider swing"},
    {"Fireball", "fire", 0xFF7A2A, true, elem::Fire, "Shoots exploding fireballs that set mobs alight"},
    {"Chain Lightning", "lightning", 0x7FC8FF, true, elem::Storm, "Strikes a mob and branches to the ones nearby"},
    {"Bees", "summon", 0xFFD23F, false, elem::Venom, "Bees seek out mobs near you and sting them"},
    {"Burning Blows", "fire", 0xFF4A3A, false, elem::Fire, "Your weapon hits set mobs on fire"},
    {"Swift", "move", 0x6EE7A8, false, kNoElement, "Move faster"},
    {"Vigor", "defense", 0xFF6FA8, false, kNoElement, "+25 max HP, healed now"},
    {"Static Field", "aura", 0xB48CFF, true, elem::Storm, "A crackling aura damages mobs close to you"},
    {"Fairy", "summon", 0xFF9BF0, false, kNoElement, "A fairy flies circles round you, hurting what it touches"},
    {"Mind Beam", "arcane", 0xE070FF, true, kNoElement, "A heavy beam at the nearest mob, fast"},
    {"Pulse Wave", "aura", 0x8FD8FF, true, kNoElement, "Waves of force knock mobs away"},
    {"Flamethrower", "fire", 0xFF9A3A, true, elem::Fire, "Sprays fire at the nearest mobs, burning them"},
    {"Fireband", "fire", 0xFF5A2A, false, elem::Fire, "Mobs you kill explode in fire"},
    {"Iceband", "frost", 0x9FE8FF, false, elem::Frost, "Mobs you kill explode in ice, chilling the rest"},
    {"Arctic Wind", "frost", 0xBFF4FF, true, elem::Frost, "Chills mobs near you, slowing them"},
    {"Armor", "defense", 0xB8C2CC, false, kNoElement, "Take less damage"},
    {"Beserk", "blood", 0xE0443A, false, kNoElement, "Deal 10% more damage, take 10% more"},
    {"Leech", "blood", 0xC03050, false, kNoElement, "Heal from the damage you deal"},
    {"Shrooms", "nature", 0x9AD46A, false, elem::Venom, "Heal over time"},
}};

// The two boons of a pair are not interchangeable. Glacier needs Arctic Wind, levels[14], at 5 and
// Iceband, levels[13], at 1; the reverse levels do not qualify.
inline constexpr std::array<EvolutionRow, kEvolutionCount> kEvolutions = {{
    {"Inferno", "Every fireball burst throws three smaller burning bursts around it", 0xFF8A2A, kBoonFireball,
     kBoonBurningBlows},
    {"Tempest", "Every strike of your chain lightning forks to one more mob", 0x9FD8FF, kBoonChainLightning,
     kBoonStaticField},
    {"Bloodbath", "Leech heals double, and Beserk no longer raises the damage you take", 0xE0303A, kBoonLeech,
     kBoonBeserk},
    {"Glacier", "Chilled mobs can't start an attack, for the whole party", 0xBFF4FF, kBoonArcticWind,
     kBoonIceband},
}};

// Mask for testing the evolutions byte directly: kEvoBloodbath is 2, so this is 4.
inline constexpr uint8_t kEvoBitBloodbath = 1u << kEvoBloodbath;

}  // namespace zun
