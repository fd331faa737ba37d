/*
 * Turns floor numbers, levels and percents into the integers that spawning, combat and rewards run
 * on. Most formulas follow one pattern: raise the input to a minimum, apply a straight line or a
 * few bends, then cap or saturate. Division truncates, so the order of multiplying and dividing is
 * part of the result. The floor's health and hit percents are computed in their own functions,
 * which floor_scaling calls, so a scaling and a direct query agree.
 */
#include "sim/stats/balance.hpp"

#include <algorithm>

#include "sim/class/class_tables.hpp"
#include "sim/core/check.hpp"
#include "sim/core/fixed.hpp"
#include "sim/core/rng.hpp"
#include "sim/core/tags.hpp"
#include "sim/fame/fame.hpp"

namespace zun {

namespace {

constexpr std::array<uint32_t, 4> kLootChancePerDepth = {60, 100, 300, 1000};
constexpr std::array<uint32_t, 4> kLootChanceBase = {4000, 8000, 25000, 120000};

// Highest 31 bits of the first draw at or below this: a floor modifier (35 %).
constexpr uint64_t kModifierChance = 751619276;

// b = max(f, 1), widened so every later product stays in range.
constexpr int64_t floor_b(uint32_t floor) { return floor < 1 ? 1 : static_cast<int64_t>(floor); }

// Product of two non-negative values, saturating at INT64_MAX.
constexpr int64_t mul_sat(int64_t a, int64_t b) {
  // The zero test also protects the division below, which finds an overflow before it can happen.
  if (a == 0 || b == 0) return 0;
  return a > INT64_MAX / b ? INT64_MAX : a * b;
}

// Signed product saturating on overflow; the skill formulas take any i32 percent.
int64_t mul_sat_signed(int64_t a, int64_t b) {
  int64_t r = 0;
  // On overflow the operand signs still tell the direction: unlike signs go to the minimum, like
  // signs to the maximum.
  if (__builtin_mul_overflow(a, b, &r)) return ((a < 0) != (b < 0)) ? INT64_MIN : INT64_MAX;
  return r;
}

int64_t add_sat_signed(int64_t a, int64_t b) {
  int64_t r = 0;
  // A sum can only overflow when both operands have the same sign, so the sign of a is enough.
  if (__builtin_add_overflow(a, b, &r)) return a < 0 ? INT64_MIN : INT64_MAX;
  return r;
}

}  // namespace

// Kind weights start at zero and each early return leaves the later kinds out. The first floors
// are 2 for kind 7, 4 for kind 8, 5 for kind 3, 6 for kind 9, 7 for kind 5 and 9 for kind 6. They
// agree with kMobMinFloor in quest_offers.cpp, so change both together, or a slay quest may ask
// for a mob that does not appear yet.
FloorScaling floor_scaling(uint32_t floor) {
  const int64_t b = floor_b(floor);
  FloorScaling s;

  // 7 % growth per floor up to floor 80; each step truncates, so this is a loop rather than a power.
  int64_t cap = 240;
  // Floor 3 takes two steps, 240 to 256 to 273. The limit of 80 also bounds the loop to 79 steps
  // for huge floors.
  for (int64_t i = 1; i < std::min<int64_t>(b, 80); ++i) cap = cap * 107 / 100;
  s.mob_cap = static_cast<int32_t>(cap);
  s.density_pct = static_cast<int32_t>(std::min<int64_t>(3 * b + 45, 90));
  s.pack_min = static_cast<int32_t>(std::min<int64_t>(b + 10, 30));
  s.pack_max = static_cast<int32_t>(std::min<int64_t>(2 * b + 24, 61));
  s.hp_pct = floor_hp_pct(floor);
  s.hit_pct = mob_hit_pct(floor);

  // The map grows until floor 30, from 80 x 56 to 104 x 72. Halving inside and doubling outside
  // keeps both sides even: floor 16 has c = 15 and gives 92 x 64.
  const int64_t c = std::min<int64_t>(b - 1, 29);
  s.map_width = static_cast<int32_t>(80 + 2 * (12 * c / 29));
  s.map_height = static_cast<int32_t>(56 + 2 * (8 * c / 29));

  auto& w = s.kind_weights;
  auto put = [&w](std::size_t kind, int64_t v) { at(w, kind) = static_cast<int32_t>(v); };
  auto cap_at = [](int64_t v, int64_t hi) { return std::min(v, hi); };
  put(0, 70);
  if (b <= 1) {
    put(1, 22);
    put(2, 11);
    return s;
  }
  if (b <= 4) {
    put(1, 2 * b + 20);
    put(2, b + 10);
    // Floor 2 returns before the swarm and hound percents are set, so both stay 0 until floor 3.
    if (b == 2) {
      put(7, 12);
      return s;
    }
    put(7, b + 10);
    if (b == 4) put(8, 3);
    s.swarm_pct = static_cast<int32_t>(b + 6);
    s.hound_pack_pct = static_cast<int32_t>(cap_at(b + 5, 25));
    return s;
  }
  put(1, cap_at(2 * b + 20, 40));
  put(2, cap_at(b + 10, 25));
  put(3, cap_at(b - 3, 8));
  s.swarm_pct = static_cast<int32_t>(cap_at(b + 6, 20));
  s.hound_pack_pct = static_cast<int32_t>(cap_at(b + 5, 25));
  // The values for kinds 7 and 8 here and on floor 6 equal the general b + 10 and b - 1 below; the
  // early returns matter because they hold back the kinds added further down.
  if (b == 5) {
    put(7, 15);
    put(8, 4);
    return s;
  }
  put(9, cap_at(b - 4, 7));
  if (b == 6) {
    put(7, 16);
    put(8, 5);
    return s;
  }
  put(5, cap_at(b - 3, 14));
  put(7, cap_at(b + 10, 18));
  put(8, cap_at(b - 1, 10));
  if (b >= 9) put(6, cap_at(b - 5, 14));
  return s;
}

int32_t mob_hit_pct(uint32_t floor) {
  const int64_t b = floor_b(floor);
  // Floor 10 gives 100 + 60 + 8 * 7 = 216.
  return sat_i32(100 + 30 * std::min<int64_t>(b - 1, 2) + 8 * std::max<int64_t>(b - 3, 0));
}

int32_t level_pct(int64_t n) {
  // n is at most about 2^32 in practice, but any i64 must stay defined.
  const int64_t m = std::max<int64_t>(n, 1);
  // The first test keeps 20 * m from overflowing when n is near the 64-bit limit.
  return m > INT32_MAX ? INT32_MAX : sat_i32(20 * m + 80);
}

// Multiplies the level curve by a depth curve that bends after floor 3: floor 10 gives 280 * 310 /
// 100 = 868. Near the largest floors the product exceeds 64 bits, hence mul_sat.
int32_t floor_hp_pct(uint32_t floor) {
  const int64_t b = floor_b(floor);
  const int64_t lp = 20 * b + 80;  // level_pct(floor), unsaturated
  const int64_t m = 100 + 35 * std::min<int64_t>(b - 1, 2) + 20 * std::max<int64_t>(b - 3, 0);
  return sat_i32(mul_sat(lp, m) / 100);
}

int32_t scaled_mob_hp(int32_t base_hp, const FloorScaling& scaling) {
  const int64_t h = base_hp;
  return sat_i32(std::max(h, h * scaling.hp_pct / 100));
}

int32_t mob_base_hp(uint32_t kind, const FloorScaling& scaling) {
  return scaled_mob_hp(at(MOB_KINDS, kind).hp, scaling);
}

int32_t party_hp_pct(uint32_t players) {
  // One player gives 100, two give 150 and four give 250; zero counts as one.
  return sat_i32(std::max<int64_t>(players, 1) * 50 + 50);
}

uint32_t elite_pack_pct(uint32_t floor) {
  if (floor < 3) return 0;
  // Starts at 8 on floor 3 and reaches the cap of 30 on floor 14.
  return static_cast<uint32_t>(std::min<uint64_t>(2 * static_cast<uint64_t>(floor) + 2, 30));
}

uint32_t elite_pct_for_modifier(uint8_t modifier, uint32_t pct) {
  if (modifier != kModifierEliteHunt) return pct;
  // Doubling the cap of elite_pack_pct gives exactly 60; a larger input is brought down to 60.
  return static_cast<uint32_t>(std::min<uint64_t>(2 * static_cast<uint64_t>(pct), 60));
}

uint8_t floor_modifier(uint64_t key, uint32_t floor) {
  // Floors 1 to 5 and every 25th floor stay plain whatever the key.
  if (floor < 6 || floor % 25 == 0) return kNoFloorModifier;
  Rng s{fold(keyed(key, purpose_tag("floor modifier")), floor)};
  if ((s.next_u64() >> 33) > kModifierChance) return kNoFloorModifier;
  // Multiplying by 5 and keeping the high half maps the 32-bit draw to 0..4; a draw of 0x80000000
  // gives 2.
  return static_cast<uint8_t>((static_cast<uint64_t>(s.next_u32()) * 5) >> 32);
}

int32_t armor_cut_pct(int32_t armor, uint32_t floor) {
  if (armor < 1) return 0;
  const int64_t a = armor;
  // The same armor cuts less the deeper the floor: 50 armor on floor 10 gives 5000 / 78 = 64
  // percent, and 100 armor would give 78 but stops at 70.
  return static_cast<int32_t>(std::min<int64_t>(70, a * 100 / (a + 2 * static_cast<int64_t>(floor) + 8)));
}

int32_t weapon_level_bonus(uint16_t level) { return 20 * std::max<int32_t>(level, 1) - 20; }

// With a skill percent of 100, a cost of 20 and a linked cost of 30 give 2000 + 1500 hundredths,
// and a slot percent of 80 makes that 2800. The linked part divides by 200 rather than 100, which
// is where its half comes from.
int32_t slot_cost_hundredths(std::size_t slot, int32_t cost_s, std::optional<int32_t> linked_cost,
                             int32_t skill_cost_pct, const std::array<uint8_t, 4>& slot_cost_pct) {
  const int64_t pct = at(slot_cost_pct, slot);
  const int64_t per = static_cast<int64_t>(skill_cost_pct) * 100;
  const int64_t own = mul_sat_signed(per, cost_s) / 100;
  const int64_t linked = linked_cost ? mul_sat_signed(per, *linked_cost) / 200 : 0;
  return sat_i32(mul_sat_signed(add_sat_signed(own, linked), pct) / 100);
}

uint16_t slot_cooldown_ticks(std::size_t slot, uint16_t cooldown_s, std::optional<uint16_t> linked_cooldown,
                             int32_t cooldown_pct, const std::array<uint8_t, 4>& slot_cooldown_pct) {
  const uint32_t pct = at(slot_cooldown_pct, slot);
  uint16_t c = cooldown_s;
  // The link replaces the cooldown rather than adding to it: own 40 and linked 100 give 50, which
  // 80 percent and then a slot percent of 90 bring to 40 and 36.
  if (linked_cooldown) c = std::max<uint16_t>(c, static_cast<uint16_t>(*linked_cooldown / 2));
  // The percent-applied cooldown is kept as a 16-bit value; the slot percent then scales it.
  const auto scaled = static_cast<uint16_t>(static_cast<int64_t>(c) * cooldown_pct / 100);
  return static_cast<uint16_t>(pct * scaled / 100);
}

int32_t slot_skill_cost(std::size_t slot, uint8_t skill, uint8_t link, int32_t skill_cost_pct,
                        const std::array<uint8_t, 4>& slot_cost_pct) {
  const int32_t own = at(kSkills, skill).cost;
  const std::optional<int32_t> linked =
      link < kSkillCount ? std::optional<int32_t>(kSkills[link].cost) : std::nullopt;
  return slot_cost_hundredths(slot, own, linked, skill_cost_pct, slot_cost_pct);
}

uint16_t slot_skill_cooldown(std::size_t slot, uint8_t skill, uint8_t link, int32_t cooldown_pct,
                             const std::array<uint8_t, 4>& slot_cooldown_pct) {
  const uint16_t own = at(kSkills, skill).cooldown;
  const std::optional<uint16_t> linked =
      link < kSkillCount ? std::optional<uint16_t>(kSkills[link].cooldown) : std::nullopt;
  return slot_cooldown_ticks(slot, own, linked, cooldown_pct, slot_cooldown_pct);
}

uint32_t weapon_link_element_bit(uint8_t weapon_link) { return skill_group_mask(std::array{weapon_link}); }

uint32_t floor_fame(uint32_t floor) { return std::min<uint32_t>(floor, 200) + 5; }

// The two-argument floor_fame is the summing one from sim/fame, not the single-floor formula
// above.
uint32_t depth_fame(uint32_t depth) { return floor_fame(0, std::min<uint32_t>(depth, 999)); }

uint32_t boss_fame(uint32_t floor) { return std::min<uint32_t>(floor, 200) * 5 + 50; }

uint8_t rarity_fame_rank(const Item& item, uint8_t rank) { return std::max(rank, wear_rank(item)); }

uint32_t level_scaled(uint32_t value, uint32_t level) {
  // Adds 4 percent per level up to level 100, so at most five times the value: 50 at level 25
  // becomes 100.
  return sat_u32(static_cast<uint64_t>(value) * (100 + 4 * std::min<uint64_t>(level, 100)) / 100);
}

uint32_t item_gold_value(uint32_t affixes, uint16_t level) {
  // The added 1 gives an item without affixes a price, and level 0 counts as 1: 3 affixes at level
  // 20 are worth 4 * 20 * 10 = 800.
  return sat_u32((static_cast<uint64_t>(affixes) + 1) * std::max<uint64_t>(level, 1) * 10);
}

uint16_t loot_item_level(uint32_t level, uint8_t source) {
  const uint64_t l = static_cast<uint64_t>(level) + (source == 3 ? 2 : 0);
  return static_cast<uint16_t>(std::clamp<uint64_t>(l, 1, 999));
}

// Depth 50 from source 2 gives 50 * 300 + 25000 = 40000, or 4 %. From 150 dry kills on, each full
// ten adds one point more, so 175 brings it to 60000; the total stops at 50 %.
uint32_t loot_item_chance(uint8_t source, uint32_t depth, uint16_t dry_kills) {
  uint64_t c = std::min<uint64_t>(depth, 100) * at(kLootChancePerDepth, source) + at(kLootChanceBase, source);
  if (dry_kills >= 150) c += static_cast<uint64_t>((dry_kills - 150) / 10) * 10000;
  return static_cast<uint32_t>(std::min<uint64_t>(c, 500000));
}

int32_t affix_roll_budget(uint16_t level, uint8_t rarity, int32_t bonus) {
  // Level 50 at rarity 3 gives (20 + 10) * 100 + 1000 = 4000, a budget of 40 without bonus. A
  // bonus shrinks the divisor, so 50 doubles the budget to 80, and the clamp keeps the divisor
  // from reaching zero.
  const int32_t top = (2 * static_cast<int32_t>(level) / 5 + (rarity >= 3 ? 10 : 0)) * 100 + 1000;
  return top / (100 - std::clamp(bonus, 0, 50));
}

}  // namespace zun
