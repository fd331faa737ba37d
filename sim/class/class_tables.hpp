/*
 * Holds the compile-time tables of the class system and the id tests built on them. Enum values
 * double as row numbers, so a skill id finds its row in kSkills, that row names a school in
 * kSchools, and the school names the class. Rune forms are the exception: their rows carry a skill
 * id and are found by searching. Masks with one bit per skill id answer whether a skill is active,
 * first tier or elemental, and the other code relies on them agreeing with the rows.
 */
#pragma once
// The constant tables of the classes: classes, schools, skills, rune forms, gem kinds and attributes.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace zun {

// Lies above every real id, so the id tests below reject it without a special case. It pads the
// school lists and marks empty board slots.
inline constexpr uint8_t kNoSkillId = 255;  // no skill (also no school row)
// Must stay equal to kNoSkillId, because the skill rows write one shared alias for both.
inline constexpr uint8_t kNoElement = 255;
inline constexpr uint32_t kNoColour = 0xFFFFFFFFu;  // a skill without its own colour uses its school's
// Sizes kSkills and the per-skill arrays of ClassBuild. The ids must also stay below 64 to fit the
// skill masks, and below 64 for the two-bit rune pack to fit 128 bits.
inline constexpr int kSkillCount = 51;
inline constexpr int kClassCount = 3;
inline constexpr int kSchoolCount = 9;
inline constexpr int kGemKinds = 12;
inline constexpr int kAttributeCount = 4;
// One row for each active skill, so it has to equal kActiveCount.
inline constexpr int kRuneRows = 22;

enum class Resource : uint8_t { Rage = 0, Energy = 1, Mana = 2 };
// Repeats in the rows what kActiveMask and the id range of the keystones say; the tests below read
// those, not this kind, so a skill that changes kind needs both edited.
enum class SkillKind : uint8_t { Active = 0, Passive = 1, Keystone = 2 };

// Element numbers of the skills and boons.
namespace elem {
// Used as bit positions by skill_group_mask, so each number has to be distinct and below 32.
inline constexpr uint8_t Fire = 0, Frost = 1, Storm = 2, Venom = 3, Blood = 4, Shadow = 5, Earth = 6, Life = 7,
                         Bone = 8;
}

// Each value is the row number in kSchools. Three schools in a row belong to one class, in the
// order of kClasses.
enum School : uint8_t {
  kBerserker = 0, kGuardian, kWarlord, kAssassin, kTrickster, kPoisoner, kElementalist, kDruid, kNecromancer,
};

// Skill ids by name.
enum SkillId : uint8_t {
  // Each value is a row number in kSkills, an index into the build's arrays and a bit position in
  // the masks, so inserting an id in the middle shifts all of them. Keystones fill the end from 42
  // on, in school order, and the range tests below depend on that.
  kWhirlwind = 0, kBloodlust, kBloodrage, kFrenzy,
  kShieldBash, kIronSkin, kRallyingCry, kFortitude,
  kCharge, kWeaponMaster, kSunder, kWarpath,
  kVanish, kAmbush, kShadowstep, kLethality,
  kBladeTrap, kSharpBlades, kSmokeBomb, kEvasion,
  kVenomFan, kEnvenom, kPlagueFlask, kToxicity,
  kFireBolt, kFrostCone, kArc, kAttunement, kMeteor, kBlizzard, kThunderstorm, kFrostbite,
  kEntangle, kManaFlow, kGrove, kThorns,
  kRaiseDead, kBoneArmy, kSummonWraiths, kDarkPact, kHardenedBones, kGraveBond,
  kRedMist, kUnbreakable, kJuggernaut, kShadowDance, kMinefield, kPandemic, kArchmage, kWildheart, kLich,
};

// Row numbers in kGems and indices into a bar slot's gem counts. slot_rune_form reads the last two
// to choose a rune form.
enum GemKind : uint8_t {
  kGemPower = 0, kGemSwift, kGemThrift, kGemWider, kGemEcho, kGemLeech,
  kGemFrost, kGemFire, kGemVenom, kGemStorm, kGemRune1, kGemRune2,
};

// Row numbers in kAttributes and indices into the build's attrs and attr_bonus.
enum Attribute : uint8_t { kMight = 0, kAgility = 1, kVigorAttr = 2, kArcana = 3 };

// Rows count from 0 but class ids from 1, so class id c is row c - 1. The schools are row numbers
// in kSchools.
struct ClassRow {
  std::string_view name;
  std::string_view text;
  std::array<uint8_t, 3> schools;
  uint32_t colour;
  Resource resource;
};

struct SchoolRow {
  std::string_view name;
  std::string_view text;
  std::array<uint8_t, 9> skills;  // the school's skill list in order, padded with kNoSkillId
  // Counts the real entries, keystone included. Loops must stop here, since the padding is not a
  // valid skill index.
  uint8_t skill_count;
  uint32_t colour;
  // One-based, so effective_rank subtracts 1 before indexing class_bonus.
  uint8_t class_id;  // 1..3
};

// The rows are filled by position, so a field added or moved here has to be matched in every row
// of kSkills. A row does not store its own id; its place in the table is the id.
struct SkillRow {
  std::string_view name;
  uint8_t school;
  uint8_t tier;  // 0 first tier, 1 second tier, 2 keystone
  SkillKind kind;
  uint8_t cost;       // whole resource points, 0 for passives and keystones
  uint16_t cooldown;  // ticks, 0 for passives and keystones
  uint32_t colour;    // kNoColour: the school's colour
  uint8_t element;    // kNoElement: none
  std::string_view per_rank;
  // Display text only. Numbers quoted in it are repeated in code: Juggernaut's 40% more weapon
  // damage is also the 40 in keystone_weapon_pct, so a balance change has to touch both.
  std::string_view text;
};

// form1 belongs to rune value 1 and form2 to value 2. Value 0 is the plain skill and has no text
// here.
struct RuneRow {
  uint8_t skill;
  std::string_view form1;
  std::string_view form1_text;
  std::string_view form2;
  std::string_view form2_text;
};

struct GemRow {
  std::string_view name;
  std::string_view text;
};

// The labels are templates: Arcana with 5 and 2 fills its long label as "+5% skill power, +2%
// regen".
struct AttributeRow {
  std::string_view name;
  std::string_view short_label;  // "{}" takes `per_point`
  std::string_view long_label;   // "{}" takes `per_point`, then `per_point2`
  uint8_t per_point;
  uint8_t per_point2;  // 0 when the long label has a single value
};

// The school numbers here and the class ids in kSchools describe the same link from both ends and
// have to agree: row 1 lists schools 3, 4 and 5, and those three rows carry class id 2.
inline constexpr std::array<ClassRow, kClassCount> kClasses = {{
    {"Warrior", "Steel and fury up close. Rage builds as you hit and get hit.", {0, 1, 2}, 0xE0573A,
     Resource::Rage},
    {"Rogue", "Strike from the shadows, poison and trap the horde.", {3, 4, 5}, 0x9C8CD8, Resource::Energy},
    {"Wizard", "The elements, the wild and the dead, paid in mana.", {6, 7, 8}, 0x5FA8FF, Resource::Mana},
}};

namespace class_rows {
// Short aliases that keep the rows readable. They sit in a namespace of their own so that single
// letters do not spread through zun; only the two tables are brought out by the using lines below
// it. N stands in for a missing skill and a missing element alike.
inline constexpr uint8_t N = kNoSkillId;
inline constexpr SkillKind A = SkillKind::Active;
inline constexpr SkillKind P = SkillKind::Passive;
inline constexpr SkillKind K = SkillKind::Keystone;
inline constexpr uint32_t C0 = kNoColour;

// Rows follow the School enum. Each list ends with the school's keystone, and its order is free of
// the id order: the Necromancer puts skill 40 between 37 and 38. Only the Elementalist fills all
// nine places and has no padding.
inline constexpr std::array<SchoolRow, kSchoolCount> kSchools = {{
    {"Berserker", "Spin through the horde and heal from the carnage.", {0, 1, 2, 3, 42, N, N, N, N}, 5,
     0xE0463A, 1},
    {"Guardian", "Shield and rally: you and your party stay standing.", {4, 5, 6, 7, 43, N, N, N, N}, 5,
     0xE2B64C, 1},
    {"Warlord", "Charge in and split the ground in front of you.", {8, 9, 10, 11, 44, N, N, N, N}, 5, 0xE8873A,
     1},
    {"Assassin", "Vanish, step through shadows, and strike first.", {12, 13, 14, 15, 45, N, N, N, N}, 5,
     0xA98CE6, 2},
    {"Trickster", "Traps and smoke: the horde walks into your plans.", {16, 17, 18, 19, 46, N, N, N, N}, 5,
     0x4CC6B4, 2},
    {"Poisoner", "Knives and flasks of venom that keep on hurting.", {20, 21, 22, 23, 47, N, N, N, N}, 5,
     0xB8E04A, 2},
    {"Elementalist", "Fire that burns, frost that holds, lightning that leaps.",
     {24, 25, 26, 27, 28, 29, 30, 31, 48}, 9, 0xFFA54A, 3},
    {"Druid", "Vines that hold the horde, a grove that heals, thorns that bite back.",
     {32, 33, 34, 35, 49, N, N, N, N}, 5, 0x5EC45A, 3},
    {"Necromancer", "Raise an army: skeletons at your side and wraiths that strike from afar.",
     {36, 37, 40, 38, 39, 41, 50, N, N}, 7, 0x9EE6C8, 3},
}};

// Rows must follow the SkillId enum exactly, since nothing in a row would reveal a swap. Passives
// and keystones have zero cost and cooldown. Every active skill carries an element, and so do two
// passives, Envenom and Thorns, which is the set kElementMask spells out. The Elementalist's
// active skills bring their own colours; the other rows fall back to the school's.
inline constexpr std::array<SkillRow, kSkillCount> kSkills = {{
    {"Whirlwind", kBerserker, 0, A, 30, 150, C0, elem::Blood, "+20% power", "Spin, cutting everything around you"},
    {"Bloodlust", kBerserker, 0, P, 0, 0, C0, N, "+0.1% of damage healed", "You heal from the damage you deal"},
    {"Bloodrage", kBerserker, 1, A, 25, 450, C0, elem::Blood, "+6% damage",
     "6 s of more damage and attack speed; you take more"},
    {"Frenzy", kBerserker, 1, P, 0, 0, C0, N, "+6% attack speed", "Faster attacks"},
    {"Shield Bash", kGuardian, 0, A, 20, 90, C0, elem::Earth, "+20% power",
     "Bash ahead, knocking mobs back and dazing them"},
    {"Iron Skin", kGuardian, 0, P, 0, 0, C0, N, "-5% damage taken", "You take less damage"},
    {"Rallying Cry", kGuardian, 1, A, 40, 360, C0, elem::Life, "+20% power", "Heals you and every ally near you"},
    {"Fortitude", kGuardian, 1, P, 0, 0, C0, N, "+12 max HP", "More max HP"},
    {"Charge", kWarlord, 0, A, 20, 120, C0, elem::Earth, "+20% power", "Rush ahead, bowling mobs aside"},
    {"Weapon Master", kWarlord, 0, P, 0, 0, C0, N, "+8% weapon damage", "Your weapon hits harder"},
    {"Sunder", kWarlord, 1, A, 30, 180, C0, elem::Earth, "+20% power", "A shockwave that splits the ground ahead"},
    {"Warpath", kWarlord, 1, P, 0, 0, C0, N, "+4% move speed", "You move faster"},
    {"Vanish", kAssassin, 0, A, 40, 300, C0, elem::Shadow, "+20% power",
     "Mobs lose you; your next hit strikes from the shadows"},
    {"Ambush", kAssassin, 0, P, 0, 0, C0, N, "+50% ambush damage",
     "Hits from stealth and on sleeping mobs deal more"},
    {"Shadowstep", kAssassin, 1, A, 30, 150, C0, elem::Shadow, "+20% power",
     "Step through the shadows and strike where you land"},
    {"Lethality", kAssassin, 1, P, 0, 0, C0, N, "+5% crit chance", "Your weapon hits can crit for double"},
    {"Blade Trap", kTrickster, 0, A, 30, 60, C0, elem::Blood, "+20% power",
     "A trap at your feet that bursts on the first mob"},
    {"Sharp Blades", kTrickster, 0, P, 0, 0, C0, N, "+15% damage", "Trickster skills deal more"},
    {"Smoke Bomb", kTrickster, 1, A, 35, 300, C0, elem::Shadow, "+20% power", "A cloud that slows mobs and hides you"},
    {"Evasion", kTrickster, 1, P, 0, 0, C0, N, "-10% dodge cooldown", "Dodge more often"},
    {"Venom Fan", kPoisoner, 0, A, 15, 20, C0, elem::Venom, "+20% power", "A fan of poisoned knives"},
    {"Envenom", kPoisoner, 0, P, 0, 0, C0, elem::Venom, "+0.3 s of poison", "Your weapon hits poison"},
    {"Plague Flask", kPoisoner, 1, A, 30, 210, C0, elem::Venom, "+20% power",
     "A flask that bursts into a pool of poison"},
    {"Toxicity", kPoisoner, 1, P, 0, 0, C0, N, "+20% damage", "Poisoner skills and poison deal more"},
    {"Fire Bolt", kElementalist, 0, A, 8, 12, 0xFF7A2A, elem::Fire, "+20% power",
     "A bolt of fire that bursts and burns"},
    {"Frost Cone", kElementalist, 0, A, 10, 18, 0x9FE8FF, elem::Frost, "+20% power",
     "A blast of cold that chills everything ahead"},
    {"Arc", kElementalist, 0, A, 7, 12, 0x7FB4FF, elem::Storm, "+20% power", "Lightning that leaps from mob to mob"},
    {"Attunement", kElementalist, 0, P, 0, 0, C0, N, "+10% damage",
     "Elementalist skills and their burns deal more"},
    {"Meteor", kElementalist, 1, A, 35, 210, 0xFF7A2A, elem::Fire, "+20% power", "Calls a meteor down where you aim"},
    {"Blizzard", kElementalist, 1, A, 40, 300, 0x9FE8FF, elem::Frost, "+20% power", "A storm of ice where you aim"},
    {"Thunderstorm", kElementalist, 1, A, 40, 330, 0x7FB4FF, elem::Storm, "+20% power",
     "Lightning strikes the mobs around you"},
    {"Frostbite", kElementalist, 1, P, 0, 0, C0, N, "+8% damage", "Chilled mobs take more damage from you"},
    {"Entangle", kDruid, 0, A, 25, 240, C0, elem::Life, "+20% power",
     "Vines burst up where you aim, holding and cutting"},
    {"Mana Flow", kDruid, 0, P, 0, 0, C0, N, "+15% mana regen", "Faster mana regen"},
    {"Grove", kDruid, 1, A, 40, 450, C0, elem::Life, "+20% power",
     "A ring of living light at your feet that heals everyone in it"},
    {"Thorns", kDruid, 1, P, 0, 0, C0, elem::Life, "+thorn damage", "Mobs that hit you are cut by thorns"},
    {"Raise Dead", kNecromancer, 0, A, 40, 450, C0, elem::Bone, "+20% power", "Skeletons rise to fight beside you"},
    {"Bone Army", kNecromancer, 0, P, 0, 0, C0, N, "+1 skeleton at ranks 2 and 4", "Raise Dead calls more skeletons"},
    {"Summon Wraiths", kNecromancer, 1, A, 45, 600, C0, elem::Bone, "+20% power",
     "Two wraiths circle you, striking mobs from afar"},
    {"Dark Pact", kNecromancer, 1, P, 0, 0, C0, N, "+15% minion damage", "Your minions hit harder"},
    {"Hardened Bones", kNecromancer, 0, P, 0, 0, C0, N, "+25% minion health", "Your skeletons have more health"},
    {"Grave Bond", kNecromancer, 1, P, 0, 0, C0, N, "+2% health a second",
     "Your skeletons knit themselves back together"},
    {"Red Mist", kBerserker, 2, K, 0, 0, C0, N, "One rank: a keystone",
     "The closer to death, the harder you hit: +1% damage for every 2% of your HP missing (up to +45%). You "
     "have 15% less max HP"},
    {"Unbreakable", kGuardian, 2, K, 0, 0, C0, N, "One rank: a keystone",
     "You take 35% less damage, but you can't dodge"},
    {"Juggernaut", kWarlord, 2, K, 0, 0, C0, N, "One rank: a keystone",
     "Your weapon hits deal 40% more, but you attack 20% slower"},
    {"Shadow Dance", kAssassin, 2, K, 0, 0, C0, N, "One rank: a keystone",
     "A kill with your weapon slips you back into the shadows for half a second, so the next hit ambushes. You "
     "have 25% less max HP"},
    {"Minefield", kTrickster, 2, K, 0, 0, C0, N, "One rank: a keystone",
     "Up to 8 Blade Traps at once and Trickster skills deal 30% more, but your weapon deals 40% less"},
    {"Pandemic", kPoisoner, 2, K, 0, 0, C0, N, "One rank: a keystone",
     "When a poisoned mob dies, its poison leaps to the nearest mob. Your weapon deals 30% less"},
    {"Archmage", kElementalist, 2, K, 0, 0, C0, N, "One rank: a keystone",
     "50% more skill power, but every skill costs twice the mana"},
    {"Wildheart", kDruid, 2, K, 0, 0, C0, N, "One rank: a keystone",
     "Thorns cut four times as deep and you take 15% less damage, but your mana comes back half as fast"},
    {"Lich", kNecromancer, 2, K, 0, 0, C0, N, "One rank: a keystone",
     "One more skeleton and your minions hit 40% harder, but your weapon deals half"},
}};
}  // namespace class_rows
using class_rows::kSchools;
using class_rows::kSkills;

// Each active skill appears once. rune_row compares the skill field, so the order does not matter
// for lookups, but a second row for the same skill would never be found.
inline constexpr std::array<RuneRow, kRuneRows> kRunes = {{
    {kWhirlwind, "Cyclone", "A wider spin that drags mobs in instead of throwing them out", "Bloodspin",
     "Each cut heals you 1 HP for every mob it hits (up to 3)"},
    {kBloodrage, "Cold Fury", "Half the extra damage, but you take no more than usual", "Battle Trance",
     "Lasts 8.5 s instead of 6"},
    {kShieldBash, "Bulwark", "Bash all around you instead of ahead", "Shield Throw",
     "Hurl the shield in a line that hits everything on its way"},
    {kRallyingCry, "War Cry", "Half the heal, but every mob near you is stunned for 1.5 s", "Second Wind",
     "Heals only you, for twice as much"},
    {kCharge, "Leap", "Nothing on the way is hit; you land in a slam that hits 50% harder", "Trample",
     "Everything you bowl aside is stunned for 1.5 s"},
    {kSunder, "Shatter", "A short crack that hits twice as hard", "Fissures",
     "Three cracks fanned out, each 70% as strong"},
    {kVanish, "Lingering Shadows", "Stealth lasts twice as long", "Smoke and Mirrors",
     "Vanish in a burst of blades that cuts everything near you"},
    {kShadowstep, "Far Step", "Step twice as far", "Assassinate",
     "Strike only the nearest mob where you land, for triple"},
    {kBladeTrap, "Cluster Traps", "Lay three traps at once, each half as strong", "Spring Trap",
     "No bleed; the trap flings mobs away and stuns them"},
    {kSmokeBomb, "Choking Gas", "The smoke poisons what's inside", "Thick Smoke",
     "A cloud half again as wide that lasts half again as long"},
    {kVenomFan, "Knife Ring", "Knives fly out all around you, a shorter way", "Deadly Fan",
     "A narrow, long fan whose poison lasts twice as long"},
    {kPlagueFlask, "Volatile Flask", "No pool: the flask bursts for heavy damage and poison", "Lingering Plague",
     "The pool lasts twice as long"},
    {kFireBolt, "Fire Spray", "Three bolts fanned out, each half as strong", "Inferno Bolt",
     "A slower bolt with a wider burst and a burn twice as long"},
    {kFrostCone, "Frost Nova", "A ring of cold all around you", "Ice Lance",
     "A long lance of ice that hits twice as hard and chills less"},
    {kArc, "Fork", "Three more leaps, each 70% as strong", "Overcharge", "Only two leaps, each twice as strong"},
    {kMeteor, "Meteor Shower", "Three smaller meteors fall around the mark", "Comet",
     "A meteor of ice: it chills instead of burning"},
    {kBlizzard, "Ice Storm", "The storm follows you", "Hailstorm", "Half as wide, twice as hard"},
    {kThunderstorm, "Eye of the Storm", "The storm stays where you aim and strikes faster", "Static Field",
     "Every strike also chills"},
    {kEntangle, "Strangling Vines", "Twice the damage, half as long", "Overgrowth", "Vines half again as wide"},
    {kGrove, "Thorn Grove", "The grove also cuts mobs inside it", "Bloom",
     "One big heal to everyone near you, no grove"},
    {kRaiseDead, "Bone Giant", "One huge skeleton: triple health, much harder hits", "Corpse Explosion",
     "A skeleton that falls or crumbles bursts, hurting mobs near it"},
    {kSummonWraiths, "Soul Siphon", "Each wraith hit heals you 1 HP", "Banshee",
     "Wraith shots chill the mob they hit"},
}};

// Rows follow the GemKind enum, so the two rune gems stay last.
inline constexpr std::array<GemRow, kGemKinds> kGems = {{
    {"Power", "+25% damage and healing"},
    {"Swift", "20% shorter cooldown"},
    {"Thrift", "Costs 25% less Focus"},
    {"Wider", "+30% to every area it hits"},
    {"Echo", "Echoes itself at 40% where it lands"},
    {"Leech", "Its hits heal you"},
    {"Frost", "Hits chill (Frost essence)"},
    {"Fire", "Hits burn (Fire essence)"},
    {"Venom", "Hits poison (Venom essence)"},
    {"Storm", "Hits arc to a mob nearby (Storm essence)"},
    {"Rune I", "Takes its first rune form"},
    {"Rune II", "Takes its second rune form"},
}};

// Rows follow the Attribute enum. Only Arcana has a second value, and only its long label has a
// second placeholder to take it.
inline constexpr std::array<AttributeRow, kAttributeCount> kAttributes = {{
    {"Might", "+{}% WEAPON", "+{}% weapon damage", 5, 0},
    {"Agility", "+{}% ATK SPEED", "+{}% attack speed", 3, 0},
    {"Vigor", "+{} MAX HP", "+{} max HP", 10, 0},
    {"Arcana", "+{}% SKILLS", "+{}% skill power, +{}% regen", 5, 2},
}};

// Skill sets as masks by skill id.
constexpr uint64_t skill_bits(std::initializer_list<uint8_t> ids) {
  // The one is widened to 64 bits before the shift because ids go past 31. Ids must be below 64;
  // {0, 2} gives binary 101, and a repeated id changes nothing.
  uint64_t m = 0;
  for (uint8_t s : ids) m |= uint64_t{1} << s;
  return m;
}
// Listed by hand and has to match the rows marked active in kSkills. Casting, buying ranks and
// folding in rune forms all go through this mask, so a skill left out can do none of them.
inline constexpr uint64_t kActiveMask =
    skill_bits({0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 25, 26, 28, 29, 30, 32, 34, 36, 38});
// Worked out from the tier column at compile time, so it follows the table by itself. Passives of
// the first tier are included; keystones, at tier 2, are not.
inline constexpr uint64_t kFirstTierMask = [] {
  uint64_t m = 0;
  for (int s = 0; s < kSkillCount; ++s)
    if (kSkills[s].tier == 0) m |= uint64_t{1} << s;
  return m;
}();
// Written by hand, unlike the tier mask: a passive that gains an element in kSkills has to be
// added here as well.
inline constexpr uint64_t kElementMask = kActiveMask | skill_bits({kEnvenom, kThorns});
// The same ids as the range test in is_keystone, in mask form.
inline constexpr uint64_t kKeystoneMask = skill_bits({42, 43, 44, 45, 46, 47, 48, 49, 50});
inline constexpr int kActiveCount = 22;

// The bound is tested before the shift, since shifting a 64-bit value by 64 or more is undefined
// and callers do pass 255.
constexpr bool is_active(uint32_t s) { return s < kSkillCount && ((kActiveMask >> s) & 1) != 0; }
constexpr bool is_first_tier(uint32_t s) { return s < kSkillCount && ((kFirstTierMask >> s) & 1) != 0; }
// Relies on the keystones being the last ids, with no other skill from 42 upwards.
constexpr bool is_keystone(uint32_t s) { return s >= 42 && s < kSkillCount; }
// Does not check the upper end: an id past the table also gets 1, so callers test the id first, as
// can_rank does with is_active.
constexpr uint8_t rank_cap(uint32_t s) { return s >= 42 ? 1 : 5; }

// Class id 1..3 of a skill (its school's class). s must be a skill id.
uint8_t class_of_skill(uint32_t s);
// The rune row of an active skill, nullptr for any other id.
const RuneRow* rune_row(uint32_t s);
// Id filters: the id itself when it is of the kind, else 255.
constexpr uint8_t as_active(uint32_t s) { return is_active(s) ? static_cast<uint8_t>(s) : kNoSkillId; }
// The limit of 42 is needed because keystones are not active either: 39 comes back as 39, while 43
// and 38 both become 255.
constexpr uint8_t as_passive(uint32_t s) {
  return (s < 42 && !is_active(s)) ? static_cast<uint8_t>(s) : kNoSkillId;
}
constexpr uint8_t as_keystone(uint32_t s) { return is_keystone(s) ? static_cast<uint8_t>(s) : kNoSkillId; }

// Elements (as bits) of the skills among `ids` that carry one; other ids add nothing.
template <typename Ids>
constexpr uint32_t skill_group_mask(const Ids& ids) {
  uint32_t m = 0;
  for (auto s : ids) {
    // A negative id turns into a huge unsigned number here and fails the bound test below.
    const uint32_t id = static_cast<uint32_t>(s);
    // The bound is checked before the row is read, which lets lists with empty 255 entries pass
    // through. Fire Bolt and Arc give bits 0 and 2, so 5; two skills of one element set a single
    // bit.
    if (id < kSkillCount && kSkills[id].element != kNoElement) m |= uint32_t{1} << kSkills[id].element;
  }
  return m;
}

}  // namespace zun
