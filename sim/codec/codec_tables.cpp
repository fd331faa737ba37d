// Byte forms of the world's tables: mob tables, bolts and spit, ground loot and the loot record, the
// zone list and the boss record.
#include "sim/codec/sections.hpp"

#include <algorithm>

namespace zun::codec {

namespace {

// Bits of the flag byte that opens a mob row. Alive and awake are plain state; compact says the
// row ends after this byte; the remaining five tell the decoder which optional groups follow and
// how wide hp is. All eight bits are taken, so a further flag would need a second byte.
constexpr uint8_t kMobAlive = 1;
constexpr uint8_t kMobAwake = 2;
constexpr uint8_t kMobCompact = 4;
constexpr uint8_t kMobTarget = 8;
constexpr uint8_t kMobStatus = 16;
constexpr uint8_t kMobDot = 32;
constexpr uint8_t kMobPack = 64;
constexpr uint8_t kMobShortHp = 128;
// The one mob kind whose row can carry a charge direction. Encoder and decoder both test for it,
// and the two conditions must stay the same or the bytes after it are read out of step.
constexpr uint8_t kChargerKind = 9;
// The highest hazard shape that decode_hazard accepts, and the one for which `extra` is checked as
// a mob kind.
constexpr uint8_t kHazardRise = 3;

// Range check for owner bytes read from input. Ground loot tests for kNoOwner before calling it,
// because an empty slot is not a player.
constexpr bool player_slot(uint8_t p) { return p < kPlayers; }

}  // namespace

// The table's `respawn_tick` column is the row's target word (-1, the never-respawn value, is none).
namespace {

// Little-endian stores through a raw pointer into room made beforehand; each returns the pointer past
// what it wrote (compilers merge the bytes into one store).
inline uint8_t* put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  return p + 2;
}
inline uint8_t* put32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
  return p + 4;
}

// The longest row: flags, x, y, u32 hp, kind, side step, target, the status group with the charge
// direction and the mark part, the damage-over-time group and the pack.
constexpr size_t kMaxMobRowBytes = 1 + 4 + 4 + 4 + 1 + 1 + 4 + (4 + 4 + 1 + 5) + 3 + 2;
// Rows written between two resizes of the buffer: room for a block costs one zero fill, and the block's
// bytes stay in the first-level cache until they are cut to what was written.
constexpr size_t kMobRowsPerBlock = 128;

// Rows [first, last) into p onward; returns the end of what was written. A byte store may alias
// anything, so the column pointers are taken into locals once and every field of a row is read before
// its first byte is stored; otherwise each store would send the compiler back to memory for them.
uint8_t* encode_mob_rows(uint8_t* p, const MobTable& t, size_t first, size_t last) {
  const uint8_t* const alive = t.alive.data();
  const uint8_t* const awake = t.awake.data();
  const uint32_t* const respawn = t.respawn_tick.data();
  const int32_t* const xs = t.x.data();
  const int32_t* const ys = t.y.data();
  const int32_t* const hps = t.hp.data();
  const uint8_t* const kinds = t.kind.data();
  const uint8_t* const elites = t.elite.data();
  const int8_t* const sides = t.side_step.data();
  const uint8_t* const cooldowns = t.cooldown.data();
  const uint8_t* const windups = t.windup.data();
  const uint8_t* const chills = t.chill.data();
  const uint8_t* const charges = t.charge.data();
  const int16_t* const charge_dxs = t.charge_dx.data();
  const int16_t* const charge_dys = t.charge_dy.data();
  const uint16_t* const markss = t.marks.data();
  const uint8_t* const mark_tickss = t.mark_ticks.data();
  const uint8_t* const mark_owners = t.mark_owner.data();
  const uint8_t* const reactions = t.reaction_cooldown.data();
  const uint8_t* const dots = t.dot_ticks.data();
  const uint8_t* const dot_owners = t.dot_owner.data();
  const uint8_t* const dot_sources = t.dot_source.data();
  const int16_t* const packs = t.pack.data();
  for (size_t i = first; i < last; ++i) {
    // Kept apart from the full flag byte because a compact row still carries the awake bit.
    const uint8_t base = static_cast<uint8_t>((alive[i] != 0 ? kMobAlive : 0) | (awake[i] != 0 ? kMobAwake : 0));
    const uint32_t target_word = respawn[i];
    const bool target = target_word != kNoRespawn;
    // A dead mob with no target word shrinks to a single byte. Its position, hp, pack and the rest
    // are not written, and decoding gives them the values of reset_row. A dead mob that does have
    // a target word takes the full form, since that word must survive.
    if (alive[i] == 0 && !target) {
      *p++ = static_cast<uint8_t>(base | kMobCompact);
      continue;
    }
    const int32_t x = xs[i], y = ys[i];
    // Taken as unsigned so that one comparison picks the width. A negative hp becomes a huge
    // number, fails the test against 65536 and goes out as four bytes, which decode back to the
    // same negative value.
    const uint32_t hp = static_cast<uint32_t>(hps[i]);
    // Elite goes in the high four bits and kind in the low four: elite 1 of kind 9 gives 25, which
    // decodes as 25 & 15 = 9 and 25 >> 4 = 1. Both values must stay below 16 to fit.
    const uint8_t kind_byte = static_cast<uint8_t>(elites[i] * 16 + kinds[i]);
    const int8_t side = sides[i];
    const uint8_t mark_ticks = mark_tickss[i], reaction = reactions[i];
    // The mark part is written while either the mark or the reaction cooldown is running. With
    // both at zero, `marks` and the mark's owner are left out and decode as 0.
    const bool marked = (mark_ticks | reaction) != 0;
    const uint8_t cooldown = cooldowns[i], windup = windups[i], chill = chills[i], charge = charges[i];
    // Covers all that the status group holds. Windup and charge are among the terms, so a charge
    // direction can't be needed while the group is absent.
    const bool status = (cooldown | windup | chill | charge | mark_ticks | reaction) != 0;
    const uint8_t dot = dots[i];
    const int16_t pack = packs[i];
    // A live, awake mob with 500 hp and no target, status, damage over time or pack gets 1 + 2 +
    // 128 = 131. Its row is then 13 bytes: the flags, two coordinates of four bytes, two bytes of
    // hp, the kind and the side step.
    uint8_t flags = base;
    if (target) flags |= kMobTarget;
    if (status) flags |= kMobStatus;
    if (dot != 0) flags |= kMobDot;
    if (pack != kPackNone) flags |= kMobPack;
    if (hp < 65536) flags |= kMobShortHp;
    *p++ = flags;
    p = put32(p, static_cast<uint32_t>(x));
    p = put32(p, static_cast<uint32_t>(y));
    p = hp < 65536 ? put16(p, static_cast<uint16_t>(hp)) : put32(p, hp);
    p[0] = kind_byte;
    p[1] = static_cast<uint8_t>(side);
    p += 2;
    if (target) p = put32(p, target_word);
    if (status) {
      p[0] = cooldown;
      p[1] = windup;
      p[2] = chill;
      p[3] = charge;
      p += 4;
      // The direction is sent just while a charger winds up or charges. At other times it is
      // dropped and decodes as 0, 0.
      if ((kind_byte & 15) == kChargerKind && (windup != 0 || charge != 0)) {
        const int16_t cdx = charge_dxs[i], cdy = charge_dys[i];
        p = put16(p, static_cast<uint16_t>(cdx));
        p = put16(p, static_cast<uint16_t>(cdy));
      }
      *p++ = marked ? 1 : 0;
      if (marked) {
        const uint16_t marks = markss[i];
        const uint8_t owner = mark_owners[i];
        p = put16(p, marks);
        p[0] = mark_ticks;
        p[1] = owner;
        p[2] = reaction;
        p += 3;
      }
    }
    if (dot != 0) {
      const uint8_t owner = dot_owners[i], source = dot_sources[i];
      p[0] = dot;
      p[1] = owner;
      p[2] = source;
      p += 3;
    }
    if (pack != kPackNone) p = put16(p, static_cast<uint16_t>(pack));
  }
  return p;
}

}  // namespace

// The table is the bulk of a snapshot, so its rows are stored through a pointer a block at a time.
void encode_mobs(ByteWriter& w, const MobTable& t) {
  const size_t n = t.len();
  w.u32(static_cast<uint32_t>(n));
  std::vector<uint8_t>& buf = w.buf;
  for (size_t first = 0; first < n; first += kMobRowsPerBlock) {
    // The last block may be short: 300 rows go out as 128, 128 and 44.
    const size_t last = std::min(n, first + kMobRowsPerBlock);
    const size_t at = buf.size();
    // Grows the buffer to the worst case for this block, at most 128 * 38 = 4864 bytes. The resize
    // may move the storage, so the write pointer is taken from data() after it and not kept across
    // blocks.
    buf.resize(at + (last - first) * kMaxMobRowBytes);
    const uint8_t* end = encode_mob_rows(buf.data() + at, t, first, last);
    // Cuts the block to what was written. `end` is measured from the start of the whole buffer, so
    // the result includes all bytes that were there before the block.
    buf.resize(static_cast<size_t>(end - buf.data()));
  }
}

namespace {

// Puts a row in the state that the absent parts of its encoding stand for: zeros, no respawn
// target and no pack. The decoder fills in just what the bytes carry, so without this a reused
// table would keep old values in groups the new row leaves out. A new column belongs here as well.
void reset_row(MobTable& t, size_t i) {
  t.x[i] = t.y[i] = t.prev_x[i] = t.prev_y[i] = t.hp[i] = 0;
  t.kind[i] = t.alive[i] = t.awake[i] = 0;
  t.side_step[i] = 0;
  t.respawn_tick[i] = kNoRespawn;
  t.cooldown[i] = t.windup[i] = t.dot_ticks[i] = t.dot_owner[i] = t.dot_source[i] = t.chill[i] = 0;
  t.marks[i] = 0;
  t.mark_ticks[i] = t.mark_owner[i] = t.reaction_cooldown[i] = 0;
  t.pack[i] = kPackNone;
  t.elite[i] = t.charge[i] = 0;
  t.charge_dx[i] = t.charge_dy[i] = 0;
}

// Reads what follows the flag byte, in the order encode_mob_rows stores it. It expects a row fresh
// from reset_row, and returns false when input runs out or a value is out of range; by then part
// of the row may already be filled in.
bool decode_full_row(ByteReader& r, MobTable& t, size_t i, uint8_t flags, const Limits& lim) {
  auto x = r.read_i32();
  auto y = r.read_i32();
  if (!x || !y) return false;
  t.x[i] = *x;
  t.y[i] = *y;
  // The short form is read as unsigned and widened, so it gives 0 to 65535. Negative values come
  // through the four-byte form.
  if (flags & kMobShortHp) {
    auto hp = r.read_u16();
    if (!hp) return false;
    t.hp[i] = *hp;
  } else {
    auto hp = r.read_i32();
    if (!hp) return false;
    t.hp[i] = *hp;
  }
  auto kind = r.read_u8();
  auto side = r.read_i8();
  // Four bits can hold 0 to 15, which may be more than there are kinds, so the low half is checked
  // before it is stored.
  if (!kind || !side || (*kind & 15) >= kMobKindCount) return false;
  t.kind[i] = *kind & 15;
  t.elite[i] = static_cast<uint8_t>(*kind >> 4);
  t.side_step[i] = *side;
  if (flags & kMobTarget) {
    auto target = r.read_u32();
    if (!target) return false;
    t.respawn_tick[i] = *target;
  }
  if (flags & kMobStatus) {
    auto cooldown = r.read_u8();
    auto windup = r.read_u8();
    auto chill = r.read_u8();
    auto charge = r.read_u8();
    if (!cooldown || !windup || !chill || !charge) return false;
    t.cooldown[i] = *cooldown;
    t.windup[i] = *windup;
    t.chill[i] = *chill;
    t.charge[i] = *charge;
    // Repeats the encoder's condition with the kind, windup and charge just decoded. The kind must
    // therefore be stored before this point, as it decides whether four more bytes belong to this
    // row.
    if (t.kind[i] == kChargerKind && (*windup != 0 || *charge != 0)) {
      auto dx = r.read_i16();
      auto dy = r.read_i16();
      if (!dx || !dy) return false;
      t.charge_dx[i] = *dx;
      t.charge_dy[i] = *dy;
    }
    auto marked = r.read_presence();
    if (!marked) return false;
    if (*marked) {
      auto marks = r.read_u16();
      auto mark_ticks = r.read_u8();
      auto owner = r.read_u8();
      auto reaction = r.read_u8();
      if (!marks || !mark_ticks || !owner || !reaction || !player_slot(*owner)) return false;
      t.marks[i] = *marks;
      t.mark_ticks[i] = *mark_ticks;
      t.mark_owner[i] = *owner;
      t.reaction_cooldown[i] = *reaction;
    }
  }
  if (flags & kMobDot) {
    auto ticks = r.read_u8();
    auto owner = r.read_u8();
    auto source = r.read_u8();
    // The source must be a meter row and the owner a player slot; one bad value rejects the whole
    // table.
    if (!ticks || !owner || !source || !player_slot(*owner) || *source >= kMeterRows) return false;
    t.dot_ticks[i] = *ticks;
    t.dot_owner[i] = *owner;
    t.dot_source[i] = *source;
  }
  if (flags & kMobPack) {
    // With lim.packs at 5, indexes 0 to 4 pass along with the two markers. The sign is tested
    // before the cast to unsigned, since a negative index would turn into a very large one.
    auto pack = r.read_i16();
    if (!pack) return false;
    // A pack of the floor's plan, or one of the two markers.
    if (*pack != kPackNone && *pack != kPackRaised && (*pack < 0 || static_cast<uint64_t>(*pack) >= lim.packs))
      return false;
    t.pack[i] = *pack;
  }
  return true;
}

}  // namespace

// Fills a table that already has its length; a stream with another row count is refused before a
// row is touched. On a later failure the rows read so far stay overwritten, so the caller must not
// go on using the table after false.
bool decode_mobs_into(ByteReader& r, MobTable& t, const Limits& lim) {
  auto n = r.read_u32();
  if (!n || *n != t.len()) return false;
  for (size_t i = 0; i < t.len(); ++i) {
    auto flags = r.read_u8();
    if (!flags) return false;
    // Must come before the full decode, and for a compact row it is all the decoding of these
    // columns there is.
    reset_row(t, i);
    if ((*flags & kMobCompact) == 0 && !decode_full_row(r, t, i, *flags, lim)) return false;
    // Set after the reset, which clears both columns, and for both row forms.
    t.alive[i] = (*flags & kMobAlive) != 0 ? 1 : 0;
    t.awake[i] = (*flags & kMobAwake) != 0 ? 1 : 0;
    // Previous positions are not in the bytes. Making them equal to the current ones means a
    // loaded mob shows no movement from wherever the old table had it.
    t.prev_x[i] = t.x[i];
    t.prev_y[i] = t.y[i];
  }
  return true;
}

// Walks the fixed slots in order with no count. A free slot, one with life 0, is just an absent
// mark, so bolts keep their slot numbers through a save and load.
void encode_bolts(ByteWriter& w, const BoltTable& b) {
  for (size_t i = 0; i < kBoltSlots; ++i) {
    w.presence(b.life[i] != 0);
    if (b.life[i] == 0) continue;
    w.i32(b.x[i]);
    w.i32(b.y[i]);
    w.i32(b.vx[i]);
    w.i32(b.vy[i]);
    w.i16(b.life[i]);
    w.u8(b.owner[i]);
    w.u8(b.pierce[i]);
    for (uint32_t h : b.hits[i]) w.u32(h);
    w.u8(b.kind[i]);
    w.u8(b.source[i]);  // the chain byte's place
  }
}

// Starts from an empty table and fills the live slots. Any failed read or bad owner or source
// drops the whole local table, so the caller never sees a partly decoded one.
std::optional<BoltTable> decode_bolts(ByteReader& r) {
  BoltTable b = BoltTable::make();
  for (size_t i = 0; i < kBoltSlots; ++i) {
    auto live = r.read_presence();
    if (!live) return std::nullopt;
    if (!*live) continue;
    auto x = r.read_i32();
    auto y = r.read_i32();
    auto vx = r.read_i32();
    auto vy = r.read_i32();
    auto life = r.read_i16();
    auto owner = r.read_u8();
    auto pierce = r.read_u8();
    if (!x || !y || !vx || !vy || !life || !owner || !pierce || !player_slot(*owner)) return std::nullopt;
    // Read straight into the slot, since the hit words lie between pierce and kind in the stream
    // and the order of reads has to follow it.
    for (uint32_t& h : b.hits[i]) {
      auto v = r.read_u32();
      if (!v) return std::nullopt;
      h = *v;
    }
    auto kind = r.read_u8();
    auto source = r.read_u8();
    if (!kind || !source || *source >= kMeterRows) return std::nullopt;
    // The previous position isn't stored, so it starts out equal to the current one.
    b.x[i] = b.prev_x[i] = *x;
    b.y[i] = b.prev_y[i] = *y;
    b.vx[i] = *vx;
    b.vy[i] = *vy;
    b.life[i] = *life;
    b.owner[i] = *owner;
    b.pierce[i] = *pierce;
    b.kind[i] = *kind;
    b.source[i] = *source;
  }
  return b;
}

// The spit's damage word sits where the format keeps the spit's source.
void encode_spits(ByteWriter& w, const TacticsState& t) {
  for (size_t i = 0; i < kSpitSlots; ++i) {
    w.u8(t.life[i]);
    if (t.life[i] == 0) continue;
    w.i32(t.x[i]);
    w.i32(t.y[i]);
    w.i32(t.vx[i]);
    w.i32(t.vy[i]);
    w.i32(t.damage[i]);
  }
}

// Gives back a state in which just the spit columns are filled; the caller has to supply anything
// else it keeps in a TacticsState.
std::optional<TacticsState> decode_spits(ByteReader& r) {
  TacticsState t{};
  for (size_t i = 0; i < kSpitSlots; ++i) {
    auto life = r.read_u8();
    if (!life) return std::nullopt;
    if (*life == 0) continue;
    auto x = r.read_i32();
    auto y = r.read_i32();
    auto vx = r.read_i32();
    auto vy = r.read_i32();
    auto damage = r.read_i32();
    if (!x || !y || !vx || !vy || !damage) return std::nullopt;
    t.life[i] = *life;
    t.x[i] = *x;
    t.y[i] = *y;
    t.vx[i] = *vx;
    t.vy[i] = *vy;
    t.damage[i] = *damage;
  }
  return t;
}

// The owner byte doubles as the presence mark, with kNoOwner for an empty slot. It is therefore
// written first, ahead of the position, although the record itself holds it after x and y.
void encode_ground(ByteWriter& w, const GroundLoot& g) {
  for (const GroundSlot& s : g.slots) {
    w.u8(s.owner);
    if (s.owner == kNoOwner) continue;
    w.i32(s.x);
    w.i32(s.y);
    s.item.encode(w);
    w.u32(s.drop_tick);
    w.u8(s.pulled);
  }
}

std::optional<GroundLoot> decode_ground(ByteReader& r) {
  GroundLoot g = GroundLoot::make();
  for (GroundSlot& s : g.slots) {
    auto owner = r.read_u8();
    if (!owner) return std::nullopt;
    // Tested ahead of the range check, which would otherwise have to let the empty marker through
    // as a player.
    if (*owner == kNoOwner) continue;
    if (!player_slot(*owner)) return std::nullopt;
    auto x = r.read_i32();
    auto y = r.read_i32();
    if (!x || !y) return std::nullopt;
    auto item = Item::decode(r);
    if (!item) return std::nullopt;
    auto tick = r.read_u32();
    auto pulled = r.read_presence();
    if (!tick || !pulled) return std::nullopt;
    // The slot is assigned in one go after all its reads have passed. `pulled` comes back as 0 or
    // 1.
    s = GroundSlot{*x, *y, *owner, *item, *tick, static_cast<uint8_t>(*pulled ? 1 : 0)};
  }
  return g;
}

// One presence mark per slot in array order, so an item's slot is known from its place and isn't
// written.
void encode_equipment(ByteWriter& w, const Equipment& e) {
  for (const std::optional<Item>& it : e) {
    w.presence(it.has_value());
    if (it) it->encode(w);
  }
}

std::optional<Equipment> decode_equipment(ByteReader& r) {
  Equipment e{};
  for (std::optional<Item>& it : e) {
    auto present = r.read_presence();
    if (!present) return std::nullopt;
    if (!*present) continue;
    it = Item::decode(r);
    // A failed item decode leaves the optional empty, which looks just like an unused slot. This
    // check tells the two apart.
    if (!it) return std::nullopt;
  }
  return e;
}

namespace {

// Bags and stashes are written as a one-byte count and then the items, without gaps or slot
// numbers.
template <size_t N>
void encode_items(ByteWriter& w, const ItemList<N>& list) {
  w.u8(list.count);
  for (const Item& it : list) it.encode(w);
}

// Appends to `list`, so it must be passed in empty, as decode_loot does with its fresh state. A
// count above the capacity N is refused before the first item is pushed.
template <size_t N>
bool decode_items(ByteReader& r, ItemList<N>& list) {
  auto n = r.read_u8();
  if (!n || *n > N) return false;
  ItemEntryList entries = item_entry_list(r, *n);
  while (auto it = next_item_entry(entries)) list.push_back(*it);
  // The loop stops in the same way at the end of the list and at a bad item; the `failed` flag
  // separates them.
  return !entries.failed;
}

}  // namespace

// Most fields are grouped by kind and not by player: all dry kills, the ground, then bag and stash
// player by player, all equipment, and so on. decode_loot repeats these loops one for one, so they
// can't be merged here alone.
void encode_loot(ByteWriter& w, const LootState& l) {
  w.u32(l.stock_counter);
  w.u32(l.loot_version);
  for (const PlayerLoot& p : l.players) w.u16(p.dry_kills);
  encode_ground(w, l.ground);
  for (const PlayerLoot& p : l.players) {
    encode_items(w, p.bag);
    encode_items(w, p.stash);
  }
  for (const PlayerLoot& p : l.players) encode_equipment(w, p.equipment);
  for (const PlayerLoot& p : l.players) w.u8(p.last_command);
  for (const PlayerLoot& p : l.players) w.u8(p.loot_filter);
  // The held loot is a second ground table in the same form, present only when there is one.
  w.presence(l.held.has_value());
  if (l.held) encode_ground(w, *l.held);
}

// Builds a local state and returns it once all parts have been read; any failure gives nullopt and
// leaves the caller's loot alone.
std::optional<LootState> decode_loot(ByteReader& r) {
  LootState l;
  auto stock = r.read_u32();
  auto version = r.read_u32();
  if (!stock || !version) return std::nullopt;
  l.stock_counter = *stock;
  l.loot_version = *version;
  for (PlayerLoot& p : l.players) {
    auto dry = r.read_u16();
    if (!dry) return std::nullopt;
    p.dry_kills = *dry;
  }
  auto ground = decode_ground(r);
  if (!ground) return std::nullopt;
  l.ground = *ground;
  for (PlayerLoot& p : l.players)
    if (!decode_items(r, p.bag) || !decode_items(r, p.stash)) return std::nullopt;
  for (PlayerLoot& p : l.players) {
    auto e = decode_equipment(r);
    if (!e) return std::nullopt;
    p.equipment = *e;
  }
  for (PlayerLoot& p : l.players) {
    auto v = r.read_u8();
    if (!v) return std::nullopt;
    p.last_command = *v;
  }
  for (PlayerLoot& p : l.players) {
    auto v = r.read_u8();
    if (!v) return std::nullopt;
    p.loot_filter = *v;
  }
  auto held = r.read_presence();
  if (!held) return std::nullopt;
  if (*held) {
    auto g = decode_ground(r);
    if (!g) return std::nullopt;
    l.held = *g;
  }
  return l;
}

// The zone record's fields in the format's slots: kind, skill, owner, then timer and side in the two
// plain bytes and `echoes` in the flag byte; `health` is the power word; x, y, vx, vy; `damage` is the
// param word; `life` the duration and `age` the age.
void encode_zones(ByteWriter& w, const std::vector<Zone>& zones) {
  // The count is a single byte, and decode_zones refuses more than kMaxZones, so the list must be
  // within that limit to be loaded again.
  w.u8(static_cast<uint8_t>(zones.size()));
  for (const Zone& z : zones) {
    w.u8(z.kind);
    w.u8(z.skill);
    w.u8(z.owner);
    w.u8(z.timer);
    w.u8(z.side);
    w.u8(z.echoes);
    w.i32(z.health);
    w.i32(z.x);
    w.i32(z.y);
    w.i32(z.vx);
    w.i32(z.vy);
    w.i32(z.damage);
    w.u16(z.life);
    w.u16(z.age);
  }
}

// Decodes into a local list and replaces `out` only on success, so after false the caller's zones
// are as they were.
bool decode_zones(ByteReader& r, std::vector<Zone>& out) {
  auto n = r.read_u8();
  if (!n || *n > kMaxZones) return false;
  std::vector<Zone> zones;
  // Reserves for the limit and not for the count read; the move at the end hands this capacity to
  // `out`, so the list can later grow to kMaxZones without reallocating.
  zones.reserve(kMaxZones);
  for (uint32_t i = 0; i < *n; ++i) {
    Zone z;
    auto kind = r.read_u8();
    auto skill = r.read_u8();
    auto owner = r.read_u8();
    auto timer = r.read_u8();
    auto side = r.read_u8();
    auto echoes = r.read_u8();
    if (!kind || !skill || !owner || !timer || !side || !echoes) return false;
    // The side byte indexes the eight directions.
    if (*kind > 11 || *skill >= kSkillCount || !player_slot(*owner) || *side > 7) return false;
    // In stream order: health, x, y, vx, vy, damage. The assignments below depend on these
    // positions.
    std::array<std::optional<int32_t>, 6> words;
    for (auto& v : words) v = r.read_i32();
    auto life = r.read_u16();
    auto age = r.read_u16();
    for (const auto& v : words)
      if (!v) return false;
    if (!life || !age) return false;
    z.kind = *kind;
    z.skill = *skill;
    z.owner = *owner;
    z.timer = *timer;
    z.side = *side;
    z.echoes = *echoes;
    z.health = *words[0];
    z.x = *words[1];
    z.y = *words[2];
    z.vx = *words[3];
    z.vy = *words[4];
    z.damage = *words[5];
    z.life = *life;
    z.age = *age;
    zones.push_back(z);
  }
  out = std::move(zones);
  return true;
}

namespace {

// The highest boss move that decode_boss accepts. Move 0 is the one that carries no aim or
// direction.
constexpr uint8_t kBossMoveLast = 13;

// The hazard's shape byte is the record's `kind`; the format's kind byte (0 = empty) is `ticks_left`.
void encode_hazard(ByteWriter& w, const BossHazard& h) {
  w.u8(h.kind);
  w.i32(h.x);
  w.i32(h.y);
  w.i32(h.a);
  w.i32(h.b);
  w.i32(h.damage);
  w.i16(h.dx);
  w.i16(h.dy);
  w.u8(h.ticks_left);
  w.u8(h.total_ticks);
  w.u8(h.extra);
}

std::optional<BossHazard> decode_hazard(ByteReader& r) {
  BossHazard h;
  auto shape = r.read_u8();
  // In stream order: x, y, a, b, damage.
  std::array<std::optional<int32_t>, 5> words;
  for (auto& v : words) v = r.read_i32();
  auto dx = r.read_i16();
  auto dy = r.read_i16();
  auto ticks = r.read_u8();
  auto total = r.read_u8();
  auto extra = r.read_u8();
  if (!shape || !dx || !dy || !ticks || !total || !extra) return std::nullopt;
  for (const auto& v : words)
    if (!v) return std::nullopt;
  // The shape picks the hazard's test; a rise names the mob kind it raises.
  if (*shape > kHazardRise || (*shape == kHazardRise && *extra >= kMobKindCount)) return std::nullopt;
  h.kind = *shape;
  h.x = *words[0];
  h.y = *words[1];
  h.a = *words[2];
  h.b = *words[3];
  h.damage = *words[4];
  h.dx = *dx;
  h.dy = *dy;
  h.ticks_left = *ticks;
  h.total_ticks = *total;
  h.extra = *extra;
  return h;
}

}  // namespace

// Hazards are packed: a count, the live records, the depths, and last the slot numbers. With live
// hazards in slots 1 and 4 the count is 2, the two records follow, and after the depths come the
// bytes 1 and 4.
void encode_boss(ByteWriter& w, const BossState& b, const std::array<uint32_t, kPlayers>& depths) {
  // Second phase is bit 0 and woken bit 1, so a woken boss in its second phase gives 3.
  w.u8(static_cast<uint8_t>((b.second_phase != 0 ? 1 : 0) | (b.woken != 0 ? 2 : 0)));
  w.u32(static_cast<uint32_t>(b.max_hp));
  w.u8(b.move);
  for (uint16_t t : {b.move_timer, b.move_tick, b.cooldown, b.close_cooldown, b.sequence, b.raised}) w.u16(t);
  // Aim and direction are sent only during a move; between moves they are dropped and the decoder
  // leaves them at their initial values.
  if (b.move != 0) {
    w.i32(b.aim_x);
    w.i32(b.aim_y);
    w.i16(b.dir_x);
    w.i16(b.dir_y);
  }
  uint8_t n = 0;
  for (const BossHazard& h : b.hazards) n = static_cast<uint8_t>(n + (h.ticks_left != 0 ? 1 : 0));
  w.u8(n);
  for (const BossHazard& h : b.hazards)
    if (h.ticks_left != 0) encode_hazard(w, h);
  for (uint32_t d : depths) w.u32(d);
  // Carried after the format's fields: each live hazard's slot, so a load keeps the slot numbers that
  // the boss step's free-slot search sees.
  for (size_t i = 0; i < kBossHazards; ++i)
    if (b.hazards[i].ticks_left != 0) w.u8(static_cast<uint8_t>(i));
}

std::optional<DecodedBoss> decode_boss(ByteReader& r) {
  DecodedBoss out;
  BossState& b = out.boss;
  auto flags = r.read_u8();
  auto max_hp = r.read_u32();
  auto move = r.read_u8();
  if (!flags || !max_hp || !move || *move > kBossMoveLast) return std::nullopt;
  b.second_phase = (*flags & 1) != 0 ? 1 : 0;
  b.woken = (*flags & 2) != 0 ? 1 : 0;
  b.max_hp = static_cast<int32_t>(*max_hp);
  b.move = *move;
  // The list must name the same six counters in the same order as encode_boss, since the bytes
  // don't say which is which.
  for (uint16_t* t : {&b.move_timer, &b.move_tick, &b.cooldown, &b.close_cooldown, &b.sequence, &b.raised}) {
    auto v = r.read_u16();
    if (!v) return std::nullopt;
    *t = *v;
  }
  if (b.move != 0) {
    auto ax = r.read_i32();
    auto ay = r.read_i32();
    auto dx = r.read_i16();
    auto dy = r.read_i16();
    if (!ax || !ay || !dx || !dy) return std::nullopt;
    b.aim_x = *ax;
    b.aim_y = *ay;
    b.dir_x = *dx;
    b.dir_y = *dy;
  }
  auto n = r.read_u8();
  if (!n || *n > kBossHazards) return std::nullopt;
  // Holds the records until their slots are known, because the slot numbers come after the depths.
  std::array<BossHazard, kBossHazards> live{};
  for (uint32_t i = 0; i < *n; ++i) {
    auto h = decode_hazard(r);
    if (!h) return std::nullopt;
    live[i] = *h;
  }
  for (uint32_t& d : out.depths) {
    auto v = r.read_u32();
    if (!v) return std::nullopt;
    d = *v;
  }
  // The slots, strictly ascending as written, so no two hazards share one.
  int32_t last = -1;
  for (uint32_t i = 0; i < *n; ++i) {
    auto slot = r.read_u8();
    // Starting from -1 lets slot 0 pass as the first one. After that 1, 4 is accepted, while 4, 1
    // and 4, 4 are refused. Slots not named keep their initial hazard.
    if (!slot || *slot >= kBossHazards || static_cast<int32_t>(*slot) <= last) return std::nullopt;
    last = *slot;
    b.hazards[*slot] = live[i];
  }
  return out;
}

}  // namespace zun::codec
