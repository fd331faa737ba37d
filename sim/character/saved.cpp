/*
 * Decodes a character blob into a record and then mends what breaks the game's rules. Decoding
 * walks the tagged sections once: a broken container yields nothing, while an optional section
 * that does not decode sets a bit in `lost` and leaves its fields at their defaults. A missing or
 * wrong seal is noted in `status` and does not stop the load. Repair runs as a chain of small
 * passes over the same record, in an order that matters, since later passes rely on values that
 * earlier ones have corrected.
 */
#include "sim/character/saved.hpp"

#include <algorithm>

#include "sim/character/blob.hpp"
#include "sim/codec/sections.hpp"
#include "sim/core/bytes.hpp"
#include "sim/fame/fame.hpp"
#include "sim/gear/gear.hpp"

namespace zun {

namespace {

// A count above the list's capacity fails before any item is read. On a later failure the list
// stays partly filled, so callers pass a local one.
template <size_t N>
bool read_items(ByteReader& r, ItemList<N>& list) {
  auto n = r.read_u8();
  if (!n || *n > N) return false;
  for (uint32_t i = 0; i < *n; ++i) {
    auto it = Item::decode(r);
    if (!it) return false;
    list.push_back(*it);
  }
  return true;
}

// Each handler reads one payload and stores into `c` only when the whole payload decodes.
bool read_items_section(ByteReader& r, SavedCharacter& c) {
  Bag bag;
  Stash stash;
  if (!read_items(r, bag) || !read_items(r, stash)) return false;
  auto eq = codec::decode_equipment(r);
  if (!eq) return false;
  c.bag = bag;
  c.stash = stash;
  c.equipment = *eq;
  return true;
}

// Fame above the cap loses the whole section, quests included. Fame then stays unset, and
// fame_fallback works out a value during repair.
bool read_fame_quests(ByteReader& r, SavedCharacter& c) {
  auto fame = r.read_u32();
  if (!fame || *fame > kBlobFameCap) return false;
  auto quests = decode_quest_list(r);
  if (!quests) return false;
  c.fame = *fame;
  c.quest_board_seq = quests->counter;
  c.quests = quests->list;
  return true;
}

}  // namespace

std::optional<SavedCharacter> SavedCharacter::decode(std::span<const uint8_t> blob) {
  const uint64_t n = blob.size();
  // A blob of just the header is refused too, as it holds no section. This test must come before
  // the bytes below are indexed.
  if (n > kBlobMaxBytes || n <= kBlobHeaderBytes) return std::nullopt;
  if (blob[0] != 'Z' || blob[1] != 'U' || blob[2] != 'N' || blob[3] != 'C') return std::nullopt;
  if ((blob[4] | blob[5] << 8) != kBlobVersion) return std::nullopt;

  SavedCharacter c;
  bool has_core = false;
  bool sealed = false;
  uint64_t pos = kBlobHeaderBytes;
  while (pos < n && pos + kSectionHeaderBytes <= n) {
    ByteReader head(blob.data(), n, pos);
    const uint8_t tag = *head.read_u8();
    const uint64_t len = *head.read_u32();
    // Computed in 64 bits, so a length near the u32 maximum cannot wrap round and pass the bounds
    // test. Even an empty payload moves the walk on by 5 bytes.
    const uint64_t end = pos + kSectionHeaderBytes + len;
    if (end > n) return std::nullopt;
    ByteReader r(blob.data(), end, pos + kSectionHeaderBytes);  // bounded to the payload
    switch (tag) {
      case TAG_CORE: {
        // The five reads below take 4 * 4 + 1 = 17 bytes, so after this test they can be
        // dereferenced unchecked. A longer payload is accepted and its tail ignored. Depth and
        // loot filter are clamped, not refused: a depth of 12000 becomes 9999.
        if (len < kCorePayloadBytes) return std::nullopt;
        c.xp = *r.read_u32();
        c.gold = *r.read_u32();
        c.kills = *r.read_u32();
        c.deepest = std::min(*r.read_u32(), kSavedDepthCap);
        c.loot_filter = std::min(*r.read_u8(), kLootFilterCap);
        has_core = true;
        break;
      }
      case TAG_ITEMS:
        if (!read_items_section(r, c)) c.lost |= kLostItems;
        break;
      case TAG_CLASS_BUILD:
        if (auto b = codec::decode_class_build(r))
          c.class_build = *b;
        else
          c.lost |= kLostClassBuild;
        break;
      case TAG_GLYPHS:
        if (auto g = GlyphBoard::decode(r))
          c.glyph_board = std::move(*g);
        else
          c.lost |= kLostGlyphs;
        break;
      case TAG_PET:
        if (auto p = codec::decode_pet(r))
          c.pet = *p;
        else
          c.lost |= kLostPet;
        break;
      case TAG_FAME_QUESTS:
        if (!read_fame_quests(r, c)) c.lost |= kLostFameQuests;
        break;
      case TAG_HEIR:
        if (auto h = codec::decode_heir(r))
          c.heir = *h;
        else
          c.lost |= kLostHeir;
        break;
      case TAG_BOSS_DEPTH:
        if (auto d = r.read_u32())
          c.relic_boss_floor = std::min(*d, kSavedDepthCap);
        else
          c.lost |= kLostHeir;
        break;
      case TAG_SEAL: {
        // Only a seal that closes the blob counts, and only the last one read.
        auto seal = r.read_u64();
        // The hash runs up to this section's tag byte, the same range a writer has in its buffer
        // just before it appends the seal.
        sealed = seal && *seal == seal_hash(blob.first(pos)) && end == n;
        break;
      }
      default:
        break;  // a section of a later version
    }
    if (end == n) {
      if (!sealed) c.status |= kStatusUnsealed;
      // Tested only after the last section because the core may stand anywhere in the blob.
      if (!has_core) return std::nullopt;
      return c;
    }
    pos = end;
  }
  return std::nullopt;  // 1 to 4 bytes after the last section
}

// An heirloom may use the ancestors' depth where that is greater. With deepest 12, lineage_deepest
// 40 and base minimum 10, a ranked item may reach level 43 and an unranked one 15. The base
// minimum keeps an item of a deep base legal for a shallow character.
uint32_t allowed_item_level(const SavedCharacter& c, uint8_t heir_rank, uint16_t base_min_level) {
  uint32_t depth = c.deepest;
  if (heir_rank != 0 && c.heir.lineage_deepest > depth) depth = c.heir.lineage_deepest;
  const uint32_t limit = std::max<uint32_t>(std::min<uint32_t>(depth, 999), base_min_level) + 3;
  return std::min<uint32_t>(limit, UINT16_MAX);
}

namespace {

bool item_allowed(const SavedCharacter& c, const Item& it) {
  return it.level <= allowed_item_level(c, it.heir, it.base().min_level);
}

template <size_t N>
void keep_allowed(const SavedCharacter& c, ItemList<N>& list) {
  ItemList<N> kept;
  for (const Item& it : list)
    if (item_allowed(c, it)) kept.push_back(it);
  list = kept;
}

uint8_t repair_heir(SavedCharacter& c) {
  uint8_t bits = 0;
  HeirPerks& h = c.heir;
  // One retirement grants at most 3 points, so generation 2 allows 6. Stored points of 9 drop to
  // 6, and levels 3,3,1,0,0 then sum to 7 and are all cleared. The points must be lowered before
  // that comparison.
  const uint32_t cap = std::min<uint32_t>(3u * h.generation, UINT16_MAX);
  if (h.perk_points > cap) {
    h.perk_points = static_cast<uint16_t>(cap);
    bits |= kRepairHeir;
  }
  uint32_t sum = 0;
  bool over = false;
  for (uint8_t l : h.levels) {
    sum += l;
    over = over || l > 5;
  }
  if (over || sum > h.perk_points) {
    if (sum != 0) bits |= kRepairHeir;
    h.levels = {};
  }
  // Reset to 0 and not lowered to the deepest floor, so such a record does not qualify for
  // retirement.
  if (c.relic_boss_floor > c.deepest) {
    c.relic_boss_floor = 0;
    bits |= kRepairHeir;
  }
  return bits;
}

// At most one heirloom, and no rank above what the generations can have given.
uint8_t repair_heirlooms(SavedCharacter& c) {
  uint8_t bits = 0;
  const uint8_t max_rank = static_cast<uint8_t>(std::min<uint32_t>(c.heir.generation, kMaxHeirRank));
  bool placed = false;
  // The first ranked item met takes the single place even if its own rank is too high. In
  // generation 2, a worn item of rank 5 and a bag item of rank 1 both end at rank 0. The items
  // themselves stay; the order of the loops below favours worn ones, then the stash.
  auto visit = [&](Item& it) {
    if (it.heir == 0) return;
    if (!placed && it.heir <= max_rank) {
      placed = true;
      return;
    }
    placed = true;
    it.heir = 0;
    bits |= kRepairHeir;
  };
  for (std::optional<Item>& slot : c.equipment)
    if (slot) visit(*slot);
  for (Item& it : c.stash) visit(it);
  for (Item& it : c.bag) visit(it);
  return bits;
}

// Supplies fame where the section was absent or lost, without setting a repair bit. It has to run
// before repair_wear_ranks, which would otherwise judge worn items by a fame of 0.
void fame_fallback(SavedCharacter& c) {
  if (c.fame) return;
  const uint32_t reached = floor_fame(0, std::min<uint32_t>(c.deepest, 999));
  const uint32_t needed = required_fame_points(std::span<const Item>(c.bag.begin(), c.bag.end()),
                                               std::span<const Item>(c.stash.begin(), c.stash.end()),
                                               c.equipment);
  c.fame = std::max(reached, needed);
}

// Heir ranks must be settled first, because a rank lets an item use the lineage depth. The passes
// here only remove items, so comparing counts is enough to notice a change.
uint8_t repair_item_levels(SavedCharacter& c) {
  const uint32_t before = c.item_count();
  keep_allowed(c, c.bag);
  keep_allowed(c, c.stash);
  for (std::optional<Item>& slot : c.equipment)
    if (slot && !item_allowed(c, *slot)) slot.reset();
  return c.item_count() != before ? kRepairItems : 0;
}

// Worn items above the fame rank go to the stash, or to the bag when the stash is full; with no room in
// either they stay worn rather than be lost or overfill a list that a later load would refuse.
uint8_t repair_wear_ranks(SavedCharacter& c) {
  uint8_t bits = 0;
  const uint8_t rank = fame_rank(c.fame.value_or(0));
  for (std::optional<Item>& slot : c.equipment) {
    // Items of a rarity above kRarityLegendary stay worn whatever the fame.
    if (!slot || slot->rarity > kRarityLegendary || wear_rank(slot->rarity) <= rank) continue;
    if (!c.stash.push_back(*slot) && !c.bag.push_back(*slot)) continue;
    slot.reset();
    bits |= kRepairItems;
  }
  return bits;
}

uint8_t repair_skills(ClassBuild& b) {
  uint8_t bits = 0;
  // Two points plus one for every five floors: 23 floors allow 6. With 9 earned and 5 spent,
  // earned drops to 6 and the ranks stay; with 7 spent the ranks are cleared as well.
  const uint32_t cap = std::min<uint32_t>(std::min<uint32_t>(b.floors / 5, UINT16_MAX) + 2, UINT16_MAX);
  const uint32_t spent = b.spent_points();
  if (b.earned > cap || spent > std::min<uint32_t>(b.earned, cap)) {
    b.earned = static_cast<uint16_t>(std::min<uint32_t>(b.earned, cap));
    if (spent > b.earned) b.ranks = {};
    bits |= kRepairSkills;
  }
  if (b.attrs != decltype(b.attrs){}) {
    b.attrs = {};
    bits |= kRepairAttributes;
  }
  return bits;
}

// A board from outside: a selection or key pointing nowhere, or a glyph on the core or on a cell that
// an earlier glyph holds, is mended; the cells and glyphs themselves are bounded by the decoder.
uint8_t repair_glyph_board(GlyphBoard& g) {
  uint8_t bits = 0;
  // `selected` is an index into the bag, whereas the keys below hold cell numbers, so the two have
  // different bounds.
  if (g.selected != kNoGlyph && g.selected >= g.bag.size()) {
    g.selected = kNoGlyph;
    bits |= kRepairSkills;
  }
  for (uint8_t& k : g.keys)
    if (k != kNoGlyph && k >= kBoardCells) {
      k = kNoGlyph;
      bits |= kRepairSkills;
    }
  std::vector<PlacedGlyph> kept;
  for (const PlacedGlyph& pg : g.placed) {
    // Of several glyphs on one cell the earliest in `placed` stays. A dropped glyph is not
    // returned to the bag.
    bool taken = pg.cell == kBoardCore;
    for (const PlacedGlyph& k : kept) taken = taken || k.cell == pg.cell;
    if (taken)
      bits |= kRepairSkills;
    else
      kept.push_back(pg);
  }
  g.placed = std::move(kept);
  return bits;
}

}  // namespace

uint8_t SavedCharacter::repair() {
  uint8_t bits = repair_heir(*this);
  bits |= repair_heirlooms(*this);
  fame_fallback(*this);
  bits |= repair_item_levels(*this);
  bits |= repair_wear_ranks(*this);
  if (class_build) bits |= repair_skills(*class_build);
  if (glyph_board) bits |= repair_glyph_board(*glyph_board);
  return bits;
}

std::optional<SavedCharacter> SavedCharacter::load(std::span<const uint8_t> blob) {
  auto c = decode(blob);
  if (c) c->repair();
  return c;
}

std::vector<SavedItem> SavedCharacter::item_list() const {
  std::vector<SavedItem> out;
  // Empty slots are skipped but the index remains the slot number, so location and index together
  // can name the kept item of a retirement.
  for (size_t g = 0; g < kEquipSlots; ++g)
    if (equipment[g]) out.push_back({kItemWorn, static_cast<uint8_t>(g), *equipment[g]});
  for (size_t i = 0; i < stash.size(); ++i) out.push_back({kItemInStash, static_cast<uint8_t>(i), stash[i]});
  for (size_t i = 0; i < bag.size(); ++i) out.push_back({kItemInBag, static_cast<uint8_t>(i), bag[i]});
  return out;
}

uint32_t SavedCharacter::item_count() const {
  uint32_t n = static_cast<uint32_t>(bag.size() + stash.size());
  for (const std::optional<Item>& slot : equipment) n += slot ? 1 : 0;
  return n;
}

// The same two steps as load(), kept apart so that the caller can see the repair bits.
std::optional<SavedCharacter> decode_saved_character(std::span<const uint8_t> blob) {
  return SavedCharacter::decode(blob);
}
uint8_t repair_saved_character(SavedCharacter& c) { return c.repair(); }

}  // namespace zun
