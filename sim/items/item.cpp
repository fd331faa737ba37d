/*
 * Turns compact items into full stat lines and converts them to and from bytes. `Item::expand`
 * seeds a stream from the item, picks the base, adds its implicits, then takes affixes from the
 * stored list or from further draws, and last applies the heir bonus and picks the naming stats.
 * `base_index` replays just the first step, so the base draw has to stay first. Prices, sort keys
 * and craft checks expand the item again on each call, since line counts are not stored.
 */
#include "sim/items/item.hpp"

#include <algorithm>

#include "sim/core/check.hpp"
#include "sim/core/rng.hpp"
#include "sim/items/item_tags.hpp"

namespace zun {

namespace {

// The item's own stream; every draw of the expansion comes from it, in order.
Rng item_stream(const Item& it) {
  // Level and rarity are folded in, so changing either rerolls the whole item. Heir rank, forced
  // base and stored affixes are left out and can change without moving any draw.
  return Rng{fold(fold(keyed(it.seed, kItemTag), it.level), it.rarity)};
}

// Step 1 of the expansion: the rolled base (the draw is taken even when a forced base overrides it).
uint8_t roll_base(Rng& s, const Item& it) {
  // Relic rows have weight 0, so the weighted walk below can't reach them; they are drawn evenly
  // instead. A draw of 2 skips two relic rows and returns row 63.
  if (it.rarity == kRarityRelic) {
    uint64_t x = s.next_u64() % kRelicBaseCount;
    for (uint8_t i = 0; i < kBaseCount; ++i) {
      if (kItemBaseTable[i].slot != kSlotRelic) continue;
      if (x == 0) return i;
      --x;
    }
    fatal("relic base table");
  }
  // Level 0 counts as 1, as in `base_weight_total`. Sum and walk must admit the same rows, or the
  // walk could run off the end.
  const uint16_t l1 = std::max<uint16_t>(it.level, 1);
  const uint32_t total = base_weight_total(it.level, false);
  if (total == 0) return 0;
  uint64_t x = s.next_u64() % total;
  for (uint8_t i = 0; i < kBaseCount; ++i) {
    const ItemBase& b = kItemBaseTable[i];
    if (b.min_level > l1) continue;
    // At level 1 a draw of 25 passes rows 0 and 1 (10 each), skips rows 2 to 4 for their minimum
    // level, and lands in row 5 with 5 left.
    if (x < b.weight) return i;
    x -= b.weight;
  }
  fatal("base weight walk");
}

uint8_t chosen_base(Rng& s, const Item& it) {
  const uint8_t rolled = roll_base(s, it);
  if (it.forced_base == 0) return rolled;
  check(it.forced_base <= kBaseCount, "forced base out of range");
  return static_cast<uint8_t>(it.forced_base - 1);
}

int32_t scale_by_level(int32_t v, uint16_t level) {
  // Level 25 doubles a value; 12 at level 10 gives 12 * 140 / 100 = 16, rounded down. The product
  // is taken in 64 bits.
  return static_cast<int32_t>(static_cast<int64_t>(v) * (4 * static_cast<int64_t>(level) + 100) / 100);
}

uint16_t quality_of(uint16_t roll) { return static_cast<uint16_t>(static_cast<uint32_t>(roll) * 1000u / 65535u); }

ItemStat affix_line(uint8_t stat, uint16_t roll, uint16_t level, uint8_t rarity) {
  const Affix& a = at(kAffixTable, stat);
  int64_t lo = a.low;
  // Rarity raises only the top of the range: an Elite item turns a high of 25 into 31, while the
  // low stays.
  int64_t hi = static_cast<int64_t>(a.high) * at(kRarityTable, rarity).high_pct / 100;
  if (a.scales != 0) {
    lo = scale_by_level(static_cast<int32_t>(lo), level);
    hi = scale_by_level(static_cast<int32_t>(hi), level);
  }
  // Roll 0 gives `lo` and 65535 gives exactly `hi`. Between 5 and 25, a roll of 32768 gives 15.
  int64_t value = lo + static_cast<int64_t>(roll) * (hi - lo) / 65535;
  if (value < 1) value = 1;
  ItemStat line;
  line.value = static_cast<int32_t>(value);
  line.quality = quality_of(roll);
  line.roll = roll;
  line.stat = stat;
  return line;
}

}  // namespace

uint16_t best_roll(Rng& s, uint32_t quality_floor) {
  // Each full ten of the floor buys one try, and the remainder is the chance of one more: 27 means
  // two tries and a 70% chance of a third. The chance draw is skipped for multiples of ten, so the
  // floor also decides how far the stream moves.
  uint32_t k = std::max<uint32_t>(quality_floor / 10, 1);
  if (quality_floor % 10 != 0 && s.next_u64() % 10 < quality_floor % 10) ++k;
  k = std::min<uint32_t>(k, 16);
  uint16_t best = 0;
  for (uint32_t i = 0; i < k; ++i) best = std::max(best, static_cast<uint16_t>(s.next_u64() >> 48));
  return best;
}

std::optional<StoredAffix> roll_affix(Rng& s, uint8_t slot, uint32_t taken, uint32_t quality_floor) {
  if (slot == kSlotRelic) return std::nullopt;
  const uint32_t total = affix_weight_total(slot, taken);
  if (total == 0) return std::nullopt;
  uint64_t x = s.next_u64() % total;
  uint8_t chosen = kNoStat;
  for (const Affix& a : kAffixTable) {
    // The same filter as `affix_weight_total`; if they differed, the draw could fall past the last
    // row. On an untaken weapon the total is 88, and a draw of 20 passes rows 0 (12) and 1 (8) to
    // land on row 2.
    if ((a.slots >> slot & 1) == 0 || (taken >> a.stat & 1) != 0) continue;
    if (x < a.weight) {
      chosen = a.stat;
      break;
    }
    x -= a.weight;
  }
  check(chosen != kNoStat, "affix weight walk");
  return StoredAffix{chosen, best_roll(s, quality_floor)};
}

namespace {

// Index of the highest-quality line among `first`, first + 2, first + 4; ties keep the earlier line.
uint8_t best_stat(const ItemView& v, uint8_t first) {
  uint8_t stat = kNoStat;
  // Starting below zero lets a line of quality 0 win. When `first` is past the last line, as for
  // the suffix of a one-affix item, `kNoStat` is returned.
  int32_t best = -1;
  for (uint8_t i = first; i < v.affix_count; i += 2) {
    if (static_cast<int32_t>(v.affixes[i].quality) > best) {
      best = v.affixes[i].quality;
      stat = v.affixes[i].stat;
    }
  }
  return stat;
}

}  // namespace

std::string ItemStat::text() const {
  const std::string_view tpl = at(kAffixTable, stat).text;
  const std::string num = std::to_string(value);
  std::string out;
  for (size_t i = 0; i < tpl.size();) {
    if (tpl.substr(i, 3) == "{v}") {
      out += num;
      i += 3;
    } else {
      out += tpl[i++];
    }
  }
  return out;
}

ItemView Item::expand() const {
  ItemView v;
  v.item = *this;
  Rng s = item_stream(*this);
  const RarityRow& rr = at(kRarityTable, rarity);

  v.base_index = chosen_base(s, *this);
  const ItemBase& b = kItemBaseTable[v.base_index];

  for (uint8_t i = 0; i < b.implicit_count; ++i) {
    const ImplicitPair& p = at(b.implicits, i);
    ItemStat line;
    line.stat = p.stat;
    line.value = at(kAffixTable, p.stat).scales != 0 ? scale_by_level(p.value, level) : p.value;
    // Implicits are not rolled, so they carry fixed middle figures: roll 32768 is 500 per mille.
    line.quality = 500;
    line.roll = 32768;
    v.implicits[i] = line;
  }
  v.implicit_count = b.implicit_count;

  // Once an item is crafted, its stored affixes replace the seeded ones completely, while its base
  // still comes from the seed or the forced base.
  if (craft_count != 0) {
    check(stored_count <= kMaxStoredAffixes, "stored affix count above 6");
    for (uint8_t i = 0; i < stored_count; ++i) {
      const StoredAffix& sa = stored[i];
      if (sa.affix >= kStatCount) continue;
      v.affixes[v.affix_count++] = affix_line(sa.affix, sa.roll, level, rarity);
    }
  } else {
    // Both ends are included: Rare gives 3 or 4. Common takes this draw too, though its range is
    // just 0.
    uint64_t n = rr.min_affixes + s.next_u64() % static_cast<uint64_t>(rr.max_affixes - rr.min_affixes + 1);
    if (rarity != kRarityCommon) {
      // Three separate chances of 25%, 10% and 1%, each drawn whatever the others gave, so up to
      // three lines can be added before the cap.
      if (s.next_u64() % 1000000 < 250000) ++n;
      if (s.next_u64() % 1000000 < 100000) ++n;
      if (s.next_u64() % 1000000 < 10000) ++n;
    }
    // A Legendary sword has room for 3 + 3 = 6 lines. A relic base has no room, so its count drops
    // to 0.
    n = std::min<uint64_t>({n, static_cast<uint64_t>(b.max_affixes) + rr.extra_slots, kMaxStoredAffixes});
    // Level 50 gives 500 / 25 + 10 = 30, or 40 from Elite up, which means the best of four rolls
    // in `best_roll`.
    uint32_t q = 10u * level / 25u + 10u;
    if (rarity == kRarityElite || rarity == kRarityLegendary || rarity == kRarityRelic) q += 10;
    uint32_t taken = 0;
    for (uint64_t i = 0; i < n; ++i) {
      const auto r = roll_affix(s, b.slot, taken, q);
      if (!r) break;
      v.affixes[v.affix_count++] = affix_line(r->affix, r->roll, level, rarity);
      // Marks the stat as used, so a seeded item never gets two affix lines of the same stat.
      taken |= 1u << r->affix;
    }
  }

  if (heir != 0) {
    // Each rank adds 25%, so rank 2 turns 15 into 22 and rank 8 triples it. Implicits are not
    // raised, and quality stays as rolled, so the name does not change.
    const int64_t pct = 100 + 25 * static_cast<int64_t>(std::min(heir, kMaxHeirRank));
    for (uint8_t i = 0; i < v.affix_count; ++i) {
      v.affixes[i].value = static_cast<int32_t>(v.affixes[i].value * pct / 100);
    }
  }

  v.prefix_stat = best_stat(v, 0);
  v.suffix_stat = best_stat(v, 1);
  return v;
}

uint8_t Item::base_index() const {
  Rng s = item_stream(*this);
  return chosen_base(s, *this);
}

const ItemBase& Item::base() const { return kItemBaseTable[base_index()]; }

Item Item::pinned() const {
  Item it = *this;
  // Stored as row + 1 because 0 means "not forced". The base draw is still taken during expansion,
  // so pinning leaves the affixes as they were.
  if (it.forced_base == 0) it.forced_base = static_cast<uint8_t>(base_index() + 1);
  return it;
}

Item Item::with_heir(uint32_t rank) const {
  Item it = *this;
  // Capped before narrowing, since a rank of 256 would otherwise wrap to 0.
  it.heir = static_cast<uint8_t>(std::min<uint32_t>(rank, kMaxHeirRank));
  return it;
}

bool Item::can_craft(uint8_t mode) const {
  const ItemView v = expand();
  return mode == 0 ? v.affix_count < v.mod_slots() : v.affix_count > 0;
}

uint32_t Item::sell_value() const {
  const uint32_t n = expand().affix_count;
  // Level 10 with four affixes gives 5 * 10 * 10 = 500. An item without affixes still has a price,
  // and level 0 counts as 1.
  return (n + 1) * std::max<uint32_t>(level, 1) * 10;
}

uint32_t Item::order_key() const {
  // Rarity outranks level, and level outranks line count: rarity 4, level 20 and five affixes give
  // 4002005. The parts stay separate for levels below 10000.
  return static_cast<uint32_t>(rarity) * 1000000u + static_cast<uint32_t>(level) * 100u + expand().affix_count;
}

uint8_t Item::legendary_power() const {
  if (rarity != kRarityLegendary) return kNoLegendaryPower;
  const uint8_t slot = base().slot;
  const uint32_t c = legendary_power_count(static_cast<uint8_t>(1u << slot));
  if (c == 0) return kNoLegendaryPower;
  // A separate tag gives the power its own stream, so drawing it never disturbs the expansion.
  Rng s{fold(keyed(seed, kLegendaryTag), level)};
  uint64_t x = s.next_u64() % c;
  for (const LegendaryPower& p : kLegendaryPowerTable) {
    if ((p.slots >> slot & 1) == 0) continue;
    // The draw counts fitting rows only. For feet, five powers fit (1, 2, 4, 5, 9), and a draw of
    // 2 returns 4.
    if (x == 0) return p.id;
    --x;
  }
  fatal("legendary power walk");
}

void Item::encode(ByteWriter& w) const {
  check(stored_count <= kMaxStoredAffixes, "stored affix count above 6");
  // A rank above the cap expands exactly like the cap, but the decoder refuses it: write the cap so
  // that every encoded item can be read back.
  const uint8_t h = std::min(heir, kMaxHeirRank);
  w.u64(seed);
  w.u16(level);
  w.u8(rarity);
  w.u8(origin);
  // Bit 0 is the favourite, 1 crafted, 2 forced base, 3 heir; the last three say which optional
  // fields follow. Stored affixes of an item with craft count 0 are not written, as expansion
  // ignores them.
  const uint8_t flags = static_cast<uint8_t>((fav & 1) | (craft_count != 0 ? 2 : 0) | (forced_base != 0 ? 4 : 0) |
                                             (h != 0 ? 8 : 0));
  w.u8(flags);
  if (forced_base != 0) w.u8(forced_base);
  if (h != 0) w.u8(h);
  if (craft_count != 0) {
    w.u16(craft_count);
    w.u8(stored_count);
    for (uint8_t i = 0; i < stored_count; ++i) {
      w.u8(stored[i].affix);
      w.u16(stored[i].roll);
    }
  }
}

std::optional<Item> Item::decode(ByteReader& r) {
  const uint64_t start = r.pos;
  auto fail = [&]() -> std::optional<Item> {
    // Rewinds to the item's first byte, so a failed decode consumes nothing.
    r.pos = start;
    return std::nullopt;
  };
  Item it;
  const auto seed = r.read_u64();
  const auto level = r.read_u16();
  const auto rarity = r.read_u8();
  const auto origin = r.read_u8();
  const auto flags = r.read_u8();
  if (!seed || !level || !rarity || !origin || !flags) return fail();
  it.seed = *seed;
  it.level = *level;
  // An unknown rarity is read as Legendary instead of failing the item.
  it.rarity = *rarity > kRarityRelic ? kRarityLegendary : *rarity;
  it.origin = *origin;
  it.fav = *flags & 1;
  if ((*flags & 4) != 0) {
    const auto fb = r.read_u8();
    // The flag promised a value, so 0 is refused, as it is for the heir rank and craft count
    // below.
    if (!fb || *fb == 0 || *fb > kBaseCount) return fail();
    it.forced_base = *fb;
  }
  if ((*flags & 8) != 0) {
    const auto h = r.read_u8();
    if (!h || *h == 0 || *h > kMaxHeirRank) return fail();
    it.heir = *h;
  }
  if ((*flags & 2) != 0) {
    const auto cc = r.read_u16();
    const auto sc = cc ? r.read_u8() : std::nullopt;
    if (!cc || *cc == 0 || !sc || *sc > kMaxStoredAffixes) return fail();
    it.craft_count = *cc;
    it.stored_count = *sc;
    for (uint8_t i = 0; i < it.stored_count; ++i) {
      const auto id = r.read_u8();
      const auto roll = id ? r.read_u16() : std::nullopt;
      if (!id || !roll || *id >= kStatCount) return fail();
      it.stored[i] = StoredAffix{*id, *roll};
    }
  }
  return it;
}

const ItemBase& ItemView::base() const { return at(kItemBaseTable, base_index); }

std::string ItemView::name() const {
  std::string out;
  if (prefix_stat != kNoStat) {
    out += at(kAffixTable, prefix_stat).prefix;
    out += ' ';
  }
  out += base().name;
  if (suffix_stat != kNoStat) {
    out += ' ';
    out += at(kAffixTable, suffix_stat).suffix;
  }
  return out;
}

int32_t ItemView::stat_total(uint8_t stat) const {
  int64_t sum = 0;
  for (uint8_t i = 0; i < implicit_count; ++i) sum += implicits[i].stat == stat ? implicits[i].value : 0;
  for (uint8_t i = 0; i < affix_count; ++i) sum += affixes[i].stat == stat ? affixes[i].value : 0;
  return static_cast<int32_t>(sum);
}

uint8_t ItemView::mod_slots() const {
  const uint32_t n = static_cast<uint32_t>(base().max_affixes) + at(kRarityTable, item.rarity).extra_slots;
  // The same limit `expand` applies: a Rare ring would have 6 + 1 = 7, cut to 6.
  return static_cast<uint8_t>(std::min<uint32_t>(n, kMaxStoredAffixes));
}

std::optional<Item> next_item_entry(ItemEntryList& list) { return list.next(); }

std::vector<Item> collect_item_entries(ByteReader& r, uint64_t n, bool& short_read) {
  // Decoded items are never marked invalid (the decoder only yields favourite bytes 0 and 1), so every
  // decoded record is kept.
  std::vector<Item> out;
  ItemEntryList list = item_entry_list(r, n);
  while (auto it = next_item_entry(list)) out.push_back(*it);
  // The flag is only ever set, never cleared, so one flag can collect failures over several lists.
  if (list.failed) short_read = true;
  return out;
}

std::optional<std::vector<Item>> collect_item_entries(ByteReader& r, uint64_t n) {
  bool short_read = false;
  std::vector<Item> out = collect_item_entries(r, n, short_read);
  if (short_read) return std::nullopt;
  return out;
}

}  // namespace zun
