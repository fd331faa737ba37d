// Fame and quest views through the stand-in engine: ranks, quest dictionaries, keys, the board area,
// abandoning and the debug actions.
#include <gtest/gtest.h>

#include "sim/quest/quest_board.hpp"
#include "view_fixture.hpp"

namespace zun {
namespace {

using standin::Value;

// Sets only the four fields that most cases vary; big, fame, gold and clock keep their defaults
// unless a test assigns them.
Quest quest(uint8_t kind, uint8_t arg, uint16_t need, uint16_t have) {
  Quest q;
  q.kind = kind;
  q.param = arg;
  q.target = need;
  q.progress = have;
  return q;
}

class QuestView : public ViewTest {};

TEST_F(QuestView, FameRanksAndTheirBounds) {
  World& w = town();
  // A rank starts exactly at its lower bound: 99 is still rank 0 and 100 is rank 1, and "hi"
  // equals the "lo" of the next rank. The top rank has nothing above it, shown as -1 for "hi" and
  // an empty next name, however large the fame grows.
  struct Case {
    uint32_t fame;
    int64_t rank;
    const char* name;
    int64_t lo, hi;
    const char* next;
  } cases[] = {
      {0, 0, "Unknown", 0, 100, "Noticed"},          {99, 0, "Unknown", 0, 100, "Noticed"},
      {100, 1, "Noticed", 100, 300, "Known"},        {699, 2, "Known", 300, 700, "Respected"},
      {700, 3, "Respected", 700, 1400, "Renowned"},  {2500, 5, "Famed", 2500, 4000, "Celebrated"},
      {11999, 8, "Storied", 8500, 12000, "Fabled"}, {12000, 9, "Fabled", 12000, -1, ""},
      {10000000, 9, "Fabled", 12000, -1, ""},
  };
  for (const Case& c : cases) {
    // Written straight into the world: the rank has to be worked out from the fame on each call,
    // since nothing else is updated here.
    w.fame[0] = c.fame;
    const Value d = call(node, "fame_info");
    EXPECT_EQ(keys(d), (std::vector<std::string>{"fame", "rank", "name", "lo", "hi", "next_name",
                                                 "elite_rank", "legendary_rank", "max_rank"}));
    EXPECT_EQ(d.find("fame")->i, c.fame);
    EXPECT_EQ(d.find("rank")->i, c.rank) << c.fame;
    EXPECT_EQ(d.find("name")->s, c.name) << c.fame;
    EXPECT_EQ(d.find("lo")->i, c.lo) << c.fame;
    EXPECT_EQ(d.find("hi")->i, c.hi) << c.fame;
    EXPECT_EQ(d.find("next_name")->s, c.next) << c.fame;
    // These three describe the ladder itself, so they stay the same for every fame in the table.
    EXPECT_EQ(d.find("elite_rank")->i, 2);
    EXPECT_EQ(d.find("legendary_rank")->i, 4);
    EXPECT_EQ(d.find("max_rank")->i, 9);
  }
}

TEST_F(QuestView, QuestDictionaries) {
  World& w = town();
  // A reference into the world, so each later change to the list shows in the next quest_log call.
  QuestList& list = w.quests[0];
  // Progress equals the target, which is what turns "done" on.
  Quest ogres = quest(QUEST_SLAY, 3, 40, 40);
  ogres.big = 1;
  ogres.fame = 50;
  ogres.gold = 300;
  Quest dive = quest(QUEST_DIVE, 0, 3, 1);
  // The clock counts ticks, 30 to a second: 4500 / 30 = 150 seconds left.
  dive.clock = 4500;
  list = {};
  list.push(ogres);
  list.push(quest(QUEST_SLAY, 12, 25, 3));
  list.push(dive);
  Value log = call(node, "quest_log");
  ASSERT_EQ(log.items.size(), 3u);
  const Value& a = log.items[0];
  EXPECT_EQ(keys(a), (std::vector<std::string>{"kind", "arg", "title", "text", "big", "need", "have", "done",
                                               "fame", "gold"}));
  EXPECT_EQ(a.find("kind")->i, 0);
  EXPECT_EQ(a.find("arg")->i, 3);
  EXPECT_EQ(a.find("title")->s, "Cull the ogres");
  EXPECT_EQ(a.find("text")->s, "Slay 40 ogres");
  EXPECT_TRUE(a.find("big")->b);
  EXPECT_EQ(a.find("need")->i, 40);
  EXPECT_EQ(a.find("have")->i, 40);
  EXPECT_TRUE(a.find("done")->b);
  EXPECT_EQ(a.find("fame")->i, 50);
  EXPECT_EQ(a.find("gold")->i, 300);
  const Value& b = log.items[1];
  EXPECT_EQ(b.find("title")->s, "Cull the boars");  // any mob past the ninth reads as the last
  EXPECT_EQ(b.find("text")->s, "Slay 25 boars");
  EXPECT_FALSE(b.find("done")->b);
  EXPECT_FALSE(b.find("big")->b);
  const Value& c = log.items[2];
  // A dive has the ten common keys and then its two clock keys, so code that reads the clock must
  // look at the kind or test for the key.
  EXPECT_EQ(keys(c).size(), 12u);
  EXPECT_EQ(keys(c)[10], "clock");
  EXPECT_EQ(keys(c)[11], "clock_total");
  EXPECT_EQ(c.find("title")->s, "Deep run");
  // Three floors at 150 seconds each make 450 seconds; the text cuts 7.5 minutes down to 7.
  EXPECT_EQ(c.find("text")->s, "Go down 3 floors in one dive within 7 min");
  EXPECT_EQ(c.find("clock")->f, 150.0);
  EXPECT_EQ(c.find("clock_total")->f, 450.0);

  struct Words {
    Quest q;
    const char* title;
    const char* text;
  } words[] = {
      {quest(QUEST_ELITES, 0, 4, 0), "Elite hunter", "Slay 4 elites"},
      {quest(QUEST_OBJECTIVES, 0, 3, 0), "Open the way", "Complete 3 floor objectives"},
      {quest(QUEST_SECRETS, 0, 2, 0), "Wall tapper", "Break open 2 secret walls"},
      {quest(QUEST_FISH, 0, 5, 0), "Fresh catch", "Land 5 fish"},
      {quest(QUEST_SLAY, 8, 30, 0), "Cull the acid toads", "Slay 30 acid toads"},
      {quest(QUEST_DIVE, 0, 5, 0), "Deep run", "Go down 5 floors in one dive within 12 min"},
  };
  for (const Words& x : words) {
    // Emptied each time, so the quest under test is always the first item.
    list = {};
    list.push(x.q);
    log = call(node, "quest_log");
    ASSERT_EQ(log.items.size(), 1u);
    EXPECT_EQ(log.items[0].find("title")->s, x.title);
    EXPECT_EQ(log.items[0].find("text")->s, x.text);
  }
  list[0].clock = 1;  // the five-floor dive of the last case
  const Value d = call(node, "quest_log").items[0];
  // The view divides in float and then widens, and 1/30 has no exact value, so a division in
  // double would not match.
  EXPECT_EQ(d.find("clock")->f, double(1.0f / 30.0f));
  // 5 * 150 = 750 seconds, which the text above showed as 12 minutes.
  EXPECT_EQ(d.find("clock_total")->f, 750.0);
}

TEST_F(QuestView, OffersKeepTheirPositions) {
  World& w = town();
  // Asks the simulation for the board directly, giving the expected offers without going through
  // the node.
  const QuestOffers board = quest_offers(w, 0);
  const Value offers = call(node, "quest_offers");
  ASSERT_EQ(offers.items.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const Quest& q = board.offers[i];
    const Value& d = offers.items[i];
    // An empty offer would make the field comparisons meaningless, so the test stops there
    // instead.
    ASSERT_FALSE(q.empty_offer());
    EXPECT_EQ(d.find("kind")->i, q.kind);
    EXPECT_EQ(d.find("need")->i, q.target);
    EXPECT_EQ(d.find("fame")->i, q.fame);
    EXPECT_EQ(d.find("gold")->i, q.gold);
    EXPECT_EQ(d.find("have")->i, 0);
  }
}

TEST_F(QuestView, KeysFollowEveryChangeAndStayPositive) {
  World& w = town();
  // Map count, board sequence, quests, deepest floor and fame are all set by hand, so that the
  // number below can be reproduced.
  w.mapgen_count = 2;
  w.quest_board_seq[0] = 1;
  w.quests[0] = {};
  w.quests[0].push(quest(QUEST_ELITES, 0, 4, 2));
  w.deepest[0] = 5;
  w.fame[0] = 100;
  // A pinned value: a change to how the key is mixed, or to what goes into it, shows up here even
  // if keys still differ from one another.
  EXPECT_EQ(call(node, "quest_key").i, 3912661783);
  // One step of progress alone must alter the key, or a caller that redraws on a new key would
  // show the old count.
  w.quests[0][0].progress = 3;
  EXPECT_NE(call(node, "quest_key").i, 3912661783);
  // Bit 63 of this one is set before it is cleared.
  w.mapgen_count = 0xFFFFFF00u;
  w.quest_board_seq[0] = 7;
  w.quests[0] = {};
  w.quests[0].push(quest(QUEST_ELITES, 0, 4, 2));
  w.quests[0].push(quest(QUEST_DIVE, 0, 3, 1));
  w.quests[0].push(quest(QUEST_SLAY, 0, 150, 150));
  w.deepest[0] = 9;
  w.fame[0] = 300;
  EXPECT_EQ(call(node, "quest_key").i, 6385342488146447516);
  const standin::ObjectPtr none = idle();
  // With bit 63 cleared a real key cannot be negative, so -1 cannot be mistaken for one.
  EXPECT_EQ(call(none, "quest_key").i, -1);
  EXPECT_FALSE(call(none, "quest_near").b);
  for (const char* m : {"quest_offers", "quest_log"}) EXPECT_TRUE(call(none, m).items.empty());
  EXPECT_TRUE(call(none, "fame_info").keys.empty());
}

TEST_F(QuestView, NearTheBoard) {
  town();
  // The two lists hold neighbours across the edges, such as {24, 21} against {23, 21} and {29, 22}
  // against {30, 22}, so a bound that moves by one is noticed.
  expect_town_place("quest_near", {{26, 21}, {24, 21}, {29, 22}}, {{23, 21}, {30, 22}, {26, 20}, {26, 23}},
                    1);
}

TEST_F(QuestView, AbandonQueuesTheSecondFamilyCommand) {
  const standin::ObjectPtr h = idle();
  Horde& n = horde(h);
  // Only 0 to 2 are valid places in the log. 1 << 40 would become 0 if cut to 32 bits, so the
  // range has to be checked at full width.
  for (int64_t idx : {int64_t{3}, int64_t{-1}, int64_t{1} << 40}) {
    call(h, "quest_abandon", {Value::integer(idx)});
    // No repeats means nothing was queued; a valid index leaves 4 below.
    EXPECT_EQ(n.command.repeats, 0) << idx;
  }
  for (int64_t idx : {0, 2}) {
    call(h, "quest_abandon", {Value::integer(idx)});
    // Read after the call, because the call chooses the sequence number that goes into the code.
    const uint8_t seq = n.command.last_seq;
    // The index sits above the low byte: for index 2 the code is 512 + 80 + seq.
    EXPECT_EQ(n.command.code, idx * 256 + 0x50 + seq);
    EXPECT_EQ(n.command.second_family, 1);
    EXPECT_EQ(n.command.repeats, 4);
  }
}

TEST_F(QuestView, DebugActions) {
  World& w = town();
  // In order; each fame action leaves the fame at `fame`.
  struct Case {
    const char* action;
    bool done;
    uint32_t fame;
  } cases[] = {
      {"Dive", false, 0},       {"grant", false, 0},       {"", false, 0},        {"fame:77", true, 77},
      {"fame:+12000", true, 12000}, {"fame:abc", true, 0}, {"grant:", true, 0},   {"grant:150", true, 150},
      {"grant:-5", true, 150},  {"grant:+5", true, 155},   {"fame:4294967296", true, 0},
  };
  auto act = [&](const char* a) { return call(node, "debug_quests", {Value::string(a)}).b; };
  // Names must match exactly, so "Dive" and a "grant" without its colon are refused. Once the
  // prefix matches, the action succeeds and a number it can't read counts as 0: "fame:abc" sets 0,
  // and "grant:-5" adds nothing to 150. A leading plus is accepted, so "grant:+5" gives 155.
  // 4294967296 is one more than 32 bits hold and ends as 0.
  for (const Case& c : cases) {
    EXPECT_EQ(act(c.action), c.done) << c.action;
    EXPECT_EQ(w.fame[0], c.fame) << c.action;
  }
  EXPECT_TRUE(act("dive"));
  EXPECT_EQ(w.floor, 2u);
  // No debug quest action takes a new base.
  EXPECT_FALSE(horde(node).replay_base.has_value());
  // One entry after all twelve actions: they do not each add to the log.
  EXPECT_EQ(horde(node).solo()->log.size(), 1u);
}

TEST_F(QuestView, FillAdvancesTheFirstTwoOffersAndAddsADive) {
  World& w = town();
  // Taken before the fill, since the expected kinds and targets must come from the board as it
  // stood.
  const QuestOffers board = quest_offers(w, 0);
  ASSERT_TRUE(call(node, "debug_quests", {Value::string("fill")}).b);
  const QuestList& list = w.quests[0];
  // The extra dive is added only when neither of the first two offers is one, so the list has two
  // or three quests depending on the board.
  const bool has_dive = board.offers[0].kind == QUEST_DIVE || board.offers[1].kind == QUEST_DIVE;
  ASSERT_EQ(list.size(), has_dive ? 2u : 3u);
  EXPECT_EQ(list[0].kind, board.offers[0].kind);
  EXPECT_EQ(list[0].progress, board.offers[0].target);
  EXPECT_EQ(list[1].kind, board.offers[1].kind);
  // Integer division: a target of 25 would give 12. The first quest is complete and this one is
  // half done.
  EXPECT_EQ(list[1].progress, board.offers[1].target / 2);
  if (!has_dive) {
    Quest dive = quest(QUEST_DIVE, 0, 3, 1);
    dive.fame = 40;
    dive.gold = 300;
    dive.clock = 4500;
    // Compares the whole quest, so the fields that quest() leaves at their defaults must match
    // too.
    EXPECT_EQ(list[2], dive);
  }
}

TEST_F(QuestView, LegendaryGoesToTheBagFrontThenTheStash) {
  World& w = town();
  PlayerLoot& pl = w.loot.of(0);
  pl.bag.clear();
  pl.stash.clear();
  // A marker with seed 1: finding it at index 1 later shows that the new item was put in front and
  // replaced nothing.
  pl.bag.push_back(Item::make(1, 1, kRarityCommon, 0));
  // Each item placed must raise the version by one, and a refused call must leave it alone.
  const uint32_t version = w.loot.loot_version;
  const Item legendary = Item::make(55, 6, kRarityLegendary, 0);
  ASSERT_TRUE(call(node, "debug_quests", {Value::string("legendary")}).b);
  ASSERT_EQ(pl.bag.size(), 2u);
  EXPECT_EQ(pl.bag[0], legendary);
  EXPECT_EQ(pl.bag[1].seed, 1u);
  EXPECT_EQ(w.loot.loot_version, version + 1);
  // A full bag never takes a 13th item: the stash does, while it has room.
  while (!pl.bag.full()) pl.bag.push_back(Item::make(2, 1, kRarityCommon, 0));
  ASSERT_TRUE(call(node, "debug_quests", {Value::string("legendary")}).b);
  EXPECT_EQ(pl.bag.size(), kBagCap);
  ASSERT_EQ(pl.stash.size(), 1u);
  // The same item as before, compared whole: the action makes a fixed legendary, not a random one.
  EXPECT_EQ(pl.stash[0], legendary);
  EXPECT_EQ(w.loot.loot_version, version + 2);
  while (!pl.stash.full()) pl.stash.push_back(Item::make(3, 1, kRarityCommon, 0));
  // A full copy, so the comparison catches any change to the bag, the stash or the rest of the
  // player's loot.
  const PlayerLoot before = pl;
  EXPECT_FALSE(call(node, "debug_quests", {Value::string("legendary")}).b);
  EXPECT_EQ(pl, before);
  EXPECT_EQ(w.loot.loot_version, version + 2);
}

TEST_F(QuestView, DebugActionsNeedASoloGame) {
  const World& hw = hosting(0);
  // Each of these forms works in a solo game, so the refusals come from hosting and not from the
  // text.
  for (const char* a : {"dive", "fill", "legendary", "grant:5", "fame:9"})
    EXPECT_FALSE(call(host, "debug_quests", {Value::string(a)}).b) << a;
  EXPECT_EQ(hw.fame[0], 0u);
  EXPECT_EQ(hw.floor, 0u);
  // With no game to act on the answer is also false, not a failed call.
  EXPECT_FALSE(call(idle(), "debug_quests", {Value::string("dive")}).b);
}

}  // namespace
}  // namespace zun
