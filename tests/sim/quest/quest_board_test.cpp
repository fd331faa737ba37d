/*
 * Drives the quest board through a hand-built World: tests set position, buttons, counters or held
 * quests, run the simulation calls and read the world back. step_quest_board pays finished quests,
 * takes or refuses a picked offer and runs the dive clock, reporting through w.events; progress
 * arrives separately through advance_quests, advance_player_quests and quest_floor_change. Offers
 * follow from seed, player, counters, depth and held quests, so they must be captured before a
 * step changes those inputs.
 */
#include "sim/quest/quest_board.hpp"

#include <gtest/gtest.h>

#include "sim/quest/quest_offers.hpp"

namespace zun {
namespace {

constexpr int32_t T = kUnitsPerTile;

// Player 0 stands on tile (25, 21), on the board, so a step acts at once. Tests that roll offers
// by hand must repeat seed 77 and depth 37.
World town_with_player() {
  World w;
  w.config.seed = 77;
  w.players[0].present = true;
  w.players[0].x = 25 * T + 5;
  w.players[0].y = 21 * T + 5;
  w.deepest[0] = 37;
  return w;
}

// Progress equal to target makes a quest that the next step at the board pays out and removes;
// param, big and clock keep their defaults.
Quest held(uint8_t kind, uint16_t target, uint16_t progress, uint32_t fame = 0, int32_t gold = 0) {
  Quest q;
  q.kind = kind;
  q.target = target;
  q.progress = progress;
  q.fame = fame;
  q.gold = gold;
  return q;
}

TEST(QuestBoard, TurnInPaysGoldAndFameWithoutAPress) {
  World w = town_with_player();
  w.players[0].gold = 10;
  w.quests[0].push(held(QUEST_FISH, 3, 3, 88, 1953));
  w.quests[0].push(held(QUEST_SLAY, 40, 2));
  w.quests[0].push(held(QUEST_SECRETS, 2, 2, 30, -5));  // a negative reward pays nothing
  step_quest_board(w);
  ASSERT_EQ(w.quests[0].size(), 1);
  EXPECT_EQ(w.quests[0][0].kind, QUEST_SLAY);
  EXPECT_EQ(w.players[0].gold, 10u + 1953u);
  EXPECT_EQ(w.fame[0], 118u);
  size_t done = 0;
  // Events must come in list order, fish first; the count afterwards keeps the loop from passing
  // with no events at all.
  for (size_t i = 0; i < w.events.size(); ++i)
    if (w.events[i].kind == FX_QUEST_DONE) {
      EXPECT_EQ(w.events[i].a, done == 0 ? QUEST_FISH : QUEST_SECRETS);
      EXPECT_EQ(w.events[i].b, done == 0 ? 1953 : 0);
      ++done;
    }
  EXPECT_EQ(done, 2u);
  // Gold saturates.
  World rich = town_with_player();
  // Adding 1000 here would wrap a 32-bit sum round to 994.
  rich.players[0].gold = UINT32_MAX - 5;
  rich.quests[0].push(held(QUEST_FISH, 3, 3, 0, 1000));
  step_quest_board(rich);
  EXPECT_EQ(rich.players[0].gold, UINT32_MAX);
}

TEST(QuestBoard, OffersFollowTheStockCounterNotTheMapCount) {
  World w = town_with_player();
  w.quest_board_seq[0] = 2;
  w.loot.stock_counter = 9;
  w.mapgen_count = 4;
  const QuestOffers want = roll_quest_offers(77, 0, 2, 9, 37, {});
  EXPECT_EQ(quest_offers(w, 0), want);
  w.mapgen_count = 9;  // the map count alone moves nothing
  EXPECT_EQ(quest_offers(w, 0), want);
  w.mapgen_count = 4;
  w.loot.stock_counter = 4;  // the stock moves them
  EXPECT_FALSE(quest_offers(w, 0) == want);
}

TEST(QuestBoard, PicksTakeTheOfferAndRaiseTheCounter) {
  World w = town_with_player();
  // Captured first, because a pick raises the counter and adds a held kind, and both feed the
  // roll.
  const QuestOffers before = quest_offers(w, 0);
  w.pressed_buttons[0] = BTN_PICK_2;
  step_quest_board(w);
  ASSERT_EQ(w.quests[0].size(), 1);
  EXPECT_EQ(w.quests[0][0], before.offers[1]);
  EXPECT_EQ(w.quest_board_seq[0], 1);
  EXPECT_EQ(w.events.newest().kind, FX_QUEST_TAKE);
  EXPECT_EQ(w.events.newest().b, 1);
  EXPECT_FALSE(quest_offers(w, 0) == before);
  // Three held: refused, nothing changes.
  w.quests[0].push(held(QUEST_SLAY == w.quests[0][0].kind ? 1 : 0, 4, 0));
  // The fillers avoid the kind just taken: slay gets 1 and 5, dive gets 0 and 3. Zero progress
  // keeps the step from paying them out and shortening the list.
  w.quests[0].push(held(QUEST_DIVE == w.quests[0][0].kind ? 3 : 5, 4, 0));
  // Of two picks pressed together the lower is reported, hence the 0 in the refusal event.
  w.pressed_buttons[0] = BTN_PICK_1 | BTN_PICK_3;
  const QuestList list = w.quests[0];
  step_quest_board(w);
  EXPECT_EQ(w.quests[0], list);
  EXPECT_EQ(w.events.newest().kind, FX_QUEST_REFUSE);
  EXPECT_EQ(w.events.newest().b, 0);
  // Off the board, or not in the town: nothing.
  World off = town_with_player();
  off.players[0].x = 23 * T;
  off.pressed_buttons[0] = BTN_PICK_1;
  step_quest_board(off);
  EXPECT_TRUE(off.quests[0].empty());
  EXPECT_FALSE(at_quest_board(off, 0));
  EXPECT_TRUE(at_quest_board(town_with_player(), 0));
}

TEST(QuestBoard, TheBoardCoversColumns24To29OfRows21And22) {
  struct Case {
    uint32_t x, y;
    bool board;
  };
  for (const Case c : {Case{24, 21, true}, Case{29, 21, true}, Case{29, 22, true}, Case{23, 21, false},
                       Case{30, 22, false}, Case{26, 20, false}, Case{26, 23, false}})
    EXPECT_EQ(is_quest_board_tile(c.x, c.y), c.board) << c.x << "," << c.y;
  // A pick from the last column takes the offer.
  World w = town_with_player();
  w.players[0].x = 29 * T + 4000;
  w.players[0].y = 22 * T;
  w.pressed_buttons[0] = BTN_PICK_1;
  step_quest_board(w);
  EXPECT_EQ(w.quests[0].size(), 1u);
  World past = town_with_player();
  past.players[0].x = 30 * T;
  past.pressed_buttons[0] = BTN_PICK_1;
  step_quest_board(past);
  EXPECT_TRUE(past.quests[0].empty());
}

TEST(QuestBoard, BoonOfferHoldsThePick) {
  World w = town_with_player();
  // A pending boon offer takes priority, so the press gives neither a quest nor a refusal event.
  w.boons[0].offer[0] = 3;
  w.pressed_buttons[0] = BTN_PICK_1;
  step_quest_board(w);
  EXPECT_TRUE(w.quests[0].empty());
  EXPECT_TRUE(w.events.empty());
}

TEST(QuestBoard, KillsAdvanceOnlyMatchingQuestsOfEligiblePlayers) {
  World w = town_with_player();
  w.floor = 3;
  w.players[1].present = true;
  w.players[2].present = true;
  w.players[2].out = true;
  for (uint8_t p : {0, 1, 2}) {
    Quest q = held(QUEST_SLAY, 2, 0);
    // Each bystander fails for one reason: player 1 hunts kind 4, player 2 hunts the right kind
    // but is out.
    q.param = p == 1 ? 4 : 3;
    w.quests[p].push(q);
  }
  advance_quests(w, QUEST_SLAY, 3);
  EXPECT_EQ(w.quests[0][0].progress, 1);
  EXPECT_EQ(w.quests[1][0].progress, 0);
  EXPECT_EQ(w.quests[2][0].progress, 0);
  advance_quests(w, QUEST_SLAY, 3);
  EXPECT_EQ(w.quests[0][0].progress, 2);
  EXPECT_EQ(w.events.newest().kind, FX_QUEST_STEP);
  advance_quests(w, QUEST_SLAY, 3);
  EXPECT_EQ(w.quests[0][0].progress, 2);  // stays at the target
  // Kills do not count on floor 0, the town. Progress is reset first, since a quest at its target
  // would not move anyway.
  w.floor = 0;
  w.quests[0][0].progress = 0;
  advance_quests(w, QUEST_SLAY, 3);
  EXPECT_EQ(w.quests[0][0].progress, 0);
  // Fish advance the catcher's quest also in the town.
  w.quests[0].push(held(QUEST_FISH, 3, 0));
  advance_player_quests(w, 0, QUEST_FISH, 0);
  EXPECT_EQ(w.quests[0][1].progress, 1);
}

TEST(QuestBoard, DiveClockAndFloorChanges) {
  World w = town_with_player();
  w.quests[0].push(held(QUEST_DIVE, 3, 0));
  // Leaving the town starts the clock without counting a floor; the two single descents after it
  // make progress 2, and the jump from 3 to 5 adds nothing.
  quest_floor_change(w, 0, 1);
  w.floor = 1;
  EXPECT_EQ(w.quests[0][0].clock, 13500);
  quest_floor_change(w, 1, 2);
  quest_floor_change(w, 2, 3);
  EXPECT_EQ(w.quests[0][0].progress, 2);
  quest_floor_change(w, 3, 5);
  EXPECT_EQ(w.quests[0][0].progress, 2);
  w.floor = 5;
  step_quest_board(w);
  EXPECT_EQ(w.quests[0][0].clock, 13499);
  w.quests[0][0].clock = 1;
  step_quest_board(w);
  EXPECT_EQ(w.quests[0][0].progress, 0);
  EXPECT_EQ(w.quests[0][0].clock, 0);
  EXPECT_EQ(w.events.newest().a, QUEST_DIVE);
  EXPECT_EQ(w.events.newest().b, -1);
  quest_floor_change(w, 5, 6);
  EXPECT_EQ(w.quests[0][0].progress, 0);  // stuck until the town
  // The town itself leaves the clock at 0; the next descent from it starts the full time again.
  quest_floor_change(w, 6, 0);
  EXPECT_EQ(w.quests[0][0].clock, 0);
  quest_floor_change(w, 0, 1);
  EXPECT_EQ(w.quests[0][0].clock, 13500);
}

TEST(QuestBoard, AbandonKeepsOrder) {
  World w = town_with_player();
  for (uint8_t k : {0, 1, 2}) w.quests[0].push(held(k, 4, 0));
  abandon_quest(w, 0, 0);
  ASSERT_EQ(w.quests[0].size(), 2);
  EXPECT_EQ(w.quests[0][0].kind, 1);
  EXPECT_EQ(w.quests[0][1].kind, 2);
  abandon_quest(w, 0, 2);
  EXPECT_EQ(w.quests[0].size(), 2);
  EXPECT_TRUE(w.events.empty());
}

}  // namespace
}  // namespace zun
