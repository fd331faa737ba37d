#pragma once
// The whole state of one game: one plain record, owned by value by its game driver and changed only by
// `step`. Every table of every subsystem lives here so the codec can encode and digest one value.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sim/bosses/boss.hpp"
#include "sim/boons/boon_state.hpp"
#include "sim/class/class_build.hpp"
#include "sim/character/heir.hpp"
#include "sim/character/saved.hpp"
#include "sim/class/echo.hpp"
#include "sim/class/zone.hpp"
#include "sim/combat/meter.hpp"
#include "sim/combat/projectiles.hpp"
#include "sim/core/check.hpp"
#include "sim/core/config.hpp"
#include "sim/core/fixed.hpp"
#include "sim/core/input.hpp"
#include "sim/core/rng.hpp"
#include "sim/events/countdown.hpp"
#include "sim/fishing/fishing.hpp"
#include "sim/floor/floor_gen.hpp"
#include "sim/flow/flow_field.hpp"
#include "sim/flow/tile_grid.hpp"
#include "sim/gear/gear_stats.hpp"
#include "sim/glyphs/glyph_board.hpp"
#include "sim/gamble/gamble.hpp"
#include "sim/items/item.hpp"
#include "sim/loot/loot_state.hpp"
#include "sim/mobs/mob_grid.hpp"
#include "sim/mobs/mob_table.hpp"
#include "sim/objective/objective.hpp"
#include "sim/pets/pet.hpp"
#include "sim/player/attack.hpp"
#include "sim/portal/held.hpp"
#include "sim/quest/quest.hpp"
#include "sim/stats/derived.hpp"
#include "sim/world/fx.hpp"
#include "sim/world/scratch.hpp"

// The world holds the loot record (LootState) by value; the loot-side world operations build on that.
#define ZUN_WORLD_EMBEDS_LOOT 1

namespace zun {

inline constexpr size_t kPlayers = 6;
inline constexpr size_t kEventRingSize = 512;
inline constexpr uint8_t kNoPlayer = 255;
inline constexpr uint8_t kNoSkill = 255;

struct TileXY {
  int32_t x = 0;
  int32_t y = 0;
  friend constexpr bool operator==(TileXY, TileXY) = default;
};
inline constexpr TileXY kNoTile{-1, -1};

// One effect for the views.
struct GameEvent {
  uint32_t tick = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t a = 0;
  int32_t b = 0;
  uint8_t player = kNoPlayer;
  uint8_t aux = 0;
  uint8_t kind = 0;  // an FX_ constant
  friend constexpr bool operator==(const GameEvent&, const GameEvent&) = default;
};

// The newest 512 events in push order. Fixed storage: pushing never allocates, readers never copy.
class EventRing {
 public:
  void push(const GameEvent& e) {
    if (count_ < kEventRingSize) {
      slots_[(start_ + count_) % kEventRingSize] = e;
      ++count_;
    } else {
      slots_[start_] = e;  // overwrite the oldest
      start_ = (start_ + 1) % kEventRingSize;
    }
  }
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // The i-th event from the oldest kept (0) to the newest (size() - 1).
  const GameEvent& operator[](size_t i) const {
    check(i < count_, "event index out of range");
    return slots_[(start_ + i) % kEventRingSize];
  }
  const GameEvent& newest() const { return (*this)[count_ - 1]; }
  void clear() { *this = EventRing{}; }

  // Equal when they hold the same events in the same order, wherever the ring's start lies.
  friend bool operator==(const EventRing& a, const EventRing& b) {
    if (a.count_ != b.count_) return false;
    for (size_t i = 0; i < a.count_; ++i)
      if (!(a[i] == b[i])) return false;
    return true;
  }

 private:
  std::array<GameEvent, kEventRingSize> slots_{};
  uint32_t start_ = 0;
  uint32_t count_ = 0;
};

struct PlayerSlot {
  // The class part, rewritten as a whole by the class reset.
  std::array<uint16_t, 4> cooldowns{};
  int32_t resource = 0;  // hundredths, 0..10000
  std::array<uint8_t, 4> bar{kNoSkill, kNoSkill, kNoSkill, kNoSkill};
  std::array<uint8_t, 4> links{kNoSkill, kNoSkill, kNoSkill, kNoSkill};
  std::array<uint8_t, 4> press_buffer{};
  std::array<uint16_t, 10> resource_queue{};
  int16_t dash_dx = 0;
  int16_t dash_dy = 0;
  uint8_t class_id = 0;  // 1..3; 0 none
  uint8_t weapon_link = kNoSkill;
  uint8_t cast_mask = 0;
  uint8_t hidden = 0;
  uint8_t bloodrage = 0;
  uint8_t dash_ticks = 0;
  // The rest of the slot.
  int32_t x = 0;
  int32_t y = 0;
  int32_t prev_x = 0;
  int32_t prev_y = 0;
  uint32_t kills = 0;
  uint32_t hits_taken = 0;
  int32_t hp = 0;
  int32_t max_hp = 0;
  uint32_t downed_at = 0;
  int32_t revive_ticks = 0;
  uint32_t last_hit_at = 0;
  uint32_t guard_until = 0;
  int32_t attack_cooldown = 0;
  uint32_t xp = 0;
  uint32_t gold = 0;
  int16_t dodge_dx = 0;
  int16_t dodge_dy = 0;
  int8_t aim_x = 0;
  int8_t aim_y = 0;
  uint8_t dodge_ticks = 0;
  uint8_t dodge_refill = 0;
  uint8_t dodge_charges = 0;
  uint8_t untouchable = 0;
  uint8_t combo = 0;
  uint8_t idle_ticks = 0;
  uint8_t charge = 0;
  uint8_t atk_seq = 0;
  uint8_t atk_step = 0;
  bool present = false;
  bool downed = false;
  bool ally_revive_used = false;
  bool out = false;

  // The class reset: resource full, no skills, class 1 (Warrior).
  void reset_class();
  // Standing players are present and not downed.
  bool standing() const { return present && !downed; }
  friend constexpr bool operator==(const PlayerSlot&, const PlayerSlot&) = default;
};

constexpr bool is_present(const PlayerSlot& s) { return s.present; }

// The band burst being resolved; active only inside the band-burst phase.
struct ResolvingBurst {
  uint32_t active = 0;
  int32_t x = 0;
  int32_t y = 0;
  uint8_t generation = 0;
  friend constexpr bool operator==(const ResolvingBurst&, const ResolvingBurst&) = default;
};

using CharacterBlob = std::vector<uint8_t>;

inline std::array<BoonState, kPlayers> fresh_boons() {
  std::array<BoonState, kPlayers> b;
  b.fill(BoonState::fresh());
  return b;
}

struct World {
  // Map and floor (derived from the seed and the floor; never stored).
  TileGrid grid;
  FlowField flow;
  FloorInfo floor_info;
  MobGrid mob_grid;
  Scratch scratch;  // search buffers of casts and zones; not state
  TileXY spawn_tile{};
  TileXY exit_tile = kNoTile;
  TileXY portal_tile = kNoTile;

  // World scalars.
  uint32_t tick = 0;
  Rng rng{};
  SimConfig config{};
  uint32_t floor = 0;
  uint64_t kill_count = 0;
  uint64_t floor_start_kills = 0;
  ObjectiveState objective_state{};
  Countdown countdown{};
  uint32_t mapgen_count = 0;
  uint32_t stairs_dwell = 0;
  std::array<uint8_t, 4> secret_stages{};
  uint32_t wipes = 0;
  uint32_t portal_dwell = 0;
  uint32_t wipe_deadline = 0;
  uint32_t seal_ticks = 0;
  uint32_t pad_ticks = 0;
  uint8_t pad_index = 0;
  uint32_t hit_counter = 0;
  ResolvingBurst band_burst{};
  EventRing events;

  // Held floor.
  std::optional<HeldFloor> held;

  // Players and per-player arrays.
  std::array<PlayerSlot, kPlayers> players{};
  std::array<HeirPerks, kPlayers> heirs{};
  std::array<std::optional<CharacterBlob>, kPlayers> pending_characters{};  // never stored
  std::array<AttackIntent, kPlayers> attacks{};
  std::array<uint16_t, kPlayers> held_buttons{};
  std::array<uint16_t, kPlayers> pressed_buttons{};
  std::array<uint32_t, kPlayers> revive_guard{};
  std::array<uint32_t, kPlayers> deepest{};
  std::array<uint32_t, kPlayers> relic_boss_floor{};
  std::array<GearStats, kPlayers> gear{};
  MeterTable meter_dealt{};
  MeterTable meter_kills{};
  MeterTable meter_last_dealt{};
  MeterTable meter_last_kills{};

  // Projectiles.
  BoltTable bolts = BoltTable::make();
  TacticsState spits{};

  // Boons.
  std::array<BoonState, kPlayers> boons = fresh_boons();

  // Mobs.
  MobTable mobs;
  std::vector<uint8_t> hit_flash;     // one per mob row
  std::vector<uint32_t> woken_mobs;   // rows woken this tick
  std::vector<uint32_t> burst_marks;  // grown with zeros by the band bursts

  // Loot: ground loot, the held floor's ground loot (the run loot), and per player the bag, stash,
  // equipment, loot misses, loot filter and last command sequence, and the loot version.
  LootState loot{};

  // Pastimes.
  FishingState fishing{};
  GambleState gamble{};

  // Skills.
  std::vector<Zone> zones;  // in creation order, at most 64
  std::array<ClassBuild, kPlayers> classes{};
  EchoQueue echoes{};       // empty between ticks
  int32_t echo_power = 0;   // percent; 0 outside a replayed echo

  // Glyphs.
  std::array<GlyphBoard, kPlayers> glyph_boards{};

  // Pets.
  std::array<Pet, kPlayers> pets{};

  // Fame and quests.
  std::array<uint32_t, kPlayers> fame{};
  std::array<QuestList, kPlayers> quests{};
  std::array<uint16_t, kPlayers> quest_board_seq{};

  // Boss.
  BossState boss{};
};

// A ready world at tick 0 (the creation of a new game).
World create(const SimConfig& config);
// Every table in its initial state with the map of `floor`; the snapshot loader overwrites the rest.
World build(const SimConfig& config, uint32_t floor);

void push_event(World& w, const GameEvent& e);
void push_ambush_fx(World& w, uint8_t player, int32_t x, int32_t y);
// Stores the character the slot brings on its next join; a slot of 6 or more drops the blob.
void set_pending_character(World& w, uint64_t slot, std::optional<CharacterBlob> blob);
uint64_t alive_mob_count(const World& w);
// Digest of the world state (temporary field-by-field FNV until the codec's digest replaces it).
uint64_t state_hash(const World& w);

// The player's stats as the derivation gives them now (never stored).
DerivedStats player_stats(const World& w, uint8_t p);
// The player's maximum HP as the stat derivation gives it now.
int32_t derived_max_hp(const World& w, uint8_t p);

// The max-HP refresh: a rise heals unless the player is down; hp is capped at the new maximum.
void refresh_max_hp(World& w, uint8_t p);

}  // namespace zun
