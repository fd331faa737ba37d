#pragma once
// The world's loot record: the ground table, the held floor's ground table, and per player the bag,
// stash, equipment, dry-kill count, loot filter and last command sequence. Every inventory change
// raises `loot_version` (the views compare it to refetch).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "sim/core/check.hpp"
#include "sim/items/item.hpp"

namespace zun {

inline constexpr std::size_t kLootPlayers = 6;
inline constexpr std::size_t kGroundSlots = 256;
inline constexpr uint8_t kNoOwner = 255;
inline constexpr std::size_t kBagCap = 12;
inline constexpr std::size_t kStashCap = 60;
inline constexpr std::size_t kEquipSlots = 8;

// Equipment indices; an item's index follows from its base's gear slot.
inline constexpr uint8_t kEquipWeapon = 0;
inline constexpr uint8_t kEquipHead = 1;
inline constexpr uint8_t kEquipChest = 2;
inline constexpr uint8_t kEquipHands = 3;
inline constexpr uint8_t kEquipFeet = 4;
inline constexpr uint8_t kEquipRing = 5;
inline constexpr uint8_t kEquipRelic = 6;
inline constexpr uint8_t kEquipAmulet = 7;

// A list of at most N items kept in place. Entries past `count` stay default so two equal lists compare
// and hash equal. Adding to a full list is refused, so no path can push it past its limit.
template <std::size_t N>
struct ItemList {
  std::array<Item, N> items{};
  uint8_t count = 0;

  static constexpr std::size_t capacity() { return N; }
  constexpr std::size_t size() const { return count; }
  constexpr bool empty() const { return count == 0; }
  constexpr bool full() const { return count >= N; }

  Item& operator[](std::size_t i) {
    check(i < count, "item list index out of range");
    return items[i];
  }
  const Item& operator[](std::size_t i) const {
    check(i < count, "item list index out of range");
    return items[i];
  }
  Item* begin() { return items.data(); }
  Item* end() { return items.data() + count; }
  const Item* begin() const { return items.data(); }
  const Item* end() const { return items.data() + count; }

  // Appends unless full; whether it was added.
  bool push_back(const Item& it) {
    if (full()) return false;
    items[count++] = it;
    return true;
  }
  // Removes entry i; later entries move up.
  Item erase(std::size_t i) {
    check(i < count, "item list index out of range");
    const Item out = items[i];
    for (std::size_t k = i + 1; k < count; ++k) items[k - 1] = items[k];
    items[--count] = Item{};
    return out;
  }
  void clear() { *this = ItemList{}; }

  friend constexpr bool operator==(const ItemList&, const ItemList&) = default;
};

using Bag = ItemList<kBagCap>;
using Stash = ItemList<kStashCap>;
using Equipment = std::array<std::optional<Item>, kEquipSlots>;

// One ground-loot slot. A free slot has owner kNoOwner and every other field default.
struct GroundSlot {
  int32_t x = 0;  // world units
  int32_t y = 0;
  uint8_t owner = kNoOwner;  // player slot 0..5
  Item item{};
  uint32_t drop_tick = 0;
  uint8_t pulled = 0;  // set by the interact button: pulled from farther away

  constexpr bool free() const { return owner == kNoOwner; }
  friend constexpr bool operator==(const GroundSlot&, const GroundSlot&) = default;
};

// The 256 ground slots; a default table is the fresh one, every slot free.
struct GroundLoot {
  std::array<GroundSlot, kGroundSlots> slots{};

  static GroundLoot make() { return GroundLoot{}; }
  // Frees every slot owned by player p.
  void free_owner(uint8_t p) {
    for (GroundSlot& s : slots)
      if (s.owner == p) s = GroundSlot{};
  }
  void clear() { slots.fill(GroundSlot{}); }

  friend constexpr bool operator==(const GroundLoot&, const GroundLoot&) = default;
};

struct PlayerLoot {
  Bag bag{};
  Stash stash{};
  Equipment equipment{};
  uint16_t dry_kills = 0;    // kills since the last item, saturating
  uint8_t loot_filter = 0;   // 0..4: items of a lower rarity are sold as they drop
  uint8_t last_command = 0;  // last command sequence, shared by every command family

  friend constexpr bool operator==(const PlayerLoot&, const PlayerLoot&) = default;
};

struct LootState {
  GroundLoot ground{};
  std::optional<GroundLoot> held{};  // the held floor's ground loot, while a floor is held
  std::array<PlayerLoot, kLootPlayers> players{};
  uint32_t stock_counter = 0;  // +1 on every floor entry; keys the gamble stock and mob loot
  uint32_t loot_version = 0;   // +1 on every inventory change (wraps)

  PlayerLoot& of(std::size_t p) { return at(players, p); }
  const PlayerLoot& of(std::size_t p) const { return at(players, p); }
  void bump() { ++loot_version; }

  friend constexpr bool operator==(const LootState&, const LootState&) = default;
};

}  // namespace zun
