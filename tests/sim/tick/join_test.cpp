/*
 * Steps small worlds to check what happens to a player slot when it is taken, left, loaded from a
 * saved character or filled with debug items, and how button presses are told from held buttons.
 * The presence mask in TickInput drives this: a bit that becomes set is a join, one that is
 * cleared again is a leave, and it must stay set to keep the player in. dirty and expect_cleared
 * work as a pair on the same indices and serve both the leaving and the joining path. Expected
 * positions and item seeds are recomputed here from their rules.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "sim/core/tags.hpp"
#include "sim/tick/tick.hpp"
#include "sim/world/world.hpp"

namespace zun {
namespace {

SimConfig config() {
  SimConfig c;
  c.obstacles = 40;
  c.mob_count = 50;
  c.seed = 99;
  c.width_px = 2048;
  c.height_px = 2048;
  return c;
}

TickInput presence(uint8_t mask, uint8_t saved = 0) {
  TickInput in;
  in.presence = mask;
  in.saved_characters = saved;
  return in;
}

// Where slot p should stand: the spawn tile's centre plus the slot's own direction times 12. The
// spawn tile is read from the world, so the world has to be created first.
Vec2 offset_point(const World& w, uint8_t p) {
  return {tile_centre(w.spawn_tile.x) + kDirections[p].x * 12, tile_centre(w.spawn_tile.y) + kDirections[p].y * 12};
}

TEST(Join, SixJoinersStandOnDistinctPointsAroundTheSpawnTile) {
  World w = create(config());
  step(w, presence(0x3F));
  std::set<std::pair<int32_t, int32_t>> points;
  for (uint8_t p = 0; p < 6; ++p) {
    const PlayerSlot& s = w.players[p];
    const Vec2 want = offset_point(w, p);
    // A precondition of the test: over a wall the join would use the tile centre, and the
    // comparisons below would fail for another reason.
    ASSERT_EQ(w.grid.tile(want.x / kUnitsPerTile, want.y / kUnitsPerTile), kTileFloor) << int(p);
    EXPECT_EQ(s.x, want.x) << int(p);
    EXPECT_EQ(s.y, want.y) << int(p);
    EXPECT_EQ(s.prev_x, s.x);
    EXPECT_EQ(s.prev_y, s.y);
    points.insert({s.x, s.y});
  }
  EXPECT_EQ(points.size(), 6u);
}

TEST(Join, BlockedOffsetFallsBackToTheTileCentre) {
  World w = create(config());
  const Vec2 off = offset_point(w, 2);
  // The wall has to be in place before the step that joins, because the point is chosen there. The
  // division turns a position into a tile coordinate.
  w.grid.tiles[w.grid.index(off.x / kUnitsPerTile, off.y / kUnitsPerTile)] = kTileWall;
  step(w, presence(0b101));
  EXPECT_EQ(w.players[2].x, tile_centre(w.spawn_tile.x));
  EXPECT_EQ(w.players[2].y, tile_centre(w.spawn_tile.y));
  EXPECT_EQ(w.players[0].x, offset_point(w, 0).x);  // its neighbour is unaffected
}

TEST(Join, FreshPlayerState) {
  World w = create(config());
  step(w, presence(0b10));
  const PlayerSlot& s = w.players[1];
  EXPECT_TRUE(s.present);
  EXPECT_EQ(s.hp, s.max_hp);
  EXPECT_EQ(s.max_hp, 100);
  EXPECT_EQ(s.aim_x, 127);
  EXPECT_EQ(s.dodge_charges, 2);
  EXPECT_EQ(s.class_id, 1);
  EXPECT_EQ(s.resource, 10000);
  EXPECT_EQ(s.bar, (std::array<uint8_t, 4>{255, 255, 255, 255}));
  EXPECT_EQ(s.weapon_link, kNoSkill);
  EXPECT_FALSE(w.players[0].present);
}

TEST(Join, DebugBoonsRaiseEveryLevelCappedAtFive) {
  // Level 2 passes through unchanged and 9 is held at 5, so both sides of the limit are covered.
  for (uint8_t level : {uint8_t{2}, uint8_t{9}}) {
    SimConfig c = config();
    c.debug_boons = level;
    World w = create(c);
    step(w, presence(1));
    for (uint8_t l : w.boons[0].levels) EXPECT_EQ(l, std::min<uint8_t>(level, 5));
    EXPECT_EQ(w.players[0].max_hp, derived_max_hp(w, 0));
    EXPECT_GT(w.players[0].max_hp, 100);  // Vigor's levels count
    EXPECT_EQ(w.players[0].hp, w.players[0].max_hp);
  }
}

TEST(PendingCharacter, LaterBlobReplacesEarlierAndOutOfRangeSlotsDrop) {
  World w = create(config());
  set_pending_character(w, 3, CharacterBlob{1, 2, 3});
  set_pending_character(w, 3, CharacterBlob{9});
  // Slot 6 is the first index past the end, and the next call uses the largest 64-bit value. Both
  // must be dropped before they index the array.
  set_pending_character(w, 6, CharacterBlob{7});
  set_pending_character(w, ~uint64_t{0}, CharacterBlob{7});
  EXPECT_EQ(w.pending_characters[3], (CharacterBlob{9}));
  for (uint8_t p : {0, 1, 2, 4, 5}) EXPECT_FALSE(w.pending_characters[p].has_value());
}

TEST(PendingCharacter, JoinTakesItOutWithOrWithoutTheSavedBitAndLeaveKeepsIt) {
  World w = create(config());
  set_pending_character(w, 0, CharacterBlob{1});
  set_pending_character(w, 1, CharacterBlob{2});
  step(w, presence(0b01, 0b00));  // slot 0 joins without the bit
  EXPECT_FALSE(w.pending_characters[0].has_value());
  step(w, presence(0b11, 0b10));  // slot 1 with it; the blob does not decode, the player stays fresh
  EXPECT_FALSE(w.pending_characters[1].has_value());
  EXPECT_EQ(w.players[1].hp, w.players[1].max_hp);
  // Stored after the join, this blob waits for the slot's next join, so the leave below must not
  // throw it away.
  set_pending_character(w, 1, CharacterBlob{3});
  step(w, presence(0b01));  // slot 1 leaves
  EXPECT_EQ(w.pending_characters[1], (CharacterBlob{3}));
}

// Fills everything a join or leave of slot p must clear.
void dirty(World& w, uint8_t p) {
  PlayerSlot& s = w.players[p];
  s.gold = 500;
  s.xp = 40;
  s.downed = true;
  PlayerLoot& l = w.loot.of(p);
  l.bag.push_back(Item::make(1, 1, 0, 0));
  l.stash.push_back(Item::make(2, 1, 0, 0));
  l.equipment[0] = Item::make(3, 1, 0, 0);
  l.dry_kills = 9;
  l.loot_filter = 3;
  l.last_command = 7;
  // Slot 10 belongs to p and slot 11 to a neighbour, since p ^ 1 flips the lowest bit (2 gives 3,
  // 4 gives 5). The second one proves that clearing goes by the owner.
  w.loot.ground.slots[10].owner = p;
  w.loot.ground.slots[11].owner = static_cast<uint8_t>(p ^ 1);
  w.loot.held = GroundLoot::make();
  w.loot.held->slots[5].owner = p;
  w.meter_dealt[p][0] = 5;
  w.meter_kills[p][80] = 5;
  w.meter_last_dealt[p][3] = 5;
  w.meter_last_kills[p][3] = 5;
  w.deepest[p] = 12;
  w.revive_guard[p] = 300;
  w.relic_boss_floor[p] = 10;
  w.gear[p].max_hp = 40;
  w.fame[p] = 2000;
  w.quests[p].push(Quest{});
  w.quest_board_seq[p] = 4;
  w.heirs[p].levels[0] = 3;
  w.boons[p].levels[5] = 2;
  w.glyph_boards[p].bag.push_back(Glyph::make(1, 0));
}

// Reads the indices that dirty filled. relic_boss_floor is left to the callers, because a leave
// keeps it and a join resets it.
void expect_cleared(const World& w, uint8_t p) {
  const PlayerLoot& l = w.loot.of(p);
  EXPECT_TRUE(l.bag.empty());
  EXPECT_TRUE(l.stash.empty());
  EXPECT_EQ(l.equipment, Equipment{});
  EXPECT_EQ(l.dry_kills, 0);
  EXPECT_EQ(l.loot_filter, 0);
  EXPECT_EQ(l.last_command, 0);
  EXPECT_EQ(w.loot.ground.slots[10].owner, kNoOwner);
  EXPECT_EQ(w.loot.ground.slots[11].owner, p ^ 1);  // another player's drop stays theirs
  EXPECT_EQ(w.loot.held->slots[5].owner, kNoOwner);
  EXPECT_EQ(w.meter_dealt[p][0], 0u);
  EXPECT_EQ(w.meter_kills[p][80], 0u);
  EXPECT_EQ(w.meter_last_dealt[p][3], 0u);
  EXPECT_EQ(w.meter_last_kills[p][3], 0u);
  EXPECT_EQ(w.deepest[p], 0u);
  EXPECT_EQ(w.revive_guard[p], 0u);
  EXPECT_EQ(w.gear[p], GearStats{});
  EXPECT_EQ(w.fame[p], 0u);
  EXPECT_TRUE(w.quests[p].empty());
  EXPECT_EQ(w.quest_board_seq[p], 0);
  EXPECT_TRUE(w.heirs[p].is_zero());
  EXPECT_EQ(w.boons[p], BoonState::fresh());
  EXPECT_TRUE(w.glyph_boards[p].bag.empty());
}

TEST(Leave, ClearsTheSlotButKeepsTheRelicFloor) {
  World w = create(config());
  step(w, presence(0b100));
  // Dirtied after the join, since the join itself would have cleared these values.
  dirty(w, 2);
  const uint32_t version = w.loot.loot_version;
  step(w, presence(0));
  EXPECT_EQ(w.players[2], PlayerSlot{});
  expect_cleared(w, 2);
  EXPECT_EQ(w.relic_boss_floor[2], 10u);
  EXPECT_EQ(w.loot.loot_version, version + 1);  // the bag held something
}

TEST(Join, ClearsWhatTheSlotsLastPlayerLeftBehind) {
  World w = create(config());
  // The slot is not present at this point, so no leave runs and the clearing must come from the
  // join.
  dirty(w, 4);
  step(w, presence(0b10000));
  expect_cleared(w, 4);
  EXPECT_EQ(w.relic_boss_floor[4], 0u);
  EXPECT_FALSE(w.players[4].downed);
  EXPECT_EQ(w.players[4].gold, 0u);
}

TEST(Buttons, PressedIsHeldAndNotHeldBefore) {
  // pressed is now without the bits of before: FIRE followed by FIRE and DODGE gives just DODGE.
  // For each case the first step sets the history and the second is the one measured.
  struct Case {
    uint16_t before, now;
    bool present;
    uint16_t pressed, held;
  };
  const Case cases[] = {
      {0, BTN_FIRE, true, BTN_FIRE, BTN_FIRE},
      {BTN_FIRE, BTN_FIRE, true, 0, BTN_FIRE},
      {BTN_FIRE, BTN_FIRE | BTN_DODGE, true, BTN_DODGE, BTN_FIRE | BTN_DODGE},
      {BTN_FIRE | BTN_DODGE, BTN_DODGE, true, 0, BTN_DODGE},
      {0, 0xFFFF, false, 0, 0},  // an empty slot holds nothing
  };
  for (const Case& c : cases) {
    World w = create(config());
    TickInput in = presence(c.present ? 1 : 0);
    in.players[0].buttons = c.before;
    step(w, in);
    in.players[0].buttons = c.now;
    step(w, in);
    EXPECT_EQ(w.pressed_buttons[0], c.pressed) << c.before << " -> " << c.now;
    EXPECT_EQ(w.held_buttons[0], c.held) << c.before << " -> " << c.now;
  }
}

TEST(Buttons, FirstTickHeldCountsAsPressed) {
  World w = create(config());
  TickInput in = presence(1);
  in.players[0].buttons = BTN_INTERACT;
  step(w, in);  // joins and presses on the same tick
  EXPECT_EQ(w.pressed_buttons[0], BTN_INTERACT);
}

// Every debug item wherever it ended up: worn, in the bag or in the stash.
std::vector<Item> all_items(const PlayerLoot& l) {
  std::vector<Item> out;
  for (const auto& e : l.equipment)
    if (e) out.push_back(*e);
  out.insert(out.end(), l.bag.begin(), l.bag.end());
  out.insert(out.end(), l.stash.begin(), l.stash.end());
  return out;
}

size_t worn(const PlayerLoot& l) {
  size_t n = 0;
  for (const auto& e : l.equipment) n += e.has_value();
  return n;
}

TEST(DebugLoot, ItemsGoldFameAndTheSplitBetweenStashAndBag) {
  SimConfig c = config();
  c.debug_loot = 20;
  c.start_depth = 0;
  World w = create(c);
  step(w, presence(0b1000));
  const PlayerLoot& l = w.loot.of(3);
  // Rebuilds the item seeds from the world seed, the purpose tag and the slot number, with i + 1
  // steps of kGamma for item i. The seed then identifies an item wherever it was put, as its
  // position no longer tells its number.
  const uint64_t k = fold(keyed(c.seed, purpose_tag("debug loot")), 3);
  std::vector<uint64_t> want, got;
  for (uint32_t i = 0; i < 20; ++i) want.push_back(mix(k + (i + 1) * kGamma));
  for (const Item& it : all_items(l)) {
    got.push_back(it.seed);
    // Item i: level max(start depth, 5) + i mod 7, rarity i mod 5, nothing else set.
    const auto i = static_cast<uint32_t>(std::find(want.begin(), want.end(), it.seed) - want.begin());
    // For an unexpected seed find gives the end, index 20, and the assertion stops there. Item 19
    // would have level 5 + 5 = 10 and rarity 4.
    ASSERT_LT(i, 20u);
    EXPECT_EQ(it.level, 5 + i % 7) << i;
    EXPECT_EQ(it.rarity, i % 5) << i;
    EXPECT_EQ(it.origin, 0) << i;
  }
  std::sort(want.begin(), want.end());
  std::sort(got.begin(), got.end());
  // Sorted lists compare as multisets, so a lost or duplicated item shows too.
  EXPECT_EQ(got, want);
  // Whatever was not worn: the first 12 stash items moved, in order, to the bag.
  EXPECT_EQ(l.bag.size(), std::min<size_t>(12, 20 - worn(l)));
  EXPECT_EQ(l.bag.size() + l.stash.size() + worn(l), 20u);
  EXPECT_EQ(w.players[3].gold, 10000u);
  EXPECT_EQ(w.fame[3], 1400u);
}

TEST(DebugLoot, CountIsCappedAtSixtyAndLevelsFollowTheStartDepth) {
  SimConfig c = config();
  c.debug_loot = 200;
  c.start_depth = 40;
  World w = build(c, 0);  // the start floor itself does not matter here
  step(w, presence(1));
  const auto items = all_items(w.loot.of(0));
  EXPECT_EQ(items.size(), 60u);
  for (const Item& it : items) {
    // The start depth exceeds the minimum of 5, so levels run from 40 + 0 to 40 + 6.
    EXPECT_GE(it.level, 40);
    EXPECT_LE(it.level, 46);
  }
  // Sixty items come with 30000 gold and twenty with 10000 above, so the gold follows the capped
  // count at 500 per item, not the requested 200.
  EXPECT_EQ(w.players[0].gold, 30000u);
}

TEST(SavedCharacter, TakeOverInOrderStartsAtFullHealth) {
  World w = create(config());
  step(w, presence(1));
  // Selected here and in the saved board, so the kNoGlyph checked later can come only from the
  // load.
  w.glyph_boards[0].selected = 0;
  SavedCharacter c;
  c.xp = 700;
  c.gold = 321;
  c.kills = 45;
  c.deepest = 17;
  c.loot_filter = 2;
  c.heir.levels[static_cast<uint8_t>(HeirPerk::Vigor)] = 5;
  c.relic_boss_floor = 10;
  c.bag.push_back(Item::make(11, 3, 1, 0));
  c.stash.push_back(Item::make(12, 3, 1, 0));
  GlyphBoard board;
  board.bag.push_back(Glyph::make(5, 1));
  board.selected = 0;
  c.glyph_board = board;
  Pet pet;
  pet.exists = true;
  pet.stage = 2;
  // The load must replace this position with the player's own.
  pet.x = -5;
  c.pet = pet;
  c.quest_board_seq = 6;
  const uint32_t version = w.loot.loot_version;
  // A low value, so full health at the end must come from the load. The refill has to follow the
  // heir levels, or hp would stop at the old maximum of 100 and not reach 120.
  w.players[0].hp = 3;
  load_saved_character(w, 0, c);

  const PlayerSlot& s = w.players[0];
  EXPECT_EQ(s.xp, 700u);
  EXPECT_EQ(s.gold, 321u);
  EXPECT_EQ(s.kills, 45u);
  EXPECT_EQ(w.deepest[0], 17u);
  EXPECT_EQ(w.loot.of(0).loot_filter, 2);
  EXPECT_EQ(w.heirs[0], c.heir);
  EXPECT_EQ(w.relic_boss_floor[0], 10u);
  EXPECT_EQ(w.loot.of(0).bag, c.bag);
  EXPECT_EQ(w.loot.of(0).stash, c.stash);
  EXPECT_EQ(w.loot.loot_version, version + 1);
  EXPECT_EQ(w.glyph_boards[0].bag, board.bag);
  EXPECT_EQ(w.glyph_boards[0].selected, kNoGlyph);
  EXPECT_EQ(w.pets[0].stage, 2);
  EXPECT_EQ(w.pets[0].x, s.x);
  EXPECT_EQ(w.pets[0].y, s.y);
  EXPECT_EQ(w.fame[0], 0u);  // no fame value in the character
  EXPECT_EQ(w.quest_board_seq[0], 6);
  EXPECT_EQ(s.max_hp, 120);  // Vigor 5: 100 x 120 / 100
  EXPECT_EQ(s.hp, s.max_hp);
}

}  // namespace
}  // namespace zun
