/*
 * Sends encoded command words through whole game ticks and checks what they change, when they are
 * refused and whether they use up their sequence number. The send helper repeats one word in slot
 * 0's input, and the game compares its sequence with last_command in that player's loot state, so
 * a word acts on the first tick and its repeats do nothing. Tests prepare the world's fields
 * directly and read the results from them. Because full ticks run, cooldowns, timers and idle
 * counters move as well, and expected values allow for that. The last tests pick boon cards, which
 * come from buttons and not from command words.
 */
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "sim/class/class_tables.hpp"
#include "sim/craft/craft.hpp"
#include "sim/loot/loot.hpp"
#include "sim/player/commands.hpp"
#include "tests/sim/player/player_world.hpp"

namespace zun {
namespace {

using test::Game;

// Sends slot 0's command as the engine side does: the same word on `repeats` consecutive ticks.
void send(Game& g, Command c, bool second = false, int repeats = 4) {
  // The family is not part of the word: it travels as a bit in the buttons, which are overwritten
  // here on each tick. Tests that need the state right after the action pass 1 for repeats, since
  // further ticks keep counting timers down.
  for (int i = 0; i < repeats; ++i) {
    g.in.players[0].command = c;
    g.in.players[0].buttons = second ? kSecondFamilyBit : 0;
    g.tick();
  }
}

// A test has to give each new command a sequence different from the one before it, or the command
// is taken for a repeat.
Command build(uint8_t kind, uint8_t a, uint8_t b, uint8_t seq) { return encode_build_command(kind, a, b, seq); }
// Serves as a probe in many tests, because its effect is one field that is easy to read and needs
// no setup.
Command filter(uint8_t level, uint8_t seq) { return build(BUILD_FILTER, level, 0, seq); }

// Stays 0 until a command has been consumed. A command can be consumed without changing anything
// else, so tests check this apart from the effect.
uint8_t last_seq(const Game& g, uint8_t p = 0) { return g.w.loot.of(p).last_command; }

// Returns copies, so a result stays valid while later ticks add events.
std::vector<GameEvent> events_of(const World& w, uint8_t kind) {
  std::vector<GameEvent> out;
  for (size_t i = 0; i < w.events.size(); ++i)
    if (w.events[i].kind == kind) out.push_back(w.events[i]);
  return out;
}

// ---- The repeat filter ---------------------------------------------------------------------------

TEST(Commands, ActOnceAcrossTheRepeatsAndAgainForANewSequence) {
  Game g;
  // The filter value alone could not show a repeat, as setting it twice looks the same; the
  // version grows with each action, so four actions would give v0 + 4.
  const uint32_t v0 = g.w.loot.loot_version;
  send(g, filter(3, 1));
  EXPECT_EQ(g.w.loot.of(0).loot_filter, 3);
  EXPECT_EQ(g.w.loot.loot_version, v0 + 1);
  EXPECT_EQ(last_seq(g), 1);
  send(g, filter(9, 2));  // capped at 4
  EXPECT_EQ(g.w.loot.of(0).loot_filter, 4);
  EXPECT_EQ(g.w.loot.loot_version, v0 + 2);
}

// Each command kind, sent four times with one sequence, acts once; the next sequence acts again. The
// counters grow with every action, or flip, so a repeat that slips through shows.
TEST(Commands, EveryKindActsOncePerSequence) {
  // The count has to go up by one for each action, so cases that remove something return the
  // negative of the size. The lambdas capture nothing, which lets them convert to plain function
  // pointers.
  struct Case {
    const char* what;
    bool second;
    Command (*make)(uint8_t seq);
    int64_t (*count)(const World& w);
  };
  const Case cases[] = {
      {"learn", false, [](uint8_t q) { return build(BUILD_LEARN, kWhirlwind, 0, q); },
       [](const World& w) -> int64_t { return w.classes[0].ranks[kWhirlwind]; }},
      {"bind (flips the two slots)", false, [](uint8_t q) { return build(BUILD_BIND, q % 2, kWhirlwind, q); },
       [](const World& w) -> int64_t { return w.players[0].bar[0] == kWhirlwind ? 0 : 1; }},
      {"reroll", false, [](uint8_t q) { return build(BUILD_REROLL, 0, 0, q); },
       [](const World& w) -> int64_t { return w.boons[0].offers_rolled; }},
      {"loot filter", false, [](uint8_t q) { return filter(2, q); },
       [](const World& w) -> int64_t { return w.loot.loot_version; }},
      {"salvage", false, [](uint8_t q) { return Command::make(q, 4, 0); },
       [](const World& w) -> int64_t { return -static_cast<int64_t>(w.loot.of(0).bag.size()); }},
      {"favourite (flips)", false, [](uint8_t q) { return Command::make(q, 8, 0); },
       [](const World& w) -> int64_t { return w.loot.of(0).stash[0].fav; }},
      {"abandon quest", true, [](uint8_t q) { return Command::make(q, 5, 0); },
       [](const World& w) -> int64_t { return -static_cast<int64_t>(w.quests[0].size()); }},
  };
  // One setup serves all the cases: each command finds enough to act on twice, so a missing second
  // action cannot be blamed on a lack of points, rerolls, items or quests.
  for (const Case& c : cases) {
    Game g;
    g.w.classes[0].learned = uint64_t{1} << kWhirlwind;
    // Ranks use up earned points: the two ranks below leave three of the five, and the two learns
    // need two.
    g.w.classes[0].earned = 5;
    g.w.classes[0].ranks[kCharge] = 1;
    g.w.classes[0].ranks[kWhirlwind] = 1;
    // Sequence 1 binds Whirlwind to slot 1 and swaps it with Charge; sequence 2 binds it to slot 0
    // and swaps them back.
    g.slot(0).bar = {kWhirlwind, kCharge, kNoSkill, kNoSkill};
    g.w.boons[0].offer = {1, 2, 3};
    g.w.boons[0].rerolls = 3;
    for (uint64_t i = 0; i < 3; ++i) g.w.loot.of(0).bag.push_back(Item::make(i + 1, 3, 0, 0));
    g.w.loot.of(0).stash.push_back(Item::make(9, 3, 0, 0));
    for (int i = 0; i < 3; ++i) g.w.quests[0].push(Quest{0, 0, 0, 1, 0, 0, 0, 0});
    const int64_t n0 = c.count(g.w);
    send(g, c.make(1), c.second);
    EXPECT_EQ(c.count(g.w), n0 + 1) << c.what;
    send(g, c.make(2), c.second);
    // A flip done twice is back at its start, so those cases expect n0. They are recognised by the
    // word "flips" in their name, so renaming such a case changes what it expects.
    const bool flips = std::string_view(c.what).find("flips") != std::string_view::npos;
    EXPECT_EQ(c.count(g.w), flips ? n0 : n0 + 2) << c.what;
  }
}

TEST(Commands, OneSequenceServesBothFamilies) {
  Game g;
  // The command finds no quest to abandon and still uses up sequence 5, so the filter command with
  // 5 in the other family counts as a repeat.
  send(g, Command::make(5, 5, 0), true);  // abandon quest 0 (none held): consumes 5
  EXPECT_EQ(last_seq(g), 5);
  send(g, filter(2, 5));
  EXPECT_EQ(g.w.loot.of(0).loot_filter, 0);
}

TEST(Commands, SameSequenceWithAnotherActionIsIgnored) {
  // One tick each, so the second word arrives straight after the first. Only the sequence decides
  // what a repeat is, not the rest of the word.
  Game g;
  send(g, filter(2, 3), false, 1);
  send(g, filter(4, 3), false, 1);
  EXPECT_EQ(g.w.loot.of(0).loot_filter, 2);
}

TEST(Commands, MalformedOrUnhandledCommandsAreIgnoredAndLeaveTheSequenceFree) {
  struct Case {
    const char* what;
    Command c;
    bool second;
  };
  // Command::make takes the sequence, the group and the argument. Four of the cases use sequence
  // 4, the number the probe below sends again.
  const Case cases[] = {
      {"build group with no build kind", Command::make(4, 11, 30), false},
      {"first-family group 0", Command::make(4, 0, 9), false},
      {"second-family group 6", Command::make(4, 6, 0), true},
      {"second-family group 15", Command::make(4, 15, 0), true},
      {"sequence 0", Command::make(0, 11, 33), false},
  };
  for (const Case& c : cases) {
    Game g;
    // A copy of the whole world, taken before the command. Only the loot and the bar are compared
    // with it, since ticking alone changes other fields such as idle_ticks.
    const World before = g.w;
    send(g, c.c, c.second);
    EXPECT_EQ(last_seq(g), 0) << c.what;
    EXPECT_EQ(g.w.loot, before.loot) << c.what;
    EXPECT_EQ(g.w.players[0].bar, before.players[0].bar) << c.what;
    // Had the ignored word consumed its sequence, this filter command would be dropped as a repeat
    // and the filter would stay at 0.
    send(g, filter(1, 4), false, 1);  // the sequence is still free
    EXPECT_EQ(g.w.loot.of(0).loot_filter, 1) << c.what;
  }
}

TEST(Commands, SequenceZeroIsNeverACommand) {
  // After sequence 3, a 0 differs from the last sequence kept, yet it acts in neither family.
  Game g;
  // The item and the quest give both commands something to act on, so an unchanged world means
  // they were refused and did not just miss their target.
  g.w.loot.of(0).bag.push_back(Item::make(5, 3, 1, 0));
  Quest q;
  q.kind = QUEST_FISH;
  q.target = 3;
  g.w.quests[0].push(q);
  send(g, filter(2, 3));
  ASSERT_EQ(last_seq(g), 3);
  send(g, Command::make(0, kLootFavourite, kArgBagFirst));
  send(g, Command::make(0, 5, 0), true);  // group 5: abandon quest 0
  EXPECT_EQ(g.w.loot.of(0).bag[0].fav, 0);
  EXPECT_EQ(g.w.quests[0].size(), 1u);
  EXPECT_EQ(last_seq(g), 3);
  send(g, Command::make(4, kLootFavourite, kArgBagFirst));  // a real sequence still acts
  EXPECT_EQ(g.w.loot.of(0).bag[0].fav, 1);
}

TEST(Commands, AnAbsentSlotsCommandIsIgnored) {
  // Only one player is present, so slot 1 is empty. Its command is written straight into the input
  // because send serves slot 0.
  Game g(1);
  g.in.players[1].command = filter(3, 1);
  g.tick();
  EXPECT_EQ(last_seq(g, 1), 0);
  EXPECT_EQ(g.w.loot.of(1).loot_filter, 0);
}

TEST(Commands, RuneAndAttributeCommandsConsumeTheirSequenceAndChangeNothing) {
  for (const Command c : {build(BUILD_RUNE, kWhirlwind, 1, 7), build(BUILD_ATTR, 2, 0, 7)}) {
    Game g;
    // The build and the player are copied before the command, so that a change to any compared
    // field shows, not just one to the fields these commands name.
    const ClassBuild cb = g.w.classes[0];
    PlayerSlot s = g.w.players[0];
    send(g, c);
    EXPECT_EQ(last_seq(g), 7);
    EXPECT_EQ(g.w.classes[0], cb);
    s.idle_ticks = g.w.players[0].idle_ticks;  // the weapon timing counts idle ticks on every tick
    EXPECT_EQ(g.w.players[0], s);
  }
}

// ---- Build commands ------------------------------------------------------------------------------

TEST(BuildCommands, LearnRanksAndPutsAFirstRankOnTheFirstEmptySlot) {
  Game g;
  ClassBuild& cb = g.w.classes[0];
  PlayerSlot& s = g.slot(0);
  // The learned field is a bit mask indexed by skill; a class holder can only rank a skill whose
  // bit is set.
  cb.learned = (uint64_t{1} << kWhirlwind) | (uint64_t{1} << kCharge);
  // Four points cover the two ranks of Whirlwind and two of Charge that follow, so the last
  // command finds none left.
  cb.earned = 4;
  // Occupies slot 0, so the first empty slot is 1 and not simply the first slot.
  s.bar[0] = kVanish;
  send(g, build(BUILD_LEARN, kWhirlwind, 0, 1));
  EXPECT_EQ(cb.ranks[kWhirlwind], 1);
  EXPECT_EQ(s.bar, (std::array<uint8_t, 4>{kVanish, kWhirlwind, kNoSkill, kNoSkill}));
  const auto learns = events_of(g.w, FX_LEARN);
  ASSERT_EQ(learns.size(), 1u);
  EXPECT_EQ(learns[0].a, kWhirlwind);
  EXPECT_EQ(learns[0].b, 0);

  send(g, build(BUILD_LEARN, kWhirlwind, 0, 2));  // a second rank stays where it is
  EXPECT_EQ(cb.ranks[kWhirlwind], 2);
  EXPECT_EQ(s.bar[2], kNoSkill);

  s.bar = {kVanish, kWhirlwind, kSunder, kArc};  // no empty slot: ranked but off the bar
  send(g, build(BUILD_LEARN, kCharge, 0, 3));
  EXPECT_EQ(cb.ranks[kCharge], 1);
  EXPECT_EQ(s.bar, (std::array<uint8_t, 4>{kVanish, kWhirlwind, kSunder, kArc}));

  send(g, build(BUILD_LEARN, kFireBolt, 0, 4));  // not learned by a class holder
  send(g, build(BUILD_LEARN, kCharge, 0, 5));     // the last point
  send(g, build(BUILD_LEARN, kCharge, 0, 6));     // no point left
  EXPECT_EQ(cb.ranks[kFireBolt], 0);
  EXPECT_EQ(cb.ranks[kCharge], 2);
  // The accepted learns are sequences 1, 2, 3 and 5. The two refused ones, 4 and 6, leave no
  // event.
  EXPECT_EQ(events_of(g.w, FX_LEARN).size(), 4u);
}

TEST(BuildCommands, LearnWithoutAClassTakesAStarterSkillAndResetsTheClassPart) {
  Game g;
  PlayerSlot& s = g.slot(0);
  // Class 0 means no class. The resource starts at 0 so that its refill shows when the learned
  // skill brings class 1 with it.
  s.class_id = 0;
  s.resource = 0;
  send(g, build(BUILD_LEARN, kShieldBash, 0, 1));
  EXPECT_EQ(g.w.classes[0].ranks[kShieldBash], 1);
  EXPECT_EQ(s.class_id, 1);
  EXPECT_EQ(s.bar[0], kShieldBash);
  EXPECT_GT(s.resource, 9000);
}

// A game with five skills at rank 1: two on the bar and three free to be bound or linked. The two
// cooldowns differ, so a test can tell whether they moved with their skills. Passing 1 for
// open_field puts the player in the field, where binding and resetting follow other rules.
struct Ranked : Game {
  explicit Ranked(uint8_t open_field = 0) : Game(1, open_field) {
    for (uint8_t k : {kWhirlwind, kCharge, kVanish, kSunder, kArc}) w.classes[0].ranks[k] = 1;
    slot(0).bar = {kWhirlwind, kCharge, kNoSkill, kNoSkill};
    slot(0).cooldowns = {40, 7, 0, 0};
  }
};

TEST(BuildCommands, BindSwapsBarSlotsAndTakesSkillsOffLinks) {
  Ranked g;
  PlayerSlot& s = g.slot(0);
  // Slot 1 already holds Charge, so binding Whirlwind there sends Charge to the slot Whirlwind
  // leaves.
  send(g, build(BUILD_BIND, 1, kWhirlwind, 1));
  // Cooldowns move with their skills (each slot also counts down while the repeats run).
  EXPECT_EQ(s.bar[0], kCharge);
  EXPECT_EQ(s.bar[1], kWhirlwind);
  EXPECT_EQ(s.cooldowns[0], 7 - 4);
  EXPECT_EQ(s.cooldowns[1], 40 - 4);

  // Both links are written directly, since the link commands refuse to hold one skill in two
  // places. The bind has to clear each of them.
  s.links[2] = kVanish;
  s.weapon_link = kVanish;
  send(g, build(BUILD_BIND, 3, kVanish, 2));
  EXPECT_EQ(s.bar[3], kVanish);
  EXPECT_EQ(s.links[2], kNoSkill);
  EXPECT_EQ(s.weapon_link, kNoSkill);
  EXPECT_EQ(s.cooldowns[3], 0);  // in the town

  // A refused bind leaves the slot as it was, while kNoSkill in the next command is a valid
  // request to empty it.
  send(g, build(BUILD_BIND, 0, kFireBolt, 3));  // not ranked
  EXPECT_EQ(s.bar[0], kCharge);
  send(g, build(BUILD_BIND, 0, kNoSkill, 4));
  EXPECT_EQ(s.bar[0], kNoSkill);
  EXPECT_EQ(s.cooldowns[0], 0);
}

TEST(BuildCommands, BindInTheFieldStartsTheFullCooldown) {
  Ranked g(1);
  // A single tick, so the cooldown is read right after the bind; with the usual four it would
  // already be at 296.
  send(g, build(BUILD_BIND, 2, kVanish, 1), false, 1);
  EXPECT_EQ(g.slot(0).bar[2], kVanish);
  EXPECT_EQ(g.slot(0).cooldowns[2], 300 - 1);  // counted down once in the same tick
}

TEST(BuildCommands, LinkAndWeaponLinkRules) {
  // A skill may sit in one place at a time: on the bar, in a link slot or as the weapon link. The
  // steps build on each other, because a later refusal depends on what an earlier command has
  // placed, so their order matters.
  Ranked g;
  PlayerSlot& s = g.slot(0);
  send(g, build(BUILD_LINK, 0, kWhirlwind, 1));  // on the bar
  EXPECT_EQ(s.links[0], kNoSkill);
  send(g, build(BUILD_LINK, 0, kFireBolt, 2));  // not ranked
  EXPECT_EQ(s.links[0], kNoSkill);
  // Vanish is ranked and off the bar, so this is the first link that is accepted; the next two
  // commands then find it taken.
  send(g, build(BUILD_LINK, 0, kVanish, 3));
  EXPECT_EQ(s.links[0], kVanish);
  send(g, build(BUILD_LINK, 1, kVanish, 4));  // already linked to slot 0
  EXPECT_EQ(s.links[1], kNoSkill);
  send(g, build(BUILD_WEAPON_LINK, kVanish, 0, 5));  // in a link slot
  EXPECT_EQ(s.weapon_link, kNoSkill);
  send(g, build(BUILD_WEAPON_LINK, kCharge, 0, 6));  // on the bar
  EXPECT_EQ(s.weapon_link, kNoSkill);
  send(g, build(BUILD_WEAPON_LINK, kSunder, 0, 7));
  EXPECT_EQ(s.weapon_link, kSunder);
  send(g, build(BUILD_LINK, 1, kSunder, 8));  // the weapon link
  EXPECT_EQ(s.links[1], kNoSkill);
  send(g, build(BUILD_LINK, 1, kArc, 9));
  EXPECT_EQ(s.links[1], kArc);
  // kNoSkill clears a link without the rank check that stopped Fire Bolt above.
  send(g, build(BUILD_LINK, 0, kNoSkill, 10));
  send(g, build(BUILD_WEAPON_LINK, kNoSkill, 0, 11));
  EXPECT_EQ(s.links, (std::array<uint8_t, 4>{kNoSkill, kArc, kNoSkill, kNoSkill}));
  EXPECT_EQ(s.weapon_link, kNoSkill);

  s.class_id = 0;  // no class: nothing
  send(g, build(BUILD_LINK, 2, kVanish, 12));
  EXPECT_EQ(s.links[2], kNoSkill);
}

TEST(BuildCommands, ResetInTheTownClearsRanksAndReturnsGlyphs) {
  Ranked g;
  ClassBuild& cb = g.w.classes[0];
  GlyphBoard& board = g.w.glyph_boards[0];
  cb.attrs = {1, 2, 0, 0};
  // Set to a value of its own to show that the reset clears ranks and attributes but keeps what
  // has been learned.
  cb.learned = 1;
  g.slot(0).resource = 100;
  // The bag takes 32 glyphs, so 31 leave a single free place for the two on the board. They are
  // returned in the order they were placed: 100 gets the place and 101 is lost.
  for (uint32_t i = 0; i < 31; ++i) board.bag.push_back(Glyph::make(i, GLYPH_STAT));
  board.placed.push_back({Glyph::make(100, GLYPH_STAT), 30, 0});
  board.placed.push_back({Glyph::make(101, GLYPH_STAT), 31, 0});
  // The selection has to be dropped as well, or it would outlive the reset of the board.
  board.selected = 3;
  send(g, build(BUILD_RESET, 0, 0, 1));
  EXPECT_EQ(cb.ranks, decltype(cb.ranks){});
  EXPECT_EQ(cb.attrs, decltype(cb.attrs){});
  EXPECT_EQ(cb.learned, 1u);  // other fields keep their values
  EXPECT_EQ(g.slot(0).bar, (std::array<uint8_t, 4>{kNoSkill, kNoSkill, kNoSkill, kNoSkill}));
  EXPECT_EQ(g.slot(0).resource, 10000);
  ASSERT_EQ(board.bag.size(), 32u);  // one returned, the other lost
  EXPECT_EQ(board.bag.back(), Glyph::make(100, GLYPH_STAT));
  EXPECT_TRUE(board.placed.empty());
  EXPECT_EQ(board.selected, kNoGlyph);
  const auto learns = events_of(g.w, FX_LEARN);
  ASSERT_EQ(learns.size(), 1u);
  // A reset is reported with the same event kind as a learn, with 255 where the skill would stand.
  EXPECT_EQ(learns[0].a, 255);
}

TEST(BuildCommands, ResetIsRefusedInTheFieldAndForAnUntouchedClasslessBuild) {
  {
    Ranked g(1);  // open field
    send(g, build(BUILD_RESET, 0, 0, 1));
    EXPECT_EQ(g.w.classes[0].ranks[kCharge], 1);
  }
  {
    Ranked g;
    // The world is no open field here, so the floor number alone must be enough to refuse the
    // reset.
    g.w.floor = 4;  // a dungeon floor
    send(g, build(BUILD_RESET, 0, 0, 1), false, 1);
    EXPECT_EQ(g.w.classes[0].ranks[kCharge], 1);
  }
  {
    Ranked g;
    // Without a class and with no attribute points the reset is refused, even though Ranked has
    // given the build skill ranks.
    g.slot(0).class_id = 0;
    send(g, build(BUILD_RESET, 0, 0, 1));
    EXPECT_EQ(g.w.classes[0].ranks[kCharge], 1);
    // One attribute point is enough to make the build count as touched. The same command under a
    // new sequence then clears the ranks and leaves the slot with class 1.
    g.w.classes[0].attrs[3] = 1;
    send(g, build(BUILD_RESET, 0, 0, 2));
    EXPECT_EQ(g.w.classes[0].ranks[kCharge], 0);
    EXPECT_EQ(g.slot(0).class_id, 1);
  }
}

TEST(BuildCommands, RerollSpendsARerollOnAnOpenOffer) {
  Game g;
  BoonState& b = g.w.boons[0];
  // The command needs an open offer, so the one reroll the player starts with is not spent.
  send(g, build(BUILD_REROLL, 0, 0, 1));  // no offer open
  EXPECT_EQ(b.rerolls, 1);
  // Writing cards into the offer is what opens it; the tests need no level-up for that.
  b.offer = {1, 2, 3};
  const uint8_t rolled = b.offers_rolled;
  // One tick only, because the timer is checked below and would fall further with each repeat.
  send(g, build(BUILD_REROLL, 0, 0, 2), false, 1);
  EXPECT_EQ(b.rerolls, 0);
  EXPECT_EQ(b.offers_rolled, rolled + 1);
  EXPECT_TRUE(b.offer_open());
  EXPECT_EQ(b.offer_timer, 19);  // set to 20, then the pick phase of the same tick counts it down
  // The cards are copied to show that a reroll without any left keeps the open offer instead of
  // replacing it.
  const auto offer = b.offer;
  send(g, build(BUILD_REROLL, 0, 0, 3));  // none left
  EXPECT_EQ(b.offer, offer);
  EXPECT_EQ(b.offers_rolled, rolled + 1);
}

// ---- Item and glyph commands ---------------------------------------------------------------------

TEST(ItemCommands, SalvageOfABagItemActsOnce) {
  Game g;
  PlayerLoot& loot = g.w.loot.of(0);
  const Item a = Item::make(5, 4, 1, 0), b = Item::make(6, 4, 1, 0);
  loot.bag.push_back(a);
  // The second item guards against repeats: once the first is gone, this one moves to index 0,
  // where a repeated command would salvage it too.
  loot.bag.push_back(b);
  const uint32_t gold = g.slot(0).gold;
  send(g, Command::make(1, 4, 0));
  ASSERT_EQ(loot.bag.size(), 1u);
  EXPECT_EQ(loot.bag[0], b);
  EXPECT_EQ(g.slot(0).gold, gold + a.sell_value());
}

TEST(ItemCommands, ChestCommandsAwayFromTheChestDoNothing) {
  Game g;
  PlayerLoot& loot = g.w.loot.of(0);
  loot.bag.push_back(Item::make(5, 4, 1, 0));
  // An unchanged version shows that the refused deposits did not even mark the loot as changed,
  // while the sequence still moves on to 2.
  const uint32_t v = g.w.loot.loot_version;
  send(g, Command::make(1, 13, 0));  // deposit
  send(g, Command::make(2, 15, 0));  // deposit all
  EXPECT_EQ(loot.bag.size(), 1u);
  EXPECT_EQ(loot.stash.size(), 0u);
  EXPECT_EQ(g.w.loot.loot_version, v);
  EXPECT_EQ(last_seq(g), 2);
}

TEST(GlyphCommands, SelectNeedsAClassAndConsumesTheSequenceEitherWay) {
  Game g;
  GlyphBoard& board = g.w.glyph_boards[0];
  board.bag.push_back(Glyph::make(1, GLYPH_STAT));
  board.bag.push_back(Glyph::make(2, GLYPH_STAT));
  // The argument packs the bag index above two bits of rotation: (1 << 2) | 3 = 7 means index 1,
  // rotation 3.
  send(g, Command::make(1, 1, (1 << 2) | 3), true);
  EXPECT_EQ(board.selected, 1);
  EXPECT_EQ(board.rotation, 3);
  // 255 is not unpacked into an index and a rotation; it clears the selection and sets the
  // rotation back to 0.
  send(g, Command::make(2, 1, 255), true);
  EXPECT_EQ(board.selected, kNoGlyph);
  EXPECT_EQ(board.rotation, 0);

  // Argument 0 would select the first glyph, so a selection that stays empty shows the refusal,
  // and the sequence is consumed all the same.
  g.slot(0).class_id = 0;
  send(g, Command::make(3, 1, 0), true);
  EXPECT_EQ(board.selected, kNoGlyph);
  EXPECT_EQ(last_seq(g), 3);
}

// ---- Boon card picks -----------------------------------------------------------------------------

TEST(BoonPicks, TheLowestPressedCardIsTaken) {
  Game g;
  BoonState& b = g.w.boons[0];
  b.offer = {3, 5, 7};
  // Both buttons go down in the same tick. The lower card wins whatever the order of the flags, so
  // boon 3 gains a level and boon 5 does not.
  g.press(0, BTN_PICK_2 | BTN_PICK_1);
  EXPECT_EQ(b.levels[3], 1);
  EXPECT_EQ(b.levels[5], 0);
  EXPECT_FALSE(b.offer_open());
  EXPECT_EQ(b.offer_timer, 20);
  // The pick closed the offer, so it is opened again by hand. The timer it started does not hold
  // back the next pick.
  b.offer = {3, 5, 7};
  g.press(0, BTN_PICK_3 | BTN_PICK_2);  // pick 2 is still held from the last tick: only pick 3 is new
  EXPECT_EQ(b.levels[7], 1);
  b.offer = {3, 5, 7};
  // A tick without the buttons releases them, so both count as new presses afterwards and the
  // lower one wins again.
  g.tick();
  g.press(0, BTN_PICK_3 | BTN_PICK_2);
  EXPECT_EQ(b.levels[5], 1);
}

TEST(BoonPicks, CardValues) {
  // The level fields matter only for cards below kBoonCount; the evolutions field is the mask
  // expected after the pick.
  struct Case {
    uint8_t card;
    uint8_t level_before, level_after;  // of boon `card` when it is one
    bool closes;
    uint8_t evolutions;
  };
  // Cards 100 to 103 set bit card - 100 of the evolutions mask: 103 gives 1 << 3 = 8. The values
  // 19, 99 and 104 lie just outside the valid ranges and leave the offer open.
  const Case cases[] = {
      {0, 0, 1, true, 0},     {18, 4, 5, true, 0},   {9, 5, 5, true, 0},  // a boon at 5 stays at 5
      {100, 0, 0, true, 1},   {103, 0, 0, true, 8},  {19, 0, 0, false, 0},
      {99, 0, 0, false, 0},   {104, 0, 0, false, 0},
  };
  for (const Case& c : cases) {
    Game g;
    BoonState& b = g.w.boons[0];
    b.offer = {c.card, 1, 2};
    // Evolution and invalid cards have no entry in levels, so the array must not be indexed with
    // them, here or in the checks below.
    if (c.card < kBoonCount) b.levels[c.card] = c.level_before;
    const BoonState before = b;
    g.press(0, BTN_PICK_1);
    EXPECT_EQ(b.offer_open(), !c.closes) << int(c.card);
    EXPECT_EQ(b.evolutions, c.evolutions) << int(c.card);
    if (c.card < kBoonCount) {
      EXPECT_EQ(b.levels[c.card], c.level_after) << int(c.card);
    }
    const auto evolve = events_of(g.w, FX_EVOLVE);
    if (c.evolutions != 0) {
      ASSERT_EQ(evolve.size(), 1u);
      EXPECT_EQ(evolve[0].a, c.card - 100);
      EXPECT_EQ(evolve[0].player, 0);
    } else {
      EXPECT_TRUE(evolve.empty());
    }
    // A card that is refused must not raise the level of another boon either, so the whole array
    // is compared.
    if (!c.closes) {
      EXPECT_EQ(b.levels, before.levels) << int(c.card);
    }
  }
}

TEST(BoonPicks, ABankedPickOpensTheNextOffer) {
  Game g;
  BoonState& b = g.w.boons[0];
  b.offer = {4, 5, 6};
  // The pick closes the first offer and one banked pick pays for the next, which is already open
  // when the same tick ends. That leaves one in the bank.
  b.banked = 2;
  g.press(0, BTN_PICK_1);
  EXPECT_EQ(b.banked, 1);
  EXPECT_TRUE(b.offer_open());
  EXPECT_EQ(b.levels[4], 1);
}

TEST(BoonPicks, DownedPlayersCannotPickAndEveryTimerCountsDown) {
  Game g(2);
  g.knock_down(0);
  g.keep_apart(1, 60);
  g.w.boons[0].offer = {4, 5, 6};
  // Being downed blocks the pick but not the timer: in the one tick of the press it goes from 5 to
  // 4 while the offer stays open.
  g.w.boons[0].offer_timer = 5;
  // Slot 4 has no player, yet its timer drops from 3 to 2 too, so the countdown does not depend on
  // who is present.
  g.w.boons[4].offer_timer = 3;  // an empty slot
  g.press(0, BTN_PICK_1);
  EXPECT_TRUE(g.w.boons[0].offer_open());
  EXPECT_EQ(g.w.boons[0].levels[4], 0);
  EXPECT_EQ(g.w.boons[0].offer_timer, 4);
  EXPECT_EQ(g.w.boons[4].offer_timer, 2);
}

}  // namespace
}  // namespace zun
