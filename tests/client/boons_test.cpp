// The boon views through the engine: cards, owned boons, evolutions and the cache of `boon_info`.
#include <gtest/gtest.h>

#include <string>

#include "sim/boons/boon_table.hpp"
#include "solo_node.hpp"

namespace zun {
namespace {

using standin::Value;

// Writes boon state straight into `boons[0]`, asks the engine for `boon_info` and compares the
// Dictionary that comes back, key order included. Offer bytes become cards, nonzero levels become
// owned entries, evolution bits become evolved entries and cooldowns become ready fractions. The
// result is cached between calls, so tests that alter the offer, levels, floor, rerolls or banked
// picks also depend on the rebuild those changes must cause. The last test uses a Horde without a
// game, where `boon_info` is empty but `evolution_defs` still answers.
class BoonViews : public SoloNode {
 protected:
  BoonState& boons() { return world().boons[0]; }
  // The `now` text of a one-card offer of boon id at level.
  std::string now_text(uint8_t id, uint8_t level) {
    // The numbers text is read from a card, so the boon has to be in the offer. Both writes stay
    // in place after the call, and some tests call this just to set up the state and then read
    // `next`.
    boons().offer = {id, kNoCard, kNoCard};
    boons().levels[id] = level;
    return ask("boon_info").find("cards")->items.at(0).find("now")->s;
  }
  // The result Dictionary itself, by the typed entry, so that its identity can be compared.
  zx::Dictionary boon_info_object() {
    // ptrcall writes the result into the storage of `out`, so the caller holds the engine's own
    // Dictionary and not a converted Value.
    zx::Dictionary out;
    EXPECT_TRUE(engine.ptrcall(node, "boon_info", nullptr, out.native()));
    return out;
  }
};

TEST_F(BoonViews, AnOfferWithBeesAndAnEvolution) {
  // An evolution card is its index plus `kEvolutionCard`: Tempest is index 1 and shows up below as
  // id 101. The empty third place adds no card, hence two cards.
  boons().offer = {kBoonBees, kEvolutionCard + kEvoTempest, kNoCard};
  boons().levels[kBoonBees] = 1;
  const Value info = ask("boon_info");
  EXPECT_EQ(keys_of(info), (std::vector<std::string>{"cards", "owned", "queued", "rerolls", "evolved", "bees",
                                                     "static_px", "arctic_px"}));
  const auto& cards = info.find("cards")->items;
  ASSERT_EQ(cards.size(), 2u);
  const Value& bees = cards[0];
  EXPECT_EQ(keys_of(bees),
            (std::vector<std::string>{"id", "name", "text", "color", "element", "level", "now", "next"}));
  EXPECT_EQ(bees.find("id")->i, 3);
  EXPECT_EQ(bees.find("name")->s, "Bees");
  EXPECT_EQ(bees.find("color")->i, 0xFFD23F);
  EXPECT_EQ(bees.find("element")->s, "summon");
  EXPECT_EQ(bees.find("level")->i, 1);
  EXPECT_EQ(bees.find("now")->s, "1 bee, 1 stings/s");
  EXPECT_EQ(bees.find("next")->s, "2 bees, 2 stings/s");
  const Value& tempest = cards[1];
  EXPECT_EQ(keys_of(tempest), (std::vector<std::string>{"id", "evolution", "name", "text", "next", "color",
                                                        "element", "level", "base", "partner"}));
  EXPECT_EQ(tempest.find("id")->i, 101);
  EXPECT_TRUE(tempest.find("evolution")->b);
  // An evolution has no level to compare with, so `next` repeats the plain text and there is no
  // `now` key.
  EXPECT_EQ(tempest.find("next")->s, tempest.find("text")->s);
  EXPECT_EQ(tempest.find("element")->s, "evolution");
  EXPECT_EQ(tempest.find("level")->i, 0);
  EXPECT_EQ(tempest.find("base")->i, 2);
  EXPECT_EQ(tempest.find("partner")->i, 7);
  const auto& owned = info.find("owned")->items;
  // Owned entries come from the levels, not from the offer: Bees has level 1 and is listed, while
  // the offered Tempest is not.
  ASSERT_EQ(owned.size(), 1u);
  EXPECT_EQ(keys_of(owned[0]), (std::vector<std::string>{"id", "name", "color", "element", "level", "max",
                                                         "auto_cast", "ready"}));
  EXPECT_EQ(owned[0].find("max")->i, 5);
  EXPECT_FALSE(owned[0].find("auto_cast")->b);
  EXPECT_EQ(owned[0].find("ready")->f, 1.0);
  EXPECT_EQ(info.find("bees")->i, 1);
  EXPECT_EQ(info.find("rerolls")->i, 1);
}

TEST_F(BoonViews, NoOfferStillReportsEveryKey) {
  const Value info = ask("boon_info");
  EXPECT_TRUE(info.find("cards")->items.empty());
  EXPECT_TRUE(info.find("owned")->items.empty());
  // The eight keys are there even when the lists are empty, so a reader may index the result
  // without testing for a key first.
  EXPECT_EQ(info.keys.size(), 8u);
  // Offer bytes that are neither a boon nor an evolution give no card.
  boons().offer = {19, 99, 104};
  // 99 and 104 sit just outside the evolution cards 100 to 103, so this checks both ends of that
  // range.
  EXPECT_TRUE(ask("boon_info").find("cards")->items.empty());
}

TEST_F(BoonViews, NumbersTexts) {
  // Fireball levels 1..6 (6 only through a loaded state) and the next text of level 5.
  const char* fireball[] = {"every 1.3 s, 27 px fiery blast", "every 1.1 s, 30 px fiery blast",
                            "every 1.0 s, 33 px fiery blast", "every 0.9 s, 36 px fiery blast",
                            "every 0.8 s, 39 px fiery blast", "every 0.7 s, 42 px fiery blast"};
  // The texts fit a period of 250 / (5 + level) ticks at 30 ticks a second, cut to a tenth: level
  // 1 gives 41 ticks, 1.36 s, shown as 1.3. The blast grows by 3 px a level.
  for (uint8_t l = 1; l <= 6; ++l) EXPECT_EQ(now_text(kBoonFireball, l), fireball[l - 1]) << int(l);
  // Called for its side effect: it leaves Fireball offered at level 5, so that the next line can
  // read the text for level 6.
  now_text(kBoonFireball, 5);
  EXPECT_EQ(ask("boon_info").find("cards")->items.at(0).find("next")->s, fireball[5]);
  // Fairy at level 1: damage scale 100 in town, 280 on floor 10.
  EXPECT_EQ(now_text(kBoonFairy, 1), "2 dmg, reaches 82 px");
  world().floor = 10;
  // The damage is cut, not rounded: 2 x 280 / 100 = 5.6 shows as 5. The reach does not scale with
  // the floor.
  EXPECT_EQ(now_text(kBoonFairy, 1), "5 dmg, reaches 82 px");
  // Swift keeps its level-5 percentage for level 6.
  now_text(kBoonSwift, 5);
  EXPECT_EQ(ask("boon_info").find("cards")->items.at(0).find("next")->s, "+33% speed");
  // A boon that is offered but not yet owned has level 0 and nothing to show for now.
  EXPECT_EQ(now_text(kBoonSwift, 0), "");
}

TEST_F(BoonViews, BeesAtLevelsNoRunCanReach) {
  // From level 96 the sting cooldown rounds to 0; the text still counts one sting a tick.
  EXPECT_EQ(now_text(kBoonBees, 95), "5 bees, 30 stings/s");
  EXPECT_EQ(now_text(kBoonBees, 96), "5 bees, 30 stings/s");
  // 255 is the largest level a uint8_t holds, so the `next` text below is for level 256. Were that
  // sum to wrap to 0, the text would describe a boon without a level.
  EXPECT_EQ(now_text(kBoonBees, 255), "5 bees, 30 stings/s");
  EXPECT_EQ(ask("boon_info").find("cards")->items.at(0).find("next")->s, "5 bees, 30 stings/s");
}

TEST_F(BoonViews, ReadinessAndAuras) {
  BoonState& b = boons();
  b.levels[kBoonFireball] = 1;    // period 250 / 6 = 41
  b.levels[kBoonStaticField] = 1;
  b.levels[kBoonArcticWind] = 2;
  b.levels[kBoonShrooms] = 1;     // period 45
  b.cooldowns[kBoonFireball] = 20;
  b.cooldowns[kBoonStaticField] = 30;  // period 30: not ready at all
  b.cooldowns[kBoonShrooms] = 90;      // above the period: still 0
  const Value info = ask("boon_info");
  const auto& owned = info.find("owned")->items;
  ASSERT_EQ(owned.size(), 4u);
  EXPECT_EQ(owned[0].find("id")->i, kBoonFireball);
  EXPECT_TRUE(owned[0].find("auto_cast")->b);
  // Ready is 1 - cooldown / period, held at 0 or above. The expected value is worked out in float
  // and then widened, because the comparison is exact and a double calculation would differ in the
  // last digits.
  EXPECT_EQ(owned[0].find("ready")->f, double(1.0f - 20.0f / 41.0f));
  EXPECT_EQ(owned[1].find("ready")->f, 0.0);
  // Arctic Wind has no cooldown set, so it stays fully ready between two entries that are at 0.
  EXPECT_EQ(owned[2].find("ready")->f, 1.0);
  EXPECT_EQ(owned[3].find("ready")->f, 0.0);
  EXPECT_EQ(info.find("static_px")->i, 44);
  EXPECT_EQ(info.find("arctic_px")->i, 74);
  b.levels[kBoonStaticField] = 0;
  EXPECT_EQ(ask("boon_info").find("static_px")->i, 0);
}

TEST_F(BoonViews, TheCacheKeepsItsObjectUntilTheStateChanges) {
  BoonState& b = boons();
  b.levels[kBoonFireball] = 1;
  b.offer = {kBoonBees, kNoCard, kNoCard};
  const zx::Dictionary first = boon_info_object();
  // A cooldown changes from tick to tick, so it does not rebuild the result. The ready number is
  // written into the cached entry instead: 41 of 41 ticks gives 0.
  b.cooldowns[kBoonFireball] = 41;
  const zx::Dictionary second = boon_info_object();
  EXPECT_TRUE(first == second);  // the same engine object
  const zx::Dictionary entry = second["owned"].as_array()[0].as_dictionary();
  EXPECT_EQ(entry["ready"].as_float(), 0.0);
  EXPECT_EQ(ask("boon_info").find("owned")->items.at(0).find("ready")->f, 0.0);

  // `evolutions` holds one bit for each evolution index. The id reported below is that bare index,
  // 3, without the offset that offer cards carry.
  b.evolutions = 1u << kEvoGlacier;
  const zx::Dictionary third = boon_info_object();
  // `second` is still held here, so the old object is alive and cannot be mistaken for the new
  // one.
  EXPECT_FALSE(third == second);
  const zx::Array evolved = third["evolved"].as_array();
  ASSERT_EQ(evolved.size(), 1);
  const zx::Dictionary glacier = evolved[0].as_dictionary();
  EXPECT_EQ(glacier["id"].as_int(), 3);
  EXPECT_EQ(glacier["base"].as_int(), 14);
  EXPECT_EQ(glacier["partner"].as_int(), 13);
  EXPECT_EQ(glacier["name"].as_string(), "Glacier");
  EXPECT_EQ(glacier.keys().size(), 5);
  // A floor change rebuilds too (the numbers texts scale with it).
  world().floor = 3;
  EXPECT_FALSE(boon_info_object() == third);
}

// Rerolls and queued picks are part of the cache key: a change of either alone shows in the next result.
TEST_F(BoonViews, RerollsAndQueuedPicksRebuildTheResult) {
  BoonState& b = boons();
  b.offer = {kBoonBees, kNoCard, kNoCard};
  const struct {
    const char* key;
    void (*change)(BoonState&);
    int64_t want;
  } cases[] = {
      {"rerolls", [](BoonState& s) { s.rerolls = uint8_t(s.rerolls + 2); }, 2},
      {"queued", [](BoonState& s) { s.banked = uint8_t(s.banked + 3); }, 3},
  };
  for (const auto& c : cases) {
    // This first call also fills the cache with the old state. Without it the second call would
    // build from nothing and pass even if the field were left out of the cache key.
    const int64_t before = ask("boon_info").find(c.key)->i;
    c.change(b);
    EXPECT_EQ(ask("boon_info").find(c.key)->i, before + c.want) << c.key;
  }
}

TEST_F(LinkedEngine, BoonViewsWithoutAGame) {
  standin::ObjectPtr o = engine.create("Horde");
  const Value info = call(o, "boon_info");
  EXPECT_EQ(info.type, standin::TYPE_DICTIONARY);
  EXPECT_TRUE(info.keys.empty());
  // An answer given without a game must not be kept, or it could be served once a game has begun.
  EXPECT_FALSE(horde(o).boon_view_cache.last.has_value());
  const Value evolutions = call(o, "evolution_defs");
  ASSERT_EQ(evolutions.items.size(), 4u);
  const char* names[] = {"Inferno", "Tempest", "Bloodbath", "Glacier"};
  // Base and partner boon ids in evolution order; {2, 7} and {14, 13} are the same pairs the
  // Tempest card and the Glacier entry report.
  const int64_t pairs[][2] = {{1, 4}, {2, 7}, {17, 16}, {14, 13}};
  for (size_t e = 0; e < 4; ++e) {
    const Value& d = evolutions.items[e];
    std::vector<std::string> keys;
    for (const Value& k : d.keys) keys.push_back(k.s);
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "text", "color", "base", "partner"}));
    EXPECT_EQ(d.find("name")->s, names[e]);
    EXPECT_EQ(d.find("base")->i, pairs[e][0]);
    EXPECT_EQ(d.find("partner")->i, pairs[e][1]);
  }
  EXPECT_EQ(evolutions.items[0].find("color")->i, 0xFF8A2A);
  engine.destroy(o);
}

}  // namespace
}  // namespace zun
