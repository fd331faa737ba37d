// The snapshot's bytes: round trips, the load's rejections, the compact record forms and the range
// checks on index-like fields.
#include <gtest/gtest.h>

#include <vector>

#include "sim/codec/games.hpp"
#include "sim/codec/sections.hpp"
#include "sim/codec/snapshot.hpp"
#include "sim/codec/stuffed_world.hpp"
#include "sim/core/rng.hpp"
#include "sim/portal/floor_flow.hpp"
#include "sim/tick/tick.hpp"
#include "sim/world/world.hpp"

namespace zun {
namespace {

using testgames::config_of;
using testgames::stuffed_item;
using testgames::stuffed_world;

const World& stuffed() {
  static const World w = stuffed_world(config_of(13, 4));
  return w;
}

TEST(Snapshot, StuffedWorldRoundTripsToTheSameBytesAndDigest) {
  const World& w = stuffed();
  const std::vector<uint8_t> bytes = snapshot(w);
  auto loaded = load_snapshot(w.config, bytes);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(snapshot(*loaded), bytes);
  EXPECT_EQ(state_digest(*loaded), state_digest(w));
  EXPECT_EQ(loaded->players, w.players);  // previous positions equal positions after a step's end
  EXPECT_EQ(loaded->boons[0].band_bursts, w.boons[0].band_bursts);
  EXPECT_EQ(loaded->boons[0].bees, w.boons[0].bees);
  EXPECT_EQ(loaded->boss.hazards, w.boss.hazards);  // slots 3 and 17 stay where they were
  EXPECT_EQ(loaded->zones, w.zones);
  EXPECT_EQ(loaded->loot, w.loot);
  // A pet's previous position is where it stood before the tick's move; the snapshot does not keep it.
  std::array<Pet, kPlayers> pets = w.pets;
  for (Pet& p : pets) {
    p.prev_x = p.x;
    p.prev_y = p.y;
  }
  EXPECT_EQ(loaded->pets, pets);
  EXPECT_EQ(loaded->quests, w.quests);
  EXPECT_EQ(loaded->mapgen_count, w.mapgen_count);
  EXPECT_EQ(loaded->gear, w.gear);
  EXPECT_EQ(loaded->classes[1].bonus_ranks, w.classes[1].bonus_ranks);
}

TEST(Snapshot, SectionEndsRiseAndCoverTheBytes) {
  std::vector<uint8_t> out;
  const SectionEnds ends = encode_snapshot(stuffed(), out);
  uint64_t prev = 0;
  for (uint64_t e : ends) {
    EXPECT_GT(e, prev);
    prev = e;
  }
  EXPECT_EQ(ends.back(), out.size());
}

TEST(Snapshot, LoadRejectsMalformedContainers) {
  const World& w = stuffed();
  const std::vector<uint8_t> bytes = snapshot(w);
  EXPECT_FALSE(load_snapshot(w.config, {}));
  std::vector<uint8_t> v = bytes;
  v[0] = 6;
  EXPECT_FALSE(load_snapshot(w.config, v));
  std::vector<uint8_t> short36(36, 0);
  short36[0] = 7;
  EXPECT_FALSE(load_snapshot(w.config, short36));
  v = bytes;
  v.push_back(0);
  EXPECT_FALSE(load_snapshot(w.config, v));
  v = bytes;
  v.pop_back();
  EXPECT_FALSE(load_snapshot(w.config, v));
  SimConfig other = w.config;
  other.mob_count += 1;
  EXPECT_FALSE(load_snapshot(other, bytes));
}

TEST(Snapshot, EveryTruncationIsRejected) {
  const World& w = stuffed();
  const std::vector<uint8_t> bytes = snapshot(w);
  // Every prefix through the first sections, then a spread of them (each one past the header builds a
  // floor before it fails).
  for (size_t n = 0; n < bytes.size(); n += n < 600 ? 1 : 7)
    ASSERT_FALSE(load_snapshot(w.config, std::span(bytes).first(n))) << "prefix of " << n << " bytes loaded";
}

TEST(Snapshot, BitFlipsAndRandomBytesNeverCrash) {
  const World& w = stuffed();
  const std::vector<uint8_t> bytes = snapshot(w);
  Rng rng{42};
  std::vector<uint8_t> v;
  for (size_t i = 0; i < bytes.size(); i += 1 + i / 64) {
    v = bytes;
    v[i] ^= static_cast<uint8_t>(1u << rng.range(8));
    // Whatever loads must load whole: encoding it again reads every table.
    if (auto loaded = load_snapshot(w.config, v)) {
      EXPECT_FALSE(snapshot(*loaded).empty());
    }
  }
  for (int k = 0; k < 200; ++k) {
    v.assign(1 + rng.range(4000), 0);
    for (uint8_t& b : v) b = static_cast<uint8_t>(rng.range(256));
    v[0] = kSnapshotVersion;
    EXPECT_FALSE(load_snapshot(w.config, v));
  }
}

TEST(Snapshot, TownWithoutHoldAndHeldFloorRoundTrip) {
  World town = create(config_of(3, 0));
  std::vector<uint8_t> out;
  const SectionEnds ends = encode_snapshot(town, out);
  EXPECT_EQ(out[ends[0]], 0);  // the held byte
  auto loaded = load_snapshot(town.config, out);
  ASSERT_TRUE(loaded);
  EXPECT_FALSE(loaded->held);

  World w = create(config_of(21, 3));
  TickInput in;
  in.presence = 1;
  step(w, in);
  portal_to_town(w);
  ASSERT_TRUE(w.held);
  const std::vector<uint8_t> bytes = snapshot(w);
  loaded = load_snapshot(w.config, bytes);
  ASSERT_TRUE(loaded);
  ASSERT_TRUE(loaded->held);
  EXPECT_EQ(loaded->held->floor, 3u);
  EXPECT_EQ(loaded->held->expiry, w.held->expiry);
  EXPECT_EQ(loaded->held->mobs.alive, w.held->mobs.alive);
  EXPECT_EQ(loaded->held->mobs.hp, w.held->mobs.hp);
  EXPECT_EQ(snapshot(*loaded), bytes);
}

TEST(SectionHashes, ChangeOnlyWhereTheWorldChanged) {
  World w = stuffed();
  const auto before = section_hashes(w);
  w.bolts.x[2] += 256;
  auto after = section_hashes(w);
  for (size_t i = 0; i < 13; ++i) EXPECT_EQ(after[i] != before[i], SNAPSHOT_SECTIONS[i] == "bolts") << i;
  w = stuffed();
  w.tick += 1;
  after = section_hashes(w);
  for (size_t i = 0; i < 13; ++i) EXPECT_EQ(after[i] != before[i], i == 0) << i;
}

TEST(Digest, FieldsOutsideTheSnapshotDoNotCount) {
  World w = stuffed();
  const uint64_t d = state_digest(w);
  EXPECT_EQ(state_digest(w), d);
  w.events.push(GameEvent{});
  w.meter_dealt[0][3] = 77;
  w.gear[1].armor += 5;
  EXPECT_EQ(state_digest(w), d);
  w.players[0].gold += 1;
  EXPECT_NE(state_digest(w), d);
  EXPECT_EQ(state_hash(w), state_digest(w));
}

// Record forms.
std::vector<uint8_t> mob_bytes(const MobTable& t) {
  std::vector<uint8_t> out;
  ByteWriter w(out);
  codec::encode_mobs(w, t);
  return out;
}

TEST(MobCodec, CompactAndShortForms) {
  MobTable t = MobTable::with_len(4);
  t.awake[1] = 1;
  t.alive[2] = 1;
  t.hp[2] = 65535;
  t.alive[3] = 1;
  t.hp[3] = 65536;
  const std::vector<uint8_t> b = mob_bytes(t);
  // count, then rows: 4, 6, full row with a u16 hp, full row with a u32 hp.
  ASSERT_EQ(b.size(), 4u + 1 + 1 + (1 + 8 + 2 + 2) + (1 + 8 + 4 + 2));
  EXPECT_EQ(b[4], 4);
  EXPECT_EQ(b[5], 6);
  EXPECT_EQ(b[6] & 0x80, 0x80);
  EXPECT_EQ(b[19] & 0x80, 0);
  MobTable back = MobTable::with_len(4);
  ByteReader r(b);
  ASSERT_TRUE(codec::decode_mobs_into(r, back, {4, 0}));
  EXPECT_EQ(back, t);
}

TEST(MobCodec, ChargeDirectionAndMarksOnlyWhereTheyCount) {
  MobTable t = MobTable::with_len(2);
  for (size_t i = 0; i < 2; ++i) {
    t.alive[i] = 1;
    t.kind[i] = 9;
    t.chill[i] = 1;
    t.charge_dx[i] = 100;
    t.marks[i] = 5;  // no mark flag, no reaction cooldown: not stored
    t.mark_owner[i] = 2;
  }
  t.windup[1] = 3;
  const std::vector<uint8_t> b = mob_bytes(t);
  MobTable back = MobTable::with_len(2);
  ByteReader r(b);
  ASSERT_TRUE(codec::decode_mobs_into(r, back, {2, 0}));
  EXPECT_EQ(back.charge_dx[0], 0);
  EXPECT_EQ(back.charge_dx[1], 100);
  EXPECT_EQ(back.marks[0], 0);
  EXPECT_EQ(back.mark_owner[0], 0);
}

// Every row in its longest form: a u32 hp, a target, the status group with the charge direction and the
// mark part, damage over time and a pack.
MobTable longest_rows(size_t n, uint64_t packs) {
  MobTable t = MobTable::with_len(n);
  for (size_t i = 0; i < n; ++i) {
    const int32_t k = static_cast<int32_t>(i);
    t.alive[i] = 1;
    t.awake[i] = i % 2;
    t.x[i] = t.prev_x[i] = 3 * 4096 + k;
    t.y[i] = t.prev_y[i] = 5 * 4096 - k;
    t.hp[i] = 65536 + k;
    t.kind[i] = 9;
    t.elite[i] = static_cast<uint8_t>(i % 16);
    t.side_step[i] = static_cast<int8_t>(k % 3 - 1);
    t.respawn_tick[i] = 1000 + static_cast<uint32_t>(i);
    t.cooldown[i] = static_cast<uint8_t>(1 + i % 7);
    t.windup[i] = 2;
    t.chill[i] = 3;
    t.charge[i] = 4;
    t.charge_dx[i] = static_cast<int16_t>(-k);
    t.charge_dy[i] = static_cast<int16_t>(k);
    t.marks[i] = static_cast<uint16_t>(500 + i);
    t.mark_ticks[i] = 5;
    t.mark_owner[i] = static_cast<uint8_t>(i % kPlayers);
    t.reaction_cooldown[i] = 6;
    t.dot_ticks[i] = 7;
    t.dot_owner[i] = static_cast<uint8_t>((i + 1) % kPlayers);
    t.dot_source[i] = static_cast<uint8_t>(i % kMeterRows);
    t.pack[i] = static_cast<int16_t>(i % packs);
  }
  return t;
}

TEST(MobCodec, AWholeBlockOfTheLongestRowsFitsItsRoom) {
  // The encoder writes 128 rows at a time into room it made for 128 of the longest.
  const MobTable t = longest_rows(128, 4);
  const std::vector<uint8_t> b = mob_bytes(t);
  ASSERT_EQ(b.size(), 4u + 128 * 38);
  // Row 0 by the layout.
  const std::vector<uint8_t> row0 = {
      0x79,                       // flags: alive, target, status, damage over time, pack; hp as u32
      0x00, 0x30, 0,    0,        // x
      0x00, 0x50, 0,    0,        // y
      0,    0,    1,    0,        // hp 65536
      9,    0xFF,                 // kind (elite 0), side step -1
      0xE8, 0x03, 0,    0,        // target 1000
      1,    2,    3,    4,        // cooldown, windup, chill, charge
      0,    0,    0,    0,        // charge direction
      1,    0xF4, 0x01, 5, 0, 6,  // mark byte, marks 500, mark flag, mark owner, reaction cooldown
      7,    1,    0,              // damage over time: ticks, owner, source
      0,    0};                   // pack
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 4, b.begin() + 4 + 38), row0);
  MobTable back = MobTable::with_len(128);
  ByteReader r(b);
  ASSERT_TRUE(codec::decode_mobs_into(r, back, {128, 4}));
  EXPECT_TRUE(r.at_end());
  EXPECT_EQ(back, t);

  // In a world: the snapshot loads back to the same bytes and the same digest.
  World w = create(config_of(5, 3, 128));
  const uint64_t packs = w.floor_info.packs.size();
  ASSERT_GT(packs, 0u);
  w.mobs = longest_rows(128, packs);
  const std::vector<uint8_t> bytes = snapshot(w);
  const auto loaded = load_snapshot(w.config, bytes);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->mobs, w.mobs);
  EXPECT_EQ(snapshot(*loaded), bytes);
  EXPECT_EQ(state_digest(*loaded), state_digest(w));
}

TEST(MobCodec, RowCountAndKindAreChecked) {
  MobTable t = MobTable::with_len(3);
  t.alive[0] = 1;
  std::vector<uint8_t> b = mob_bytes(t);
  MobTable other = MobTable::with_len(2);
  ByteReader r(b);
  EXPECT_FALSE(codec::decode_mobs_into(r, other, {2, 0}));
  b[4 + 1 + 8 + 2] = 13;  // the kind byte of row 0
  MobTable same = MobTable::with_len(3);
  ByteReader r2(b);
  EXPECT_FALSE(codec::decode_mobs_into(r2, same, {3, 0}));
}

TEST(PlayerCodec, ClasslessPlayerLoadsTheEmptyClassBlock) {
  PlayerSlot s;
  s.present = true;
  s.class_id = 0;
  s.bar = {3, 4, 5, 6};
  s.weapon_link = 7;
  s.resource = 500;
  std::vector<uint8_t> out;
  ByteWriter w(out);
  codec::encode_player(w, s);
  ByteReader r(out);
  auto back = codec::decode_player(r);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->bar, (std::array<uint8_t, 4>{255, 255, 255, 255}));
  EXPECT_EQ(back->links, (std::array<uint8_t, 4>{255, 255, 255, 255}));
  EXPECT_EQ(back->weapon_link, 255);
  EXPECT_EQ(back->resource, 0);
  EXPECT_TRUE(r.at_end());
}

TEST(ClassBuildCodec, RankPairsAndMasks) {
  ClassBuild b{};
  b.ranks[3] = 5;
  b.learned = 0xFFFFFFFFFFFFFull;
  std::vector<uint8_t> out;
  ByteWriter w(out);
  codec::encode_class_build(w, b);
  ByteReader r(out);
  auto back = codec::decode_class_build(r);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->ranks[3], 5);
  EXPECT_EQ(back->learned, 0xFFFFFFFFFFFFFull & 0x5577555555ull);
  ClassBuild keystone{};
  keystone.ranks[42] = 2;
  out.clear();
  codec::encode_class_build(w, keystone);
  ByteReader r2(out);
  EXPECT_FALSE(codec::decode_class_build(r2));
}

TEST(PetCodec, AbsentPetLoadsZero) {
  Pet p;
  p.x = 5;
  p.mood = 300;
  std::vector<uint8_t> out;
  ByteWriter w(out);
  codec::encode_pet(w, p);
  ASSERT_EQ(out.size(), 1u);
  ByteReader r(out);
  EXPECT_EQ(codec::decode_pet(r), Pet{});
}

// A stuffed world's snapshot with one field changed must fail to load. Each case edits the world so
// the field is the first thing to differ, then writes the bad value over it in the bytes.
struct BadValue {
  const char* name;
  void (*edit)(World&);
};

TEST(Snapshot, OutOfRangeIndicesMakeTheSnapshotNone) {
  const BadValue cases[] = {
      {"zone owner", [](World& w) { w.zones[0].owner = 6; }},
      {"zone skill", [](World& w) { w.zones[0].skill = 51; }},
      {"zone kind", [](World& w) { w.zones[0].kind = 12; }},
      {"zone side", [](World& w) { w.zones[1].side = 8; }},
      {"portal-choice index", [](World& w) { w.pad_index = 3; }},
      {"boss move", [](World& w) { w.boss.move = 14; }},
      {"hazard shape", [](World& w) { w.boss.hazards[3].kind = 4; }},
      {"bolt owner", [](World& w) { w.bolts.owner[2] = 6; }},
      {"bolt meter row", [](World& w) { w.bolts.source[2] = 81; }},
      {"bar skill", [](World& w) { w.players[0].bar[1] = 60; }},
      {"weapon link", [](World& w) { w.players[1].weapon_link = 51; }},
      {"boon level", [](World& w) { w.boons[0].levels[2] = 6; }},
      {"offer card", [](World& w) { w.boons[0].offer[1] = 50; }},
      {"bee target", [](World& w) { w.boons[0].bees[0].target = static_cast<int32_t>(w.mobs.len()); }},
      {"mob pack", [](World& w) {
         w.mobs.alive[0] = 1;
         w.mobs.pack[0] = static_cast<int16_t>(w.floor_info.packs.size());
       }},
      {"mob dot owner", [](World& w) { w.mobs.dot_owner[1] = 7; }},
      {"ground owner", [](World& w) { w.loot.ground.slots[10].owner = 6; }},
      {"pet fetch target", [](World& w) { w.pets[0].fetch_target = 257; }},
      {"fame", [](World& w) { w.fame[2] = 10'000'001; }},
      {"fishing state", [](World& w) { w.fishing.lines[0].state = 3; }},
      {"gamble mask", [](World& w) { w.gamble.players[0].sold = 8; }},
      {"class above 3", [](World& w) { w.players[1].class_id = 4; }},
      {"rank above its cap", [](World& w) { w.classes[1].ranks[24] = 6; }},
      {"keystone rank above one", [](World& w) { w.classes[1].ranks[48] = 2; }},
      {"rune form", [](World& w) { w.classes[1].runes[24] = 3; }},
      {"pet stage", [](World& w) { w.pets[0].stage = 4; }},
      {"pet line", [](World& w) { w.pets[0].line = 5; }},
      {"quest entry", [](World& w) { w.quests[1][0].kind = 6; }},
      {"zone count", [](World& w) { w.zones.resize(65, w.zones[0]); }},
      {"mob kind", [](World& w) {
         w.mobs.alive[0] = 1;
         w.mobs.kind[0] = 13;
       }},
  };
  for (const BadValue& c : cases) {
    World w = stuffed();
    c.edit(w);
    EXPECT_FALSE(load_snapshot(w.config, snapshot(w))) << c.name;
  }
}

TEST(Snapshot, LoadsOfOtherFloorsAndConfigurationsInTurnEachGetTheirOwnMap) {
  // A load reuses the last build only for the same configuration and floor.
  World a = create(config_of(21, 3));
  World b = create(config_of(22, 3));
  World c = create(config_of(21, 0));
  const std::vector<uint8_t> sa = snapshot(a), sb = snapshot(b), sc = snapshot(c);
  for (const auto* pair : {&sa, &sb, &sa, &sc, &sa}) {
    const World& src = pair == &sa ? a : pair == &sb ? b : c;
    auto loaded = load_snapshot(src.config, *pair);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->grid.tiles, src.grid.tiles);
    EXPECT_EQ(loaded->flow.dir, src.flow.dir);
    EXPECT_EQ(state_digest(*loaded), state_digest(src));
  }
}

template <typename Encode>
uint64_t encoded_size(Encode encode) {
  std::vector<uint8_t> out;
  ByteWriter wr(out);
  encode(wr);
  return out.size();
}

// Counts and slots the encoder never writes out of range. Each case sets the world up so its snapshot
// loads, then corrupts the bytes so that the one range check is all that is wrong (a count raised by one
// gets the one more record it announces) and the load must fail.
struct BadBytes {
  const char* name;
  void (*edit)(World& w);
  void (*corrupt)(const World& w, const SectionEnds& ends, std::vector<uint8_t>& bytes);
};

void overwrite(std::vector<uint8_t>& bytes, uint64_t at, uint8_t written, uint8_t bad) {
  ASSERT_LT(at, bytes.size());
  ASSERT_EQ(bytes[at], written);  // the field the case means
  bytes[at] = bad;
}

template <typename Encode>
std::vector<uint8_t> encoded(Encode encode) {
  std::vector<uint8_t> out;
  ByteWriter wr(out);
  encode(wr);
  return out;
}

void insert(std::vector<uint8_t>& bytes, uint64_t at, const std::vector<uint8_t>& more) {
  bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), more.begin(), more.end());
}

// Player 0's bag count: after the stock and version words, the six dry-kill counts and the ground table.
uint64_t bag_count_at(const World& w, const SectionEnds& ends) {
  return ends[5] + 4 + 4 + 12 +
         encoded([&](ByteWriter& wr) { codec::encode_ground(wr, w.loot.ground); }).size();
}
uint64_t stash_count_at(const World& w, const SectionEnds& ends) {
  uint64_t at = bag_count_at(w, ends) + 1;
  for (const Item& it : w.loot.of(0).bag) at += encoded([&](ByteWriter& wr) { it.encode(wr); }).size();
  return at;
}
// Player 0's carried-bee mask follows the six boon records.
uint64_t bee_mask_at(const World& w, const SectionEnds& ends) {
  uint64_t at = ends[3];
  for (const BoonState& b : w.boons)
    at += encoded([&](ByteWriter& wr) { codec::encode_boons(wr, b); }).size();
  return at;
}
// Player 1's first rank pair: after the zones, player 0's build, and earned, floors, attributes, count.
uint64_t rank_pair_at(const World& w, const SectionEnds& ends) {
  return ends[7] + encoded([&](ByteWriter& wr) { codec::encode_zones(wr, w.zones); }).size() +
         encoded([&](ByteWriter& wr) { codec::encode_class_build(wr, w.classes[0]); }).size() + 2 + 4 + 4 + 1;
}
Quest some_quest(uint8_t kind) {
  Quest q;
  q.kind = kind;
  q.target = 3;
  return q;
}

TEST(Snapshot, OutOfRangeCountsAndSlotsInTheBytes) {
  const BadBytes cases[] = {
      {"bag count above 12",
       [](World& w) { while (w.loot.of(0).bag.push_back(stuffed_item(90, 1))) {} },
       [](const World& w, const SectionEnds& e, std::vector<uint8_t>& b) {
         overwrite(b, bag_count_at(w, e), 12, 13);
         insert(b, bag_count_at(w, e) + 1, encoded([](ByteWriter& wr) { stuffed_item(99, 1).encode(wr); }));
       }},
      {"stash count above 60",
       [](World& w) { while (w.loot.of(0).stash.push_back(stuffed_item(91, 2))) {} },
       [](const World& w, const SectionEnds& e, std::vector<uint8_t>& b) {
         overwrite(b, stash_count_at(w, e), 60, 61);
         insert(b, stash_count_at(w, e) + 1, encoded([](ByteWriter& wr) { stuffed_item(99, 1).encode(wr); }));
       }},
      {"hazard slot past the table", [](World&) {},
       [](const World&, const SectionEnds& e, std::vector<uint8_t>& b) { overwrite(b, e[12] - 1, 17, 40); }},
      {"repeated hazard slot", [](World&) {},
       [](const World&, const SectionEnds& e, std::vector<uint8_t>& b) { overwrite(b, e[12] - 1, 17, 3); }},
      {"carried-bee mask past the bees", [](World&) {},
       [](const World& w, const SectionEnds& e, std::vector<uint8_t>& b) {
         overwrite(b, bee_mask_at(w, e), 0b100, 0b100 | (1u << kBeeCount));
       }},
      {"carried bee over an active one", [](World&) {},
       [](const World& w, const SectionEnds& e, std::vector<uint8_t>& b) {
         overwrite(b, bee_mask_at(w, e), 0b100, 0b101);
         insert(b, bee_mask_at(w, e) + 1, std::vector<uint8_t>(21, 0));  // bee 0's words come first
       }},
      {"rank skill above 50", [](World&) {},
       [](const World& w, const SectionEnds& e, std::vector<uint8_t>& b) {
         overwrite(b, rank_pair_at(w, e), 24, 51);
       }},
      {"rank of 0", [](World&) {},
       [](const World& w, const SectionEnds& e, std::vector<uint8_t>& b) {
         overwrite(b, rank_pair_at(w, e) + 1, 2, 0);
       }},
      {"quest count above 3",
       [](World& w) {
         for (uint8_t k : {0, 2, 3}) w.quests[0].push(some_quest(k));
       },
       [](const World&, const SectionEnds& e, std::vector<uint8_t>& b) {
         // After the six fame totals: player 0's counter, then its count.
         overwrite(b, e[10] + 24 + 2, 3, 4);
         std::vector<uint8_t> one;
         QuestList list;
         list.push(some_quest(4));
         encode_quest_list(one, 0, list);
         insert(b, e[10] + 24 + 3, std::vector<uint8_t>(one.begin() + 3, one.end()));
       }},
  };
  for (const BadBytes& c : cases) {
    World w = stuffed();
    c.edit(w);
    std::vector<uint8_t> bytes;
    const SectionEnds ends = encode_snapshot(w, bytes);
    EXPECT_TRUE(load_snapshot(w.config, bytes)) << c.name << ": unchanged";
    c.corrupt(w, ends, bytes);
    EXPECT_FALSE(load_snapshot(w.config, bytes)) << c.name;
  }
}

}  // namespace
}  // namespace zun

namespace zun {
namespace {

// The header is not checked: any floor number rebuilds some floor, without a fault.
TEST(Snapshot, AnyFloorNumberInTheHeaderLoads) {
  const World town = create(config_of(3, 0));
  std::vector<uint8_t> bytes = snapshot(town);
  for (uint32_t floor : {1u, 200u, 0xFFFFFFFFu}) {
    for (int i = 0; i < 4; ++i) bytes[21 + i] = static_cast<uint8_t>(floor >> (8 * i));
    auto loaded = load_snapshot(town.config, bytes);
    ASSERT_TRUE(loaded) << floor;
    EXPECT_EQ(loaded->floor, floor);
  }
}

}  // namespace
}  // namespace zun
