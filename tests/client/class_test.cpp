// The class views through the engine: definitions, the skill tree and bar, the tree actions, zones, skill
// effects and party classes.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "client/views/skill_names.hpp"
#include "sim/class/class_tables.hpp"
#include "sim/class/zone.hpp"
#include "sim/core/tags.hpp"
#include "sim/world/fx.hpp"
#include "solo_node.hpp"

namespace zun {
namespace {

using standin::Value;

// The accessors return references into the node's running world, so a test sets up a state by
// writing fields directly, and the next ask reads it back through the view without a step in
// between. Index 0 is the player the node itself views as: the tests below change slot 0 and build
// 0 and expect tree_mine and kit_mine to follow.
class ClassViews : public SoloNode {
 protected:
  PlayerSlot& slot() { return world().players[0]; }
  ClassBuild& build() { return world().classes[0]; }
};

// Takes 0xRRGGBB and compares exactly, so the divisions are done in float: 0xFFA54A gives 255/255
// = 1, 165/255 and 74/255, with alpha 1. The ASSERT on the type leaves this helper alone; the
// calling test carries on after a value that is no colour.
void expect_color(const Value& v, uint32_t rgb) {
  ASSERT_EQ(v.type, standin::TYPE_COLOR);
  EXPECT_EQ(v.v[0], float((rgb >> 16) & 255) / 255.0f);
  EXPECT_EQ(v.v[1], float((rgb >> 8) & 255) / 255.0f);
  EXPECT_EQ(v.v[2], float(rgb & 255) / 255.0f);
  EXPECT_EQ(v.v[3], 1.0f);
}

// ---- definitions ----

TEST_F(ClassViews, SkillNames) {
  // Ids below 0 read as skill 0, ids above the last one, 50, give an empty name. INT64_MAX guards
  // the order of steps: cut to 32 bits before the range check it would be -1 and come back as
  // "Whirlwind" instead of "".
  const std::pair<int64_t, const char*> cases[] = {{50, "Lich"},      {51, ""},
                                                   {-3, "Whirlwind"}, {0, "Whirlwind"},
                                                   {24, "Fire Bolt"}, {INT64_MIN, "Whirlwind"},
                                                   {INT64_MAX, ""}};
  for (const auto& [id, name] : cases) EXPECT_EQ(ask("skill_name", {Value::integer(id)}).s, name) << id;
}

// The debug build text's lookup, which the engine does not see.
TEST(SkillIds, ByTheirWrittenNames) {
  // Outer spaces, case and a hyphen in place of a space make no difference, but inner spaces are
  // not collapsed, so two of them match no skill. 255 is the answer for no match.
  EXPECT_EQ(skill_id_by_name(" Blade-Trap ", 0).first, 16);
  EXPECT_EQ(skill_id_by_name("bone army", 0).first, 37);
  EXPECT_EQ(skill_id_by_name("Blade  Trap", 0).first, 255);
}

TEST_F(ClassViews, SkillDefinitions) {
  const Value skills = ask("skill_defs");
  ASSERT_EQ(skills.items.size(), 51u);
  // A skill's position in the list is its id, which the lookups by index below rely on.
  for (size_t s = 0; s < 51; ++s) EXPECT_EQ(skills.items[s].find("id")->i, int64_t(s));
  // The keys are compared as a vector, so their order is checked along with their names.
  EXPECT_EQ(keys_of(skills.items[0]),
            (std::vector<std::string>{"id", "name", "text", "per_rank", "active", "tier", "keystone",
                                      "max_rank", "runes", "school", "class", "cost", "cooldown", "color"}));
  // A passive has the same keys as an active skill, with neutral values where they do not apply:
  // no rune forms, no cost and no cooldown.
  const Value& attunement = skills.items[27];
  EXPECT_FALSE(attunement.find("active")->b);
  EXPECT_TRUE(attunement.find("runes")->items.empty());
  EXPECT_EQ(attunement.find("max_rank")->i, 5);
  EXPECT_EQ(attunement.find("cooldown")->f, 0.0);
  EXPECT_EQ(attunement.find("cost")->i, 0);
  expect_color(*attunement.find("color"), 0xFFA54A);  // the Elementalist's
  const Value& fire_bolt = skills.items[24];
  // A skill may have a colour of its own; this one differs from the class colour that the passive
  // above carries.
  expect_color(*fire_bolt.find("color"), 0xFF7A2A);
  // Cooldowns are kept in ticks, 30 to the second, and shown in seconds: 12 ticks are 0.4 s. The
  // view divides in float and then widens, so the expected value must do the same; the double
  // literal 0.4 is a slightly different number and would fail.
  EXPECT_EQ(fire_bolt.find("cooldown")->f, double(12.0f / 30.0f));
  EXPECT_EQ(fire_bolt.find("cost")->i, 8);
  // A keystone sits in tier 2, takes a single rank and has no rune forms.
  const Value& archmage = skills.items[48];
  EXPECT_TRUE(archmage.find("keystone")->b);
  EXPECT_EQ(archmage.find("tier")->i, 2);
  EXPECT_EQ(archmage.find("max_rank")->i, 1);
  EXPECT_EQ(archmage.find("class")->i, 3);
  EXPECT_TRUE(archmage.find("runes")->items.empty());
  const Value& whirlwind = skills.items[0];
  EXPECT_EQ(whirlwind.find("cooldown")->f, 5.0);
  EXPECT_EQ(whirlwind.find("text")->s, "Spin, cutting everything around you");
  const auto& runes = whirlwind.find("runes")->items;
  ASSERT_EQ(runes.size(), 2u);
  EXPECT_EQ(keys_of(runes[0]), (std::vector<std::string>{"name", "text"}));
  EXPECT_EQ(runes[0].find("name")->s, "Cyclone");
  EXPECT_EQ(runes[1].find("name")->s, "Bloodspin");
  // 22 of the 51 skills are active. The weapon link codes further down number exactly these, so a
  // flag changed in the skill table shifts those codes too.
  int active = 0;
  for (const Value& s : skills.items) active += s.find("active")->b ? 1 : 0;
  EXPECT_EQ(active, 22);
}

TEST_F(ClassViews, ClassDefinitions) {
  const Value classes = ask("class_defs");
  ASSERT_EQ(classes.items.size(), 3u);
  const char* resources[] = {"rage", "energy", "mana"};
  for (size_t c = 0; c < 3; ++c) {
    const Value& cls = classes.items[c];
    EXPECT_EQ(keys_of(cls), (std::vector<std::string>{"id", "name", "text", "color", "resource", "schools"}));
    // Class ids start at 1 because 0 stands for no class, so list position c holds class c + 1.
    EXPECT_EQ(cls.find("id")->i, int64_t(c + 1));
    EXPECT_EQ(cls.find("resource")->s, resources[c]);
    EXPECT_EQ(cls.find("schools")->items.size(), 3u);
  }
  expect_color(*classes.items[0].find("color"), 0xE0573A);
  // School ids count on across the classes, three to each: the third school of the third class is
  // 2 x 3 + 2 = 8.
  const Value& necro = classes.items[2].find("schools")->items[2];
  EXPECT_EQ(keys_of(necro), (std::vector<std::string>{"id", "name", "text", "color", "skills"}));
  EXPECT_EQ(necro.find("id")->i, 8);
  EXPECT_EQ(necro.find("name")->s, "Necromancer");
  std::vector<int64_t> ids;
  for (const Value& s : necro.find("skills")->items) ids.push_back(s.find("id")->i);
  // The skills come in the school's own order, not by id: 40 stands before 38, so a view that
  // sorted them would fail here.
  EXPECT_EQ(ids, (std::vector<int64_t>{36, 37, 40, 38, 39, 41, 50}));
}

TEST_F(ClassViews, AttributesReactionsAndRules) {
  const Value attrs = ask("attr_defs");
  ASSERT_EQ(attrs.items.size(), 4u);
  EXPECT_EQ(keys_of(attrs.items[0]), (std::vector<std::string>{"name", "per_point", "short", "color"}));
  EXPECT_EQ(attrs.items[0].find("per_point")->s, "+5% weapon damage");
  EXPECT_EQ(attrs.items[0].find("short")->s, "+5% WEAPON");
  EXPECT_EQ(attrs.items[2].find("per_point")->s, "+10 max HP");
  EXPECT_EQ(attrs.items[3].find("name")->s, "Arcana");
  EXPECT_EQ(attrs.items[3].find("per_point")->s, "+5% skill power, +2% regen");
  EXPECT_EQ(attrs.items[3].find("short")->s, "+5% SKILLS");
  // Attribute colours are plain 0xRRGGBB integers, unlike the colour values of skills, classes and
  // reactions, so expect_color cannot be used on them.
  EXPECT_EQ(attrs.items[3].find("color")->type, standin::TYPE_INT);
  EXPECT_EQ(attrs.items[3].find("color")->i, 0x9A8CFF);

  const Value reactions = ask("reaction_defs");
  ASSERT_EQ(reactions.items.size(), 10u);
  EXPECT_EQ(keys_of(reactions.items[0]), (std::vector<std::string>{"name", "text", "color"}));
  EXPECT_EQ(reactions.items[9].find("name")->s, "Bloom");
  expect_color(*reactions.items[3].find("color"), 0x8FD0FF);

  EXPECT_EQ(ask("tree_rules").i32, (std::vector<int32_t>{5, 2, 5, 4, 5, 2}));
}

TEST_F(LinkedEngine, DefinitionsNeedNoGame) {
  // This node is never made ready and has no game. Its answers must equal those of a running node
  // as whole values, which shows that the definitions depend on the tables and not on the world.
  standin::ObjectPtr bare = engine.create("Horde");
  standin::ObjectPtr game = ready_node({{"mob_count", Value::integer(0)}});
  for (const char* m : {"class_defs", "skill_defs", "tree_rules", "attr_defs", "reaction_defs"})
    EXPECT_EQ(call(bare, m), call(game, m)) << m;
  EXPECT_EQ(call(bare, "skill_name", {Value::integer(7)}).s, "Fortitude");
  engine.destroy(bare);
  engine.destroy(game);
}

// ---- the tree and the bar ----

TEST_F(ClassViews, AKitWithoutAClass) {
  slot().class_id = 0;
  // These two values are set so that the zeros expected below prove something: without a class the
  // kit reports no resource and no hidden state, whatever the slot still holds.
  slot().hidden = 40;
  slot().resource = 5000;
  // The count to the next multiple of five floors is 5 - floors % 5: 0 and 5 cleared both leave 5
  // to go, 7 leaves 3. It never reads 0.
  for (const auto& [floors, to_next] : {std::pair{0u, 5.0f}, {5u, 5.0f}, {7u, 3.0f}}) {
    build().floors = floors;
    const std::vector<float> kit = ask("kit_mine").f32;
    // The 28 floats are laid out as class, resource share and maximum (0 to 2), four bar slots of
    // skill, cooldown share, cost and affordable (3 to 18), hidden and bloodrage state (19 and
    // 20), progress (21 to 23) and the four links (24 to 27).
    ASSERT_EQ(kit.size(), 28u);
    for (int i : {0, 1, 2, 19, 20}) EXPECT_EQ(kit[size_t(i)], 0.0f) << i;
    // Empty slots and links hold -1, since 0 is a real skill, Whirlwind.
    for (int i : {3, 7, 11, 15, 24, 25, 26, 27}) EXPECT_EQ(kit[size_t(i)], -1.0f) << i;
    EXPECT_EQ(kit[21], 2.0f);
    EXPECT_EQ(kit[22], float(floors));
    EXPECT_EQ(kit[23], to_next);
  }
  const Value tree = ask("tree_mine");
  const std::vector<uint8_t>& gems = tree.find("gems")->bytes;
  // A gem byte is 1 for a learned skill, 2 for one on offer and 0 otherwise. Without a class, the
  // active skills of the first tier are on offer.
  for (uint8_t s = 0; s < 51; ++s) EXPECT_EQ(gems[s], is_active(s) && is_first_tier(s) ? 2 : 0) << int(s);
  // The learned mask has one bit per skill id. The ones are widened to 64 bits before the shift
  // because ids run to 50, past the width of an int.
  build().learned = uint64_t{1} << 4 | uint64_t{1} << 2;
  const std::vector<uint8_t> learned = ask("tree_mine").find("gems")->bytes;
  EXPECT_EQ(learned[4], 1);
  EXPECT_EQ(learned[2], 1);
  EXPECT_EQ(learned[0], 2);
  slot().class_id = 2;  // with a class only the learned ones show
  const std::vector<uint8_t> classed = ask("tree_mine").find("gems")->bytes;
  EXPECT_EQ(classed[0], 0);
  EXPECT_EQ(classed[4], 1);
}

TEST_F(ClassViews, TheTreeDictionary) {
  ClassBuild& b = build();
  b.class_bonus = {2, 0, 0};
  b.bonus_ranks[kFrenzy] = 1;       // a passive: 1 + the Warrior bonus 2
  b.bonus_ranks[kRedMist] = 3;      // a keystone: 1
  b.ranks[kWhirlwind] = 2;          // an active skill: its bought ranks alone
  b.bonus_ranks[kWhirlwind] = 3;
  b.earned = 2;                     // spent 4 of 2 (a loaded build): none free, not negative
  b.ranks[kShieldBash] = 2;
  // Shown attributes are base plus bonus, capped at a byte: 1 + 1 = 2, while 250 + 10 = 260 shows
  // as 255. The base values sum to 256, far more than a level 1 player is given, and attr_free
  // still reads 0 instead of going negative.
  b.attrs = {1, 2, 3, 250};
  b.attr_bonus = {1, 0, 0, 10};
  b.runes[kWhirlwind] = 2;
  // A link or bar byte that names no skill is shown as -1, whether it is the empty marker or a
  // stray value such as 77.
  slot().links = {kArc, kNoSkill, 77, kNoSkill};
  slot().bar = {kWhirlwind, kNoSkill, kNoSkill, kShieldBash};
  slot().weapon_link = kNoSkill;
  const Value tree = ask("tree_mine");
  EXPECT_EQ(keys_of(tree), (std::vector<std::string>{"links", "weapon_link", "class", "ranks", "can", "runes",
                                                     "gems", "bonus", "free", "earned", "floors", "bar",
                                                     "town", "attrs", "attr_free", "level"}));
  const std::vector<uint8_t>& ranks = tree.find("ranks")->bytes;
  ASSERT_EQ(ranks.size(), 51u);
  EXPECT_EQ(ranks[kBloodlust], 0);  // no ranks at all: the class bonus adds nothing
  EXPECT_EQ(ranks[kFrenzy], 3);
  EXPECT_EQ(ranks[kRedMist], 1);
  EXPECT_EQ(ranks[kWhirlwind], 2);
  EXPECT_EQ(tree.find("free")->i, 0);
  EXPECT_EQ(tree.find("links")->i32, (std::vector<int32_t>{kArc, -1, -1, -1}));
  EXPECT_EQ(tree.find("bar")->i32, (std::vector<int32_t>{0, -1, -1, 4}));
  EXPECT_EQ(tree.find("weapon_link")->i, -1);
  EXPECT_EQ(tree.find("bonus")->i32, (std::vector<int32_t>{2, 0, 0}));
  EXPECT_EQ(tree.find("attrs")->i32, (std::vector<int32_t>{2, 2, 3, 255}));
  EXPECT_EQ(tree.find("runes")->bytes[kWhirlwind], 2);
  EXPECT_TRUE(tree.find("town")->b);
  EXPECT_EQ(tree.find("attr_free")->i, 0);
  // Nothing can be ranked with no point free; with points, only actives the build may take.
  for (uint8_t c : tree.find("can")->bytes) EXPECT_EQ(c, 0);
  // With 4 points spent, 10 earned leave 6 free, so the result now rests on the skill itself.
  b.earned = 10;
  // The mask is replaced, not added to, so Shield Bash drops out of it. It then cannot be raised
  // although it already holds two ranks.
  b.learned = uint64_t{1} << kWhirlwind | uint64_t{1} << kVanish;
  const std::vector<uint8_t> can = ask("tree_mine").find("can")->bytes;
  EXPECT_EQ(can[kWhirlwind], 1);
  EXPECT_EQ(can[kFrenzy], 0);
  EXPECT_EQ(can[kVanish], 1);
  EXPECT_EQ(can[kShieldBash], 0);  // not learned
  // An open field is not a town even though the floor has not changed.
  world().config.open_field = 1;
  EXPECT_FALSE(ask("tree_mine").find("town")->b);
}

TEST_F(ClassViews, LevelsFromExperience) {
  // P(59) = 10 x (1^2 + ... + 59^2) + 30 x (1 + ... + 59) = 755200.
  const std::pair<uint32_t, int64_t> cases[] = {{0, 1},   {39, 1},      {40, 2},      {139, 2},
                                                {140, 3}, {755199, 59}, {755200, 60}, {4000000000u, 60}};
  // Level L + 1 starts at P(L), so P(1) = 10 + 30 = 40 and P(2) = 10 x 5 + 30 x 3 = 140; each pair
  // of cases sits on both sides of such a threshold. Level 60 is the cap, and 4000000000 would
  // turn negative if the experience were read as a signed 32-bit number.
  for (const auto& [xp, level] : cases) {
    slot().xp = xp;
    EXPECT_EQ(ask("tree_mine").find("level")->i, level) << xp;
  }
}

TEST_F(ClassViews, BarReadinessAndCost) {
  slot().class_id = 3;
  // The last slot holds 60, beyond the last skill id. Its cooldown of 9 set below must not show
  // either: such a slot reads exactly like an empty one.
  slot().bar = {kFireBolt, kWhirlwind, kNoSkill, 60};
  slot().links = {kArc, kNoSkill, kNoSkill, kNoSkill};
  slot().cooldowns = {0, 75, 0, 9};
  slot().hidden = 75;
  slot().bloodrage = 90;
  // The resource is held in hundredths of a point, 10000 being full. The two values are one
  // hundredth apart around the cost of 1150, so affordability must be tested in hundredths: the
  // cost is displayed as 11 points both times, and 1149 would cover that.
  for (const auto& [resource, affordable] : {std::pair{1150, 1.0f}, {1149, 0.0f}}) {
    slot().resource = resource;
    const std::vector<float> kit = ask("kit_mine").f32;
    EXPECT_EQ(kit[0], 3.0f);
    EXPECT_EQ(kit[1], float(resource) / 10000.0f);
    EXPECT_EQ(kit[2], 100.0f);
    // Fire Bolt linked to Arc: 8 x 100 + 7 x 100 / 2 = 1150 hundredths, shown as 11 points.
    EXPECT_EQ(std::vector<float>(kit.begin() + 3, kit.begin() + 7),
              (std::vector<float>{float(kFireBolt), 1.0f, 11.0f, affordable}));
    // Whirlwind (cooldown 150) with 75 ticks left; 30 points.
    EXPECT_EQ(std::vector<float>(kit.begin() + 7, kit.begin() + 11),
              (std::vector<float>{0.0f, 0.5f, 30.0f, 0.0f}));
    // An empty slot, and one holding something that is not a skill.
    EXPECT_EQ(std::vector<float>(kit.begin() + 11, kit.begin() + 19),
              (std::vector<float>{-1.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(kit[19], 1.0f);
    // Half of a full length of 150 ticks, from the 75 set above.
    EXPECT_EQ(kit[20], 0.5f);
    EXPECT_EQ(std::vector<float>(kit.begin() + 24, kit.end()), (std::vector<float>{float(kArc), -1, -1, -1}));
  }
}

// ---- tree actions ----

TEST_F(ClassViews, BuildActionsAndTheirRefusals) {
  // Each want is a pair of action kind and a value that fits a byte. Learning sends the skill id.
  // A rune sends 64 x (form + 1) + skill, so skill 12 with form 2 is 192 + 12 = 204. A bind sends
  // 64 x slot + skill, with 63 for no skill: slot 9 is clamped to 3, giving 192 + 4 = 196, and
  // slot -2 to 0.
  struct Case {
    const char* method;
    std::vector<int64_t> args;
    // Empty when the call must queue nothing. Bad slots are refused by tree_link but clamped by
    // tree_bind. The link rows fit 40 + 53 x slot + skill, with 52 for no skill: slot 0 with skill
    // 24 is 64, and slot 3 with skill 99 is 40 + 159 + 52 = 251.
    std::optional<Queued> want;
  } cases[] = {
      {"tree_learn", {51}, std::nullopt},
      {"tree_learn", {-1}, std::nullopt},
      {"tree_learn", {50}, Queued{9, 50}},
      {"tree_learn", {0}, Queued{9, 0}},
      {"tree_rune", {12, 2}, Queued{9, 204}},
      {"tree_rune", {0, 0}, Queued{9, 64}},
      {"tree_rune", {12, 3}, std::nullopt},
      {"tree_rune", {51, 0}, std::nullopt},
      {"tree_rune", {-1, 1}, std::nullopt},
      {"tree_link", {4, 1}, std::nullopt},
      {"tree_link", {-1, 1}, std::nullopt},
      {"tree_link", {3, 99}, Queued{11, 251}},
      {"tree_link", {0, 24}, Queued{11, 64}},
      {"tree_link", {0, -1}, Queued{11, 92}},
      {"tree_weapon_link", {1}, Queued{11, 28}},
      {"tree_weapon_link", {99}, Queued{11, 28}},
      {"tree_weapon_link", {0}, Queued{11, 2}},
      {"tree_weapon_link", {25}, Queued{11, 15}},
      {"tree_weapon_link", {26}, Queued{11, 20}},
      {"tree_weapon_link", {38}, Queued{11, 27}},
      {"tree_bind", {9, 4}, Queued{10, 196}},
      {"tree_bind", {-2, 60}, Queued{10, 63}},
      {"tree_bind", {1, 24}, Queued{10, 88}},
      {"tree_reset", {}, Queued{11, 0}},
      {"tree_attr", {0}, Queued{11, 16}},
      {"tree_attr", {3}, Queued{11, 19}},
      {"tree_attr", {4}, std::nullopt},
      {"tree_attr", {-1}, std::nullopt},
      {"boon_reroll", {}, Queued{11, 1}},
  };
  // Weapon links share kind 11 with the reset (0), the reroll (1) and the attributes (16 to 19),
  // so their values step around those. Active skills are numbered 0 to 21 by id: the first 14 take
  // 2 to 15, the rest 20 to 27, and 28 means none. Skill 25 is number 13 and gives 15; skill 26 is
  // number 14 and jumps to 20. A passive such as 1 counts as none.
  for (const Case& c : cases) expect_action(c.method, c.args, c.want, false);
}

TEST_F(LinkedEngine, BuildActionsQueueWithoutAGame) {
  standin::ObjectPtr o = engine.create("Horde");
  // The sequence number runs from 1 to 15 and skips 0, so the reset takes 1 and the reroll 2.
  horde(o).command.last_seq = 15;
  call(o, "tree_reset");
  call(o, "boon_reroll");  // only the second is sent, numbered after the first
  // The command packs the value from bit 8 up, the kind in bits 4 to 7 and the sequence number in
  // the low four: 256 + 176 + 2 = 434.
  EXPECT_EQ(horde(o).command.code, 1 << 8 | 11 << 4 | 2);
  // A new action sets the count afresh; two calls in a row do not add up to 8.
  EXPECT_EQ(horde(o).command.repeats, 4);
  horde(o).command.last_seq = 14;
  call(o, "tree_learn", {Value::integer(3)});
  EXPECT_EQ(horde(o).command.code & 15, 15);
  call(o, "tree_learn", {Value::integer(3)});
  EXPECT_EQ(horde(o).command.code & 15, 1);  // 15 wraps to 1
  // No real key can be -1, because the hash is shifted into the non-negative range.
  EXPECT_EQ(call(o, "tree_version").i, -1);
  // Without a game even the slots and links are 0, where a running game would put -1 for empty.
  EXPECT_EQ(call(o, "kit_mine").f32, std::vector<float>(28, 0.0f));
  EXPECT_TRUE(call(o, "tree_mine").keys.empty());
  engine.destroy(o);
}

// ---- the change key ----

TEST_F(ClassViews, TreeVersionHashesTheBuildsChoices) {
  // The key's bytes in order, hashed here from the fresh build: ranks, bar, links, weapon link, class, town,
  // earned points, base attributes, rune forms, learned mask, class bonuses, a closing 0.
  std::vector<uint8_t> bytes;
  const ClassBuild& b = build();
  const PlayerSlot& s = slot();
  bytes.insert(bytes.end(), b.ranks.begin(), b.ranks.end());
  bytes.insert(bytes.end(), s.bar.begin(), s.bar.end());
  bytes.insert(bytes.end(), s.links.begin(), s.links.end());
  // The literal 1 is the town byte of the starting floor. The earned points go in low byte first.
  bytes.insert(bytes.end(), {s.weapon_link, s.class_id, 1, uint8_t(b.earned), uint8_t(b.earned >> 8)});
  bytes.insert(bytes.end(), b.attrs.begin(), b.attrs.end());
  bytes.insert(bytes.end(), b.runes.begin(), b.runes.end());
  // Eight bytes, lowest first, whatever the byte order of the machine.
  for (int i = 0; i < 8; ++i) bytes.push_back(uint8_t(b.learned >> (8 * i)));
  bytes.insert(bytes.end(), b.class_bonus.begin(), b.class_bonus.end());
  bytes.push_back(0);
  ASSERT_EQ(bytes.size(), 131u);
  uint64_t h = kFnvOffset;
  // FNV-1a: xor the byte in, then multiply, wrapping at 64 bits. The order of the two steps
  // matters to the result.
  for (uint8_t x : bytes) h = (h ^ x) * kFnvPrime;
  const int64_t base = ask("tree_version").i;
  // Dropping the lowest bit makes the hash fit a signed 64-bit integer without turning negative.
  EXPECT_EQ(base, int64_t(h >> 1));
  EXPECT_GE(base, 0);

  // The rows marked false change during play or through gear and must leave the key alone. Opening
  // the field is among them although it alters the town entry of tree_mine: the key's town byte
  // follows the floor. Two rows aim at high bytes: 258 is 0x0102, which differs from the fresh
  // build's 2 in the upper byte alone, and bit 50 lies in the seventh byte of the mask.
  struct Change {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; they reach the state
    // through the world passed in.
    void (*apply)(World&);
    bool moves;
  } changes[] = {
      {"experience", [](World& w) { w.players[0].xp = 5000; }, false},
      {"bonus ranks", [](World& w) { w.classes[0].bonus_ranks[kFrenzy] = 3; }, false},
      {"attribute bonus", [](World& w) { w.classes[0].attr_bonus[kMight] = 4; }, false},
      {"cleared floors", [](World& w) { w.classes[0].floors = 9; }, false},
      {"cooldowns", [](World& w) { w.players[0].cooldowns[1] = 40; }, false},
      {"resource", [](World& w) { w.players[0].resource = 1234; }, false},
      {"open field", [](World& w) { w.config.open_field = 1; }, false},
      {"a base rank", [](World& w) { w.classes[0].ranks[kArc] = 1; }, true},
      {"the bar", [](World& w) { w.players[0].bar[2] = kArc; }, true},
      {"a link", [](World& w) { w.players[0].links[3] = kArc; }, true},
      {"the weapon link", [](World& w) { w.players[0].weapon_link = kArc; }, true},
      {"the class", [](World& w) { w.players[0].class_id = 3; }, true},
      {"the town flag", [](World& w) { w.floor = 4; }, true},
      {"earned points", [](World& w) { w.classes[0].earned = 258; }, true},
      {"a base attribute", [](World& w) { w.classes[0].attrs[kArcana] = 1; }, true},
      {"a rune form", [](World& w) { w.classes[0].runes[kVanish] = 1; }, true},
      {"the learned mask", [](World& w) { w.classes[0].learned |= uint64_t{1} << 50; }, true},
      {"a class bonus", [](World& w) { w.classes[0].class_bonus[2] = 1; }, true},
  };
  // A full copy, put back after each row, so that each change is measured against the same base
  // and not on top of the earlier ones.
  const World saved = world();
  for (const Change& c : changes) {
    c.apply(world());
    EXPECT_EQ(ask("tree_version").i != base, c.moves) << c.what;
    world() = saved;
  }
}

// A build with a different value in every byte of the key, so a field read out of order or a multi-byte
// value in the wrong byte order shows; the bytes are laid out here from the values set.
TEST_F(ClassViews, TreeVersionOfABuildWithEveryFieldSet) {
  ClassBuild& b = build();
  PlayerSlot& s = slot();
  std::vector<uint8_t> ranks(kSkillCount), runes(kSkillCount);
  for (size_t k = 0; k < kSkillCount; ++k) {
    // The two patterns have different periods, ranks 1 to 5 and rune forms 0 to 2, so swapping the
    // two blocks changes the hash. Skill 7 gets rank 3 and form 1.
    ranks[k] = uint8_t(k % 5 + 1);
    runes[k] = uint8_t(k % 3);
    b.ranks[k] = ranks[k];
    b.runes[k] = runes[k];
  }
  s.bar = {24, 25, 26, 28};
  s.links = {29, 30, 255, 12};
  s.weapon_link = 36;
  s.class_id = 2;
  b.earned = 0x1234;
  b.attrs = {1, 2, 3, 4};
  // The value is chosen for its eight distinct bytes, not as a plausible set of skills; lowest
  // first they are 8, 7, 6 down to 1.
  b.learned = 0x0102030405060708ull;
  b.class_bonus = {9, 10, 11};
  // Rebuilds the expected key for either town byte. The size check is an EXPECT because an ASSERT
  // cannot be used in a function that returns a value.
  auto key = [&](uint8_t town) {
    std::vector<uint8_t> bytes = ranks;
    bytes.insert(bytes.end(), {24, 25, 26, 28, 29, 30, 255, 12, 36, 2, town, 0x34, 0x12, 1, 2, 3, 4});
    bytes.insert(bytes.end(), runes.begin(), runes.end());
    bytes.insert(bytes.end(), {8, 7, 6, 5, 4, 3, 2, 1, 9, 10, 11, 0});
    EXPECT_EQ(bytes.size(), 131u);
    uint64_t h = kFnvOffset;
    for (uint8_t x : bytes) h = (h ^ x) * kFnvPrime;
    return int64_t(h >> 1);
  };
  EXPECT_EQ(ask("tree_version").i, key(1));
  // Moving off the town floor must change the one town byte and nothing else.
  world().floor = 7;
  EXPECT_EQ(ask("tree_version").i, key(0));
}

// ---- zones ----

Zone zone(uint8_t kind, uint8_t owner) {
  Zone z;
  z.kind = kind;
  z.owner = owner;
  return z;
}

TEST_F(ClassViews, ZonesAsFloats) {
  EXPECT_TRUE(ask("zones_live").f32.empty());
  Zone trap = zone(kZoneTrap, 2);
  // Positions and speeds are fixed point, 256 to the pixel: 100 x 256 + 128 reads as 100.5, and a
  // speed of -512 as -2.
  trap.x = 100 * 256 + 128;
  trap.y = -3 * 256;
  trap.life = 600;
  trap.age = 12;
  Zone skeleton = zone(kZoneSkeleton, 0);
  skeleton.health = 12;
  skeleton.timer = 5;
  skeleton.side = 3;
  skeleton.vx = -512;
  skeleton.vy = 128;
  skeleton.life = 360;
  Zone wraith = zone(kZoneWraith, 0);
  wraith.timer = 20;
  wraith.side = 1;
  Zone spin = zone(kZoneSpin, 0);
  spin.skill = kWhirlwind;
  world().zones = {trap, skeleton, wraith, spin};
  world().classes[0].runes[kWhirlwind] = 1;  // Cyclone: a wider spin
  const std::vector<float> f = ask("zones_live").f32;
  ASSERT_EQ(f.size(), 4u * 13);
  // Each zone takes 13 floats: kind, size, whether it is the viewer's own, x, y, life, age, x and
  // y speed, a count, timer, side and health fill. The count is what remains until the timer's
  // reset: 18 - 5 = 13 for the skeleton, 27 - 20 = 7 for the wraith. Kinds without health show a
  // fill of 1.
  auto group = [&f](size_t i) { return std::vector<float>(f.begin() + 13 * i, f.begin() + 13 * (i + 1)); };
  // A trap's size is 16 (not its burst radius of 50), a skeleton's 36.
  EXPECT_EQ(group(0), (std::vector<float>{4, 16, 0, 100.5f, -3, 600, 12, 0, 0, 0, 0, 0, 1}));
  // In town, an owner without minion health: full health 100 x 3 x 12 / 100 = 36.
  EXPECT_EQ(group(1), (std::vector<float>{10, 36, 1, 0, 0, 360, 0, -2, 0.5f, 13, 5, 3, 12.0f / 36.0f}));
  EXPECT_EQ(group(2), (std::vector<float>{11, 26, 1, 0, 0, 0, 0, 0, 0, 7, 20, 1, 1}));
  // The rune form widens the spin from 64 to 80, read from the owner's build at the time of the
  // call and not stored in the zone.
  EXPECT_EQ(group(3)[1], 80.0f);
  world().classes[0].runes[kWhirlwind] = 0;
  EXPECT_EQ(ask("zones_live").f32[13 * 3 + 1], 64.0f);

  // Full health rises with the floor's mob hits and the owner's minion health; the fill stays within 0..1.
  world().floor = 2;  // base (3 x 130 + 50) / 100 = 4: 48
  EXPECT_EQ(ask("zones_live").f32[13 + 12], 12.0f / 48.0f);
  // Back in town, so the next full health follows from the gear alone: 60 of 54 must show as 1,
  // not more.
  world().floor = 0;
  world().gear[0].minion_health = 50;  // 150 x 3 x 12 / 100 = 54
  world().zones[1].health = 60;
  EXPECT_EQ(ask("zones_live").f32[13 + 12], 1.0f);
  world().zones[1].health = -5;
  EXPECT_EQ(ask("zones_live").f32[13 + 12], 0.0f);
  world().zones[1].timer = 30;  // past the reset: no negative count
  EXPECT_EQ(ask("zones_live").f32[13 + 9], 0.0f);

  // 64 zones of 13 floats each make 832, so a full list is sent without cutting any off.
  world().zones.assign(kMaxZones, trap);
  EXPECT_EQ(ask("zones_live").f32.size(), 832u);
}

TEST_F(ClassViews, AZoneOfNoPlayerFailsTheCall) {
  // Player slots run from 0 to 5, so owner 6 is the first one out of range.
  world().zones = {zone(kZoneTrap, 6)};
  // Clearing first makes e[0] below the error of this call and not one left from earlier.
  engine.clear_errors();
  EXPECT_FALSE(engine.call(node, "zones_live", {}).ok());
  const std::vector<standin::ErrorLine> e = engine.take_errors();
  ASSERT_FALSE(e.empty());
  EXPECT_NE(e[0].message.find("zone owner out of range"), std::string::npos) << e[0].message;
  // The failure leaves nothing behind: once the zone is gone the same call succeeds.
  world().zones.clear();
  EXPECT_TRUE(engine.call(node, "zones_live", {}).ok());
}

// ---- skill effects ----

GameEvent event(uint32_t tick, uint8_t kind, int32_t a, int32_t b, uint8_t player, uint8_t aux) {
  // The helper takes the kind second while the struct holds it last. The fixed position 512, -256
  // comes out as 2, -1 in every group below.
  return GameEvent{tick, 512, -256, a, b, player, aux, kind};
}

TEST_F(ClassViews, SkillEffectsNewestFirst) {
  World& w = world();
  // Starting the game may have recorded events of its own, which would shift the expected groups.
  w.events.clear();
  w.tick = 10;
  const GameEvent events[] = {
      event(5, FX_SKILL_BLAST, 50, 26, 0, 26),      // age 5: where the walk stops
      event(8, FX_SKILL_CONE, 512, -768, 1, 24),    // a and b in pixels
      event(8, FX_BURST, 1, 1, 0, 0),               // the general effect list's
      event(9, FX_FLARE, 1, 1, 0, 0),               // skipped as well
      event(10, FX_REACTION, 0x003, 1, 3, 9),       // another player's, but reaction of slot 0
      event(10, FX_LEARN, 24, 0, kNoPlayer, 7),     // no auxiliary shown
      event(12, FX_SKILL_LINE, 256, 256, 0, 2),     // a later tick counts as age 0
  };
  for (const GameEvent& e : events) w.events.push(e);
  auto fx = [this](int32_t max_age) { return ask("skill_fx", {Value::integer(max_age)}).f32; };
  EXPECT_TRUE(fx(-1).empty());
  // A group is kind, age, x, y, a, b, own and auxiliary. For the line, a and b are a position and
  // divided by 256; for the others in this list they are plain numbers. The reaction keeps just
  // the low byte of a and shows -1 for its auxiliary.
  EXPECT_EQ(fx(0), (std::vector<float>{FX_SKILL_LINE, 0, 2, -1, 1, 1, 1, 2,             //
                                       FX_LEARN, 0, 2, -1, 24, 0, 0, -1,                //
                                       FX_REACTION, 0, 2, -1, 3, 1, 1, -1}));
  const std::vector<float> three = fx(2);
  ASSERT_EQ(three.size(), 4u * 8);
  EXPECT_EQ(std::vector<float>(three.begin() + 24, three.end()),
            (std::vector<float>{FX_SKILL_CONE, 2, 2, -1, 2, -3, 0, 24}));
  // An age limit of 4 still leaves out the blast, whose age is 5.
  EXPECT_EQ(fx(4).size(), 4u * 8);
  const std::vector<float> all = fx(1000);
  // Seven events were pushed; the burst and the flare do not belong to this list, which leaves
  // five.
  ASSERT_EQ(all.size(), 5u * 8);
  EXPECT_EQ(std::vector<float>(all.begin() + 32, all.end()),
            (std::vector<float>{FX_SKILL_BLAST, 5, 2, -1, 50, 26, 1, 26}));
  // The walk stops at the first event too old, even when an older entry of the ring is young again.
  w.events.clear();
  w.events.push(event(10, FX_SKILL_BLAST, 1, 1, 0, 0));
  w.events.push(event(4, FX_SKILL_BLAST, 2, 2, 0, 0));
  w.events.push(event(10, FX_SKILL_BLAST, 3, 3, 0, 0));
  const std::vector<float> newest = fx(1);
  ASSERT_EQ(newest.size(), 8u);
  EXPECT_EQ(newest[4], 3.0f);
  // A reaction whose marking slot is another one is not ours.
  w.events.clear();
  // A reaction's a packs two values: 0x203 is reaction 3 in the low byte, marked by slot 2 in the
  // next. It is ours if either that slot or the player byte is our own.
  w.events.push(event(10, FX_REACTION, 0x203, 1, 0, 9));
  EXPECT_EQ(fx(0)[6], 1.0f);  // the player byte is ours
  w.events.clear();
  w.events.push(event(10, FX_REACTION, 0x203, 1, 4, 9));
  EXPECT_EQ(fx(0)[6], 0.0f);
}

TEST_F(ClassViews, PartyClasses) {
  slot().class_id = 2;
  slot().bloodrage = 30;
  // An entry holds the class in its low bits and adds 32 for bloodrage: 32 + 2 = 34. Hidden adds
  // 16 more, hence the 50 below.
  EXPECT_EQ(ask("party_classes").i32, (std::vector<int32_t>{34, 0, 0, 0, 0, 0}));
  slot().hidden = 1;
  world().players[4].class_id = 3;
  EXPECT_EQ(ask("party_classes").i32, (std::vector<int32_t>{50, 0, 0, 0, 3, 0}));
}

TEST_F(LinkedEngine, DrawingViewsWithoutAGame) {
  standin::ObjectPtr o = engine.create("Horde");
  EXPECT_TRUE(call(o, "zones_live").f32.empty());
  EXPECT_TRUE(call(o, "party_classes").i32.empty());
  EXPECT_TRUE(call(o, "skill_fx", {Value::integer(30)}).f32.empty());
  // The argument does not fit 32 bits, and that is refused even on a node without a game, where a
  // valid age just gives an empty list.
  EXPECT_FALSE(engine.call(o, "skill_fx", {Value::integer(int64_t(1) << 40)}).ok());
  engine.take_errors();
  engine.destroy(o);
}

}  // namespace
}  // namespace zun
