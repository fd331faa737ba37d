/*
 * Carries a player's hit from its raw amount to lost HP and on to the kill. hit_mob passes one
 * running damage through class factors, player stats, gear, mob kind and shield, marks and
 * reactions, skill gems and the relic, then takes it off the mob, books it on the meter and
 * leeches. Reactions and the Storm gem can call hit_mob again, so life and HP are read anew after
 * them. Chances come from keyed draws, so the same world state gives the same result. Damage and
 * leech fractions are carried between hits in the player's boon state.
 */
#include "sim/combat/hit.hpp"

#include <algorithm>
#include <array>

#include "sim/boons/boon_table.hpp"
#include "sim/class/class_tables.hpp"
#include "sim/class/skill_tree.hpp"
#include "sim/combat/hit_seams.hpp"
#include "sim/combat/kill.hpp"
#include "sim/core/check.hpp"
#include "sim/core/fixed.hpp"
#include "sim/core/rng.hpp"
#include "sim/core/tags.hpp"
#include "sim/items/item_tables.hpp"
#include "sim/stats/balance.hpp"
#include "sim/world/world.hpp"

namespace zun {

namespace {

// A 32-bit damage times a 64-bit product of percentages can pass 64 bits.
__extension__ typedef __int128 i128;


constexpr std::array<int32_t, 6> kBaseCrit = {0, 5, 0, 5, 10, 10};  // Fists .. Bow

// Skill hit percent of ids 0..38; the rest are 100.
constexpr std::array<int32_t, 39> kSkillHitPct = [] {
  // Ids not assigned here keep the 100 of the fill, which leaves the skill's power unchanged.
  std::array<int32_t, 39> t{};
  t.fill(100);
  t[kWhirlwind] = 113, t[kShieldBash] = 367, t[kCharge] = 260, t[kSunder] = 700, t[kShadowstep] = 650;
  t[kBladeTrap] = 62, t[kVenomFan] = 93, t[kPlagueFlask] = 160, t[kFireBolt] = 23, t[kFrostCone] = 43;
  t[kArc] = 55, t[kMeteor] = 39, t[kBlizzard] = 58, t[kThunderstorm] = 70, t[kEntangle] = 75;
  t[kRaiseDead] = 450, t[kSummonWraiths] = 415;
  return t;
}();

constexpr int32_t skill_hit_pct(uint8_t s) { return s < kSkillHitPct.size() ? kSkillHitPct[s] : 100; }

constexpr uint8_t kFlashTicks = 4;
constexpr uint8_t kEnvenomRow = kRowSkill + kEnvenom;

// The hit's draw for one purpose: player, mob, seed, tick and the tick's hit counter, whitened.
uint64_t hit_draw(const World& w, uint8_t p, size_t m, uint64_t tag) {
  // The counter separates hits within one tick and the tag separates draws within one hit. Two
  // draws with the same tag, player, mob and counter in a tick are equal, so each new purpose
  // needs its own tag.
  const uint64_t v = (uint64_t{p} | (static_cast<uint64_t>(m) << 4)) ^ w.config.seed ^
                     (static_cast<uint64_t>(w.tick) << 32) ^ (static_cast<uint64_t>(w.hit_counter) * kGamma) ^ tag;
  return mix(v + kGamma);
}

// a scaled by a product of percentages over 10000, rounded up with the chance of the dropped part.
int32_t stochastic_scale(int32_t a, int64_t product, uint64_t r) {
  // r must be a draw in 0..9999. For a = 7 and product 11300, t is 79100: q is 7 and the remainder
  // 9100, so the result is 8 for r below 9100 and 7 otherwise, 7.91 on average.
  const i128 t = static_cast<i128>(a) * product;
  i128 q = t / 10000;
  if (static_cast<i128>(r) < t % 10000) ++q;
  if (q > INT32_MAX) return INT32_MAX;
  if (q < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(q);
}

// The floor of 1 also lifts a zero or negative amount: 1 at 50 % gives 0 by division and comes
// back as 1.
int32_t pct_floor1(int32_t a, int32_t pct) {
  return std::max<int32_t>(1, sat_i32(static_cast<int64_t>(a) * pct / 100));
}

void push_at_mob(World& w, size_t m, uint8_t kind, int32_t a, int32_t b, uint8_t player) {
  push_event(w, GameEvent{w.tick, w.mobs.x[m], w.mobs.y[m], a, b, player, 0, kind});
}

void heal_capped(PlayerSlot& s, int64_t amount) {
  s.hp = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(s.hp) + amount, s.max_hp));
}

// Step 2: the class factor g and the multiplier v of the weapon path.
int32_t apply_class_factors(World& w, size_t m, int32_t a, HitSource src, const DerivedStats& stats) {
  // Builds two percentages, g for class and skill and v for the weapon path, and applies both in
  // one rounding at the end. It must run while the mob's awake flag still shows its state before
  // the hit.
  const uint8_t p = src.player;
  PlayerSlot& slot = w.players[p];
  const ClassBuild& build = w.classes[p];
  MobTable& mobs = w.mobs;

  int64_t g = 100;
  if (src.kind == HitKind::Weapon) {
    g = 100 + 8 * build.effective_rank(kWeaponMaster) + build.keystone_weapon_pct();
  } else if (src.kind == HitKind::Skill) {
    g = static_cast<int64_t>(skill_power_of(build, w.boons[p], stats, slot.bar, src.id)) * skill_hit_pct(src.id) / 100;
  }
  if (build.has_rank(kRedMist) && slot.max_hp >= 1) {
    // Half the missing HP percentage, at most 45: 40 of 100 HP gives 60 / 2 = 30, and from 10 HP
    // down the cap holds. HP below zero counts as zero.
    const int64_t missing = static_cast<int64_t>(slot.max_hp) - std::max(slot.hp, 0);
    g += std::min<int64_t>(45, (missing * 100 / slot.max_hp) / 2);
  }
  if (mobs.chill[m] != 0) g += 8 * build.effective_rank(kFrostbite);

  int64_t v = 100;
  if (on_weapon_path(src)) {
    if (slot.class_id >= 1 && slot.class_id <= 3) {
      uint16_t& newest = slot.resource_queue.back();
      newest = static_cast<uint16_t>(std::min<uint32_t>(uint32_t{newest} + 100, 65535));
    }
    const int64_t h = build.effective_rank(kAmbush);
    // The first weapon-path hit uses up hiding, even at rank 0, where it still doubles. A sleeping
    // mob counts only without hiding and with a rank: rank 2 gives 300 from hiding but 200 on a
    // sleeper.
    if (slot.hidden != 0) {
      slot.hidden = 0;
      v = 200 + 50 * h;
    } else if (h > 0 && mobs.awake[m] == 0) {
      v = 100 + 50 * h;
    }
    const uint32_t c = build.effective_rank(kLethality);
    // Five percent per rank, multiplied onto the ambush value, so 300 becomes 600.
    if (c > 0 && hit_draw(w, p, m, kHitTagLethality) % 100 < 5 * c) v *= 2;
    const uint32_t e = build.effective_rank(kEnvenom);
    const uint8_t envenom_ticks = static_cast<uint8_t>(8 * e);
    // Only a shorter countdown is replaced, so a longer one keeps its owner and source.
    if (e > 0 && mobs.alive[m] != 0 && mobs.dot_ticks[m] < envenom_ticks) {
      mobs.dot_ticks[m] = envenom_ticks;
      mobs.dot_owner[m] = p;
      mobs.dot_source[m] = kEnvenomRow;
    }
    if (v > 100) push_at_mob(w, m, FX_AMBUSH, static_cast<int32_t>(v / 100), 0, p);
  }
  // g and v are both percentages, hence the 10000 in the scaling: g = 116 and v = 200 give 23200,
  // or 2.32 times. With both at 100 the damage stays exact and no draw is made.
  if (v > 100 || g != 100) a = stochastic_scale(a, g * v, hit_draw(w, p, m, kHitTagRounding) % 10000);
  return a;
}

// Step 5: gear bonus, crit, legendary powers, procs and the weapon factor.
int32_t apply_gear(World& w, size_t m, int32_t a, HitSource src) {
  const uint8_t p = src.player;
  const GearStats& gear = w.gear[p];
  if (gear == GearStats{}) return a;  // every step below is the identity then
  const PlayerSlot& slot = w.players[p];
  MobTable& mobs = w.mobs;
  const bool weapon_path = on_weapon_path(src);
  // One draw serves the whole step: the low part decides crit, bits from 16 burn, from 24 chill
  // and from 32 the rounding.
  const uint64_t G = hit_draw(w, p, m, kHitTagGear);

  // Bonuses add up in b, and the weapon factor multiplies their sum. Attack damage 20 and a crit
  // with no extra crit damage make b = 120; with a weapon bonus of 10 the product is 110 * 220 =
  // 24200, or 2.42 times.
  int64_t b = 0;
  if (weapon_path) b = gear.attack_damage;
  else if (src.kind == HitKind::Boon) b = gear.boon_damage;

  if (weapon_path) {
    int64_t chance = static_cast<int64_t>(gear.crit_chance) + at(kBaseCrit, gear.weapon_class);
    if (gear.weapon_class == kWeaponDagger) chance += 6 * std::min<int64_t>(slot.combo, 2);
    if (chance >= 1 && static_cast<int64_t>(G % 100) < chance)
      b += static_cast<int64_t>(gear.crit_damage) + (has_power(gear, POWER_SAVAGE) ? 200 : 100);
  }
  if (src.kind == HitKind::Weapon) {
    // Compares the HP before this hit with a quarter of the kind's base HP on this floor.
    if (has_power(gear, POWER_EXECUTIONER) &&
        static_cast<int64_t>(mobs.hp[m]) * 4 < mob_base_hp(mobs.kind[m], floor_scaling(w.floor)))
      b += 200;
    if (has_power(gear, POWER_GLASS_EDGE)) b += 50;
  }
  if (has_power(gear, POWER_OVERFLOWING) && slot.class_id >= 1 && slot.class_id <= 3 && slot.resource >= 10000)
    b += 30;

  if (weapon_path) {
    if (gear.burn_chance > 0 && static_cast<int64_t>((G >> 16) % 100) < gear.burn_chance) {
      mobs.dot_ticks[m] = std::max<uint8_t>(mobs.dot_ticks[m], 30);
      mobs.dot_owner[m] = p;
      mobs.dot_source[m] = meter_row(src);
    }
    if (gear.chill_chance > 0 && static_cast<int64_t>((G >> 24) % 100) < gear.chill_chance)
      mobs.chill[m] = std::max<uint8_t>(mobs.chill[m], 45);
  }
  const int64_t weapon_factor = weapon_path ? static_cast<int64_t>(gear.weapon_bonus_pct) + 100 : 100;
  return stochastic_scale(a, weapon_factor * (b + 100), (G >> 32) % 10000);
}

// Step 8: the gems of the bar slot that holds the skill.
void apply_skill_gems(World& w, size_t m, int32_t a, HitSource src, const std::array<uint8_t, kGemKinds>& gems) {
  const uint8_t p = src.player;
  PlayerSlot& slot = w.players[p];
  MobTable& mobs = w.mobs;

  if (const uint32_t n = gems[kGemLeech]; n > 0 && a > 0) {
    uint16_t& rem = w.boons[p].leech_remainder;
    // Each gem returns 60 per mille of the damage: 25 damage with one gem gives 1500, so 1 HP now
    // and 500 carried. The Leech boon in hit_mob shares this remainder, and it is stored even when
    // the player can't be healed.
    const int64_t t = static_cast<int64_t>(a) * n * 60 + rem;
    rem = static_cast<uint16_t>(t % 1000);
    if (t >= 1000 && slot.standing()) {
      const int64_t h = std::min<int64_t>(static_cast<int64_t>(slot.max_hp) - slot.hp, t / 1000);
      if (h > 0) {
        slot.hp = static_cast<int32_t>(slot.hp + h);
        push_event(w, GameEvent{w.tick, slot.x, slot.y, static_cast<int32_t>(h), 0, p, 0, FX_HEAL});
      }
    }
  }
  // Leech works on a dead mob too, but the Storm gem below sets alive back to 1 and would revive
  // it.
  if (mobs.alive[m] == 0) return;
  const uint8_t row = static_cast<uint8_t>(kRowSkill + src.id);
  if (const uint32_t n = gems[kGemFrost]; n > 0)
    mobs.chill[m] = std::max<uint8_t>(mobs.chill[m], static_cast<uint8_t>(std::min<uint32_t>(30 * n, 255)));
  // Fire starts a burn only where none runs, while Venom also lengthens a shorter one. With one
  // Fire and two Venom gems the countdown goes to 30, then 60.
  if (const uint32_t n = gems[kGemFire]; n > 0 && mobs.dot_ticks[m] == 0) {
    mobs.dot_ticks[m] = static_cast<uint8_t>(std::min<uint32_t>(30 * n, 255));
    mobs.dot_owner[m] = p;
    mobs.dot_source[m] = row;
  }
  if (const uint32_t n = gems[kGemVenom]; n > 0) {
    const uint8_t ticks = static_cast<uint8_t>(std::min<uint32_t>(30 * n, 255));
    if (mobs.dot_ticks[m] < ticks) {
      mobs.dot_ticks[m] = ticks;
      mobs.dot_owner[m] = p;
      mobs.dot_source[m] = row;
    }
  }
  if (const uint32_t n = gems[kGemStorm]; n > 0) {
    // alive must be back at 1 before the nested hit, which may reach this mob again through a
    // reaction. That hit has the Reaction kind, so it triggers no gems and Storm can't chain
    // through itself.
    mobs.alive[m] = 0;  // the search passes over this mob
    const std::optional<size_t> target = seam_nearest_mob(w, mobs.x[m], mobs.y[m], 70);
    mobs.alive[m] = 1;
    if (target) {
      push_at_mob(w, m, FX_LIGHTNING, mobs.x[*target], mobs.y[*target], p);
      const int32_t d = std::max<int32_t>(1, sat_i32(static_cast<int64_t>(a) * n * 30 / 100));
      hit_mob(w, *target, d, HitSource{p, HitKind::Reaction, 5});
    }
  }
}

// Step 9: the relic.
int32_t apply_relic(World& w, size_t m, int32_t a, uint8_t p) {
  MobTable& mobs = w.mobs;
  const uint8_t kind = mobs.kind[m];
  switch (w.gear[p].relic_kind) {
    case RELIC_REAPERS_HOOK: {
      // Bosses are exempt. With a full HP of 200, a hit that would leave 29 takes everything (2900
      // < 3000), while one that would leave 30 does not.
      if (kind > 9) break;
      const int64_t full = static_cast<int64_t>(MOB_KINDS[kind].hp) * floor_hp_pct(std::max<uint32_t>(w.floor, 1)) / 100;
      const int64_t left = static_cast<int64_t>(mobs.hp[m]) - a;
      if (left > 0 && left * 100 < 15 * full) {
        push_at_mob(w, m, FX_RELIC_CULL, 0, 0, p);
        a = mobs.hp[m];
      }
      break;
    }
    case RELIC_BLOOD_CHALICE: {
      // Heals 3 % of the HP actually removed, without overkill. Removing 50 gives x = 1500: 1 HP,
      // and a second one in half of the draws.
      const int64_t x = static_cast<int64_t>(std::max(std::min(mobs.hp[m], a), 0)) * 30;
      int64_t heal = x / 1000;
      if (static_cast<int64_t>(hit_draw(w, p, m, kHitTagChalice) % 1000) < x % 1000) ++heal;
      PlayerSlot& slot = w.players[p];
      if (heal > 0 && slot.standing()) heal_capped(slot, heal);
      break;
    }
    case RELIC_HUNTERS_BRAND:
      a = pct_floor1(a, (kind >= 10 || mobs.elite[m] != 0) ? 150 : 80);
      break;
    default:
      break;
  }
  return a;
}

}  // namespace

uint8_t meter_row(HitSource s) {
  uint32_t row = 0;
  switch (s.kind) {
    case HitKind::Weapon: row = kRowWeapon; break;
    case HitKind::Boon:
      // The id checks stop a bad boon or skill id from landing in the next kind's rows; a reaction
      // id is held only by the row check at the end.
      check(s.id < kBoonCount, "boon id out of range");
      row = kRowBoon + uint32_t{s.id};
      break;
    case HitKind::Skill:
      check(s.id < kSkillCount, "skill id out of range");
      row = kRowSkill + uint32_t{s.id};
      break;
    case HitKind::Reaction: row = kRowReaction + uint32_t{s.id}; break;
  }
  check(row < kMeterRows, "meter row out of range");
  return static_cast<uint8_t>(row);
}

HitSource source_of_row(uint8_t player, uint8_t row) {
  if (row >= kMeterRows) return {player, HitKind::Weapon, 0};  // not a row: booked as the weapon
  // Tests run from the highest range down, so each needs only its lower bound: row 76 is reaction
  // 5 and row 25 is skill 5.
  if (row >= kRowReaction) return {player, HitKind::Reaction, static_cast<uint8_t>(row - kRowReaction)};
  if (row >= kRowSkill) return {player, HitKind::Skill, static_cast<uint8_t>(row - kRowSkill)};
  if (row >= kRowBoon) return {player, HitKind::Boon, static_cast<uint8_t>(row - kRowBoon)};
  return {player, HitKind::Weapon, 0};
}

bool hit_mob(World& w, size_t m, int32_t amount, HitSource source) {
  const uint8_t p = source.player;
  check(p < kPlayers, "hit source player out of range");
  check(m < w.mobs.len(), "mob row out of range");
  check(w.mobs.kind[m] < kMobKindCount, "mob kind out of range");
  const uint8_t row = meter_row(source);
  // Advanced before the first draw, so that nested and later hits in the same tick draw
  // differently.
  w.hit_counter += 1;

  MobTable& mobs = w.mobs;
  PlayerSlot& slot = w.players[p];
  // Tells a mob that dies during this hit from one that was already dead on entry.
  const bool was_alive = mobs.alive[m] != 0;
  const bool weapon_path = on_weapon_path(source);
  const DerivedStats stats = player_stats(w, p);
  int32_t a = amount;

  if (slot.class_id != 0) a = apply_class_factors(w, m, a, source, stats);

  // Waking comes after the class factors, which give Ambush its bonus against sleepers.
  if (mobs.awake[m] == 0) {
    mobs.awake[m] = 1;
    w.woken_mobs.push_back(static_cast<uint32_t>(m));
  }

  int64_t s = stats.damage_pct;
  if (weapon_path) s = s * (static_cast<int64_t>(stats.weapon_bonus_pct) + 100) / 100;
  if (s != 100) {
    // The dropped hundredths carry over to the player's next hit: at 115 %, a hit of 5 gives 575,
    // so 5 with 75 kept, and the next gives 650, so 6 with 50 kept.
    uint8_t& rem = w.boons[p].damage_remainder;
    const int64_t t = static_cast<int64_t>(a) * s + rem;
    a = sat_i32(t / 100);
    rem = static_cast<uint8_t>(t % 100);
  }

  a = apply_gear(w, m, a, source);

  if (mobs.kind[m] == 6) a = pct_floor1(a, MOB_KINDS[6].taken_pct);
  if ((mobs.elite[m] & ELITE_SHIELDED) != 0) a = pct_floor1(a, 50);

  // The reaction and the Storm gem hit recursively: a mob that died inside them (a reaction on itself, a
  // boss's add whose boss fell) has had its kill resolved, or must get none; this hit stops there.
  if (mobs.alive[m] != 0) a = hit_marks_and_reactions(w, m, a, source);
  // HP tells the two ways of dying apart: a mob killed by damage is at 0 or below, while an add
  // removed with its boss keeps its HP and yields false.
  if (was_alive && mobs.alive[m] == 0) return mobs.hp[m] <= 0;

  if (source.kind == HitKind::Skill && is_active(source.id)) {
    const auto& bar = slot.bar;
    // Only the first bar slot holding the skill lends its gems.
    for (size_t j = 0; j < bar.size(); ++j) {
      if (bar[j] != source.id) continue;
      apply_skill_gems(w, m, a, source, w.classes[p].gems[j]);
      break;
    }
    if (was_alive && mobs.alive[m] == 0) return mobs.hp[m] <= 0;
  }

  // Comes last because the relic weighs the final damage against the HP left after nested hits.
  a = apply_relic(w, m, a, p);

  const int32_t h0 = mobs.hp[m];
  mobs.hp[m] = sat_i32(static_cast<int64_t>(h0) - a);
  at(w.hit_flash, m) = kFlashTicks;

  // Overkill is not booked: a hit of 20 on 7 HP counts as 7. Leech below uses the same figure.
  const int64_t dealt = std::max<int64_t>(std::min(h0, a), 0);
  uint32_t& booked = w.meter_dealt[p][row];
  booked = sat_add_u32(booked, static_cast<uint64_t>(dealt));
  const bool killed = mobs.hp[m] <= 0;
  if (killed) w.meter_kills[p][row] += 1;

  if (dealt > 0 && w.boons[p].levels[kBoonLeech] != 0 && slot.standing()) {
    uint16_t& rem = w.boons[p].leech_remainder;
    const int64_t t = dealt * player_stats(w, p).leech_permille + rem;
    rem = static_cast<uint16_t>(t % 1000);
    if (t >= 1000) heal_capped(slot, t / 1000);
  }

  if (!killed) return false;
  // Runs after booking and leech, since it changes player and mob state and may remove other mobs.
  resolve_kill(w, m, source);
  return true;
}

}  // namespace zun
