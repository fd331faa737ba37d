/*
 * Holds the rows that item generation picks from, with compile-time helpers that total their
 * weights. A roll draws a number below such a total, then walks the same rows in table order,
 * subtracting weights until the number fits; the helper and the walk must therefore filter rows
 * alike. Items refer to bases, stats and rarities by row number, so row order matters as much as
 * row content. Rows are filled by field position, so a field added or moved in a struct shifts the
 * meaning of its whole table.
 */
#pragma once
// The constant tables of item generation. Saved items keep only their seed, level, rarity and a few
// bytes and are re-expanded from these rows, so every weight, minimum level, range and name here is
// part of the saved-data formats: changing one changes what existing items are.
#include <array>
#include <cstdint>
#include <string_view>

namespace zun {

// Rarity
inline constexpr uint8_t kRarityCommon = 0;
// From here up, the seeded affix count gets three extra chances for one more line; Common skips
// them.
inline constexpr uint8_t kRarityMagic = 1;
inline constexpr uint8_t kRarityRare = 2;
// Elite, Legendary and Relic add 10 to the quality floor of seeded affix rolls.
inline constexpr uint8_t kRarityElite = 3;
inline constexpr uint8_t kRarityLegendary = 4;
// The highest valid rarity. It sends the base roll to the relic rows, and the decoder turns
// anything larger into Legendary.
inline constexpr uint8_t kRarityRelic = 5;
inline constexpr uint8_t kRarityCount = 6;

// GearSlot; a slot mask has bit g set for gear slot g.
inline constexpr uint8_t kSlotWeapon = 0;
inline constexpr uint8_t kSlotHead = 1;
inline constexpr uint8_t kSlotChest = 2;
inline constexpr uint8_t kSlotHands = 3;
inline constexpr uint8_t kSlotFeet = 4;
inline constexpr uint8_t kSlotRing = 5;
inline constexpr uint8_t kSlotAmulet = 6;
// No affix or legendary power has bit 7 in its mask, so the relic slot gets neither.
inline constexpr uint8_t kSlotRelic = 7;

// WeaponClass; only weapon bases carry a class above Fists.
inline constexpr uint8_t kWeaponFists = 0;
// Every weapon row has a class from 1 to 5, so 0 also marks a row that is not a weapon.
inline constexpr uint8_t kWeaponSword = 1;
inline constexpr uint8_t kWeaponHammer = 2;
inline constexpr uint8_t kWeaponSpear = 3;
inline constexpr uint8_t kWeaponDagger = 4;
inline constexpr uint8_t kWeaponBow = 5;

// A bonus that comes with the base. Unused places hold {0, 0}, which would read as attack damage
// +0, so the count, not the content, says where the list ends.
struct ImplicitPair {
  uint8_t stat = 0;
  // The value before level scaling, which applies only if the stat's affix row has `scales` set:
  // 10 max HP becomes 20 at level 25, while 10 pickup reach stays 10.
  int32_t value = 0;
};

struct ItemBase {
  std::string_view name;
  std::array<ImplicitPair, 3> implicits{};  // the first `implicit_count` are used
  // A share of the total over all bases the level admits, not a percentage. At level 1 that total
  // is 87, so a weight of 10 is 10 in 87; the share shrinks as higher levels admit more rows.
  uint32_t weight = 0;                      // chance weight of the base roll
  // Checked only when rolling; a forced base is used at any level.
  uint16_t min_level = 0;                   // lowest item level that can roll this base
  uint8_t implicit_count = 0;
  // Room for affix lines before the rarity's extra slots, with 6 as the limit for the sum. Rings
  // have 6 here, so even a Magic ring can keep lucky extra lines.
  uint8_t max_affixes = 0;
  uint8_t armour_class = 0;  // 0 none, 1 light, 2 medium, 3 heavy
  // A single slot number, unlike the masks in the affix and power tables; shift 1 by it to test
  // against those.
  uint8_t slot = 0;          // GearSlot
  uint8_t weapon_class = 0;  // WeaponClass
};

// Also the largest valid `forced_base`, which stores row + 1 in one byte.
inline constexpr uint8_t kBaseCount = 67;
// The relic kind is found by subtraction, so the relic rows have to stay together and in order.
inline constexpr uint8_t kFirstRelicBase = 61;  // rows 61..66: relic kind = row - 61
// `roll_base` draws below this number and then counts relic rows, so it must equal the number of
// rows in slot 7. Too high and the walk ends in a fatal error; too low and the last relics never
// drop.
inline constexpr uint8_t kRelicBaseCount = 6;

// Columns after the implicits are weight, minimum level, implicit count, affix room, armour class,
// slot and weapon class. Row 3 is a sword of weight 8 from level 3, with 5 attack damage, 3 crit
// chance and 8 chill chance, and room for three affixes. Inserting a row moves every later forced
// base and relic kind.
inline constexpr std::array<ItemBase, kBaseCount> kItemBaseTable = {{
    {"Short Sword", {{{0, 5}, {2, 2}, {0, 0}}}, 10, 1, 2, 3, 0, 0, 1},  // 0
    {"Machete", {{{1, 4}, {13, 1}, {0, 0}}}, 10, 1, 2, 3, 0, 0, 1},  // 1
    {"War Hammer", {{{0, 12}, {5, 3}, {0, 0}}}, 8, 3, 2, 3, 0, 0, 2},  // 2
    {"Ice Sword", {{{0, 5}, {2, 3}, {14, 8}}}, 8, 3, 3, 3, 0, 0, 1},  // 3
    {"Flame Sword", {{{0, 5}, {2, 3}, {4, 10}}}, 8, 5, 3, 3, 0, 0, 1},  // 4
    {"Leather Cap", {{{5, 4}, {7, 1}, {0, 0}}}, 10, 1, 2, 3, 1, 1, 0},  // 5
    {"Leather Tunic", {{{5, 6}, {7, 1}, {0, 0}}}, 10, 1, 2, 3, 1, 2, 0},  // 6
    {"Leather Gloves", {{{5, 3}, {1, 2}, {0, 0}}}, 10, 1, 2, 3, 1, 3, 0},  // 7
    {"Leather Boots", {{{7, 3}, {0, 0}, {0, 0}}}, 10, 1, 1, 3, 1, 4, 0},  // 8
    {"Mirage Helmet", {{{6, 1}, {2, 2}, {5, 5}}}, 10, 2, 3, 3, 2, 1, 0},  // 9
    {"Mirage Cuirass", {{{6, 1}, {2, 2}, {5, 8}}}, 10, 2, 3, 3, 2, 2, 0},  // 10
    {"Mirage Gloves", {{{6, 1}, {2, 2}, {5, 4}}}, 10, 2, 3, 3, 2, 3, 0},  // 11
    {"Mirage Boots", {{{6, 1}, {2, 2}, {7, 2}}}, 10, 2, 3, 3, 2, 4, 0},  // 12
    {"Dragonscale Helm", {{{6, 3}, {4, 5}, {5, 5}}}, 8, 20, 3, 3, 3, 1, 0},  // 13
    {"Dragonscale Breastplate", {{{6, 4}, {4, 5}, {5, 8}}}, 8, 20, 3, 3, 3, 2, 0},  // 14
    {"Dragonscale Gauntlets", {{{6, 3}, {4, 5}, {5, 4}}}, 8, 20, 3, 3, 3, 3, 0},  // 15
    {"Dragonscale Boots", {{{6, 3}, {4, 5}, {7, 2}}}, 8, 20, 3, 3, 3, 4, 0},  // 16
    {"Ruby Ring", {{{4, 4}, {0, 0}, {0, 0}}}, 3, 8, 1, 6, 0, 5, 0},  // 17
    {"Sapphire Ring", {{{14, 4}, {0, 0}, {0, 0}}}, 3, 8, 1, 6, 0, 5, 0},  // 18
    {"Emerald Ring", {{{10, 5}, {0, 0}, {0, 0}}}, 3, 8, 1, 6, 0, 5, 0},  // 19
    {"Diamond Ring", {{{2, 3}, {3, 15}, {0, 0}}}, 2, 15, 2, 6, 0, 5, 0},  // 20
    {"Starflower Amulet", {{{11, 8}, {5, 4}, {0, 0}}}, 3, 12, 2, 3, 0, 6, 0},  // 21
    {"Dagger", {{{3, 20}, {2, 2}, {0, 0}}}, 10, 1, 2, 3, 0, 0, 4},  // 22
    {"Hunting Bow", {{{8, 10}, {1, 3}, {0, 0}}}, 10, 1, 2, 3, 0, 0, 5},  // 23
    {"Spear", {{{0, 5}, {6, 1}, {0, 0}}}, 9, 2, 2, 3, 0, 0, 3},  // 24
    {"Club", {{{5, 4}, {0, 0}, {0, 0}}}, 7, 1, 1, 3, 0, 0, 2},  // 25
    {"Stiletto", {{{2, 4}, {3, 25}, {0, 0}}}, 7, 8, 2, 3, 0, 0, 4},  // 26
    {"Longbow", {{{0, 10}, {8, 10}, {0, 0}}}, 8, 6, 2, 3, 0, 0, 5},  // 27
    {"Pike", {{{0, 10}, {6, 1}, {0, 0}}}, 7, 10, 2, 3, 0, 0, 3},  // 28
    {"Maul", {{{0, 20}, {6, 1}, {5, 4}}}, 6, 12, 3, 3, 0, 0, 2},  // 29
    {"Recurve Bow", {{{1, 8}, {2, 2}, {0, 0}}}, 6, 15, 2, 3, 0, 0, 5},  // 30
    {"Iron Helm", {{{6, 2}, {5, 3}, {0, 0}}}, 8, 6, 2, 3, 3, 1, 0},  // 31
    {"Iron Plate", {{{6, 2}, {5, 6}, {0, 0}}}, 8, 6, 2, 3, 3, 2, 0},  // 32
    {"Iron Gauntlets", {{{6, 2}, {0, 3}, {0, 0}}}, 8, 6, 2, 3, 3, 3, 0},  // 33
    {"Iron Greaves", {{{6, 2}, {5, 3}, {0, 0}}}, 8, 6, 2, 3, 3, 4, 0},  // 34
    {"Carapace Saber", {{{0, 6}, {1, 4}, {0, 0}}}, 8, 4, 2, 3, 0, 0, 1},  // 35
    {"Ashwalker Spear", {{{0, 6}, {13, 1}, {0, 0}}}, 8, 3, 2, 3, 0, 0, 3},  // 36
    {"Ashwalker Bow", {{{2, 3}, {8, 10}, {0, 0}}}, 8, 5, 2, 3, 0, 0, 5},  // 37
    {"Sporecap Mace", {{{0, 12}, {11, 5}, {0, 0}}}, 7, 7, 2, 3, 0, 0, 2},  // 38
    {"Shardglass Dirk", {{{2, 5}, {3, 30}, {0, 0}}}, 6, 16, 2, 3, 0, 0, 4},  // 39
    {"Nightsteel Blade", {{{0, 15}, {2, 3}, {6, 1}}}, 6, 24, 3, 3, 0, 0, 1},  // 40
    {"Carapace Helm", {{{6, 1}, {7, 2}, {5, 3}}}, 8, 4, 3, 3, 1, 1, 0},  // 41
    {"Carapace Cuirass", {{{6, 1}, {7, 2}, {5, 5}}}, 8, 4, 3, 3, 1, 2, 0},  // 42
    {"Carapace Bracers", {{{6, 1}, {1, 3}, {0, 0}}}, 8, 4, 2, 3, 1, 3, 0},  // 43
    {"Carapace Greaves", {{{6, 1}, {7, 3}, {0, 0}}}, 8, 4, 2, 3, 1, 4, 0},  // 44
    {"Boneweave Mask", {{{6, 2}, {5, 5}, {16, 8}}}, 7, 9, 3, 3, 2, 1, 0},  // 45
    {"Boneweave Hauberk", {{{6, 2}, {5, 8}, {13, 1}}}, 7, 9, 3, 3, 2, 2, 0},  // 46
    {"Boneweave Grips", {{{6, 1}, {5, 3}, {15, 6}}}, 7, 9, 3, 3, 2, 3, 0},  // 47
    {"Boneweave Boots", {{{6, 1}, {5, 3}, {7, 2}}}, 7, 9, 3, 3, 2, 4, 0},  // 48
    {"Sporecap Hood", {{{5, 6}, {10, 4}, {0, 0}}}, 7, 7, 2, 3, 1, 1, 0},  // 49
    {"Sporecap Robe", {{{5, 10}, {11, 5}, {0, 0}}}, 7, 7, 2, 3, 1, 2, 0},  // 50
    {"Sporecap Mitts", {{{5, 3}, {11, 4}, {0, 0}}}, 7, 7, 2, 3, 1, 3, 0},  // 51
    {"Sporecap Treads", {{{7, 2}, {8, 8}, {0, 0}}}, 7, 7, 2, 3, 1, 4, 0},  // 52
    {"Shardglass Helm", {{{6, 1}, {2, 3}, {3, 10}}}, 6, 16, 3, 3, 1, 1, 0},  // 53
    {"Shardglass Cuirass", {{{6, 2}, {2, 3}, {5, 6}}}, 6, 16, 3, 3, 1, 2, 0},  // 54
    {"Shardglass Gauntlets", {{{6, 1}, {3, 15}, {1, 3}}}, 6, 16, 3, 3, 1, 3, 0},  // 55
    {"Shardglass Boots", {{{6, 1}, {2, 2}, {7, 3}}}, 6, 16, 3, 3, 1, 4, 0},  // 56
    {"Nightsteel Helm", {{{6, 4}, {5, 6}, {0, 0}}}, 6, 24, 2, 3, 3, 1, 0},  // 57
    {"Nightsteel Cuirass", {{{6, 5}, {5, 10}, {0, 4}}}, 6, 24, 3, 3, 3, 2, 0},  // 58
    {"Nightsteel Gauntlets", {{{6, 4}, {0, 6}, {0, 0}}}, 6, 24, 2, 3, 3, 3, 0},  // 59
    {"Nightsteel Greaves", {{{6, 4}, {5, 5}, {7, 1}}}, 6, 24, 3, 3, 3, 4, 0},  // 60
    {"Reaper's Hook", {{{0, 0}, {0, 0}, {0, 0}}}, 0, 1, 0, 0, 0, 7, 0},  // 61
    {"Blood Chalice", {{{0, 0}, {0, 0}, {0, 0}}}, 0, 1, 0, 0, 0, 7, 0},  // 62
    {"Iron Vow", {{{0, 0}, {0, 0}, {0, 0}}}, 0, 1, 0, 0, 0, 7, 0},  // 63
    {"Gilded Tooth", {{{0, 0}, {0, 0}, {0, 0}}}, 0, 1, 0, 0, 0, 7, 0},  // 64
    {"Hunter's Brand", {{{0, 0}, {0, 0}, {0, 0}}}, 0, 1, 0, 0, 0, 7, 0},  // 65
    {"Stormglass", {{{0, 0}, {0, 0}, {0, 0}}}, 0, 1, 0, 0, 0, 7, 0},  // 66
}};

// One row per stat: the affix table doubles as the table of the twenty item stats (stat = row index).
struct Affix {
  // Used in the name when this stat has the best quality among the first, third and fifth affix
  // lines; `suffix` does the same for the second, fourth and sixth.
  std::string_view prefix;
  std::string_view suffix;
  std::string_view text;  // "{v}" marks the value
  // What a roll of 0 gives. Rarity never raises it, so a better rarity widens the range upwards.
  int32_t low = 0;
  // What the highest roll gives on a rarity with 100%; the rarity's `high_pct` is applied before
  // level scaling.
  int32_t high = 0;
  // A row of weight 0 can't win a roll, but an implicit or a stored affix may still name it.
  uint32_t weight = 0;
  // 0x7F is every slot but relic, 0x7E leaves out the weapon as well, and 0x61 is weapon, ring and
  // amulet.
  uint8_t slots = 0;  // slot mask
  // Has to equal the row index: rolls mark and store this number, and value, text and name are
  // then looked up by it as a row.
  uint8_t stat = 0;
  // Set for max HP and armor alone; the other stats keep their range at every level.
  uint8_t scales = 0;  // 1: low, high and implicit values grow as (4 * level + 100) / 100
};

// Stored affix ids at or above this are refused when decoding. Taken stats are kept as bits of a
// 32-bit mask, which limits the table to 32 rows.
inline constexpr uint8_t kStatCount = 20;

// Stat ids as the gear totals name them.
inline constexpr uint8_t kStatAttackDamage = 0;
inline constexpr uint8_t kStatAttackSpeed = 1;
inline constexpr uint8_t kStatCritChance = 2;
inline constexpr uint8_t kStatCritDamage = 3;
inline constexpr uint8_t kStatBurnChance = 4;
inline constexpr uint8_t kStatMaxHp = 5;
inline constexpr uint8_t kStatArmor = 6;
inline constexpr uint8_t kStatMoveSpeed = 7;
inline constexpr uint8_t kStatPickupReach = 8;
inline constexpr uint8_t kStatGold = 9;
inline constexpr uint8_t kStatLuck = 10;
inline constexpr uint8_t kStatBoonDamage = 11;
inline constexpr uint8_t kStatBoonCooldown = 12;  // weight 0: never rolled
inline constexpr uint8_t kStatHealPer20Kills = 13;
inline constexpr uint8_t kStatChillChance = 14;
inline constexpr uint8_t kStatMinionDamage = 15;
inline constexpr uint8_t kStatMinionHealth = 16;
// The three class skill stats have weight 1 each, the lowest of the rows that can roll. Their high
// of 2 stays 2 on Elite after rounding down and becomes 3 on Legendary.
inline constexpr uint8_t kStatWarriorSkills = 17;
inline constexpr uint8_t kStatRogueSkills = 18;
inline constexpr uint8_t kStatWizardSkills = 19;

// The last five columns are low, high, weight, slot mask and stat, then the scaling flag. Max HP
// runs from 3 to 12, so a Rare item of level 25 rolls between 6 and 24. Reordering rows would
// change the stat that stored affixes and implicits refer to.
inline constexpr std::array<Affix, kStatCount> kAffixTable = {{
    {"Devastating", "of Pain", "+{v}% attack damage", 5, 25, 12, 0x7F, 0, 0},
    {"Rapid", "of Haste", "+{v}% attack speed", 3, 12, 8, 0x7F, 1, 0},
    {"Precise", "of Rigor", "{v}% critical hit chance", 2, 8, 8, 0x7F, 2, 0},
    {"Brutal", "of Ruin", "+{v}% critical damage", 20, 60, 6, 0x7F, 3, 0},
    {"Volcanic", "of Ember", "{v}% chance to burn on hit", 5, 20, 6, 0x7F, 4, 0},
    {"Fortifying", "of Vigor", "+{v} max HP", 3, 12, 12, 0x7F, 5, 1},
    {"Shielding", "of the Aegis", "+{v} armor", 1, 3, 8, 0x7E, 6, 1},
    {"Quickening", "of Speed", "+{v}% move speed", 2, 6, 5, 0x7E, 7, 0},
    {"Grasping", "of Reach", "+{v} px pickup reach", 10, 40, 5, 0x7F, 8, 0},
    {"Gilded", "of Plenty", "+{v}% gold", 5, 25, 6, 0x7F, 9, 0},
    {"Lucky", "of Fortune", "+{v}% luck", 5, 20, 4, 0x7E, 10, 0},
    {"Empowered", "of Boons", "+{v}% boon damage", 5, 20, 8, 0x61, 11, 0},
    {"Ticking", "of Rhythm", "-{v}% boon cooldowns", 3, 10, 0, 0x7E, 12, 0},
    {"Vampiric", "of Blood", "heal {v} HP per 20 kills", 1, 3, 4, 0x61, 13, 0},
    {"Freezing", "of the Glacier", "{v}% chance to chill on hit", 4, 15, 6, 0x7F, 14, 0},
    {"Necrotic", "of the Grave", "+{v}% minion damage", 8, 25, 4, 0x61, 15, 0},
    {"Bonebound", "of Bones", "+{v}% minion health", 10, 35, 4, 0x7E, 16, 0},
    {"Warlord's", "of the Warband", "+{v} to Warrior skills", 1, 2, 1, 0x7F, 17, 0},
    {"Shadow's", "of the Night", "+{v} to Rogue skills", 1, 2, 1, 0x7F, 18, 0},
    {"Arcanist's", "of the Magi", "+{v} to Wizard skills", 1, 2, 1, 0x7F, 19, 0},
}};

// Sets how many affix lines a seeded item gets and how strong they can be. The count is drawn
// between minimum and maximum, both included, then raised by luck and cut to the room on the base.
struct RarityRow {
  uint8_t min_affixes = 0;
  uint8_t max_affixes = 0;
  // Also counts towards the free mod slots for crafting: a Rare sword has 3 + 1 = 4.
  uint8_t extra_slots = 0;  // added to the base maximum
  // In percent and rounded down, so small highs may not move: at 125%, 25 becomes 31 but 3 stays
  // 3.
  int32_t high_pct = 100;   // multiplier of an affix's high value
  uint8_t wear_rank = 0;    // fame rank needed to wear; kNoWearRank = always wearable
};

inline constexpr uint8_t kNoWearRank = 255;

// Indexed by rarity. Legendary always draws 5 lines and can reach 6 with luck, even on a base with
// room for 3, thanks to its three extra slots.
inline constexpr std::array<RarityRow, kRarityCount> kRarityTable = {{
    {0, 0, 0, 100, 0},            // Common
    {1, 2, 0, 100, 0},            // Magic
    {3, 4, 1, 100, 0},            // Rare
    {4, 5, 2, 125, 2},            // Elite
    {5, 5, 3, 150, 4},            // Legendary
    {0, 0, 0, 100, kNoWearRank},  // Relic
}};

// The name, wording and slots of a power. An item does not store its power;
// `Item::legendary_power` draws it again from the seed, the level and the rows that fit the item's
// slot.
struct LegendaryPower {
  std::string_view name;
  std::string_view text;
  uint8_t slots = 0;  // slot mask
  // This is what the lookup returns, so callers see the id and not the row position.
  uint8_t id = 0;
};

inline constexpr uint8_t kLegendaryPowerCount = 10;
// Returned for items that are not Legendary, and for a slot no power fits.
inline constexpr uint8_t kNoLegendaryPower = 255;

// Row 1 fits every slot but relic, so all ordinary gear has at least one candidate. Weapons have
// four: 0, 1, 6 and 7. Adding a row, moving one or changing a mask alters which power existing
// items draw.
inline constexpr std::array<LegendaryPower, kLegendaryPowerCount> kLegendaryPowerTable = {{
    {"Executioner", "Weapon hits on a mob under a quarter of its health deal triple", 0x01, 0},
    {"Overflowing", "While your rage, energy or mana is full, everything you deal hits 30% harder", 0x7F, 1},
    {"Last Stand", "Below 30% health you take 40% less damage", 0x1E, 2},
    {"Hourglass", "Skill cooldowns are 25% shorter", 0x60, 3},
    {"Windwalker", "Every dodge takes a second off each skill's cooldown", 0x10, 4},
    {"Wellspring", "Skills cost 30% less", 0x7E, 5},
    {"Savage", "Critical hits deal triple instead of double", 0x61, 6},
    {"Glass Edge", "Your weapon hits deal 50% more, but you take 25% more damage", 0x01, 7},
    {"Prism", "Your link gems' echoes hit at 60% instead of 40%", 0x60, 8},
    {"Catalyst Heart", "Essence reactions you set off hit 50% harder", 0x1E, 9},
}};

// Sum of the weights of the bases an item of level L can roll (L = 0 reads as 1); with `relic`, the
// number of relic bases.
constexpr uint32_t base_weight_total(uint16_t level, bool relic) {
  uint32_t total = 0;
  const uint16_t l1 = level == 0 ? 1 : level;
  for (const ItemBase& b : kItemBaseTable) {
    if (relic) {
      // Counts rows instead of adding weights, because relics are drawn evenly and their weights
      // are 0. Level plays no part here.
      total += b.slot == kSlotRelic ? 1 : 0;
    } else if (b.min_level <= l1) {
      // Relic rows pass the level test too, but add nothing with their weight of 0.
      total += b.weight;
    }
  }
  return total;
}

// Sum of the weights of the affixes that fit gear slot `slot` and whose stat is not in `taken`.
constexpr uint32_t affix_weight_total(uint8_t slot, uint32_t taken) {
  uint32_t total = 0;
  // The mask has eight bits, so a slot beyond them fits nothing; returning early also avoids
  // shifting by too many places.
  if (slot >= 8) return 0;
  for (const Affix& a : kAffixTable) {
    // For a weapon with nothing taken this adds up to 88; once attack damage (12) is taken, 76
    // remains. A result of 0 tells `roll_affix` to stop before it divides by the total.
    if ((a.slots >> slot & 1) != 0 && (taken >> a.stat & 1) == 0) total += a.weight;
  }
  return total;
}

// Number of legendary powers whose slot mask meets `mask`.
constexpr uint32_t legendary_power_count(uint8_t mask) {
  uint32_t n = 0;
  // A power is counted once even if it shares several slots with `mask`. For a single item the
  // mask has one bit, which matches the row test in `Item::legendary_power`.
  for (const LegendaryPower& p : kLegendaryPowerTable) n += (p.slots & mask) != 0 ? 1 : 0;
  return n;
}

}  // namespace zun
