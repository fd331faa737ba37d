#include "client/views/stat_sheet.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "client/views/frame.hpp"
#include "sim/combat/weapons.hpp"
#include "sim/core/fixed.hpp"
#include "sim/gear/gear_stats.hpp"
#include "sim/stats/balance.hpp"

namespace zun {
namespace {

inline constexpr int kStatIds = 20;

// A real in fixed notation with one digit after the point: the exact single-precision value rounded to
// nearest, ties to even (what printf does with the widened float).
std::string one_decimal(float v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.1f", double(v));
  return buf;
}

std::string num(int64_t v) { return std::to_string(v); }
// Appended, not prefixed: GCC 12 at -O3 takes a one-character literal put before a temporary string for an
// overlapping copy (a false -Wrestrict).
std::string plus_num(int64_t v) { return std::string("+").append(num(v)); }
// "+" before a positive number; a negative one brings its own minus.
std::string signed_num(int64_t v) { return v > 0 ? plus_num(v) : num(v); }

// v / cap, clamped to 0..1, in single precision.
float fill(int64_t v, int64_t cap) { return std::min(float(std::max<int64_t>(v, 0)) / float(cap), 1.0f); }

struct Row {
  const char* name;
  std::string text;
  float frac;
  bool hot;
};

zx::Dictionary group(const char* name, const Row* rows, size_t n) {
  zx::Array list;
  for (size_t i = 0; i < n; ++i) {
    zx::Dictionary d;
    d["name"] = rows[i].name;
    d["text"] = rows[i].text;
    d["frac"] = rows[i].frac;
    d["hot"] = rows[i].hot;
    list.push_back(d);
  }
  zx::Dictionary g;
  g["name"] = name;
  g["rows"] = list;
  return g;
}

// pct percent of v, truncating toward zero, within 32 bits.
int64_t pct_of(int64_t pct, int64_t v) { return sat_i32(pct * v / 100); }

}  // namespace

zx::Array stat_sheet(const Horde& h) {
  const GameView v = game_view(h);
  if (!v.world) return {};
  const World& w = *v.world;
  const uint8_t p = uint8_t(v.slot);
  const DerivedStats d = player_stats(w, p);
  const GearStats& g = at(w.gear, p);
  const WeaponDef& weapon = weapon_def(d.weapon_kind);
  auto total = [&g](uint8_t s) -> int64_t { return stat_total(g, s); };

  // The reference floor: the held floor while the party waits in town, else the current one.
  const uint32_t floor = std::max<uint32_t>(w.held ? w.held->floor : w.floor, 1);
  const int64_t reference = std::max<int64_t>(int64_t{floor_hp_pct(floor)} * 10 / 100, 10);
  const int64_t cut = armor_cut_pct(d.armor, floor);
  // Hit damage in the simulation's four truncating steps: the worn weapon's level bonus, the gear's attack
  // damage, the damage percent, then Might (the derived `weapon_bonus_pct`).
  const int64_t weapon_hit = pct_of(int64_t{g.weapon_bonus_pct} + 100, d.weapon_damage);
  const int64_t geared = pct_of(total(0) + 100, weapon_hit);
  const int64_t hit = pct_of(int64_t{d.weapon_bonus_pct} + 100, pct_of(d.damage_pct, geared));
  const float per_second = 30.0f / float(std::max<int32_t>(d.attack_interval, 1));
  const int64_t crit = int64_t{weapon.crit_pct} + total(2);
  const int64_t taken = d.damage_taken_pct;

  const Row offense[] = {
      {"Weapon", std::string(weapon.name), 0.0f, g.weapon_class != 0},
      {"Hit damage", num(hit), fill(hit, 2 * reference), hit != weapon.base_damage},
      {"Attacks / s", one_decimal(per_second), std::min(per_second * 0.125f, 1.0f),
       d.attack_interval != weapon.base_interval},
      {"Crit chance", num(crit) + "%", fill(crit, 60), total(2) > 0},
      {"Crit damage", plus_num(100 + total(3)) + "%", fill(100 + total(3), 400), total(3) > 0},
      {"Burn on hit", num(total(4)) + "%", fill(total(4), 60), total(4) > 0},
      {"Chill on hit", num(total(14)) + "%", fill(total(14), 60), total(14) > 0},
      {"Boon damage", signed_num(total(11)) + "%", fill(total(11), 150), total(11) > 0},
      {"Skill power", signed_num(d.skill_power_bonus) + "%", fill(d.skill_power_bonus, 150),
       d.skill_power_bonus != 0},
      {"Minion damage", signed_num(d.minion_damage_pct) + "%", fill(d.minion_damage_pct, 150),
       d.minion_damage_pct != 0},
  };
  const Row defense[] = {
      {"Max HP", num(d.max_hp), fill(d.max_hp, 400), d.max_hp != 100},
      {"Armor", num(d.armor) + " (" + num(cut) + "%)", fill(cut, 70), d.armor > 0},
      {"Damage taken", num(taken) + "%", fill(200 - taken, 200), taken != 100},
      {"Leech", one_decimal(float(d.leech_permille) / 10.0f) + "%", fill(d.leech_permille, 15),
       d.leech_permille > 0},
      {"Heal / 20 kills", num(total(13)), fill(total(13), 20), total(13) > 0},
      // The refill is a signed count the simulation keeps at 0 or more; read it signed, never wrapped.
      {"Dodge every", one_decimal(float(int32_t{d.dodge_refill}) / 30.0f) + " s", 0.0f, false},
      {"Minion health", signed_num(d.minion_health_pct) + "%", fill(d.minion_health_pct, 200),
       d.minion_health_pct != 0},
  };
  const Row utility[] = {
      {"Move speed", signed_num(d.move_pct) + "%", fill(d.move_pct, 45), d.move_pct != 0},
      {"Pickup reach", plus_num(total(8)) + " px", fill(total(8), 160), total(8) > 0},
      {"Gold find", signed_num(total(9)) + "%", fill(total(9), 200), total(9) > 0},
      {"Luck", signed_num(total(10)) + "%", fill(total(10), 100), total(10) > 0},
      {"Resource regen", signed_num(d.regen_bonus) + "%", fill(d.regen_bonus, 100), d.regen_bonus != 0},
  };

  zx::Array out;
  out.push_back(group("Offense", offense, std::size(offense)));
  out.push_back(group("Defense", defense, std::size(defense)));
  out.push_back(group("Utility", utility, std::size(utility)));
  return out;
}

zx::PackedInt32Array gear_totals(const Horde& h) {
  const GameView v = game_view(h);
  if (!v.world) return {};
  // Sums wrap as 32-bit signed arithmetic would, without overflowing.
  std::array<uint32_t, kStatIds> sums{};
  for (const std::optional<Item>& place : v.world->loot.of(v.slot).equipment) {
    if (!place) continue;
    const ItemView item = place->expand();
    for (uint8_t i = 0; i < item.implicit_count; ++i)
      at(sums, item.implicits[i].stat) += uint32_t(item.implicits[i].value);
    for (uint8_t i = 0; i < item.affix_count; ++i)
      at(sums, item.affixes[i].stat) += uint32_t(item.affixes[i].value);
  }
  zx::PackedInt32Array out;
  out.resize(kStatIds);
  int32_t* o = out.ptrw();
  for (int i = 0; i < kStatIds; ++i) o[i] = int32_t(sums[size_t(i)]);
  return out;
}

}  // namespace zun
