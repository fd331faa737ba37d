/*
 * Turns boons, class build, gear, heir perks and the Bloodrage timer into one DerivedStats using
 * integer arithmetic alone. derive_player_stats flattens gear, perks and timer through
 * stat_sources and hands the result to derive_stats, which writes nothing back to its inputs. Most
 * percentages use 100 as neutral, and divisions truncate, so regrouping a formula can change
 * results. skeleton_max_hp starts from the world instead and scales a floor-based value by the
 * owner's minion health.
 */
#include "sim/stats/derived.hpp"

#include <algorithm>

#include "sim/boons/boon_table.hpp"
#include "sim/core/check.hpp"
#include "sim/core/fixed.hpp"
#include "sim/stats/balance.hpp"
#include "sim/world/world.hpp"

namespace zun {

namespace {
// Both tables are indexed by boon level 0..5 with shrinking steps; readers cap the level at 5 so a
// higher one reuses the last entry.
constexpr std::array<int64_t, 6> kSwiftMove = {0, 10, 18, 24, 29, 33};
constexpr std::array<int64_t, 6> kArmorCut = {0, 10, 18, 25, 31, 36};
constexpr std::array<uint8_t, 5> kSwiftGemCooldown = {100, 80, 60, 40, 30};
constexpr std::array<uint8_t, 4> kThriftGemCost = {100, 75, 50, 25};
}  // namespace

StatSources stat_sources(const GearStats& gear, const HeirPerks& heir, uint32_t bloodrage) {
  StatSources s;
  s.gear_attack_speed = gear.attack_speed;
  s.gear_max_hp = gear.max_hp;
  s.gear_armor = gear.armor;
  s.gear_move = gear.move_speed;
  s.gear_minion_damage = gear.minion_damage;
  s.gear_minion_health = gear.minion_health;
  s.powers = gear.legendary_powers;
  s.relic = gear.relic_kind;
  s.weapon_kind = gear.weapon_class;
  s.bloodrage = bloodrage;
  s.heir_vigor = heir.level(HeirPerk::Vigor);
  s.heir_might = heir.level(HeirPerk::Might);
  s.heir_fleet = heir.level(HeirPerk::Fleet);
  return s;
}

DerivedStats derive_stats(const BoonState& boons, const ClassBuild& build, const StatSources& src) {
  DerivedStats d;
  const uint8_t key = build.keystone();
  // Ranks and levels are widened to 64 bits here so the products below are not formed in 32 bits.
  const auto eff = [&](uint32_t s) -> int64_t { return build.effective_rank(s); };
  const auto boon = [&](uint32_t b) -> int64_t { return boons.levels[b]; };
  const bool bloodbath = (boons.evolutions & kEvoBitBloodbath) != 0;
  const bool iron_vow = src.relic == RELIC_IRON_VOW;

  // 1. Bloodrage raises the damage and attack-speed bases while it runs.
  const bool raging = src.bloodrage != 0;
  const bool cold_fury = build.runes[kBloodrage] == 1;
  int64_t damage_base = 100, speed_base = 100;
  if (raging) {
    // A running rage counts as at least rank 1. Rank 3 gives 24 + 18 = 42, or 21 with rune form 1,
    // for a damage base of 121; the speed base is 125 either way.
    int64_t bonus = 24 + 6 * std::max<int64_t>(1, eff(kBloodrage));
    if (cold_fury) bonus /= 2;
    damage_base = 100 + bonus;
    speed_base = 125;
  }

  // 2.
  d.rune_forms = build.rune_pack();

  // 3.
  const int64_t hp_keystone = key == kRedMist ? 85 : key == kShadowDance ? 75 : 100;
  // Flat bonuses are summed before the keystone and heir factors, each truncating. One Vigor boon
  // and one Fortitude rank give 137; Red Mist makes it 116, and heir vigor 2 makes it 125.
  const int64_t hp = (((100 + int64_t{src.gear_max_hp} + 25 * boon(kBoonVigor) + 12 * eff(kFortitude) +
                        10 * int64_t{build.attr_total(kVigorAttr)}) *
                       hp_keystone) /
                      100 * (100 + 4 * int64_t{src.heir_vigor})) /
                     100;
  d.max_hp = sat_i32(std::max<int64_t>(1, hp));

  // 4.
  const int64_t move = kSwiftMove[std::min<int64_t>(boon(kBoonSwift), 5)] - (iron_vow ? 20 : 0) +
                       int64_t{src.gear_move} + 4 * eff(kWarpath) + 2 * int64_t{src.heir_fleet};
  // The cap applies to the finished sum: Swift 5 (33), Warpath 3 (12) and heir fleet 1 (2) total
  // 47 and end at 45.
  d.move_pct = static_cast<int32_t>(std::clamp<int64_t>(move, -45, 45));

  // 5.
  const int64_t speed = std::max<int64_t>(
      20, speed_base + std::max<int64_t>(0, src.gear_attack_speed) - (key == kJuggernaut ? 20 : 0) +
              6 * eff(kFrenzy) + 3 * int64_t{build.attr_total(kAgility)});
  // Speed is at least 20, so the divisor stays positive and an interval is at most five times its
  // base. A base of 12 at speed 125 gives 1200 / 125 = 9; the result never drops below 3.
  d.attack_interval = static_cast<int32_t>(std::max<int64_t>(3, at(kWeaponBaseInterval, src.weapon_kind) * 100 / speed));

  // 6.
  d.multishot = static_cast<int32_t>(boon(kBoonMultishot));
  d.weapon_damage = at(kWeaponBaseDamage, src.weapon_kind);
  d.weapon_kind = src.weapon_kind;

  // 7.
  d.damage_pct = sat_i32(((damage_base * (100 + 10 * boon(kBoonBeserk))) / 100) *
                         (100 + 3 * int64_t{src.heir_might}) / 100);

  // 8. Each cut applies in this order, truncating at every step.
  const int64_t e_beserk = bloodbath ? 100 : 100 + 10 * boon(kBoonBeserk);
  // Armor 2 and Beserk 1 give 82 * 110 / 100 = 90. With Iron Skin 2, a plain rage, Unbreakable,
  // Glass Edge and Iron Vow, the steps below run 108, 70, 87, 78 and 50.
  const int64_t a = (100 - kArmorCut[std::min<int64_t>(boon(kBoonArmor), 5)]) * e_beserk / 100;
  const int64_t iron_skin = 100 - 5 * eff(kIronSkin);
  const int64_t rage_taken = (raging && !cold_fury) ? 120 : 100;
  const int64_t b = iron_skin * rage_taken / 100;
  const int64_t q = key == kUnbreakable ? 65 : key == kWildheart ? 85 : 100;
  const int64_t c = q * b / 100;
  const int64_t g = (src.powers & POWER_GLASS_EDGE) ? 125 : 100;
  const int64_t dd = g * c / 100;
  const int64_t e = dd * a / 100;
  const int64_t f = (iron_vow ? 65 : 100) * e / 100;
  // The floor of 10 also catches Iron Skin ranks above 20, whose factor is negative.
  d.damage_taken_pct = sat_i32(std::max<int64_t>(f, 10));

  // 9.-15.
  d.leech_permille = static_cast<int32_t>(eff(kBloodlust) + boon(kBoonLeech) * (bloodbath ? 4 : 2));
  d.armor = src.gear_armor;
  d.skill_power_bonus = 5 * build.attr_total(kArcana);
  d.regen_bonus = static_cast<int32_t>(2 * int64_t{build.attr_total(kArcana)} + 15 * eff(kManaFlow) -
                                       (key == kWildheart ? 50 : 0));
  d.weapon_bonus_pct = 5 * build.attr_total(kMight);
  d.minion_damage_pct = sat_i32(int64_t{src.gear_minion_damage} + (key == kLich ? 40 : 0));
  d.minion_health_pct = sat_i32(25 * eff(kHardenedBones) + int64_t{src.gear_minion_health});

  // 16.-18.
  d.skill_cost_pct = (key == kArchmage ? 200 : 100) * ((src.powers & POWER_WELLSPRING) ? 70 : 100) / 100;
  d.cooldown_pct = (src.powers & POWER_HOURGLASS) ? 75 : 100;
  for (uint32_t j = 0; j < 4; ++j) {
    // Gem counts past the table's end use its last entry, so a fifth swift gem adds nothing to the
    // fourth's 30.
    d.slot_cooldown_pct[j] = kSwiftGemCooldown[std::min<uint32_t>(build.gems[j][kGemSwift], 4)];
    d.slot_cost_pct[j] = kThriftGemCost[std::min<uint32_t>(build.gems[j][kGemThrift], 3)];
  }

  // 19. The refill falls by 4.5 ticks an Evasion rank; past rank 10 it would go negative and the dodge
  // step keeps it in an unsigned counter, so it stops at its floor of 0.
  d.dodge_refill = static_cast<int8_t>(std::max<int64_t>(0, (4500 - 450 * eff(kEvasion)) / 100));

  // 20.
  d.no_dodge = key == kUnbreakable;
  d.dodge_trims_cooldowns = (src.powers & POWER_WINDWALKER) != 0;
  return d;
}

DerivedStats derive_player_stats(const BoonState& boons, const GearStats& gear, const ClassBuild& build,
                                 const PlayerSlot& slot, const HeirPerks& heir) {
  return derive_stats(boons, build, stat_sources(gear, heir, slot.bloodrage));
}

int32_t skeleton_max_hp(const World& w, uint8_t p) {
  // Takes 3 % of the floor's hit percentage, rounded to nearest. At 200 that is 650 / 100 = 6;
  // modifier 3 makes it 8, and 50 minion health gives 150 * 8 * 12 / 100 = 144.
  int64_t b = (3 * int64_t{mob_hit_pct(w.floor)} + 50) / 100;
  b = b * (w.floor_info.modifier == 3 ? 135 : 100) / 100;
  const int64_t hp = (int64_t{player_stats(w, p).minion_health_pct} + 100) * b * 12 / 100;
  return sat_i32(std::max<int64_t>(1, hp));
}

}  // namespace zun
