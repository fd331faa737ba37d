#pragma once
// The byte forms of the records inside a world snapshot, one encoder and one decoder per record. Every
// decoder reads outside bytes: it builds its value aside and yields it whole or not at all, and an
// index-like field out of its range fails the record, so a bad snapshot never reaches an index fault.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/core/bytes.hpp"
#include "sim/world/world.hpp"

namespace zun::codec {

// What a decoder needs to know of the world being rebuilt to range-check indices.
struct Limits {
  uint64_t mob_rows = 0;  // rows of every mob table of the world
  uint64_t packs = 0;     // packs of the floor a mob table belongs to
};

// World section.
void encode_countdown(ByteWriter& w, const Countdown& c);
std::optional<Countdown> decode_countdown(ByteReader& r);
void encode_objective(ByteWriter& w, const ObjectiveState& o);
std::optional<ObjectiveState> decode_objective(ByteReader& r);
void encode_secret_stages(ByteWriter& w, const std::array<uint8_t, 4>& s);
std::optional<std::array<uint8_t, 4>> decode_secret_stages(ByteReader& r);

// Held section: the party's per-player and shared counters.
struct PartyState {
  std::array<uint16_t, kPlayers> held_buttons{};
  std::array<uint32_t, kPlayers> spawn_guard{};
  std::array<uint32_t, kPlayers> deepest{};
  uint32_t wipe_deadline = 0;
  uint32_t seal_ticks = 0;  // the abandon dwell
  uint32_t pad_ticks = 0;   // the portal-choice dwell
  uint8_t pad_index = 0;    // the portal-choice index, 0..2
};
PartyState party_of(const World& w);
void install_party(World& w, const PartyState& p);
void encode_party(ByteWriter& w, const PartyState& p);
std::optional<PartyState> decode_party(ByteReader& r);

// Mob tables (sections "held" and "mobs").
void encode_mobs(ByteWriter& w, const MobTable& t);
// Fills `t` (whose row count the caller fixed); on failure the caller discards the table.
bool decode_mobs_into(ByteReader& r, MobTable& t, const Limits& lim);

// Players section.
void encode_player(ByteWriter& w, const PlayerSlot& s);
std::optional<PlayerSlot> decode_player(ByteReader& r);
void encode_heir(ByteWriter& w, const HeirPerks& h);
std::optional<HeirPerks> decode_heir(ByteReader& r);

// Bolts section.
void encode_bolts(ByteWriter& w, const BoltTable& b);
std::optional<BoltTable> decode_bolts(ByteReader& r);
void encode_spits(ByteWriter& w, const TacticsState& t);
std::optional<TacticsState> decode_spits(ByteReader& r);

// Boons section.
void encode_boons(ByteWriter& w, const BoonState& b);
std::optional<BoonState> decode_boons(ByteReader& r, const Limits& lim);

// Loot section.
void encode_ground(ByteWriter& w, const GroundLoot& g);
std::optional<GroundLoot> decode_ground(ByteReader& r);
void encode_equipment(ByteWriter& w, const Equipment& e);
std::optional<Equipment> decode_equipment(ByteReader& r);
void encode_loot(ByteWriter& w, const LootState& l);
std::optional<LootState> decode_loot(ByteReader& r);

// Pastimes section.
void encode_fishing(ByteWriter& w, const FishingState& f);
std::optional<FishingState> decode_fishing(ByteReader& r);
void encode_gamble(ByteWriter& w, const GambleState& g);
std::optional<GambleState> decode_gamble(ByteReader& r);

// Skills section.
void encode_zones(ByteWriter& w, const std::vector<Zone>& zones);
bool decode_zones(ByteReader& r, std::vector<Zone>& out);
void encode_class_build(ByteWriter& w, const ClassBuild& b);
std::optional<ClassBuild> decode_class_build(ByteReader& r);

// Pets section.
void encode_pet(ByteWriter& w, const Pet& p);
std::optional<Pet> decode_pet(ByteReader& r);

// Fame section.
void encode_fame(ByteWriter& w, const std::array<uint32_t, kPlayers>& fame);
std::optional<std::array<uint32_t, kPlayers>> decode_fame(ByteReader& r);

// Boss section: the boss record and each player's boss depth (`relic_boss_floor`).
void encode_boss(ByteWriter& w, const BossState& b, const std::array<uint32_t, kPlayers>& depths);
struct DecodedBoss {
  BossState boss{};
  std::array<uint32_t, kPlayers> depths{};
};
std::optional<DecodedBoss> decode_boss(ByteReader& r);

}  // namespace zun::codec
