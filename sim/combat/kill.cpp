/*
 * Settles everything that follows from a mob's death: chained bursts, keystones, death marks,
 * experience, pet growth and loot. resolve_kill runs the steps in a fixed order, first taking the
 * mob out of play while its row stays readable for position, marks and damage over time. Ordinary
 * kinds then pay through ordinary_rewards and bosses through boss_rewards, both giving each player
 * in play their own roll. Bursts are only queued here, and no step calls hit_mob directly.
 */
#include "sim/combat/kill.hpp"

#include <algorithm>
#include <array>

#include "sim/boons/boon_ops.hpp"
#include "sim/boons/boon_table.hpp"
#include "sim/class/build_ops.hpp"
#include "sim/class/class_tables.hpp"
#include "sim/class/skill_tree.hpp"
#include "sim/combat/hit_seams.hpp"
#include "sim/core/check.hpp"
#include "sim/core/fixed.hpp"
#include "sim/core/rng.hpp"
#include "sim/core/tags.hpp"
#include "sim/fame/fame_grant.hpp"
#include "sim/floor/spawn_plan.hpp"
#include "sim/items/item_tables.hpp"
#include "sim/loot/loot.hpp"
#include "sim/loot/loot_roll.hpp"
#include "sim/quest/quest_board.hpp"
#include "sim/stats/levels.hpp"
#include "sim/world/world.hpp"

namespace zun {

namespace {

// These two bits must equal MARK_RAISE and MARK_BLOOM of the elements header, or death_marks would
// miss the marks set there.
constexpr uint16_t kMarkRaiseBit = 0x2000;
constexpr uint16_t kMarkBloomBit = 0x4000;
// Positions count 256 units to the pixel: 90 * 256 = 23040, and 14 * 256 = 3584 below.
constexpr int64_t kBloomReach = 23040;  // 90 px
constexpr int32_t kBossDropReach = 3584;  // 14 px along a unit direction

void push_at(World& w, int32_t x, int32_t y, uint8_t kind, int32_t a, int32_t b, uint8_t player, uint8_t aux = 0) {
  push_event(w, GameEvent{w.tick, x, y, a, b, player, aux, kind});
}

bool in_play(const PlayerSlot& s) { return s.present && !s.out; }

// Step 2: queue a Fireband or Iceband burst at the mob.
void queue_band_burst(World& w, size_t m, HitSource src) {
  BoonState& boons = w.boons[src.player];
  if (boons.levels[kBoonFireband] == 0 && boons.levels[kBoonIceband] == 0) return;
  QueuedBurst entry;
  entry.x = w.mobs.x[m];
  entry.y = w.mobs.y[m];
  // A kill during an active burst chains whatever its source: the new burst comes 4 ticks later,
  // takes the active one as its origin and is one generation further on.
  if (w.band_burst.active != 0) {
    entry.due = w.tick + 4;
    entry.origin_x = w.band_burst.x;
    entry.origin_y = w.band_burst.y;
    entry.generation = static_cast<uint8_t>(std::min<uint32_t>(uint32_t{w.band_burst.generation} + 1, 255));
  } else {
    // Outside a burst, only weapon and Multishot kills and skills other than the two summons start
    // one; reactions and other boons do not.
    const bool queues = src.kind == HitKind::Weapon || (src.kind == HitKind::Boon && src.id == kBoonMultishot) ||
                        (src.kind == HitKind::Skill && src.id != kRaiseDead && src.id != kSummonWraiths);
    if (!queues) return;
    entry.due = w.tick;
    entry.origin_x = entry.x;
    entry.origin_y = entry.y;
    entry.generation = 0;
  }
  for (QueuedBurst& slot : boons.band_bursts) {
    // A due of 0 marks a free slot. When all slots are taken, the new burst is dropped.
    if (slot.due != 0) continue;
    slot = entry;
    return;
  }
}

bool pandemic_row(uint8_t row) {
  // The range check comes first, so the subtraction can't wrap and a boon or reaction row can't
  // pass for a skill.
  if (row < kRowSkill || row >= kRowReaction) return false;
  const uint8_t s = static_cast<uint8_t>(row - kRowSkill);
  return s == kVenomFan || s == kEnvenom || s == kPlagueFlask || s == kToxicity || s == kPandemic;
}

// Step 3: the keystones that act on a kill.
void kill_keystones(World& w, size_t m, HitSource src) {
  const uint8_t p = src.player;
  MobTable& mobs = w.mobs;
  const uint8_t keystone = w.classes[p].keystone();
  if (keystone == kPandemic) {
    const uint8_t c = mobs.dot_ticks[m];
    const uint8_t row = mobs.dot_source[m];
    if (c > 0 && pandemic_row(row) && mobs.dot_owner[m] == p) {
      // The dying mob is already marked dead, so the search can't return it.
      if (const std::optional<size_t> t = seam_nearest_mob(w, mobs.x[m], mobs.y[m], 90)) {
        push_at(w, mobs.x[m], mobs.y[m], FX_SKILL_BOLT, mobs.x[*t], mobs.y[*t], p, kPandemic);
        // At least 20 ticks pass on: 5 left spreads as 20, 40 left as 40. A target with as many or
        // more keeps its own countdown and owner.
        const uint8_t spread = std::max<uint8_t>(c, 20);
        if (mobs.dot_ticks[*t] < spread) {
          mobs.dot_ticks[*t] = spread;
          mobs.dot_owner[*t] = p;
          mobs.dot_source[*t] = row;
        }
      }
    }
  } else if (keystone == kShadowDance && on_weapon_path(src)) {
    PlayerSlot& slot = w.players[p];
    // The killing hit has already used up any hiding in its class factors, so this sets up the
    // ambush bonus of the next weapon hit.
    if (slot.standing()) slot.hidden = std::max<uint8_t>(slot.hidden, 15);
  }
}

// Step 4: the Raise and Bloom marks go off as the mob dies; then its marks are gone.
void death_marks(World& w, size_t m, uint8_t p) {
  MobTable& mobs = w.mobs;
  // Mark bits count only while their countdown runs.
  if (mobs.mark_ticks[m] == 0) return;
  const int32_t x = mobs.x[m];
  const int32_t y = mobs.y[m];
  if ((mobs.marks[m] & kMarkRaiseBit) != 0 && w.players[p].present) {
    // Floor 1 gives 100 * 8 / 100 = 8, and floor 5 gives 180 * 8 / 100 = 14. A nonzero echo_power
    // then scales this as a percentage, so 50 turns 14 into 7, with 1 as the least.
    int64_t power = std::max<int64_t>(8, (20 * static_cast<int64_t>(std::max<uint32_t>(w.floor, 1)) + 80) * 8 / 100);
    if (w.echo_power != 0) power = std::max<int64_t>(1, w.echo_power * power / 100);
    push_at(w, x, y, FX_REACTION, 0xF08, 1, p);
    seam_add_skeleton_zone(w, p, x, y, sat_i32(power));
  }
  if ((mobs.marks[m] & kMarkBloomBit) != 0) {
    for (PlayerSlot& s : w.players) {
      if (!s.standing()) continue;
      const int64_t dx = static_cast<int64_t>(s.x) - x;
      const int64_t dy = static_cast<int64_t>(s.y) - y;
      // Compares squares in 64 bits, which avoids a root and the overflow of a 32-bit product.
      if (dx * dx + dy * dy > kBloomReach * kBloomReach) continue;
      const int32_t before = s.hp;
      s.hp = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(s.hp) + 3, s.max_hp));
      if (before < s.max_hp) push_at(w, s.x, s.y, FX_HEAL, s.hp - before, 0, p);
    }
  }
  mobs.marks[m] = 0;
  mobs.mark_ticks[m] = 0;
}

// Step 8: experience for everyone in play, level-ups, then the level boons.
void grant_experience(World& w, uint8_t kind) {
  // x is experience in hundredths. On a Frenzied floor a kind worth 3 gives 450, so 4 points; less
  // than one whole point grants nothing.
  const int64_t x = static_cast<int64_t>(MOB_KINDS[kind].xp) * (w.floor_info.modifier == MOD_FRENZIED ? 150 : 100);
  if (x < 100) return;
  const uint64_t n = static_cast<uint64_t>(x / 100);
  bool levelled = false;
  for (uint8_t i = 0; i < kPlayers; ++i) {
    PlayerSlot& s = w.players[i];
    if (!in_play(s)) continue;
    // Each Wisdom level adds 10 %, rounded down: n = 25 at level 2 gives 25 + 5 = 30.
    const uint64_t gain = n + w.heirs[i].level(HeirPerk::Wisdom) * (n * 10) / 100;
    const uint32_t old_level = level_of(s.xp);
    s.xp = sat_add_u32(s.xp, gain);
    const uint32_t new_level = level_of(s.xp);
    if (new_level > old_level) {
      push_at(w, s.x, s.y, FX_LEVEL_UP, static_cast<int32_t>(new_level), 0, i);
      levelled = true;
    }
  }
  // Called once, after the loop, so every player's experience is up to date before boons are
  // granted.
  if (levelled) grant_level_boons(w);
}

// Step 9: the killer's pet counts the kill and may grow a stage.
void grow_pet(World& w, HitSource src) {
  Pet& pet = w.pets[src.player];
  if (!pet.exists || pet.stage > 2) return;
  // Only the Weapon kind counts as bow or melee. A Multishot kill is a boon kill and goes to
  // other_kills.
  uint32_t& counter = src.kind != HitKind::Weapon ? pet.other_kills
                      : w.gear[src.player].weapon_class == kWeaponBow ? pet.bow_kills
                                                                     : pet.melee_kills;
  counter = sat_add_u32(counter, 1);
  pet.stage_kills = sat_add_u32(pet.stage_kills, 1);
  if (pet.stage_kills < kPetStageKills[pet.stage]) return;
  pet.stage_kills = 0;
  const uint8_t from = pet.stage;
  pet.stage = static_cast<uint8_t>(from + 1);
  if (from != 0) {
    if (pet.neglect > 2699) {
      pet.line = 4;
    } else {
      const uint32_t best_weapon = std::max(pet.melee_kills, pet.bow_kills);
      pet.line = pet.other_kills > best_weapon ? 3 : pet.bow_kills > pet.melee_kills ? 2 : 1;
    }
  }
  pet.melee_kills = pet.bow_kills = pet.other_kills = 0;
  pet.neglect = 0;
  pet.mood = 1000;
  push_at(w, pet.x, pet.y, pet.stage == 1 ? FX_PET_HATCH : FX_PET_EVOLVE, pet.stage, pet.line, src.player);
}

bool in_guard_pack(const World& w, size_t m) {
  // A negative pack must be ruled out before the cast, which would make it a huge index.
  const int16_t pack = w.mobs.pack[m];
  return pack >= 0 && at(w.floor_info.packs, static_cast<size_t>(pack)).kind == PACK_GUARD;
}

// Step 10 for kinds 0..9: Vampiric, quest credit, then each player's loot roll, gold and skill gem.
void ordinary_rewards(World& w, size_t m, uint8_t p) {
  MobTable& mobs = w.mobs;
  const uint8_t kind = mobs.kind[m];
  PlayerSlot& killer = w.players[p];
  const int32_t vampiric = w.gear[p].heal_per_20_kills;
  // resolve_kill has already counted this kill, so the heal comes on the 20th, 40th and so on.
  if (vampiric > 0 && killer.standing() && killer.kills % 20 == 0)
    killer.hp = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(killer.hp) + vampiric, killer.max_hp));

  const uint8_t tier = loot_source(kind, in_guard_pack(w, m) || mobs.elite[m] != 0);

  advance_quests(w, 0, kind);
  if (mobs.elite[m] != 0) advance_quests(w, 1, 0);

  const uint64_t seed = w.config.seed;
  // In the open field a mob row can respawn and die again on the same floor, so the tick tells its
  // rolls apart; elsewhere the stock counter takes that place. The last key becomes the player,
  // giving each their own roll.
  const std::array<uint64_t, 4> base_keys = {w.floor, w.config.open_field != 0 ? w.tick : w.loot.stock_counter, m, 0};
  const bool swarming = w.floor_info.modifier == MOD_SWARMING;
  for (uint8_t i = 0; i < kPlayers; ++i) {
    PlayerSlot& s = w.players[i];
    if (!in_play(s)) continue;
    std::array<uint64_t, 4> keys = base_keys;
    keys[3] = i;
    const GearStats& gear = w.gear[i];
    PlayerLoot& pl = w.loot.of(i);
    LootDrop drop = roll_mob_loot(seed, keys[0], keys[1], keys[2], keys[3], tier, w.floor, pl.dry_kills,
                                  gear.luck + (swarming ? 50 : 0));
    uint64_t g = drop.gold;
    // Doubles the gold but discards items whose seed has its top bit set. A discarded item then
    // counts as a dry kill below.
    if (gear.relic_kind == RELIC_GILDED_TOOTH) {
      g = sat_u32(g * 2);
      if (drop.item && (drop.item->seed >> 63) != 0) drop.item.reset();
    }
    // Negative gear gold counts as 0. Gear 20 and one Fortune level make 28 %, so 50 gold becomes
    // 64.
    const uint64_t pct = static_cast<uint64_t>(std::max(gear.gold_pct, 0)) + 8u * w.heirs[i].level(HeirPerk::Fortune);
    s.gold = sat_add_u32(s.gold, g + g * pct / 100);

    const uint64_t learned = w.classes[i].learned;
    // Gems are rolled only while the player still has an active skill to learn.
    if ((learned & kActiveMask) != kActiveMask) {
      const uint8_t gem = roll_gem_drop(seed, keys, tier, learned, learned == 0);
      if (gem != kNoSkillId) learn_skill(w, i, gem);
    }

    if (!drop.item) {
      pl.dry_kills = static_cast<uint16_t>(std::min<uint32_t>(uint32_t{pl.dry_kills} + 1, 65535));
    } else if (drop.item->rarity < pl.loot_filter) {
      // A filtered item is sold on the spot, yet it still ends the dry streak.
      pl.dry_kills = 0;
      s.gold = sat_add_u32(s.gold, drop.item->sell_value());
    } else {
      pl.dry_kills = 0;
      drop_loot(w, i, mobs.x[m], mobs.y[m], *drop.item);
    }
  }
}

}  // namespace

void boss_rewards(World& w, size_t m) {
  const uint8_t tier = w.floor_info.objective.boss_tier();
  const uint32_t f = w.floor;
  // Pays only for the objective's own boss row, so another mob of a boss kind gives nothing here.
  if (tier == 0 || f == 0 || m != w.floor_info.objective.boss_row()) return;
  MobTable& mobs = w.mobs;

  // Adds vanish without going through resolve_kill: no experience and no kill counted. Their HP
  // stays as it was, which hit_mob relies on to report that its hit did not kill them.
  for (size_t i = 0; i < mobs.len(); ++i) {
    if (mobs.alive[i] == 0 || mobs.pack[i] != kPackRaised) continue;
    mobs.alive[i] = 0;
    push_at(w, mobs.x[i], mobs.y[i], FX_DEATH, mobs.kind[i], 0, kNoPlayer);
  }
  for (BossHazard& h : w.boss.hazards) h = BossHazard{};
  w.boss.move = 0;

  const int32_t bx = mobs.x[m];
  const int32_t by = mobs.y[m];
  push_at(w, bx, by, FX_BOSS_SLAIN, mobs.kind[m], tier, kNoPlayer);

  // On floor 5 this gives 300 gold and 75 fame, or 100 and 37 at tier 1. The floor counts up to
  // 200 for fame, so that stops at 1050.
  uint64_t gold = 60 * static_cast<uint64_t>(f);
  if (tier == 1) gold /= 3;
  uint32_t fame = std::min<uint32_t>(f, 200) * 5 + 50;
  if (tier == 1) fame /= 2;
  const uint16_t level = static_cast<uint16_t>(std::min<uint64_t>(uint64_t{f} + 4, 1001));

  for (uint8_t i = 0; i < kPlayers; ++i) {
    PlayerSlot& s = w.players[i];
    if (!in_play(s)) continue;
    s.gold = sat_add_u32(s.gold, gold);
    // Keyed by seed, floor and player but not by tick, so the moment of the kill does not change
    // the reward. value(n) numbers the separate draws.
    const uint64_t k = fold(fold(keyed(w.config.seed, kKillTagBossReward), f), i);
    const auto value = [k](uint64_t n) { return mix(k + n * kGamma); };
    const auto drop_at = [&](uint32_t dir, const Item& item) {
      const Vec2 e = kDirections[dir];
      drop_loot(w, i, bx + ((e.x * kBossDropReach) >> 8), by + ((e.y * kBossDropReach) >> 8), item);
    };
    // Even directions 0, 2, 4 and 6 leave the odd one beside each for the second drop of tier 2.
    // Players 0 and 4 share a direction, as do 1 and 5.
    const uint32_t dir = 2 * (i % 4u);
    if (tier == 2) {
      drop_at(dir, Item::make(value(2), level, kRarityRelic, kOriginDrop));
      drop_at(dir + 1, Item::make(value(3), level, kRarityLegendary, kOriginDrop));
      w.relic_boss_floor[i] = std::max(w.relic_boss_floor[i], f);
    } else {
      // Draws 0 to 29 of 100 make the item legendary, a chance of 30 %.
      const uint8_t rarity = value(1) % 100 <= 29 ? kRarityLegendary : kRarityElite;
      drop_at(dir, Item::make(value(2), level, rarity, kOriginDrop));
    }
    grant_fame(w, i, fame, 2);
  }
}

void resolve_kill(World& w, size_t m, HitSource source) {
  MobTable& mobs = w.mobs;
  const uint8_t p = source.player;
  const uint8_t kind = mobs.kind[m];
  check(kind < kMobKindCount, "mob kind out of range");

  // Must come first: the searches below look for living mobs and would otherwise find this one.
  mobs.alive[m] = 0;
  queue_band_burst(w, m, source);
  kill_keystones(w, m, source);
  death_marks(w, m, p);
  push_at(w, mobs.x[m], mobs.y[m], FX_DEATH, kind, 0, p);
  if (w.config.open_field != 0) mobs.respawn_tick[m] = w.tick + 20;
  w.kill_count += 1;
  w.players[p].kills += 1;
  grant_experience(w, kind);
  grow_pet(w, source);

  // Adds leave only here, so they have already given experience and counted for the player and the
  // pet.
  if (mobs.pack[m] == kPackRaised) return;  // a boss's add: no loot, quest credit or heal
  if (kind <= 9) ordinary_rewards(w, m, p);
  else boss_rewards(w, m);
}

}  // namespace zun
