#pragma once
// The monsters of a world: one row per mob slot, one column per field (fixed row count per world).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zun {

inline constexpr size_t kMobKindCount = 13;
inline constexpr uint32_t kNoRespawn = 0xFFFFFFFFu;
inline constexpr int16_t kPackNone = -1;
inline constexpr int16_t kPackRaised = -2;

inline constexpr uint8_t ELITE_FAST = 2;
inline constexpr uint8_t ELITE_SHIELDED = 4;
inline constexpr uint8_t ELITE_ENRAGED = 8;
inline constexpr uint8_t kEliteBase = 1;  // always set on an elite

inline constexpr uint8_t kMoveChase = 0;
inline constexpr uint8_t kMoveSpitter = 1;
inline constexpr uint8_t kMoveCharger = 2;
inline constexpr uint8_t kMoveBoss = 3;

struct MobKind {
  std::string_view name;
  int32_t hp;
  int32_t speed;       // px per second
  int32_t damage;      // contact damage before floor scaling
  int32_t knockback;   // px
  int32_t xp;
  int32_t reach;       // px added to contact and attack ranges
  int32_t taken_pct;   // damage taken in percent
  int32_t min_level;   // lowest level quests ask for the kind; -1 never
  uint8_t movement;
};

inline constexpr std::array<MobKind, kMobKindCount> MOB_KINDS = {{
    {"goblins", 10, 42, 3, 6, 1, 0, 100, 1, kMoveChase},
    {"goblin veterans", 30, 30, 8, 2, 3, 0, 100, 1, kMoveChase},
    {"hounds", 8, 72, 3, 5, 2, 0, 100, 1, kMoveChase},
    {"ogres", 80, 24, 12, 1, 6, 5, 100, 5, kMoveChase},
    {"ticks", 6, 88, 2, 8, 1, 0, 100, 3, kMoveChase},
    {"wisps", 20, 56, 5, 4, 2, 0, 100, 7, kMoveChase},
    {"shellbacks", 40, 34, 7, 2, 4, 0, 60, 9, kMoveChase},
    {"slimes", 20, 40, 3, 9, 2, 0, 100, 2, kMoveChase},
    {"acid toads", 14, 36, 4, 7, 3, 0, 100, 4, kMoveSpitter},
    {"boars", 45, 30, 12, 2, 5, 2, 100, 6, kMoveCharger},
    {"The Gravewright", 80, 26, 12, 0, 60, 12, 100, -1, kMoveBoss},
    {"The Mire Queen", 70, 34, 10, 0, 60, 12, 100, -1, kMoveBoss},
    {"The Ember Tyrant", 70, 40, 13, 0, 60, 12, 100, -1, kMoveBoss},
}};

// One monster of a floor's spawn list, hit points already scaled for the floor.
struct MobSpawn {
  int32_t x = 0;
  int32_t y = 0;
  int32_t hp = 0;
  int16_t pack = kPackNone;
  uint8_t kind = 0;
  int8_t side = 0;
  uint8_t elite = 0;
  friend bool operator==(const MobSpawn&, const MobSpawn&) = default;
};

struct MobTable {
  std::vector<int32_t> x;
  std::vector<int32_t> y;
  std::vector<int32_t> prev_x;
  std::vector<int32_t> prev_y;
  std::vector<int32_t> hp;
  std::vector<uint8_t> kind;
  std::vector<uint8_t> alive;
  std::vector<uint8_t> awake;
  std::vector<int8_t> side_step;
  std::vector<uint32_t> respawn_tick;
  std::vector<uint8_t> cooldown;
  std::vector<uint8_t> windup;
  std::vector<uint8_t> dot_ticks;
  std::vector<uint8_t> dot_owner;
  std::vector<uint8_t> dot_source;
  std::vector<uint8_t> chill;
  std::vector<uint16_t> marks;
  std::vector<uint8_t> mark_ticks;
  std::vector<uint8_t> mark_owner;
  std::vector<uint8_t> reaction_cooldown;
  std::vector<int16_t> pack;
  std::vector<uint8_t> elite;
  std::vector<uint8_t> charge;
  std::vector<int16_t> charge_dx;
  std::vector<int16_t> charge_dy;

  // n rows at their fresh values: never respawning, in no pack, everything else zero.
  static MobTable with_len(size_t n);
  size_t len() const { return alive.size(); }

  friend bool operator==(const MobTable&, const MobTable&) = default;
};

}  // namespace zun
