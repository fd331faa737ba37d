#pragma once
// The compact item value and its on-demand expansion. An item is stored as a seed plus a few bytes;
// base, implicits, affixes and name are recomputed from it on every use, so the expansion below (its
// draws, their order and its arithmetic) is part of every saved format.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/core/bytes.hpp"
#include "sim/core/rng.hpp"
#include "sim/items/item_tables.hpp"

namespace zun {

inline constexpr uint8_t kMaxStoredAffixes = 6;
// Highest heir rank an item can hold. The decoder refuses anything above it, so nothing that makes an
// item may leave a higher rank in it (see `Item::with_heir`).
inline constexpr uint8_t kMaxHeirRank = 8;
// Craft count that allows no further craft.
inline constexpr uint16_t kCraftLocked = 65535;

// Origin bytes: 0..3 the mob-loot source kind (3 also for drops the simulation makes itself).
inline constexpr uint8_t kOriginDrop = 3;
inline constexpr uint8_t kOriginFished = 4;
inline constexpr uint8_t kOriginGambled = 5;

// Favourite byte values beyond the 0/1 flag, used by loot results and catches only.
inline constexpr uint8_t kFavNoItem = 2;  // a loot result without an item; a fish in a catch
inline constexpr uint8_t kFavJunk = 3;    // junk in a catch

struct StoredAffix {
  uint8_t affix = 0;  // affix row 0..19
  uint16_t roll = 0;  // 0..65535
  friend constexpr bool operator==(const StoredAffix&, const StoredAffix&) = default;
};

struct ItemStat {
  int32_t value = 0;     // at least 1 for an affix line
  uint16_t quality = 0;  // per mille of the roll
  uint16_t roll = 0;
  uint8_t stat = 0;  // 0..19, a row of `kAffixTable`

  // The stat's template with "{v}" replaced by the value.
  std::string text() const;
  friend constexpr bool operator==(const ItemStat&, const ItemStat&) = default;
};

struct ItemView;

struct Item {
  uint64_t seed = 0;
  std::array<StoredAffix, kMaxStoredAffixes> stored{};  // a crafted item's explicit affixes
  uint8_t stored_count = 0;                             // valid entries of `stored`, 0..6
  uint16_t craft_count = 0;                             // 0 = affixes come from the seed
  uint16_t level = 0;
  uint8_t origin = 0;
  uint8_t forced_base = 0;  // 0 = rolled from the seed, else base row + 1
  uint8_t heir = 0;         // heir rank 0..8
  uint8_t rarity = 0;       // `Rarity`
  uint8_t fav = 0;          // favourite flag 0/1 (2 and 3 only in loot results and catches)

  // An item with every other field zero: how the simulation makes fresh items.
  static constexpr Item make(uint64_t seed, uint16_t level, uint8_t rarity, uint8_t origin) {
    Item it;
    it.seed = seed;
    it.level = level;
    it.rarity = rarity;
    it.origin = origin;
    return it;
  }

  ItemView expand() const;
  uint8_t base_index() const;
  const ItemBase& base() const;
  // The same item with its rolled base fixed, so that later weight changes cannot move it.
  Item pinned() const;
  // The same item with the given heir rank, capped at `kMaxHeirRank`.
  Item with_heir(uint32_t rank) const;
  // mode 0 adds an affix (needs a free mod slot); any other mode needs an affix to work on.
  bool can_craft(uint8_t mode) const;
  uint32_t sell_value() const;
  uint32_t craft_cost() const { return sell_value(); }
  uint32_t order_key() const;
  // The power id 0..9 of a Legendary item, 255 for any other.
  uint8_t legendary_power() const;

  // Appends the byte form (13 to 36 bytes).
  void encode(ByteWriter& w) const;
  void encode(std::vector<uint8_t>& out) const {
    ByteWriter w(out);
    encode(w);
  }
  // Reads one item from outside bytes; nothing on a short read or a bad field.
  static std::optional<Item> decode(ByteReader& r);

  friend constexpr bool operator==(const Item&, const Item&) = default;
};

inline constexpr uint8_t kNoStat = 255;

struct ItemView {
  Item item{};
  std::array<ItemStat, 6> affixes{};
  std::array<ItemStat, 3> implicits{};
  uint8_t prefix_stat = kNoStat;
  uint8_t suffix_stat = kNoStat;
  uint8_t base_index = 0;  // 0..66
  uint8_t implicit_count = 0;
  uint8_t affix_count = 0;

  const ItemBase& base() const;
  std::string name() const;
  // Sum of the implicit and then the affix lines of that stat.
  int32_t stat_total(uint8_t stat) const;
  uint8_t mod_slots() const;
};

// One step of a counted list of items: the next decoded item, or nothing when the list is used up or
// an item fails (which sets the list's failure flag).
using ItemDecodeFn = std::optional<Item> (*)(ByteReader&);
using ItemEntryList = CountedList<ItemDecodeFn>;
inline ItemEntryList item_entry_list(ByteReader& r, uint64_t n) { return ItemEntryList{r, n, &Item::decode}; }
std::optional<Item> next_item_entry(ItemEntryList& list);

// Reads n items. A failed item sets `short_read` and ends the reading; the items read before it are
// returned, and the caller treats the whole list as failed.
std::vector<Item> collect_item_entries(ByteReader& r, uint64_t n, bool& short_read);
// The same, as the whole list or nothing.
std::optional<std::vector<Item>> collect_item_entries(ByteReader& r, uint64_t n);

// One affix roll of the item rules from a local stream: a weighted row among the slot's rows not yet
// taken (a bit per stat in `taken`), then the best of k rolls for the quality floor. Nothing for a relic or
// when no row is left. Crafting shares it.
std::optional<StoredAffix> roll_affix(Rng& s, uint8_t slot, uint32_t taken, uint32_t quality_floor);
// Top 16 bits of the best of k stream steps, k from the quality floor (1..16).
uint16_t best_roll(Rng& s, uint32_t quality_floor);

}  // namespace zun
