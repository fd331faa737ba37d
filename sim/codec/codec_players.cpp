// Byte forms of the per-player records: player slots, heir perks, boons, class builds, pets, fame,
// fishing and the gamble.
#include "sim/codec/sections.hpp"

namespace zun::codec {

namespace {

constexpr uint32_t kFameCap = 10'000'000;
constexpr uint8_t kBoonLevelCap = 5;
constexpr uint8_t kRankCap = 5;
constexpr uint64_t kActiveSkillMask = 0x5577555555ull;

// A skill byte of a bar slot, a link or the weapon link: a skill id or none.
constexpr bool skill_or_none(uint8_t s) { return s < kSkillCount || s == kNoSkill; }

// An offer card: a boon, an evolution or none.
constexpr bool valid_card(uint8_t c) {
  // The evolution range is half open: the card `kEvolutionCard + kEvolutionCount` itself is
  // refused unless it equals another accepted value.
  return c < kBoonCount || (c >= kEvolutionCard && c < kEvolutionCard + kEvolutionCount) || c == kNoCard;
}

}  // namespace

// Fields carry no tags, so order and width are the whole format: any change here needs the same
// change in `decode_player`. The previous position is not written.
void encode_player(ByteWriter& w, const PlayerSlot& s) {
  // One bit per flag: a player who is present and out is written as 1 | 8 = 9.
  w.u8(static_cast<uint8_t>((s.present ? 1 : 0) | (s.downed ? 2 : 0) | (s.ally_revive_used ? 4 : 0) |
                            (s.out ? 8 : 0)));
  // From here to the gold there are thirteen 32-bit words, which the decoder reads as one array by
  // position. Adding or moving one shifts its word indices.
  w.i32(s.x);
  w.i32(s.y);
  w.i32(s.hp);
  w.i32(s.max_hp);
  w.u32(s.kills);
  w.u32(s.hits_taken);
  w.u32(s.downed_at);
  w.i32(s.revive_ticks);
  w.u32(s.last_hit_at);
  w.u32(s.guard_until);
  w.i32(s.attack_cooldown);
  w.u32(s.xp);
  w.u32(s.gold);
  w.i8(s.aim_x);
  w.i8(s.aim_y);
  w.u8(s.dodge_ticks);
  w.u8(s.dodge_refill);
  w.u8(s.dodge_charges);
  w.u8(s.untouchable);
  w.i16(s.dodge_dx);
  w.i16(s.dodge_dy);
  w.u8(s.class_id);
  // The class byte just written tells the decoder whether this block follows, so a classless
  // player has a shorter record.
  if (s.class_id != 0) {
    // The class block. Knock-back ticks and velocity are the slot's dash fields.
    w.i32(s.resource);
    // Written slot by slot rather than array by array: 5 bytes per slot, 20 for the four.
    for (size_t j = 0; j < 4; ++j) {
      w.u8(s.bar[j]);
      w.u8(s.links[j]);
      w.u16(s.cooldowns[j]);
      w.u8(s.press_buffer[j]);
    }
    w.u8(s.cast_mask);
    w.u8(s.hidden);  // the class timer
    w.u8(s.bloodrage);
    w.u8(s.dash_ticks);
    w.u8(s.weapon_link);
    w.i16(s.dash_dx);
    w.i16(s.dash_dy);
    for (uint16_t g : s.resource_queue) w.u16(g);
  }
  w.bytes5({s.combo, s.idle_ticks, s.charge, s.atk_seq, s.atk_step});
}

namespace {

// The class byte's block into `s` (which holds the classless defaults).
bool decode_class_block(ByteReader& r, PlayerSlot& s) {
  // Returns false on short or invalid input and may leave `s` partly filled, so the caller must
  // discard it then, as `decode_player` does.
  auto resource = r.read_i32();
  if (!resource) return false;
  s.resource = *resource;
  for (size_t j = 0; j < 4; ++j) {
    // The reads are separate statements because their order must match the writes; all four are
    // tested before one is used.
    auto bar = r.read_u8();
    auto link = r.read_u8();
    auto cooldown = r.read_u16();
    auto press = r.read_u8();
    if (!bar || !link || !cooldown || !press) return false;
    // Checked before storing, so a decoded bar or link holds a skill id below `kSkillCount` or
    // `kNoSkill`.
    if (!skill_or_none(*bar) || !skill_or_none(*link)) return false;
    s.bar[j] = *bar;
    s.links[j] = *link;
    s.cooldowns[j] = *cooldown;
    s.press_buffer[j] = *press;
  }
  auto cast = r.read_u8();
  auto hidden = r.read_u8();
  auto bloodrage = r.read_u8();
  auto dash_ticks = r.read_u8();
  auto weapon_link = r.read_u8();
  auto dx = r.read_i16();
  auto dy = r.read_i16();
  if (!cast || !hidden || !bloodrage || !dash_ticks || !weapon_link || !dx || !dy) return false;
  if (!skill_or_none(*weapon_link)) return false;
  s.cast_mask = *cast;
  s.hidden = *hidden;
  s.bloodrage = *bloodrage;
  s.dash_ticks = *dash_ticks;
  s.weapon_link = *weapon_link;
  s.dash_dx = *dx;
  s.dash_dy = *dy;
  // The queue has no length in the bytes; its fixed array size is the count on both sides.
  for (uint16_t& g : s.resource_queue) {
    auto v = r.read_u16();
    if (!v) return false;
    g = *v;
  }
  return true;
}

}  // namespace

std::optional<PlayerSlot> decode_player(ByteReader& r) {
  // The slot's own defaults stay in place for whatever the bytes do not hold, such as the class
  // block of a classless player.
  PlayerSlot s;
  auto flags = r.read_u8();
  if (!flags) return std::nullopt;
  // Only the low four bits are looked at.
  s.present = (*flags & 1) != 0;
  s.downed = (*flags & 2) != 0;
  s.ally_revive_used = (*flags & 4) != 0;
  s.out = (*flags & 8) != 0;
  std::array<std::optional<uint32_t>, 13> words;
  // All thirteen words are read first and tested together afterwards, which keeps the mapping
  // below free of checks.
  for (auto& v : words) v = r.read_u32();
  for (const auto& v : words)
    if (!v) return std::nullopt;
  // The signed fields were read as unsigned words; the cast keeps the bits, so 0xFFFFFFFF becomes
  // -1.
  s.x = static_cast<int32_t>(*words[0]);
  s.y = static_cast<int32_t>(*words[1]);
  // The previous position is set to the current one, so a decoded player does not appear to have
  // moved since the last tick.
  s.prev_x = s.x;
  s.prev_y = s.y;
  s.hp = static_cast<int32_t>(*words[2]);
  s.max_hp = static_cast<int32_t>(*words[3]);
  s.kills = *words[4];
  s.hits_taken = *words[5];
  s.downed_at = *words[6];
  s.revive_ticks = static_cast<int32_t>(*words[7]);
  s.last_hit_at = *words[8];
  s.guard_until = *words[9];
  s.attack_cooldown = static_cast<int32_t>(*words[10]);
  s.xp = *words[11];
  s.gold = *words[12];
  auto aim_x = r.read_i8();
  auto aim_y = r.read_i8();
  auto dodge_ticks = r.read_u8();
  auto dodge_refill = r.read_u8();
  auto dodge_charges = r.read_u8();
  auto untouchable = r.read_u8();
  auto dodge_dx = r.read_i16();
  auto dodge_dy = r.read_i16();
  auto cls = r.read_u8();
  // Besides missing bytes this refuses a class above 3, before the class decides whether a block
  // is read.
  if (!aim_x || !aim_y || !dodge_ticks || !dodge_refill || !dodge_charges || !untouchable || !dodge_dx ||
      !dodge_dy || !cls || *cls > 3)
    return std::nullopt;
  s.aim_x = *aim_x;
  s.aim_y = *aim_y;
  s.dodge_ticks = *dodge_ticks;
  s.dodge_refill = *dodge_refill;
  s.dodge_charges = *dodge_charges;
  s.untouchable = *untouchable;
  s.dodge_dx = *dodge_dx;
  s.dodge_dy = *dodge_dy;
  s.class_id = *cls;
  // This must run between the class byte and the status bytes, where `encode_player` puts the
  // block.
  if (s.class_id != 0 && !decode_class_block(r, s)) return std::nullopt;
  auto status = r.read_bytes5();
  if (!status) return std::nullopt;
  // The indices follow the order of the list given to `bytes5` in the encoder.
  s.combo = (*status)[0];
  s.idle_ticks = (*status)[1];
  s.charge = (*status)[2];
  s.atk_seq = (*status)[3];
  s.atk_step = (*status)[4];
  return s;
}

void encode_heir(ByteWriter& w, const HeirPerks& h) {
  // An all-zero record shrinks to a single byte. `decode_heir` answers that byte with a default
  // `HeirPerks`, so `is_zero` must hold only for records equal to the default.
  if (h.is_zero()) {
    w.u8(0);
    return;
  }
  w.u8(1);
  w.u16(h.generation);
  w.u16(h.perk_points);
  for (uint8_t l : h.levels) w.u8(l);
  w.u32(h.lineage_deepest);
}

std::optional<HeirPerks> decode_heir(ByteReader& r) {
  HeirPerks h;
  auto present = r.read_presence();
  if (!present) return std::nullopt;
  // Nothing follows an absent record, so reading on here would eat the next section's bytes.
  if (!*present) return h;
  auto generation = r.read_u16();
  auto points = r.read_u16();
  if (!generation || !points) return std::nullopt;
  h.generation = *generation;
  h.perk_points = *points;
  // The number of levels comes from the array, so changing its size changes the format.
  for (uint8_t& l : h.levels) {
    auto v = r.read_u8();
    if (!v) return std::nullopt;
    l = *v;
  }
  auto deepest = r.read_u32();
  if (!deepest) return std::nullopt;
  h.lineage_deepest = *deepest;
  return h;
}

// The three bytes, the 16-bit leech remainder and the four bytes after it are matched in
// `decode_boons` by the groups `mid`, `leech` and `tail`.
void encode_boons(ByteWriter& w, const BoonState& b) {
  for (uint8_t l : b.levels) w.u8(l);
  for (uint8_t c : b.offer) w.u8(c);
  w.u8(b.banked);
  w.u8(b.offers_rolled);
  w.u8(b.damage_remainder);
  w.u16(b.leech_remainder);
  w.u8(b.evolutions);
  w.u8(b.rerolls);
  w.u8(b.milestone);
  w.u8(b.offer_timer);
  // The 32 swarm slots are the pending band bursts, keyed by their due tick.
  for (const QueuedBurst& q : b.band_bursts) {
    // A due tick of 0 marks an empty slot. Each slot still writes its presence byte, so bursts
    // keep their slot numbers; an empty one costs 1 byte, a filled one 22.
    w.presence(q.due != 0);
    if (q.due == 0) continue;
    w.u32(q.due);
    w.i32(q.x);
    w.i32(q.y);
    w.i32(q.origin_x);
    w.i32(q.origin_y);
    w.u8(q.generation);
  }
  for (uint16_t c : b.cooldowns) w.u16(c);
  // The five companion records are the bees.
  for (const Bee& bee : b.bees) {
    // The decoder reads this byte as a presence flag and stores 1 for a bee that is there, so
    // `active` must be 0 or 1 to come back unchanged.
    w.u8(bee.active);
    if (bee.active == 0) continue;
    w.i32(bee.x);
    w.i32(bee.y);
    w.i32(bee.vx);
    w.i32(bee.vy);
    w.i32(bee.target);
    w.u8(bee.sting_cooldown);
  }
}

std::optional<BoonState> decode_boons(ByteReader& r, const Limits& lim) {
  // Starts from the fresh state because skipped bursts and bees are left untouched and keep what
  // it gives them.
  BoonState b = BoonState::fresh();
  for (uint8_t& l : b.levels) {
    auto v = r.read_u8();
    // Levels 0 to 5 pass; a higher one refuses the whole record rather than being clamped.
    if (!v || *v > kBoonLevelCap) return std::nullopt;
    l = *v;
  }
  for (uint8_t& c : b.offer) {
    auto v = r.read_u8();
    if (!v || !valid_card(*v)) return std::nullopt;
    c = *v;
  }
  // A braced list evaluates its entries from left to right, which is what makes these reads follow
  // the byte order. As arguments of a plain function call they would have no fixed order.
  std::array<std::optional<uint8_t>, 3> mid = {r.read_u8(), r.read_u8(), r.read_u8()};
  auto leech = r.read_u16();
  std::array<std::optional<uint8_t>, 4> tail = {r.read_u8(), r.read_u8(), r.read_u8(), r.read_u8()};
  for (const auto& v : mid)
    if (!v) return std::nullopt;
  for (const auto& v : tail)
    if (!v) return std::nullopt;
  if (!leech) return std::nullopt;
  b.banked = *mid[0];
  b.offers_rolled = *mid[1];
  b.damage_remainder = *mid[2];
  b.leech_remainder = *leech;
  b.evolutions = *tail[0];
  b.rerolls = *tail[1];
  b.milestone = *tail[2];
  b.offer_timer = *tail[3];
  for (QueuedBurst& q : b.band_bursts) {
    auto present = r.read_presence();
    if (!present) return std::nullopt;
    // An absent burst has no further bytes.
    if (!*present) continue;
    auto due = r.read_u32();
    auto x = r.read_i32();
    auto y = r.read_i32();
    auto ox = r.read_i32();
    auto oy = r.read_i32();
    auto generation = r.read_u8();
    if (!due || !x || !y || !ox || !oy || !generation) return std::nullopt;
    q = QueuedBurst{*due, *x, *y, *ox, *oy, *generation};
  }
  for (uint16_t& c : b.cooldowns) {
    auto v = r.read_u16();
    if (!v) return std::nullopt;
    c = *v;
  }
  for (Bee& bee : b.bees) {
    auto present = r.read_presence();
    if (!present) return std::nullopt;
    if (!*present) continue;
    auto x = r.read_i32();
    auto y = r.read_i32();
    auto vx = r.read_i32();
    auto vy = r.read_i32();
    // Signed because -1 is allowed. The check below tests the sign before widening; with 10 mob
    // rows, 9 passes and 10 is refused.
    auto target = r.read_i32();
    auto sting = r.read_u8();
    if (!x || !y || !vx || !vy || !target || !sting) return std::nullopt;
    // A bee's target is a mob row or -1.
    if (*target < -1 || (*target >= 0 && static_cast<uint64_t>(*target) >= lim.mob_rows)) return std::nullopt;
    // The last 1 sets the bee active, as its presence byte said.
    bee = Bee{*x, *y, *vx, *vy, *target, *sting, 1};
  }
  return b;
}

// Ranks and runes are written as sparse lists, a count followed by pairs of skill and value. The
// fields `bonus_ranks` and `class_bonus` are not written, so a decoded build holds their initial
// values.
void encode_class_build(ByteWriter& w, const ClassBuild& b) {
  w.u16(b.earned);
  w.u32(b.floors);
  for (uint8_t a : b.attrs) w.u8(a);
  uint8_t ranks = 0;
  // This count and the loop below must use the same test for zero, or the decoder would read too
  // few or too many pairs. Ranks 0, 3, 0, 1 give count 2, then 1 3 and 3 1.
  for (uint8_t r : b.ranks) ranks = static_cast<uint8_t>(ranks + (r != 0 ? 1 : 0));
  w.u8(ranks);
  for (size_t s = 0; s < b.ranks.size(); ++s) {
    if (b.ranks[s] == 0) continue;
    w.u8(static_cast<uint8_t>(s));
    w.u8(b.ranks[s]);
  }
  w.u64(b.learned);
  uint8_t runes = 0;
  for (uint8_t f : b.runes) runes = static_cast<uint8_t>(runes + (f != 0 ? 1 : 0));
  w.u8(runes);
  // Same layout as the ranks, with the rune form as the value.
  for (size_t s = 0; s < b.runes.size(); ++s) {
    if (b.runes[s] == 0) continue;
    w.u8(static_cast<uint8_t>(s));
    w.u8(b.runes[s]);
  }
}

std::optional<ClassBuild> decode_class_build(ByteReader& r) {
  // Skills without a pair in the lists keep the zero set here, which is how the encoder's skipped
  // entries come back.
  ClassBuild b{};
  b.earned = 0;
  auto earned = r.read_u16();
  auto floors = r.read_u32();
  if (!earned || !floors) return std::nullopt;
  b.earned = *earned;
  b.floors = *floors;
  for (uint8_t& a : b.attrs) {
    auto v = r.read_u8();
    if (!v) return std::nullopt;
    a = *v;
  }
  auto n = r.read_u8();
  if (!n) return std::nullopt;
  for (uint32_t i = 0; i < *n; ++i) {
    auto skill = r.read_u8();
    auto rank = r.read_u8();
    // The skill must be in range before it is used as an index below.
    if (!skill || !rank || *skill >= kSkillCount) return std::nullopt;
    // Skills from 42 up have a single rank, so for them only 1 passes; the others take 1 to 5.
    const bool keystone = *skill >= 42;
    // Rank 0 is refused because the encoder leaves such skills out.
    if (*rank == 0 || *rank > kRankCap || (keystone && *rank != 1)) return std::nullopt;
    b.ranks[*skill] = *rank;
  }
  auto learned = r.read_u64();
  if (!learned) return std::nullopt;
  // Bits outside the mask are dropped silently, while a bad rank or rune refuses the record.
  b.learned = *learned & kActiveSkillMask;
  auto m = r.read_u8();
  if (!m) return std::nullopt;
  for (uint32_t i = 0; i < *m; ++i) {
    auto skill = r.read_u8();
    auto form = r.read_u8();
    // Forms 1 and 2 are accepted; 0 means no rune and is expressed by leaving the skill out.
    if (!skill || !form || *skill >= kSkillCount || *form == 0 || *form > 2) return std::nullopt;
    b.runes[*skill] = *form;
  }
  return b;
}

void encode_pet(ByteWriter& w, const Pet& p) {
  // A pet that does not exist takes one byte, and whatever its other fields hold is not kept.
  w.presence(p.exists);
  if (!p.exists) return;
  w.u8(p.stage);
  w.u8(p.line);
  w.i32(p.x);
  w.i32(p.y);
  w.u32(p.stage_kills);  // the growth
  w.u32(p.melee_kills);  // the three care counters
  w.u32(p.bow_kills);
  w.u32(p.other_kills);
  w.u16(p.mood);
  w.u32(p.neglect);
  w.u16(p.fetch_target);
  w.u8(p.pet_cooldown);
}

std::optional<Pet> decode_pet(ByteReader& r) {
  Pet p{};
  auto has = r.read_presence();
  if (!has) return std::nullopt;
  if (!*has) return p;
  auto stage = r.read_u8();
  auto line = r.read_u8();
  if (!stage || !line || *stage > 3 || *line > 4) return std::nullopt;
  auto x = r.read_i32();
  auto y = r.read_i32();
  auto growth = r.read_u32();
  auto melee = r.read_u32();
  auto bow = r.read_u32();
  auto other = r.read_u32();
  auto mood = r.read_u16();
  auto neglect = r.read_u32();
  // Holds a slot number plus one, so 0 names no slot and `kGroundSlots` is the highest valid
  // value, meaning the last slot.
  auto fetch = r.read_u16();
  auto cooldown = r.read_u8();
  if (!x || !y || !growth || !melee || !bow || !other || !mood || !neglect || !fetch || !cooldown)
    return std::nullopt;
  // The fetch target is a ground-loot slot + 1.
  if (*fetch > kGroundSlots) return std::nullopt;
  p.stage = *stage;
  p.line = *line;
  p.x = *x;
  p.y = *y;
  // As with players, the previous position is not in the bytes and starts equal to the current
  // one.
  p.prev_x = p.x;
  p.prev_y = p.y;
  p.stage_kills = *growth;
  p.melee_kills = *melee;
  p.bow_kills = *bow;
  p.other_kills = *other;
  p.mood = *mood;
  p.neglect = *neglect;
  p.fetch_target = *fetch;
  p.pet_cooldown = *cooldown;
  p.exists = true;
  return p;
}

// No count is written, so both sides must agree on `kPlayers`.
void encode_fame(ByteWriter& w, const std::array<uint32_t, kPlayers>& fame) {
  for (uint32_t f : fame) w.u32(f);
}

std::optional<std::array<uint32_t, kPlayers>> decode_fame(ByteReader& r) {
  std::array<uint32_t, kPlayers> fame{};
  for (uint32_t& f : fame) {
    auto v = r.read_u32();
    // The cap itself passes: 10,000,000 is accepted and 10,000,001 refuses the whole table.
    if (!v || *v > kFameCap) return std::nullopt;
    f = *v;
  }
  return fame;
}

void encode_fishing(ByteWriter& w, const FishingState& f) {
  for (size_t p = 0; p < kPlayers; ++p) {
    const FishingLine& l = f.lines[p];
    // Catches come before the state and are written for idle lines too, since the count outlives a
    // single cast.
    w.u32(f.catches[p]);
    w.u8(l.state);
    // An idle line ends after 5 bytes; any other state takes 19. The timer, cast tick and water
    // point of an idle line are not kept.
    if (l.state == kFishIdle) continue;
    w.u16(l.timer);
    w.u32(l.cast_tick);  // the line word
    w.i32(l.water_x);
    w.i32(l.water_y);
  }
}

std::optional<FishingState> decode_fishing(ByteReader& r) {
  FishingState f;
  for (size_t p = 0; p < kPlayers; ++p) {
    FishingLine& l = f.lines[p];
    auto catches = r.read_u32();
    auto state = r.read_u8();
    // `kFishBite` is the highest state accepted. This check comes first because the state decides
    // whether four more fields follow.
    if (!catches || !state || *state > kFishBite) return std::nullopt;
    f.catches[p] = *catches;
    l.state = *state;
    // Must mirror the encoder's skip; the line then keeps its default timer and position.
    if (l.state == kFishIdle) continue;
    auto timer = r.read_u16();
    auto cast = r.read_u32();
    auto x = r.read_i32();
    auto y = r.read_i32();
    if (!timer || !cast || !x || !y) return std::nullopt;
    l.timer = *timer;
    l.cast_tick = *cast;
    l.water_x = *x;
    l.water_y = *y;
  }
  return f;
}

void encode_gamble(ByteWriter& w, const GambleState& g) {
  for (const GamblePlayer& p : g.players) {
    w.u8(p.sold);
    // The stamp is written only beside a non-zero `sold`, so a stamp held with `sold` at 0 is
    // lost.
    if (p.sold != 0) w.u32(p.stamp);
  }
}

std::optional<GambleState> decode_gamble(ByteReader& r) {
  GambleState g;
  for (GamblePlayer& p : g.players) {
    auto sold = r.read_u8();
    // Values 0 to 7 pass, and one bad player entry refuses the state for all of them.
    if (!sold || *sold > 7) return std::nullopt;
    p.sold = *sold;
    if (p.sold == 0) continue;
    auto stamp = r.read_u32();
    if (!stamp) return std::nullopt;
    p.stamp = *stamp;
  }
  return g;
}

}  // namespace zun::codec
