// Retirement: what a saved character would pass on, the heir it makes, and the scripted elder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/character/blob.hpp"
#include "sim/character/saved.hpp"
#include "sim/codec/digest.hpp"
#include "sim/gear/gear.hpp"
#include "sim/tick/tick.hpp"
#include "sim/world/world.hpp"
#include "standin_fixture.hpp"

namespace zun {
namespace {

using standin::Value;

// The blob of a joined character with these depths, and a stash item.
std::vector<uint8_t> character(uint32_t deepest, uint32_t boss) {
  // A small world with a fixed seed keeps this cheap and repeatable, as some tests build several
  // characters.
  SimConfig c;
  c.obstacles = 40;
  c.mob_count = 5;
  c.seed = 8;
  c.width_px = c.height_px = 2048;
  World w = create(c);
  TickInput join{};
  // Bit 0 of presence joins slot 0. The step has to run before the slot is filled in and saved.
  join.presence = 1;
  step(w, join);
  // The depths are written straight into the world, so any pair can be tested without play, even a
  // boss floor that does not match the depth.
  w.deepest[0] = deepest;
  w.relic_boss_floor[0] = boss;
  // This one item gives the character something to pass on, at stash index 0.
  w.loot.of(0).stash.push_back(Item::make(12, 20, kRarityRare, 0));
  return character_blob(w, 0);
}

// The calls here are static functions of the Horde class that take and return saved bytes, so no
// node or running world is needed.
class Legacy : public LinkedEngine {
 protected:
  Value retire_info(const std::vector<uint8_t>& bytes) {
    standin::CallResult r = engine.call_static("Horde", "retire_info", {Value::packed_bytes(bytes)});
    EXPECT_TRUE(r.ok());
    return r.value;
  }
  std::vector<uint8_t> retire(const std::vector<uint8_t>& bytes, int64_t kind, int64_t idx,
                              std::vector<int32_t> ranks) {
    standin::CallResult r =
        engine.call_static("Horde", "retire_character",
                           {Value::packed_bytes(bytes), Value::integer(kind), Value::integer(idx),
                            Value::packed_int32(std::move(ranks))});
    // ok() says only that the call itself went through. A refused retirement is a normal result
    // with an empty byte array, which is why the type is checked here and emptiness is left to the
    // tests.
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.value.type, standin::TYPE_PACKED_BYTE_ARRAY);
    return r.value.bytes;
  }
  std::vector<uint8_t> elder() {
    standin::CallResult r = engine.call_static("Horde", "demo_elder_character", {});
    EXPECT_TRUE(r.ok());
    return r.value.bytes;
  }
};

// Bytes that cannot be read give a dictionary of two keys. Scripts must look at `why` before
// reading others, since the depth, points and heirloom keys are absent. The third sample opens
// with readable letters but is still refused.
TEST_F(Legacy, JunkIsInvalid) {
  for (const std::vector<uint8_t>& junk : {std::vector<uint8_t>{}, std::vector<uint8_t>{1, 2, 3},
                                           std::vector<uint8_t>{'Z', 'U', 'N', 'C', 2, 0, 0, 0}}) {
    const Value d = retire_info(junk);
    EXPECT_EQ(keys_of(d), (std::vector<std::string>{"ok", "why"}));
    EXPECT_FALSE(d.find("ok")->b);
    EXPECT_EQ(d.find("why")->s, "invalid");
  }
}

// The hash of the elder's 386 bytes, compared both with the linked-in code and with the loaded
// library. A change to the scripted steps, to item rolls or to the blob format will alter it.
constexpr uint64_t kElderHash = 8873836980830084686u;

// The elder's bytes never change: the same on every call, and, pinned here, in every build.
TEST_F(Legacy, TheElderIsTheSameBytesEveryTime) {
  const std::vector<uint8_t> a = elder();
  EXPECT_EQ(elder(), a);
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a.size(), 386u);
  EXPECT_EQ(word_hash64(a), kElderHash);
}

TEST_F(LoadedEngine, TheLoadedLibraryMakesTheSameElder) {
  standin::CallResult r = engine.call_static("Horde", "demo_elder_character", {});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value.bytes.size(), 386u);
  EXPECT_EQ(word_hash64(r.value.bytes), kElderHash);
}

// What the scripted steps put into the blob, read back field by field.
TEST_F(Legacy, TheElderHoldsWhatItWasMadeOf) {
  // Decoding shows which field moved when the hash above no longer matches, as a hash alone
  // cannot.
  const std::optional<SavedCharacter> c = SavedCharacter::decode(elder());
  ASSERT_TRUE(c);
  EXPECT_EQ(c->status, 0);
  EXPECT_EQ(c->lost, 0);
  EXPECT_EQ(c->xp, 60000u);
  EXPECT_EQ(c->gold, 18400u);
  EXPECT_EQ(c->deepest, 41u);
  EXPECT_EQ(c->relic_boss_floor, 25u);
  EXPECT_EQ(c->heir, (HeirPerks{52, 2, 3, {2, 1, 0, 0, 0}}));
  ASSERT_EQ(c->stash.size(), 13u);
  // The expected heirloom is built by hand: forced_base 2 is row 1, the Machete, and its heir rank
  // of 2 is what later rises to 3.
  Item heirloom = Item::make(4242, 33, kRarityLegendary, 0);
  heirloom.forced_base = 2;
  heirloom.heir = 2;
  heirloom.fav = 1;
  EXPECT_EQ(c->stash[0], heirloom);
  const uint8_t rarity[] = {kRarityLegendary, kRarityRare, kRarityMagic, kRarityRare};
  // Seed, level and rarity all follow from i: for i = 5 they are 965, 35 and Rare. They sit behind
  // the heirloom, hence the 1 + i, and are compared in pinned form.
  for (uint16_t i = 0; i < 12; ++i)
    EXPECT_EQ(c->stash[1 + i], Item::make(900 + 13 * i, uint16_t(30 + i), rarity[i % 4], 0).pinned()) << i;
  // Seeds 507 and 514 roll head pieces, 500 and 521 hand pieces: each later one replaced the earlier.
  Equipment worn{};
  // The order of the seeds matters, because a later item overwrites an earlier one in the same
  // place. Replaying it gives the same survivors as the script.
  for (uint64_t seed : {500, 507, 514, 521}) {
    const Item it = Item::make(seed, 38, kRarityRare, 0);
    worn[equip_index_of_slot(it.base().slot)] = it.pinned();
  }
  EXPECT_EQ(c->equipment, worn);
  EXPECT_EQ(c->equipment[kEquipHead]->base().name, "Boneweave Mask");
  EXPECT_EQ(c->equipment[kEquipHands]->base().name, "Nightsteel Gauntlets");
  EXPECT_TRUE(c->bag.empty());
}

TEST_F(Legacy, TheElderMayRetire) {
  const Value d = retire_info(elder());
  // A readable character gets all twelve keys, whether or not it may retire.
  EXPECT_EQ(keys_of(d), (std::vector<std::string>{"ok", "why", "retire_depth", "deepest", "boss", "gen", "points",
                                                  "max_rank", "heir_boost", "ranks", "perks", "heirlooms"}));
  EXPECT_TRUE(d.find("ok")->b);
  EXPECT_EQ(d.find("why")->s, "");
  EXPECT_EQ(d.find("retire_depth")->i, 25);
  EXPECT_EQ(d.find("deepest")->i, 41);
  // The boss floor equals retire_depth, so the elder passes with nothing to spare.
  EXPECT_EQ(d.find("boss")->i, 25);
  EXPECT_EQ(d.find("gen")->i, 3);
  // Depth 41 lies just past the step at 40, which is worth 2 points.
  EXPECT_EQ(d.find("points")->i, 2);
  EXPECT_EQ(d.find("max_rank")->i, 5);
  EXPECT_EQ(d.find("heir_boost")->i, 25);
  EXPECT_EQ(d.find("ranks")->i32, (std::vector<int32_t>{2, 1, 0, 0, 0}));

  const std::vector<Value>& perks = d.find("perks")->items;
  ASSERT_EQ(perks.size(), 5u);
  const char* names[] = {"Vigor", "Might", "Fleet", "Wisdom", "Fortune"};
  const int64_t per[] = {4, 3, 2, 10, 8};
  const char* units[] = {"% max HP", "% damage", "% move speed", "% XP", "% gold"};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(keys_of(perks[i]), (std::vector<std::string>{"name", "per", "unit"}));
    EXPECT_EQ(perks[i].find("name")->s, names[i]);
    EXPECT_EQ(perks[i].find("per")->i, per[i]);
    EXPECT_EQ(perks[i].find("unit")->s, units[i]);
  }

  const std::optional<SavedCharacter> c = SavedCharacter::decode(elder());
  // The heirloom list holds the worn items first and the 13 stash items after them, so the worn
  // count is where the stash part starts.
  size_t worn = 0;
  for (const std::optional<Item>& place : c->equipment) worn += place ? 1 : 0;
  const std::vector<Value>& heirlooms = d.find("heirlooms")->items;
  ASSERT_EQ(heirlooms.size(), worn + 13);
  // Starting at -1 lets place 0 pass. Worn indexes must rise but may skip, because empty places
  // are left out; stash indexes below have no gaps.
  int64_t last_slot = -1;
  for (size_t i = 0; i < worn; ++i) {
    EXPECT_EQ(keys_of(heirlooms[i]), (std::vector<std::string>{"kind", "idx", "now", "then"}));
    EXPECT_EQ(heirlooms[i].find("kind")->i, 0);
    EXPECT_GT(heirlooms[i].find("idx")->i, last_slot);
    last_slot = heirlooms[i].find("idx")->i;
  }
  for (size_t i = 0; i < 13; ++i) {
    EXPECT_EQ(heirlooms[worn + i].find("kind")->i, 1);
    EXPECT_EQ(heirlooms[worn + i].find("idx")->i, int64_t(i));
  }
  const Value& first = heirlooms[worn];
  // `now` describes the item as it is and `then` as the heir would receive it, one heir rank
  // higher and marked as a favourite.
  EXPECT_EQ(first.find("now")->find("heir")->i, 2);
  EXPECT_EQ(first.find("then")->find("heir")->i, 3);
  EXPECT_EQ(first.find("now")->find("base")->s, "Machete");
  EXPECT_EQ(first.find("then")->find("base")->s, "Machete");
  EXPECT_TRUE(first.find("then")->find("fav")->b);
  // An item that is not a favourite becomes one, and its heir rank rises from 0 to 1.
  const Value& second = heirlooms[worn + 1];
  EXPECT_FALSE(second.find("now")->find("fav")->b);
  EXPECT_TRUE(second.find("then")->find("fav")->b);
  EXPECT_EQ(second.find("then")->find("heir")->i, 1);
  EXPECT_EQ(second.find("then")->find("base")->s, second.find("now")->find("base")->s);
}

TEST_F(Legacy, PointsByDeepestFloor) {
  // The boss floor stays at 25 so that depth alone decides. Points step up at 25, 40 and 55, and
  // stay at 3 from there on.
  struct Case {
    uint32_t deepest;
    int64_t points;
  } cases[] = {{25, 1}, {39, 1}, {40, 2}, {54, 2}, {55, 3}, {200, 3}, {9999, 3}};
  for (const Case& c : cases) {
    const Value d = retire_info(character(c.deepest, 25));
    EXPECT_TRUE(d.find("ok")->b) << c.deepest;
    EXPECT_EQ(d.find("points")->i, c.points) << c.deepest;
  }
}

TEST_F(Legacy, ShallowAndUnsoundCharacters) {
  // Both depths must reach 25. The pair 30/24 fails on the boss floor, yet still shows its 1
  // point, since points follow the deepest floor alone.
  struct Case {
    uint32_t deepest, boss;
    int64_t points;
  } shallow[] = {{24, 24, 0}, {30, 24, 1}, {24, 0, 0}, {0, 0, 0}};
  for (const Case& c : shallow) {
    const Value d = retire_info(character(c.deepest, c.boss));
    EXPECT_EQ(d.keys.size(), 12u);
    EXPECT_FALSE(d.find("ok")->b) << c.deepest << "/" << c.boss;
    EXPECT_EQ(d.find("why")->s, "shallow") << c.deepest << "/" << c.boss;
    EXPECT_EQ(d.find("points")->i, c.points);
    EXPECT_EQ(d.find("gen")->i, 1);
  }
  // A damaged seal makes even a deep character unsound.
  std::vector<uint8_t> unsealed = elder();
  // Flipping one bit always changes the byte, whatever it held, so the seal cannot match by
  // chance.
  unsealed.back() ^= 1;
  EXPECT_EQ(retire_info(unsealed).find("why")->s, "unsound");
  EXPECT_FALSE(retire_info(unsealed).find("ok")->b);
  // So does a section that fails: a bag count above 12 loses the items.
  std::vector<uint8_t> lost = character(30, 25);
  // The items section starts at offset 6 + 5 + 17 = 28 and its bag count lies five bytes on, at
  // 33. The assertion stops the test if the layout moves, before a wrong byte is changed.
  ASSERT_EQ(lost[6 + 5 + 17], TAG_ITEMS);
  lost[6 + 5 + 17 + 5] = 13;
  const Value d = retire_info(lost);
  EXPECT_EQ(d.find("why")->s, "unsound");
  // The rest of the character can still be read, so the answer is "unsound" and not "invalid", but
  // there is nothing left to choose from.
  EXPECT_TRUE(d.find("heirlooms")->items.empty());
}

TEST_F(Legacy, RetireTheElder) {
  const std::vector<uint8_t> e = elder();
  // The elder has 2 points, and the ranks must add up to exactly that. Two rows catch shortcuts:
  // 258 would pass if cut to a byte, as 258 - 256 = 2, and {4, -2} would pass in a plain sum, but
  // counts as 4 + 0. Kinds 0, 1 and 2 are worn, stash and bag.
  struct Case {
    int64_t kind, idx;
    std::vector<int32_t> ranks;
    bool made;
  } cases[] = {
      {1, 0, {1, 1}, true},
      {1, 0, {2}, true},
      {1, 0, {0, 0, 0, 0, 2, 1}, true},  // only the first five count
      {1, 0, {-5, 2}, true},             // a negative value counts as 0
      {1, 0, {3}, false},
      {1, 0, {1}, false},
      {1, 0, {}, false},
      {1, 0, {258}, false},
      {1, 0, {4, -2}, false},
      {1, 12, {2}, true},
      {1, 13, {2}, false},
      {2, 0, {2}, false},  // the bag is empty
      {0, 8, {2}, false},
      {3, 0, {2}, false},
      {-1, 0, {2}, false},
      {1, -1, {2}, false},
      {1, int64_t(1) << 32, {2}, false},  // not index 0 after narrowing
      {1, (int64_t(1) << 32) + 1, {2}, false},
      {1, INT64_MAX, {2}, false},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> heir = retire(e, c.kind, c.idx, c.ranks);
    EXPECT_EQ(!heir.empty(), c.made) << c.kind << "/" << c.idx << " ranks " << c.ranks.size();
  }
  // A worn item can be the heirloom too.
  const std::optional<SavedCharacter> saved = SavedCharacter::decode(e);
  // Retiring must work for exactly the places that hold an item, so the saved equipment supplies
  // the expected answers.
  for (size_t g = 0; g < 8; ++g)
    EXPECT_EQ(!retire(e, 0, int64_t(g), {2}).empty(), saved->equipment[g].has_value()) << g;
}

TEST_F(Legacy, TheHeir) {
  // The new ranks are added to the inherited ones: {2, 1} plus {1, 1} gives {3, 2}, and the
  // generation goes from 3 to 4.
  const std::vector<uint8_t> heir = retire(elder(), 1, 0, {1, 1});
  const Value d = retire_info(heir);
  EXPECT_FALSE(d.find("ok")->b);
  // The elder's depth is not passed on, so the heir must earn its own retirement.
  EXPECT_EQ(d.find("why")->s, "shallow");
  EXPECT_EQ(d.find("gen")->i, 4);
  EXPECT_EQ(d.find("ranks")->i32, (std::vector<int32_t>{3, 2, 0, 0, 0}));
  const std::vector<Value>& items = d.find("heirlooms")->items;
  // Of the elder's worn items and 13 stash items just the chosen one remains.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].find("kind")->i, 1);  // a Legendary above the heir's fame rank waits in the stash
  EXPECT_EQ(items[0].find("now")->find("heir")->i, 3);
  EXPECT_EQ(items[0].find("now")->find("base")->s, "Machete");
}

TEST_F(Legacy, RetireRefusesWithoutDecodingWhatCannotBeAPlace) {
  // The bytes are junk as well, so this shows the refusal but not which check made it.
  for (int64_t kind : {3, -1, 99})
    EXPECT_TRUE(retire({1, 2, 3}, kind, 0, {}).empty()) << kind;
  EXPECT_TRUE(retire({}, 1, -1, {}).empty());
  EXPECT_TRUE(retire(character(40, 30), 1, 0, {1}).empty());  // tier 2 needs two levels
  // Any split over the first five perks will do, as long as it adds up to the 2 points of depth
  // 40.
  EXPECT_FALSE(retire(character(40, 30), 1, 0, {1, 0, 1}).empty());
}

}  // namespace
}  // namespace zun
