/*
 * Scales a mob's touch to the floor, takes it off a player's health, and deals the Thorns cut in
 * return. The sums run in 64-bit integers and are saturated to 32 bits at the end. hurt_player
 * both tests and renews the guard ticks, so one landed hit shuts out those right after it. It does
 * not call thorns_strike, which is a separate step for the caller.
 */
#include "sim/combat/player_damage.hpp"

#include <algorithm>

#include "sim/combat/hit.hpp"
#include "sim/floor/floor_gen.hpp"
#include "sim/stats/balance.hpp"
#include "sim/world/world.hpp"

namespace zun {

int32_t mob_contact_damage(const World& w, uint32_t m) {
  const uint8_t kind = at(w.mobs.kind, m);
  const int64_t f = mob_hit_pct(w.floor);
  // Rounds to nearest here, then rounds down at each bonus: damage 7 at 130% gives 9, Brittle
  // Horde makes it 12 and Enraged 18.
  int64_t d = (f * at(MOB_KINDS, kind).damage + 50) / 100;
  d = d * (w.floor_info.modifier == MOD_BRITTLE_HORDE ? 135 : 100) / 100;
  if ((w.mobs.elite[m] & ELITE_ENRAGED) != 0) d = d * 150 / 100;
  return sat_i32(d);
}

bool hurt_player(World& w, uint8_t p, int32_t d) {
  PlayerSlot& s = at(w.players, p);
  // A hit at tick 100 sets guard_until to 108, so later hits are refused through tick 107 and can
  // land again at 108.
  if (s.downed || w.tick < s.guard_until || w.tick < w.revive_guard[p]) return false;
  const DerivedStats st = player_stats(w, p);
  const int64_t keep = 100 - armor_cut_pct(st.armor, w.floor);
  int64_t l = static_cast<int64_t>(d) * st.damage_taken_pct / 100;
  // Last Stand looks at health before this hit, and exactly 30% does not count.
  if (has_power(w.gear[p], POWER_LAST_STAND) &&
      static_cast<int64_t>(s.hp) * 100 < static_cast<int64_t>(s.max_hp) * 30)
    l = l * 60 / 100;
  // A landed hit costs at least 1 health, even when d is 0 or armour cuts it all.
  const int64_t lost = std::max<int64_t>((l * keep + 50) / 100, 1);

  s.guard_until = w.tick + kGuardTicks;
  s.hits_taken += 1;
  s.last_hit_at = w.tick;
  s.hp = sat_i32(static_cast<int64_t>(s.hp) - lost);
  if (s.hp <= 0) {
    s.hp = 0;
    s.downed = true;
    s.revive_ticks = 0;
    s.downed_at = w.tick;
    s.charge = 0;
  }
  if (s.class_id >= 1 && s.class_id <= 3) {
    // The gain joins the newest queue entry and stops at 65535 instead of wrapping.
    uint16_t& last = s.resource_queue.back();
    last = static_cast<uint16_t>(std::min<uint32_t>(uint32_t{last} + kHurtResource, UINT16_MAX));
  }
  return true;
}

int32_t thorns_damage(const World& w, uint8_t p) {
  const ClassBuild& b = at(w.classes, p);
  // Own and board ranks, then the class bonus of the skill's class; zero when neither rank is held.
  const int64_t r = b.effective_rank(kThornsSkill);
  const int64_t base = r * (b.has_rank(kWildheartKeystone) ? 40 : 10);
  // The floor scale can raise the cut but not take it below its base.
  return sat_i32(std::max<int64_t>(base, base * level_pct(std::max<uint32_t>(w.floor, 1)) / 100));
}

void thorns_strike(World& w, uint8_t p, uint32_t m) {
  const int32_t amount = thorns_damage(w, p);
  if (amount == 0 || at(w.mobs.alive, m) == 0) return;
  push_event(w, GameEvent{w.tick, w.mobs.x[m], w.mobs.y[m], 10, kThornsSkill, p, kThornsSkill, FX_SKILL_BLAST});
  hit_mob(w, m, amount, HitSource{p, HitKind::Skill, kThornsSkill});
}

}  // namespace zun
