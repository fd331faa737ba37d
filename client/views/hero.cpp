// How each player slot's hero looks.
#include <algorithm>
#include <array>
#include <string_view>

#include "client/views/frame.hpp"
#include "client/views/registrars.hpp"

namespace zun {
namespace {

// Weapon looks by whole base name, in look order.
constexpr std::array<std::string_view, 20> kWeaponLooks = {
    "Short Sword",   "Machete",         "Ice Sword",     "Flame Sword",   "War Hammer",
    "Club",          "Maul",            "Spear",         "Pike",          "Dagger",
    "Stiletto",      "Hunting Bow",     "Longbow",       "Recurve Bow",   "Carapace Saber",
    "Ashwalker Spear", "Ashwalker Bow", "Sporecap Mace", "Shardglass Dirk", "Nightsteel Blade",
};
// Any other weapon, by weapon class.
constexpr std::array<int32_t, 6> kWeaponClassLooks = {-1, 0, 4, 7, 9, 11};
// Armour looks by the material the base name begins with, tried in look order.
constexpr std::array<std::string_view, 9> kArmourLooks = {"Leather",  "Mirage",    "Dragonscale",
                                                          "Iron",     "Carapace",  "Boneweave",
                                                          "Sporecap", "Shardglass", "Nightsteel"};
// Any other armour, by armour class.
constexpr std::array<int32_t, 4> kArmourClassLooks = {-1, 0, 1, 3};
constexpr std::array<std::string_view, 3> kRingLooks = {"Ruby", "Sapphire", "Emerald"};

// Position of the exact name, or -1. Whole names keep related weapons apart: "Spear" is look 7 and
// "Ashwalker Spear" look 15.
template <size_t N>
int32_t whole_name_look(const std::array<std::string_view, N>& names, std::string_view name) {
  for (size_t i = 0; i < N; ++i)
    if (name == names[i]) return int32_t(i);
  return -1;
}

// The first word that fits wins, so a word that begins another one would have to come after it in
// the list.
template <size_t N>
int32_t prefix_look(const std::array<std::string_view, N>& words, std::string_view name) {
  for (size_t i = 0; i < N; ++i)
    if (name.starts_with(words[i])) return int32_t(i);
  return -1;
}

int32_t weapon_look(const ItemBase& b) {
  const int32_t look = whole_name_look(kWeaponLooks, b.name);
  return look >= 0 ? look : at(kWeaponClassLooks, b.weapon_class);
}

// The material decides first, so a name beginning with "Iron" gives look 3 whatever its class.
// Otherwise the class does, and a class of 4 or more gives -1.
int32_t armour_look(const ItemBase& b) {
  const int32_t look = prefix_look(kArmourLooks, b.name);
  return look >= 0 ? look : b.armour_class < 4 ? kArmourClassLooks[b.armour_class] : -1;
}

// 3 is the look after the three named stones and serves every other ring.
int32_t ring_look(const ItemBase& b) {
  const int32_t look = prefix_look(kRingLooks, b.name);
  return look >= 0 ? look : 3;
}

// Eight numbers a player slot: presence, weapon, four armour places, ring, amulet. Empty without a
// world.
zx::PackedInt32Array hero_looks(const Horde& h) {
  zx::PackedInt32Array out;
  const GameView v = game_view(h);
  if (!v.world) return out;
  const World& w = *v.world;
  out.resize(8 * int64_t(kPlayers));
  int32_t* looks = out.ptrw();
  for (size_t p = 0; p < kPlayers; ++p, looks += 8) {
    // -1 stays wherever nothing is equipped. Absent players are filled in from their equipment as
    // well, so a reader must test the first number.
    std::fill(looks, looks + 8, -1);
    looks[0] = w.players[p].present ? 1 : 0;
    // The item's own slot picks the entry, not its position in the equipment; if two items share a
    // slot, the later one overwrites the earlier.
    for (const std::optional<Item>& place : w.loot.of(p).equipment) {
      if (!place) continue;
      const ItemBase& b = place->base();
      switch (b.slot) {
        case kSlotWeapon: looks[1] = weapon_look(b); break;
        case kSlotHead:
        case kSlotChest:
        case kSlotHands:
        case kSlotFeet: looks[1 + b.slot] = armour_look(b); break;
        case kSlotRing: looks[6] = ring_look(b); break;
        // Amulets share a single look, so 0 only says that one is worn.
        case kSlotAmulet: looks[7] = 0; break;
        default: break;  // relics give no look
      }
    }
  }
  return out;
}

}  // namespace

void register_hero_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("hero_looks"), &hero_looks);
}

}  // namespace zun
