// World-level loot rules; built once the world embeds the loot records.
#include "sim/world/world.hpp"

#ifdef ZUN_WORLD_EMBEDS_LOOT
#include "sim/loot/loot.hpp"
#include <gtest/gtest.h>

#include "sim/craft/craft.hpp"
#include "sim/fishing/fishing.hpp"
#include "sim/gamble/gamble.hpp"
#include "sim/loot/test_items.hpp"
#include "sim/town/town_places.hpp"

namespace zun {
namespace {

// Both players stand on the same point, tile (32, 40), at rest; tests that need a stand or the
// water move a player there themselves.
World town_world() {
  SimConfig c;
  c.seed = 42;
  c.width_px = 2048;
  c.height_px = 2048;
  World w = create(c);
  w.floor = 0;
  for (uint8_t p = 0; p < 2; ++p) {
    w.players[p].present = true;
    w.players[p].x = w.players[p].prev_x = tile_centre(32);
    w.players[p].y = w.players[p].prev_y = tile_centre(40);
  }
  return w;
}

TEST(LootWorld, FullGroundTableSellsTheLowerSide) {
  World w = town_world();
  for (std::size_t i = 0; i < kGroundSlots; ++i) drop_loot(w, 1, 0, 0, Item::make(i, 5, kRarityRare, 0));
  const GroundLoot before = w.loot.ground;
  // A Magic item ranks below the Rares filling the table, so the newcomer itself is sold for its
  // owner and the table stays untouched.
  drop_loot(w, 0, 0, 0, Item::make(999, 7, kRarityMagic, 0));
  EXPECT_EQ(w.loot.ground, before);
  EXPECT_EQ(w.players[0].gold, 70u);
  // On equal rarity the newcomer wins: the Rare in slot 0 is sold for player 1 and the new item
  // takes that slot.
  drop_loot(w, 0, 0, 0, Item::make(999, 7, kRarityRare, 0));
  EXPECT_EQ(w.players[1].gold, 50u);  // the oldest Rare's owner is paid
  EXPECT_EQ(w.loot.ground.slots[0].owner, 0);
}

TEST(LootWorld, PickupOnlyByTheOwnerAndNeverPastTwelve) {
  World w = town_world();
  for (int i = 0; i < 12; ++i) w.loot.of(1).bag.push_back(Item::make(i, 1, 0, 0));
  // Both players stand here and player 0's bag is empty, so the item staying shows that player 0
  // does not take player 1's loot.
  drop_loot(w, 1, w.players[1].x, w.players[1].y, Item::make(50, 1, 0, 0));
  drop_loot(w, 0, w.players[0].x + 100 * 256, w.players[0].y, Item::make(51, 1, 0, 0));
  step_loot_pickup(w);
  EXPECT_EQ(w.loot.ground.slots[0].owner, 1);  // full bag: neither taken nor moved
  EXPECT_EQ(w.loot.ground.slots[0].x, w.players[1].x);
  EXPECT_EQ(w.loot.ground.slots[1].x, w.players[0].x + 100 * 256);  // beyond R + 48 px: stays
  // Interact widens the reach: the item 100 px away that stayed a step ago is now pulled.
  w.pressed_buttons[0] = BTN_INTERACT;
  step_loot_pickup(w);
  EXPECT_EQ(w.loot.ground.slots[1].pulled, 1);
  EXPECT_EQ(w.loot.ground.slots[1].x, w.players[0].x + 91 * 256);  // pulled 9 px closer
  w.pressed_buttons[0] = 0;
  // Pulling goes on after the button is released. At 9 px a step the remaining 91 px take at most
  // eleven steps.
  for (int t = 0; t < 20; ++t) step_loot_pickup(w);
  EXPECT_TRUE(w.loot.ground.slots[1].free());
  EXPECT_EQ(w.loot.of(0).bag.size(), 1u);
}

TEST(LootWorld, FloorCollectionAndSettlementKeepTheLimits) {
  World w = town_world();
  for (int i = 0; i < 10; ++i) w.loot.of(0).bag.push_back(Item::make(i, 1, 0, 0));
  for (int i = 0; i < 10; ++i) drop_loot(w, 0, 0, 0, testing::with_base(testing::kShortSword, 1, 0, 100 + i));
  collect_floor_loot(w);
  EXPECT_EQ(w.loot.of(0).bag.size(), 12u);
  // What the full bag cannot take goes to the stash: nothing is lost.
  const size_t worn = static_cast<size_t>(std::count_if(w.loot.of(0).equipment.begin(), w.loot.of(0).equipment.end(),
                                                        [](const auto& e) { return e.has_value(); }));
  EXPECT_EQ(w.loot.of(0).bag.size() + w.loot.of(0).stash.size() + worn, 20u);
  EXPECT_FALSE(w.loot.of(0).stash.empty());
  EXPECT_EQ(w.loot.stock_counter, 1u);
  for (const GroundSlot& s : w.loot.ground.slots) EXPECT_TRUE(s.free());
  // Emptied so that the 59 items pushed below leave exactly one free place of the stash's sixty.
  w.loot.of(0).stash.clear();

  GroundLoot held;
  for (std::size_t i = 0; i < 3; ++i) held.slots[i] = GroundSlot{0, 0, 0, Item::make(i, 4, 0, 0), 0, 0};
  held.slots[3] = GroundSlot{0, 0, 4, Item::make(9, 4, 0, 0), 0, 0};  // absent owner: lost
  for (int i = 0; i < 59; ++i) w.loot.of(0).stash.push_back(Item::make(i, 1, 0, 0));
  w.loot.held = held;
  const uint32_t gold = w.players[0].gold;
  settle_held_loot(w);
  EXPECT_FALSE(w.loot.held.has_value());
  EXPECT_EQ(w.loot.of(0).stash.size(), 60u);
  // One of owner 0's three items takes the last stash place and two are sold. Pricing both from
  // seed 1 holds while sell value depends on level and rarity alone.
  EXPECT_EQ(w.players[0].gold, gold + 2 * Item::make(1, 4, 0, 0).sell_value());
}

TEST(LootWorld, GambleBuysOnceAndRefusesWithReasons) {
  World w = town_world();
  w.players[0].x = tile_centre(47);
  w.players[0].y = tile_centre(26);
  ASSERT_TRUE(at_gamble_stand(w, 0));
  // Both picks stay down for the whole test. The lower one wins, as the event reports offer 1, and
  // once that is sold the call refuses instead of falling through to pick 3.
  w.pressed_buttons[0] = BTN_PICK_2 | BTN_PICK_3;
  step_gamble(w);
  EXPECT_EQ(w.events.newest().kind, FX_GAMBLE_REFUSE);
  EXPECT_EQ(w.events.newest().a, 0);  // no gold
  w.players[0].gold = 100000;
  step_gamble(w);
  EXPECT_EQ(w.events.newest().kind, FX_GAMBLE_BUY);
  EXPECT_EQ(w.events.newest().b, 1);
  step_gamble(w);
  EXPECT_EQ(w.events.newest().a, 2);  // already sold
  // A changed stock counter brings new stock, so the same pick sells again.
  w.loot.stock_counter += 1;
  step_gamble(w);
  EXPECT_EQ(w.events.newest().kind, FX_GAMBLE_BUY);
}

TEST(LootWorld, CraftingWithGoldEqualToTheCost) {
  // A Rare tunic of level 15 with n affix lines costs (n + 1) x 15 x 10 to craft.
  for (const bool enough : {false, true}) {
    World w = town_world();
    w.players[0].x = tile_centre(48);
    w.players[0].y = tile_centre(9);
    ASSERT_TRUE(at_artificer(w, 0));
    const Item it = testing::with_base(testing::kLeatherTunic, 15, kRarityRare, 3);
    const uint32_t cost = (it.expand().affix_count + 1u) * 150u;
    ASSERT_EQ(it.craft_cost(), cost);
    w.loot.of(0).bag.push_back(it);
    // One gold short and exactly enough bracket the comparison: the exact cost is accepted and
    // leaves zero, and a refusal takes nothing.
    w.players[0].gold = enough ? cost : cost - 1;
    apply_loot_command(w, 0, kLootCraftReroll, kArgBagFirst);
    EXPECT_EQ(w.players[0].gold, enough ? 0u : cost - 1) << enough;
    EXPECT_EQ(w.loot.of(0).bag[0].craft_count, enough ? 1 : 0) << enough;
    EXPECT_EQ(w.events.newest().kind, FX_CRAFT);
    EXPECT_EQ(w.events.newest().a, enough ? 1 : kCraftFailed) << enough;
  }
}

TEST(LootWorld, GamblingWithGoldEqualToThePrice) {
  for (const bool enough : {false, true}) {
    World w = town_world();
    w.players[0].x = tile_centre(47);
    w.players[0].y = tile_centre(26);
    // Read before buying: step_gamble must sell from this same stock, or the exact-gold case would
    // fail.
    const uint32_t price = gamble_stock(w, 0).offers[0].price;
    w.players[0].gold = enough ? price : price - 1;
    w.pressed_buttons[0] = BTN_PICK_1;
    step_gamble(w);
    EXPECT_EQ(w.events.newest().kind, enough ? FX_GAMBLE_BUY : FX_GAMBLE_REFUSE) << enough;
    EXPECT_EQ(w.players[0].gold, enough ? 0u : price - 1) << enough;
    // A bought item may be worn or stashed, so both places count.
    size_t held = w.loot.of(0).stash.size();
    for (const auto& e : w.loot.of(0).equipment) held += e.has_value() ? 1 : 0;
    EXPECT_EQ(held, enough ? 1u : 0u) << enough;
  }
}

// Player 0 on the planks facing the water casts its line.
void cast_line(World& w) {
  PlayerSlot& s = w.players[0];
  s.x = s.prev_x = tile_centre(15);
  s.y = s.prev_y = tile_centre(22);
  s.aim_y = -7;
  // A failed ASSERT returns from this helper alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE
  // to stop as well.
  ASSERT_TRUE(fishing_spot(w, 0));
  w.pressed_buttons[0] = BTN_INTERACT;
  step_fishing(w);
  ASSERT_EQ(w.fishing.lines[0].state, kFishWaiting);
}

TEST(LootWorld, FishingCastBiteAndCatch) {
  World w = town_world();
  ASSERT_NO_FATAL_FAILURE(cast_line(w));
  const uint16_t delay = fish_bite_delay(w.config.seed, w.tick, 0);
  const uint32_t cast = w.tick;
  w.pressed_buttons[0] = 0;
  // The test advances the tick itself. With a delay of 100 the loop makes 99 steps and the line
  // still waits; the step after the loop brings the bite.
  for (uint32_t t = 1; t < delay; ++t) {
    ++w.tick;
    step_fishing(w);
  }
  EXPECT_EQ(w.fishing.lines[0].state, kFishWaiting);
  ++w.tick;
  step_fishing(w);
  EXPECT_EQ(w.fishing.lines[0].state, kFishBite);
  ++w.tick;
  w.pressed_buttons[0] = BTN_INTERACT;
  step_fishing(w);
  EXPECT_EQ(w.fishing.lines[0].state, kFishIdle);
  EXPECT_EQ(w.fishing.catches[0], 1u);
  EXPECT_EQ(w.events.newest().kind, FX_FISH_CATCH);
  // The catch is rolled from the tick of the cast, not of the reeling in, so that tick was saved.
  EXPECT_EQ(w.fishing.last[0].what, roll_catch(w.config.seed, cast, 0, 0, 0).what);
}

TEST(LootWorld, AOneUnitMoveEndsTheLine) {
  World w = town_world();
  ASSERT_NO_FATAL_FAILURE(cast_line(w));
  w.pressed_buttons[0] = 0;
  ++w.tick;
  step_fishing(w);  // standing still: the line stays out
  ASSERT_EQ(w.fishing.lines[0].state, kFishWaiting);
  // One unit is 1/256 px, so any tolerance in the position check would fail here.
  w.players[0].x += 1;
  ++w.tick;
  step_fishing(w);
  EXPECT_EQ(w.fishing.lines[0].state, kFishIdle);
  EXPECT_EQ(w.events.newest().kind, FX_FISH_ESCAPE);
  EXPECT_EQ(w.events.newest().a, 0);
}

}  // namespace
}  // namespace zun
#endif
