#include "sim/codec/snapshot.hpp"

#include "sim/secrets/secrets.hpp"

#include "sim/codec/digest.hpp"
#include "sim/codec/sections.hpp"
#include "sim/core/bytes.hpp"
#include "sim/floor/spawn_plan.hpp"
#include "sim/flow/world_flow.hpp"
#include "sim/gear/gear.hpp"
#include "sim/world/world.hpp"

namespace zun {

using namespace codec;

namespace {

constexpr uint64_t kHeaderBytes = 37;

// Bees that are inactive but not fresh: the boon steps read them, so the section carries them.
bool carried_bee(const Bee& b) { return b.active == 0 && !(b == Bee{}); }

void encode_bee_words(ByteWriter& wr, const Bee& b) {
  wr.i32(b.x);
  wr.i32(b.y);
  wr.i32(b.vx);
  wr.i32(b.vy);
  wr.i32(b.target);
  wr.u8(b.sting_cooldown);
}

}  // namespace

SectionEnds encode_snapshot(const World& w, std::vector<uint8_t>& out) {
  ByteWriter wr(out);
  SectionEnds ends{};

  // world
  wr.u8(kSnapshotVersion);
  wr.u32(w.tick);
  wr.u64(w.rng.state);
  wr.u64(w.kill_count);
  wr.u32(w.floor);
  wr.u32(w.stairs_dwell);
  wr.u32(w.wipes);
  wr.u32(w.portal_dwell);
  encode_countdown(wr, w.countdown);
  encode_objective(wr, w.objective_state);
  encode_secret_stages(wr, w.secret_stages);
  wr.u32(w.mapgen_count);  // carried: it keys the chest and secret loot of later floors
  ends[0] = out.size();

  // held
  wr.presence(w.held.has_value());
  if (w.held) {
    wr.u32(w.held->floor);
    wr.u32(w.held->expiry);
    encode_mobs(wr, w.held->mobs);
  }
  encode_party(wr, party_of(w));
  ends[1] = out.size();

  // players
  for (const PlayerSlot& s : w.players) encode_player(wr, s);
  for (const HeirPerks& h : w.heirs) encode_heir(wr, h);
  // Carried: a classless player's knock-back, which the class block holds for the others.
  for (const PlayerSlot& s : w.players) {
    if (s.class_id != 0) continue;
    wr.u8(s.dash_ticks);
    wr.i16(s.dash_dx);
    wr.i16(s.dash_dy);
  }
  ends[2] = out.size();

  // bolts
  encode_bolts(wr, w.bolts);
  encode_spits(wr, w.spits);
  ends[3] = out.size();

  // boons
  for (const BoonState& b : w.boons) encode_boons(wr, b);
  // Carried: inactive bees that are not fresh records, one mask byte per player.
  for (const BoonState& b : w.boons) {
    uint8_t mask = 0;
    for (size_t k = 0; k < b.bees.size(); ++k)
      if (carried_bee(b.bees[k])) mask = static_cast<uint8_t>(mask | (1u << k));
    wr.u8(mask);
    for (const Bee& bee : b.bees)
      if (carried_bee(bee)) encode_bee_words(wr, bee);
  }
  ends[4] = out.size();

  // mobs
  encode_mobs(wr, w.mobs);
  ends[5] = out.size();

  // loot
  encode_loot(wr, w.loot);
  ends[6] = out.size();

  // pastimes
  encode_fishing(wr, w.fishing);
  encode_gamble(wr, w.gamble);
  ends[7] = out.size();

  // skills
  encode_zones(wr, w.zones);
  for (const ClassBuild& b : w.classes) encode_class_build(wr, b);
  ends[8] = out.size();

  // glyphs
  for (const GlyphBoard& g : w.glyph_boards) g.encode(out);
  ends[9] = out.size();

  // pets
  for (const Pet& p : w.pets) encode_pet(wr, p);
  ends[10] = out.size();

  // fame
  encode_fame(wr, w.fame);
  for (size_t p = 0; p < kPlayers; ++p) encode_quest_list(out, w.quest_board_seq[p], w.quests[p]);
  ends[11] = out.size();

  // boss
  encode_boss(wr, w.boss, w.relic_boss_floor);
  ends[12] = out.size();
  return ends;
}

std::vector<uint8_t> snapshot(const World& w) {
  std::vector<uint8_t> out;
  out.reserve(w.mobs.len() * 20 + 64);
  encode_snapshot(w, out);
  return out;
}

namespace {

// The packs of a floor's plan, which the pack column of that floor's mobs indexes.
uint64_t plan_packs(const SimConfig& config, uint32_t floor) {
  if (floor == 0) return 0;
  return plan_floor_spawns(generate_floor(config.seed, floor), config.mob_count).packs.size();
}

bool decode_rest(ByteReader& r, World& w) {
  const Limits floor_limits{w.mobs.len(), w.floor_info.packs.size()};

  // players
  for (PlayerSlot& s : w.players) {
    auto v = decode_player(r);
    if (!v) return false;
    s = *v;
  }
  for (HeirPerks& h : w.heirs) {
    auto v = decode_heir(r);
    if (!v) return false;
    h = *v;
  }
  for (PlayerSlot& s : w.players) {
    if (s.class_id != 0) continue;
    auto ticks = r.read_u8();
    auto dx = r.read_i16();
    auto dy = r.read_i16();
    if (!ticks || !dx || !dy) return false;
    s.dash_ticks = *ticks;
    s.dash_dx = *dx;
    s.dash_dy = *dy;
  }

  // bolts
  auto bolts = decode_bolts(r);
  if (!bolts) return false;
  w.bolts = *bolts;
  auto spits = decode_spits(r);
  if (!spits) return false;
  w.spits = *spits;

  // boons
  for (BoonState& b : w.boons) {
    auto v = decode_boons(r, floor_limits);
    if (!v) return false;
    b = *v;
  }
  for (BoonState& b : w.boons) {
    auto mask = r.read_u8();
    if (!mask || *mask >= (1u << kBeeCount)) return false;
    for (size_t k = 0; k < b.bees.size(); ++k) {
      if ((*mask >> k & 1) == 0) continue;
      // A carried record only ever replaces an inactive one.
      if (b.bees[k].active != 0) return false;
      auto x = r.read_i32();
      auto y = r.read_i32();
      auto vx = r.read_i32();
      auto vy = r.read_i32();
      auto target = r.read_i32();
      auto sting = r.read_u8();
      if (!x || !y || !vx || !vy || !target || !sting) return false;
      if (*target < -1 || (*target >= 0 && static_cast<uint64_t>(*target) >= floor_limits.mob_rows)) return false;
      b.bees[k] = Bee{*x, *y, *vx, *vy, *target, *sting, 0};
    }
  }

  // mobs
  if (!decode_mobs_into(r, w.mobs, floor_limits)) return false;

  // loot
  auto loot = decode_loot(r);
  if (!loot) return false;
  w.loot = std::move(*loot);

  // pastimes
  auto fishing = decode_fishing(r);
  auto gamble = fishing ? decode_gamble(r) : std::nullopt;
  if (!gamble) return false;
  w.fishing = *fishing;
  w.gamble = *gamble;

  // skills
  if (!decode_zones(r, w.zones)) return false;
  w.echoes = EchoQueue{};
  for (ClassBuild& b : w.classes) {
    auto v = decode_class_build(r);
    if (!v) return false;
    b = *v;
  }

  // glyphs
  for (GlyphBoard& g : w.glyph_boards) {
    auto v = GlyphBoard::decode(r);
    if (!v) return false;
    g = std::move(*v);
  }

  // pets
  for (Pet& p : w.pets) {
    auto v = decode_pet(r);
    if (!v) return false;
    p = *v;
  }

  // fame
  auto fame = decode_fame(r);
  if (!fame) return false;
  w.fame = *fame;
  for (size_t p = 0; p < kPlayers; ++p) {
    auto q = decode_quest_list(r);
    if (!q) return false;
    w.quest_board_seq[p] = q->counter;
    w.quests[p] = q->list;
  }

  // boss
  auto boss = decode_boss(r);
  if (!boss) return false;
  w.boss = boss->boss;
  w.relic_boss_floor = boss->depths;
  return true;
}

// What the snapshot leaves out because it follows from what it holds: the gear totals and the part of
// each class build that the gear and the glyph board give.
void recompute_derived(World& w) {
  for (size_t p = 0; p < kPlayers; ++p) {
    w.gear[p] = gear_stats(w.loot.of(p).equipment);
    ClassBuild& b = w.classes[p];
    b.class_bonus = w.gear[p].class_bonus;
    const GlyphBonuses bonus = w.glyph_boards[p].bonuses(GlyphBoard::level_cap(w.deepest[p]));
    b.gems = bonus.gems;
    b.attr_bonus = bonus.attributes;
    b.bonus_ranks = bonus.ranks;
  }
}

// What a load builds before it reads the world's state (the map, its flow field and the sized tables) is a
// function of the configuration and the floor alone, and the loads of one game (a client's checks and
// resynchronisations) keep rebuilding the same floor. The last build is kept per thread and copied.
struct BuildCache {
  SimConfig config;
  uint32_t floor = 0;
  bool valid = false;
  World world;
};
thread_local BuildCache build_cache;

// A copy keeps the sizes of the built world's buffers, not the room reserved in them; the room is given
// back so the loaded world steps without allocating, as a freshly built one does.
template <typename V>
void keep_room(V& to, const V& from) {
  to.reserve(from.capacity());
}

World cached_build(const SimConfig& config, uint32_t floor) {
  BuildCache& c = build_cache;
  if (!c.valid || c.floor != floor || !(c.config == config)) {
    c.valid = false;
    c.world = build(config, floor);
    c.config = config;
    c.floor = floor;
    c.valid = true;
  }
  const World& b = c.world;
  World w = b;
  keep_room(w.scratch, b.scratch);
  keep_room(w.woken_mobs, b.woken_mobs);
  keep_room(w.zones, b.zones);
  keep_room(w.flow.sources, b.flow.sources);
  keep_room(w.flow.queue, b.flow.queue);
  keep_room(w.mob_grid.area_stack, b.mob_grid.area_stack);
  keep_room(w.mob_grid.wake_packs, b.mob_grid.wake_packs);
  return w;
}

}  // namespace

std::optional<World> load_snapshot(const SimConfig& config, std::span<const uint8_t> bytes) {
  if (bytes.empty() || bytes[0] != kSnapshotVersion || bytes.size() < kHeaderBytes) return std::nullopt;
  ByteReader r(bytes);
  r.pos = 1;
  const uint32_t tick = *r.read_u32();
  const uint64_t rng_state = *r.read_u64();
  const uint64_t kills = *r.read_u64();
  const uint32_t floor = *r.read_u32();
  const uint32_t stairs = *r.read_u32();
  const uint32_t wipes = *r.read_u32();
  const uint32_t portal = *r.read_u32();

  auto countdown = decode_countdown(r);
  auto objective = countdown ? decode_objective(r) : std::nullopt;
  auto secrets = objective ? decode_secret_stages(r) : std::nullopt;
  auto mapgen = secrets ? r.read_u32() : std::nullopt;
  auto held_flag = mapgen ? r.read_presence() : std::nullopt;
  if (!held_flag) return std::nullopt;

  std::optional<HeldFloor> held;
  if (*held_flag) {
    auto held_floor = r.read_u32();
    auto expiry = r.read_u32();
    if (!held_floor || !expiry) return std::nullopt;
    // The row count must match before the table is sized.
    ByteReader peek = r;
    auto rows = peek.read_u32();
    if (!rows || *rows != config.mob_count) return std::nullopt;
    HeldFloor h;
    h.floor = *held_floor;
    h.expiry = *expiry;
    h.mobs = MobTable::with_len(config.mob_count);
    if (!decode_mobs_into(r, h.mobs, Limits{config.mob_count, plan_packs(config, h.floor)})) return std::nullopt;
    held = std::move(h);
  }
  auto party = decode_party(r);
  if (!party) return std::nullopt;

  World w = cached_build(config, floor);
  w.tick = tick;
  w.rng.state = rng_state;
  w.kill_count = kills;
  w.stairs_dwell = stairs;
  w.wipes = wipes;
  w.portal_dwell = portal;
  w.countdown = *countdown;
  w.objective_state = *objective;
  w.floor_start_kills = objective->kills_at_start;  // both are the kill count at the floor's entry
  w.secret_stages = *secrets;
  w.mapgen_count = *mapgen;
  reopen_secrets(w);
  w.held = std::move(held);
  install_party(w, *party);

  if (!decode_rest(r, w)) return std::nullopt;
  recompute_derived(w);
  if (!r.at_end()) return std::nullopt;
  w.flow.update(w.grid, living_player_tiles(w).list());
  return w;
}

namespace {

// The digest's one encoding buffer per thread, kept with its capacity between uses.
struct DigestSlot {
  std::vector<uint8_t> buf;
  bool in_use = false;
};
thread_local DigestSlot digest_slot;

}  // namespace

uint64_t state_digest(const World& w) {
  DigestSlot& slot = digest_slot;
  check(!slot.in_use, "state digest re-entered on one thread");
  slot.in_use = true;
  std::vector<uint8_t> buf = std::move(slot.buf);
  buf.clear();
  encode_snapshot(w, buf);
  const uint64_t h = word_hash64(buf);
  slot.buf = std::move(buf);
  slot.in_use = false;
  return h;
}

std::array<uint64_t, 13> section_hashes(const World& w) {
  std::vector<uint8_t> buf;
  buf.reserve(w.mobs.len() * 20 + 64);
  const SectionEnds ends = encode_snapshot(w, buf);
  std::array<uint64_t, 13> out{};
  uint64_t start = 0;
  for (size_t i = 0; i < ends.size(); ++i) {
    check(ends[i] >= start && ends[i] <= buf.size(), "snapshot section ends out of order");
    out[i] = word_hash64(std::span<const uint8_t>(buf).subspan(start, ends[i] - start));
    start = ends[i];
  }
  return out;
}

}  // namespace zun
