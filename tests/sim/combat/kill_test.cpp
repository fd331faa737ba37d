#include "sim/combat/kill.hpp"

#include <gtest/gtest.h>

#include "sim/boons/boon_table.hpp"
#include "sim/class/class_tables.hpp"
#include "sim/class/skill_tree.hpp"
#include "sim/combat/hit_seams.hpp"
#include "sim/items/item_tables.hpp"
#include "sim/loot/loot_roll.hpp"
#include "sim/stats/levels.hpp"
#include "tests/sim/combat/combat_fixture.hpp"

namespace zun {
namespace {

using test::Arena;
using test::kPx;
using test::kWeapon0;

// Drops belong to one player each, so tests count by owner; another player's item from the same
// kill does not disturb the number.
size_t ground_items_of(const World& w, uint8_t owner) {
  size_t n = 0;
  for (const GroundSlot& s : w.loot.ground.slots) n += s.owner == owner;
  return n;
}

// Reads the stock counter and the dry count as they stand at the moment of the call. Calling it
// after hit_mob would compare against a different roll, because the kill resets or raises the dry
// count.
LootDrop expected_roll(const World& w, size_t m, uint8_t i, uint8_t tier, int32_t luck = 0) {
  return roll_mob_loot(w.config.seed, w.floor, w.loot.stock_counter, m, i, tier, w.floor, w.loot.of(i).dry_kills, luck);
}

TEST(Kill, EveryoneInPlayGetsExperienceAndTheirOwnLootOnce) {
  Arena a(8, 3);
  a.player(0);
  a.player(1).downed = true;  // downed players still share
  a.player(2).out = true;     // out players get nothing
  const size_t m = a.mob(5, 1, 10);  // goblin veterans: 3 experience, loot tier 2
  // Mob row and player index both enter the roll, so the two players get independent loot from the
  // same mob. Both results are taken before the hit.
  const LootDrop r0 = expected_roll(a.w, m, 0, 2);
  const LootDrop r1 = expected_roll(a.w, m, 1, 2);

  EXPECT_TRUE(hit_mob(a.w, m, 50, kWeapon0));
  EXPECT_EQ(a.w.mobs.alive[m], 0);
  EXPECT_EQ(a.count_events(FX_DEATH), 1u);
  const GameEvent* death = a.last_event(FX_DEATH);
  EXPECT_EQ(death->a, 1);
  EXPECT_EQ(death->player, 0);
  EXPECT_EQ(death->x, a.w.mobs.x[m]);
  EXPECT_EQ(a.w.kill_count, 1u);
  EXPECT_EQ(a.w.players[0].kills, 1u);
  // The personal kill count goes to the killer alone, while experience and loot also reach the
  // downed player who did nothing.
  EXPECT_EQ(a.w.players[1].kills, 0u);
  EXPECT_EQ(a.w.players[0].xp, 3u);
  EXPECT_EQ(a.w.players[1].xp, 3u);
  EXPECT_EQ(a.w.players[2].xp, 0u);
  EXPECT_EQ(a.w.players[0].gold, r0.gold);  // no loot filter: an item drops rather than sells
  EXPECT_EQ(a.w.players[1].gold, r1.gold);
  EXPECT_EQ(a.w.players[2].gold, 0u);
  // An item sets the dry count back to 0 and a kill without one raises it by 1. The player who is
  // out gets no roll, so that count does not move.
  EXPECT_EQ(a.w.loot.of(0).dry_kills, r0.item ? 0 : 1);
  EXPECT_EQ(a.w.loot.of(1).dry_kills, r1.item ? 0 : 1);
  EXPECT_EQ(a.w.loot.of(2).dry_kills, 0);
  EXPECT_EQ(ground_items_of(a.w, 0), r0.item ? 1u : 0u);
  EXPECT_EQ(a.w.meter_kills[0][0], 1u);
}

// Frenzied gives one and a half times the experience, and Wisdom then adds a tenth per level. Each
// step rounds down by itself: kind 1 gives 3, Frenzied makes 450 / 100 = 4, and one Wisdom level
// adds 40 / 100 = 0. For the boss it is 60 + 2 * 600 / 100 = 72.
TEST(Kill, ExperienceUnderWisdomAndFrenzied) {
  struct Case {
    uint8_t kind;
    uint8_t wisdom;
    bool frenzied;
    uint32_t xp;
  };
  const Case cases[] = {
      {0, 0, false, 1}, {3, 0, false, 6}, {3, 5, false, 9},  // 6 + 5 * 60 / 100
      {3, 0, true, 9},  {0, 0, true, 1},  {1, 1, true, 4},   // 450 / 100 = 4, + 1 * 40 / 100 = 0
      {10, 2, false, 72},
  };
  for (const Case& c : cases) {
    Arena a;
    a.player(0);
    a.w.heirs[0].levels[static_cast<uint8_t>(HeirPerk::Wisdom)] = c.wisdom;
    if (c.frenzied) a.w.floor_info.modifier = MOD_FRENZIED;
    hit_mob(a.w, a.mob(0, c.kind, 1), 5, kWeapon0);
    EXPECT_EQ(a.w.players[0].xp, c.xp) << int{c.kind} << " " << int{c.wisdom} << " " << c.frenzied;
  }
}

// Player 0 is one point short of level 2 and rises; player 2 is two points short of level 5 and
// stays at 4. The one event carries the new level and sits at the player's position, not at the
// dead mob's.
TEST(Kill, LevelUpEventForEachPlayerThatRises) {
  Arena a;
  a.player(0).xp = xp_threshold(2) - 1;
  a.player(1).xp = 0;
  a.player(2).xp = xp_threshold(5) - 2;
  hit_mob(a.w, a.mob(0, 0, 1), 5, kWeapon0);  // 1 experience each
  ASSERT_EQ(a.count_events(FX_LEVEL_UP), 1u);
  const GameEvent* e = a.last_event(FX_LEVEL_UP);
  EXPECT_EQ(e->a, 2);
  EXPECT_EQ(e->player, 0);
  EXPECT_EQ(e->x, a.w.players[0].x);
  EXPECT_EQ(level_of(a.w.players[2].xp), 4u);
}

TEST(Kill, ExperienceSaturates) {
  Arena a;
  // Six more points would wrap a 32-bit total round to 4 and throw the player back to the start.
  a.player(0).xp = UINT32_MAX - 1;
  hit_mob(a.w, a.mob(0, 3, 1), 5, kWeapon0);
  EXPECT_EQ(a.w.players[0].xp, UINT32_MAX);
}

TEST(Kill, GoldPercentFortuneAndGildedTooth) {
  for (bool tooth : {false, true}) {
    Arena a;
    a.player(0);
    a.w.gear[0].gold_pct = 25;
    a.w.heirs[0].levels[static_cast<uint8_t>(HeirPerk::Fortune)] = 2;  // +16
    if (tooth) a.w.gear[0].relic_kind = RELIC_GILDED_TOOTH;
    a.w.loot.of(0).loot_filter = 5;  // every item below a Relic is sold: keep the gold sum readable
    const size_t m = a.mob(0, 0, 1);
    const LootDrop r = expected_roll(a.w, m, 0, 0);
    // The tooth doubles the rolled gold first and the percentages come after, as one sum of 25 +
    // 16 = 41. A roll of 10 gives 10 + 4 = 14, or 20 + 8 = 28 with the tooth.
    const uint64_t g = tooth ? 2 * uint64_t{r.gold} : r.gold;
    uint64_t expect = g + g * 41 / 100;
    // The tooth has a price: an item whose seed has its top bit set is lost and not sold either.
    // For items that remain, the sale value is added as it is, without the gold percentages.
    const bool kept = r.item && !(tooth && (r.item->seed >> 63) != 0);
    if (kept) expect += r.item->sell_value();
    hit_mob(a.w, m, 5, kWeapon0);
    EXPECT_EQ(a.w.players[0].gold, expect) << tooth;
  }
}

// A row whose roll for player 0 drops an item at loot tier `tier`.
size_t row_with_item(Arena& a, uint8_t tier) {
  // The roll depends on the mob's row, so trying one row after another finds a drop without
  // touching the seed. Floor and dry count also enter the roll and must be set before this search,
  // or the row found may drop nothing in the real kill.
  for (size_t m = 0; m < a.w.mobs.len(); ++m)
    if (expected_roll(a.w, m, 0, tier).item) return m;
  ADD_FAILURE() << "no row drops an item";
  return 0;
}

TEST(Kill, FilteredItemsAreSoldAndKeptItemsDrop) {
  for (bool filtered : {false, true}) {
    Arena a(64, 12);
    a.player(0);
    // Any count above 0 would do: it makes the reset visible. It is set before the row search
    // because the roll reads it.
    a.w.loot.of(0).dry_kills = 7;
    const size_t m = row_with_item(a, 3);
    a.mob(m, 1, 1);
    a.w.mobs.elite[m] = ELITE_FAST | kEliteBase;  // elites roll at tier 3
    const LootDrop r = expected_roll(a.w, m, 0, 3);
    // Items of a rarity below the filter are sold, so one step above this item's rarity is just
    // enough to catch it. The roll takes no filter, which is why it can be set after the expected
    // result was taken.
    if (filtered) a.w.loot.of(0).loot_filter = static_cast<uint8_t>(r.item->rarity + 1);
    hit_mob(a.w, m, 5, kWeapon0);
    // A sold item still ends the dry streak; the filter decides only what happens to the item once
    // it is rolled.
    EXPECT_EQ(a.w.loot.of(0).dry_kills, 0);
    EXPECT_EQ(ground_items_of(a.w, 0), filtered ? 0u : 1u);
    EXPECT_EQ(a.w.players[0].gold, r.gold + (filtered ? r.item->sell_value() : 0));
    if (!filtered) {
      const GroundSlot* s = nullptr;
      for (const GroundSlot& g : a.w.loot.ground.slots)
        if (g.owner == 0) s = &g;
      EXPECT_EQ(s->item, *r.item);
      EXPECT_EQ(s->x, a.w.mobs.x[m]);
    }
  }
}

// A mob's pack is an index into the floor's pack list. The plain pack in slot 0 makes the index 1
// matter, and the mob is of kind 0, which rolls at tier 0 elsewhere, so the tier 3 loot can come
// only from the guard pack.
TEST(Kill, GuardPacksRollAtTheTopTier) {
  Arena a(64, 12);
  a.player(0);
  FloorPack guard;
  guard.kind = PACK_GUARD;
  a.w.floor_info.packs = {FloorPack{}, guard};
  const size_t m = row_with_item(a, 3);
  a.mob(m, 0, 1);
  a.w.mobs.pack[m] = 1;
  const LootDrop r = expected_roll(a.w, m, 0, 3);
  hit_mob(a.w, m, 5, kWeapon0);
  EXPECT_EQ(a.w.players[0].gold, r.gold + (r.item->rarity < a.w.loot.of(0).loot_filter ? r.item->sell_value() : 0));
  EXPECT_EQ(ground_items_of(a.w, 0), 1u);
}

TEST(Kill, SkillGemIsLearnedAtOnce) {
  Arena a(64, 4);
  a.player(0);
  const uint8_t tier = 0;
  size_t m = 0;
  uint8_t gem = kNoSkillId;
  // Searches for a row whose gem roll succeeds for player 0, using the same seed, floor and stock
  // counter that the kill will use.
  for (; m < a.w.mobs.len(); ++m) {
    gem = roll_gem_drop(a.w.config.seed, {a.w.floor, a.w.loot.stock_counter, m, 0}, tier, 0, true);
    if (gem != kNoSkillId) break;
  }
  ASSERT_NE(gem, kNoSkillId);
  hit_mob(a.w, a.mob(m, 0, 1), 5, kWeapon0);
  // Learned gems are bits in a 64-bit mask. Comparing the whole mask also shows that no other gem
  // was learned along the way.
  EXPECT_EQ(a.w.classes[0].learned, uint64_t{1} << gem);
}

// The first kill is the wanted kind but no elite, the second an elite of another kind. Both quests
// end at 1, so neither kill was credited to both.
TEST(Kill, QuestCreditForKindAndElites) {
  Arena a;
  a.player(0);
  a.w.quests[0].push(Quest{0, 0, 0, 5, 0, QUEST_SLAY, 2, 0});
  a.w.quests[0].push(Quest{0, 0, 0, 5, 0, QUEST_ELITES, 0, 0});
  hit_mob(a.w, a.mob(0, 2, 1), 5, kWeapon0);
  const size_t elite = a.mob(1, 1, 1);
  a.w.mobs.elite[elite] = ELITE_ENRAGED | kEliteBase;
  hit_mob(a.w, elite, 5, kWeapon0);
  EXPECT_EQ(a.w.quests[0][0].progress, 1);
  EXPECT_EQ(a.w.quests[0][1].progress, 1);
}

// The new kill is counted before the check: from 18 the first kill makes 19 and heals nothing, and
// the second makes 20 and heals 7.
TEST(Kill, VampiricHealsOnEveryTwentiethKill) {
  Arena a;
  PlayerSlot& s = a.player(0);
  s.hp = 40;
  s.kills = 18;
  a.w.gear[0].heal_per_20_kills = 7;
  hit_mob(a.w, a.mob(0, 0, 1), 5, kWeapon0);
  EXPECT_EQ(s.hp, 40);
  hit_mob(a.w, a.mob(1, 0, 1), 5, kWeapon0);
  EXPECT_EQ(s.kills, 20u);
  EXPECT_EQ(s.hp, 47);
}

TEST(Kill, OpenFieldMobsRespawnTwentyTicksLater) {
  Arena a;
  a.player(0);
  a.w.config.open_field = 1;
  const size_t m = a.mob(0, 0, 1);
  hit_mob(a.w, m, 5, kWeapon0);
  // The respawn is stored as an absolute tick, not as a countdown.
  EXPECT_EQ(a.w.mobs.respawn_tick[m], a.w.tick + 20);
}

// Everything is set one step before it would trigger: a 20th kill would heal 5 and a kind 0 death
// would advance the quest. A mob raised by a boss must set off neither, nor touch gold or the dry
// count, yet experience and pet growth continue as usual.
TEST(Kill, BossAddGivesExperienceAndPetGrowthButNoLootOrCredit) {
  Arena a;
  a.player(0);
  a.w.pets[0].exists = true;
  a.w.quests[0].push(Quest{0, 0, 0, 5, 0, QUEST_SLAY, 0, 0});
  a.w.gear[0].heal_per_20_kills = 5;
  a.w.players[0].kills = 19;
  a.w.players[0].hp = 50;
  const size_t m = a.mob(0, 0, 1);
  a.w.mobs.pack[m] = kPackRaised;
  hit_mob(a.w, m, 5, kWeapon0);
  EXPECT_EQ(a.w.players[0].xp, 1u);
  EXPECT_EQ(a.w.pets[0].stage_kills, 1u);
  EXPECT_EQ(a.w.players[0].gold, 0u);
  EXPECT_EQ(a.w.loot.of(0).dry_kills, 0);
  EXPECT_EQ(a.w.quests[0][0].progress, 0);
  EXPECT_EQ(a.w.players[0].hp, 50);
}

// The weapon, Multishot and Whirlwind start a burst; raised dead, wraiths, Bees and reactions do
// not. A due tick of 0 marks a free entry, which is what the test looks for when nothing should be
// queued.
TEST(Kill, BandBurstsQueueForTheirSources) {
  struct Case {
    HitSource s;
    bool queues;
  };
  const Case cases[] = {
      {{0, HitKind::Weapon, 0}, true},           {{0, HitKind::Boon, kBoonMultishot}, true},
      {{0, HitKind::Skill, kWhirlwind}, true},   {{0, HitKind::Skill, kRaiseDead}, false},
      {{0, HitKind::Skill, kSummonWraiths}, false}, {{0, HitKind::Boon, kBoonBees}, false},
      {{0, HitKind::Reaction, 0}, false},
  };
  for (const Case& c : cases) {
    Arena a;
    a.player(0);
    a.w.boons[0].levels[kBoonIceband] = 1;
    a.w.boons[0].band_bursts[0].due = 5;  // taken: the next free entry is used
    const size_t m = a.mob(0, 0, 1, 120, 130);
    hit_mob(a.w, m, 5, c.s);
    const QueuedBurst& q = a.w.boons[0].band_bursts[1];
    EXPECT_EQ(q.due != 0, c.queues) << meter_row(c.s);
    if (!c.queues) continue;
    // The burst is due in the current tick at generation 0. With no burst being resolved, both
    // positions are the place where the mob died.
    EXPECT_EQ(q, (QueuedBurst{a.w.tick, 120 * kPx, 130 * kPx, 120 * kPx, 130 * kPx, 0}));
  }
}

// A reaction kill queues nothing on its own, as shown above, but while a burst is being resolved
// it continues the chain. The new burst is due 4 ticks later, carries the position of the burst
// that caused it and counts one generation more. Generation 255 stays there, since one more would
// wrap to 0 and look like a fresh burst.
TEST(Kill, KillsDuringABandBurstQueueTheNextGeneration) {
  for (uint8_t gen : {uint8_t{3}, uint8_t{255}}) {
    Arena a;
    a.player(0);
    a.w.boons[0].levels[kBoonFireband] = 2;
    a.w.band_burst = ResolvingBurst{1, 11 * kPx, 12 * kPx, gen};
    hit_mob(a.w, a.mob(0, 0, 1, 120, 130), 5, {0, HitKind::Reaction, 1});
    const QueuedBurst& q = a.w.boons[0].band_bursts[0];
    EXPECT_EQ(q, (QueuedBurst{a.w.tick + 4, 120 * kPx, 130 * kPx, 11 * kPx, 12 * kPx,
                              static_cast<uint8_t>(gen == 255 ? 255 : gen + 1)}));
  }
}

// With all entries taken the new burst is dropped; overwriting one would lose a burst that is
// already waiting.
TEST(Kill, FullBandBurstQueueDropsTheBurst) {
  Arena a;
  a.player(0);
  a.w.boons[0].levels[kBoonFireband] = 1;
  for (QueuedBurst& q : a.w.boons[0].band_bursts) q.due = 9;
  const auto before = a.w.boons[0].band_bursts;
  hit_mob(a.w, a.mob(0, 0, 1), 5, kWeapon0);
  EXPECT_EQ(a.w.boons[0].band_bursts, before);
}

TEST(Kill, PetGrowthStagesAndLines) {
  struct Case {
    uint8_t stage;
    uint32_t stage_kills;
    uint32_t melee, bow, other, neglect;
    uint8_t line_before;
    HitSource s;
    uint8_t stage_after;
    uint8_t line_after;
  };
  const HitSource reaction{0, HitKind::Reaction, 0};
  const Case cases[] = {
      {0, 29, 0, 0, 0, 0, 0, kWeapon0, 1, 0},       // hatches, keeps its line
      {1, 399, 5, 5, 4, 0, 0, reaction, 2, 1},      // other ties at 5: melee wins the tie with bow
      {1, 399, 3, 5, 0, 0, 0, reaction, 2, 2},
      {1, 399, 5, 5, 5, 0, 0, reaction, 2, 3},      // other strictly larger
      {2, 1499, 9, 0, 0, 2700, 1, reaction, 3, 4},  // neglected
      {2, 1499, 9, 0, 0, 2699, 2, reaction, 3, 1},
  };
  for (const Case& c : cases) {
    Arena a;
    a.player(0);
    Pet& pet = a.w.pets[0];
    pet = Pet{};
    pet.exists = true;
    pet.x = 7 * kPx;
    pet.stage = c.stage;
    pet.stage_kills = c.stage_kills;
    pet.melee_kills = c.melee;
    pet.bow_kills = c.bow;
    pet.other_kills = c.other;
    pet.neglect = c.neglect;
    pet.line = c.line_before;
    pet.mood = 100;
    hit_mob(a.w, a.mob(0, 0, 1), 5, c.s);
    EXPECT_EQ(pet.stage, c.stage_after);
    EXPECT_EQ(pet.line, c.line_after) << int{c.stage} << " " << c.melee << c.bow << c.other;
    // One sum checks that all five counters start again from 0, so the next stage is judged only
    // by what happens during it.
    EXPECT_EQ(pet.stage_kills + pet.melee_kills + pet.bow_kills + pet.other_kills + pet.neglect, 0u);
    EXPECT_EQ(pet.mood, 1000);
    // Reaching stage 1 is reported as hatching and later stages as evolving, each at the pet's own
    // position rather than where the mob died.
    const GameEvent* e = a.last_event(c.stage_after == 1 ? FX_PET_HATCH : FX_PET_EVOLVE);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->a, c.stage_after);
    EXPECT_EQ(e->b, c.line_after);
    EXPECT_EQ(e->x, 7 * kPx);
  }
}

// Melee and bow are told apart by the weapon worn at the time of the kill. Multishot counts as
// other here, although the damage rules treat it as a weapon hit.
TEST(Kill, PetCountsBowMeleeAndOtherKills) {
  Arena a(4);
  a.player(0);
  a.w.pets[0].exists = true;
  hit_mob(a.w, a.mob(0, 0, 1), 5, kWeapon0);
  hit_mob(a.w, a.mob(1, 0, 1), 5, {0, HitKind::Boon, kBoonMultishot});
  a.w.gear[0].weapon_class = kWeaponBow;
  hit_mob(a.w, a.mob(2, 0, 1), 5, kWeapon0);
  // A reference into the world, so the checks after the fourth kill see the current pet and not an
  // old copy.
  const Pet& pet = a.w.pets[0];
  EXPECT_EQ(pet.melee_kills, 1u);
  EXPECT_EQ(pet.other_kills, 1u);
  EXPECT_EQ(pet.bow_kills, 1u);
  EXPECT_EQ(pet.stage_kills, 3u);
  a.w.pets[0].stage = 3;
  hit_mob(a.w, a.mob(3, 0, 1), 5, kWeapon0);
  EXPECT_EQ(pet.stage_kills, 3u);  // the last stage counts nothing
}

// The victim's 40 remaining ticks replace the 10 on the nearest mob, 50 px away; the one at 80 px
// gets nothing. The source stays with Venom Fan, so later damage is still booked to the skill that
// started the poison, while the event names Pandemic.
TEST(Kill, PandemicSpreadsTheKillersPoisonToTheNearestMob) {
  Arena a;
  a.player(0, 2);
  a.w.classes[0].ranks[kPandemic] = 1;
  const size_t m = a.mob(0, 0, 1, 100, 100);
  a.w.mobs.dot_ticks[m] = 40;
  a.w.mobs.dot_owner[m] = 0;
  a.w.mobs.dot_source[m] = 20 + kVenomFan;
  const size_t near = a.mob(1, 0, 50, 150, 100);
  a.mob(2, 0, 50, 180, 100);
  a.w.mobs.dot_ticks[near] = 10;
  build_mob_grid(a.w);  // the spread searches the tick's mob grid
  hit_mob(a.w, m, 5, kWeapon0);
  EXPECT_EQ(a.w.mobs.dot_ticks[near], 40);
  EXPECT_EQ(a.w.mobs.dot_source[near], 20 + kVenomFan);
  const GameEvent* e = a.last_event(FX_SKILL_BOLT);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->aux, kPandemic);
  EXPECT_EQ(e->a, 150 * kPx);
  EXPECT_EQ(a.w.mobs.dot_ticks[2], 0);
}

// The skill kill comes first so that hidden is still 0 when it is checked; only the weapon kill
// then grants the 15 ticks.
TEST(Kill, ShadowDanceHidesAfterWeaponKills) {
  Arena a;
  a.player(0, 2);
  a.w.classes[0].ranks[kShadowDance] = 1;
  hit_mob(a.w, a.mob(0, 0, 1), 5, {0, HitKind::Skill, kVenomFan});
  EXPECT_EQ(a.w.players[0].hidden, 0);
  hit_mob(a.w, a.mob(1, 0, 1), 5, kWeapon0);
  EXPECT_EQ(a.w.players[0].hidden, 15);
}

// The heal is 3 but stops at full health, so the player at 99 gains 1 and the event says 1, the HP
// really gained. The range includes exactly 90 px. Marks and their ticks are cleared with the
// death, so they cannot act again.
TEST(Kill, BloomHealsStandingPlayersNearbyAndClearsTheMarks) {
  Arena a;
  a.player(0, 0, 100, 100).hp = 50;
  a.player(1, 0, 190, 100).hp = 99;   // exactly 90 px away
  a.player(2, 0, 191, 100).hp = 50;   // too far
  a.player(3, 0, 100, 120);           // at full health: no event
  const size_t m = a.mob(0, 0, 1, 100, 100);
  a.w.mobs.marks[m] = 0x4000 | 0x2000 | 1;
  a.w.mobs.mark_ticks[m] = 40;
  hit_mob(a.w, m, 5, kWeapon0);
  EXPECT_EQ(a.w.players[0].hp, 53);
  EXPECT_EQ(a.w.players[1].hp, 100);
  EXPECT_EQ(a.w.players[2].hp, 50);
  EXPECT_EQ(a.count_events(FX_HEAL), 2u);
  EXPECT_EQ(a.last_event(FX_HEAL)->a, 1);
  EXPECT_EQ(a.w.mobs.marks[m], 0);
  EXPECT_EQ(a.w.mobs.mark_ticks[m], 0);
  const GameEvent* raise = a.last_event(FX_REACTION);
  ASSERT_NE(raise, nullptr);
  EXPECT_EQ(raise->a, 0xF08);
  EXPECT_EQ(raise->b, 1);
}

// Mark bits count only while mark_ticks is above 0. Here the bit is set without any ticks, so the
// kill neither heals nor clears it.
TEST(Kill, ExpiredMarksDoNothing) {
  Arena a;
  a.player(0).hp = 50;
  const size_t m = a.mob(0, 0, 1);
  a.w.mobs.marks[m] = 0x4000;
  hit_mob(a.w, m, 5, kWeapon0);
  EXPECT_EQ(a.w.players[0].hp, 50);
  EXPECT_EQ(a.w.mobs.marks[m], 0x4000);
}

// ---- Boss rewards ----

struct BossCase {
  // Written to boss_mode. Tier 2 drops a relic and a legendary for each player; tier 1 drops a
  // single item that is legendary or elite.
  uint8_t tier;
  uint32_t gold;
  uint32_t fame;
};

class BossKill : public ::testing::TestWithParam<BossCase> {};

TEST_P(BossKill, RewardsEachPlayerInPlayAndTakesTheAddsAlong) {
  const BossCase c = GetParam();
  Arena a(6, 10);
  a.player(0);
  a.player(1);
  a.player(2).out = true;
  a.w.floor_info.objective.boss_mode = c.tier;
  // The boss is recognised by its row, so this has to match the row it is placed in below.
  a.w.floor_info.objective.target_rows[0] = 3;
  const size_t boss = a.mob(3, 11, 5, 200, 300);
  const size_t add = a.mob(4, 7, 50);
  a.w.mobs.pack[add] = kPackRaised;
  a.mob(5, 7, 50);  // an ordinary mob stays
  // These three start with values other than zero to show the difference: the hazards and the
  // current move are cleared when the boss dies, while the raised count is kept.
  a.w.boss.hazards[7].ticks_left = 9;
  a.w.boss.move = 6;
  a.w.boss.raised = 4;

  EXPECT_TRUE(hit_mob(a.w, boss, 10, kWeapon0));
  EXPECT_EQ(a.w.mobs.alive[add], 0);
  EXPECT_EQ(a.w.mobs.alive[5], 1);
  EXPECT_EQ(a.count_events(FX_DEATH), 2u);
  EXPECT_EQ(a.w.boss.hazards[7], BossHazard{});
  EXPECT_EQ(a.w.boss.move, 0);
  EXPECT_EQ(a.w.boss.raised, 4);
  const GameEvent* slain = a.last_event(FX_BOSS_SLAIN);
  ASSERT_NE(slain, nullptr);
  EXPECT_EQ(slain->a, 11);
  EXPECT_EQ(slain->b, c.tier);
  EXPECT_EQ(slain->player, kNoPlayer);

  for (uint8_t i = 0; i < 2; ++i) {
    EXPECT_EQ(a.w.players[i].gold, c.gold);
    EXPECT_EQ(a.w.fame[i], c.fame);
    EXPECT_EQ(a.w.players[i].xp, 60u);
    // Repeats the key of the reward roll: seed and tag, then the floor, then the player. Folding
    // in the player gives each one separate rewards. Value 1 decides the rarity at tier 1, value 2
    // makes the first item and value 3 the second, so changing that order in the game breaks this
    // test.
    const uint64_t k = fold(fold(keyed(a.w.config.seed, kKillTagBossReward), 10), i);
    const auto value = [k](uint64_t n) { return mix(k + n * 0x9e3779b97f4a7c15ull); };
    std::vector<GroundSlot> mine;
    for (const GroundSlot& s : a.w.loot.ground.slots)
      if (s.owner == i) mine.push_back(s);
    // Each player owns two neighbouring directions, 0 and 1 for the first and 2 and 3 for the
    // second, so no two drops of the same boss use the same one. The offset is 14 times the
    // direction's component, because 3584 / 256 = 14.
    const Vec2 d0 = kDirections[2 * i];
    if (c.tier == 2) {
      ASSERT_EQ(mine.size(), 2u);
      EXPECT_EQ(mine[0].item, Item::make(value(2), 14, kRarityRelic, 3));
      EXPECT_EQ(mine[1].item, Item::make(value(3), 14, kRarityLegendary, 3));
      const Vec2 d1 = kDirections[2 * i + 1];
      EXPECT_EQ(mine[1].x, 200 * kPx + ((d1.x * 3584) >> 8));
      EXPECT_EQ(mine[1].y, 300 * kPx + ((d1.y * 3584) >> 8));
      EXPECT_EQ(a.w.relic_boss_floor[i], 10u);
    } else {
      ASSERT_EQ(mine.size(), 1u);
      // The remainders 0 to 29 give a legendary, which is a 30 % chance; the rest give an elite
      // item.
      const uint8_t rarity = value(1) % 100 <= 29 ? kRarityLegendary : kRarityElite;
      EXPECT_EQ(mine[0].item, Item::make(value(2), 14, rarity, 3));
      EXPECT_EQ(a.w.relic_boss_floor[i], 0u);
    }
    EXPECT_EQ(mine[0].x, 200 * kPx + ((d0.x * 3584) >> 8));
    EXPECT_EQ(mine[0].y, 300 * kPx + ((d0.y * 3584) >> 8));
  }
  EXPECT_EQ(a.w.players[2].gold, 0u);
  EXPECT_EQ(a.w.fame[2], 0u);
  EXPECT_EQ(ground_items_of(a.w, 2), 0u);
}

INSTANTIATE_TEST_SUITE_P(Tiers, BossKill, ::testing::Values(BossCase{2, 600, 100}, BossCase{1, 200, 50}));

// Each variant breaks one condition: the target row is not the boss's, boss_mode is 0, or the
// floor is 0. In all three the raised mob lives and there is no boss gold or event, but the kill
// still pays its normal 60 experience.
TEST(BossKillRules, OnlyTheBossRowOfABossFloorRewards) {
  for (int variant = 0; variant < 3; ++variant) {
    Arena a(6, variant == 2 ? 0 : 10);
    a.player(0);
    a.w.floor_info.objective.boss_mode = variant == 1 ? 0 : 2;
    a.w.floor_info.objective.target_rows[0] = variant == 0 ? 2 : 3;
    const size_t boss = a.mob(3, 10, 5);
    const size_t add = a.mob(4, 7, 50);
    a.w.mobs.pack[add] = kPackRaised;
    hit_mob(a.w, boss, 10, kWeapon0);
    EXPECT_EQ(a.w.players[0].gold, 0u) << variant;
    EXPECT_EQ(a.w.mobs.alive[add], 1) << variant;
    EXPECT_EQ(a.count_events(FX_BOSS_SLAIN), 0u);
    EXPECT_EQ(a.w.players[0].xp, 60u);
  }
}

// ---- A kill made inside the hit's own reaction ----

// Stands in for a reaction that strikes its own mob (Hemorrhage): weapon and skill hits set it off, and it
// hits the mob itself for 20 under the reaction's row.
int32_t self_striking_reaction(World& w, size_t m, int32_t a, HitSource s) {
  // The strike below goes through hit_mob and calls this hook again. Returning at once for
  // reaction hits is what stops the recursion.
  if (s.kind == HitKind::Reaction) return a;
  hit_mob(w, m, 20, HitSource{s.player, HitKind::Reaction, 6});
  // The amount comes back unchanged, so any difference in the outer hit stems from the nested
  // strike.
  return a;
}

// Stands in for a reaction whose area hit kills the boss (row 0) while the hit's own mob is its add.
int32_t boss_killing_reaction(World& w, size_t, int32_t a, HitSource s) {
  // Guards against the same recursion: the nested hit is itself a reaction and must pass straight
  // through.
  if (s.kind == HitKind::Reaction) return a;
  hit_mob(w, 0, 1000, HitSource{s.player, HitKind::Reaction, 0});
  return a;
}

struct HookGuard {
  explicit HookGuard(ReactionHook h) { set_reaction_hook(h); }
  ~HookGuard() { set_reaction_hook(nullptr); }
};

// The reaction runs before the outer hit subtracts anything. Its 20 takes the mob from 10 to -10,
// resolves the kill and books 10 on its own row. The outer 5 must then find the mob dead and skip
// HP, meter and rewards, yet it still returns true. Both hits count in hit_counter.
TEST(ReactionKill, TheOuterHitNeitherSubtractsAgainNorResolvesTheKillTwice) {
  HookGuard hook(self_striking_reaction);
  Arena a(8, 3);
  a.player(0);
  a.player(1);
  const size_t m = a.mob(2, 3, 10);  // ogres: 6 experience each
  const LootDrop r0 = expected_roll(a.w, m, 0, 2);

  EXPECT_TRUE(hit_mob(a.w, m, 5, kWeapon0));
  EXPECT_EQ(a.w.mobs.hp[m], -10);  // the reaction's 20 only
  EXPECT_EQ(a.w.mobs.alive[m], 0);
  EXPECT_EQ(a.count_events(FX_DEATH), 1u);
  EXPECT_EQ(a.w.kill_count, 1u);
  EXPECT_EQ(a.w.players[0].kills, 1u);
  EXPECT_EQ(a.w.players[0].xp, 6u);
  EXPECT_EQ(a.w.players[1].xp, 6u);
  EXPECT_EQ(a.w.players[0].gold, r0.gold);
  EXPECT_LE(ground_items_of(a.w, 0), 1u);
  EXPECT_EQ(a.w.meter_dealt[0][71 + 6], 10u);
  EXPECT_EQ(a.w.meter_kills[0][71 + 6], 1u);
  EXPECT_EQ(a.w.meter_dealt[0][0], 0u);
  EXPECT_EQ(a.w.meter_kills[0][0], 0u);
  EXPECT_EQ(a.w.hit_counter, 2u);
}

// The counterpart with a mob that survives: 100 - 20 - 5 = 75. The outer hit continues as normal,
// and each part is booked to its own row, 20 on 71 + 6 = 77 and 5 on row 0.
TEST(ReactionKill, AHitThatLivesThroughItsReactionGoesOn) {
  HookGuard hook(self_striking_reaction);
  Arena a;
  a.player(0);
  const size_t m = a.mob(0, 3, 100);
  EXPECT_FALSE(hit_mob(a.w, m, 5, kWeapon0));
  EXPECT_EQ(a.w.mobs.hp[m], 75);
  EXPECT_EQ(a.w.meter_dealt[0][0], 5u);
  EXPECT_EQ(a.w.meter_dealt[0][77], 20u);
}

// The nested hit kills the boss, and its death takes the raised mob along while that mob still has
// 50 HP. The outer hit then returns false and leaves those 50 untouched, unlike the case above
// where the HP had gone below zero. The only experience paid is the boss's 60.
TEST(ReactionKill, AnAddThatFellWithItsBossGetsNoKill) {
  HookGuard hook(boss_killing_reaction);
  Arena a(4, 10);
  a.player(0);
  a.w.floor_info.objective.boss_mode = 2;
  a.w.floor_info.objective.target_rows[0] = 0;
  a.mob(0, 10, 100);
  const size_t add = a.mob(1, 7, 50);
  a.w.mobs.pack[add] = kPackRaised;
  EXPECT_FALSE(hit_mob(a.w, add, 5, kWeapon0));
  EXPECT_EQ(a.w.mobs.alive[add], 0);
  EXPECT_EQ(a.w.mobs.hp[add], 50);
  EXPECT_EQ(a.w.kill_count, 1u);  // the boss alone
  EXPECT_EQ(a.w.players[0].xp, 60u);
  EXPECT_EQ(a.w.meter_dealt[0][0], 0u);
  EXPECT_EQ(a.count_events(FX_DEATH), 2u);  // the boss's and the add's, once each
}

}  // namespace
}  // namespace zun
