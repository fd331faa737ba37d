#pragma once
// A lasting skill effect on the ground or in flight (bolts, storms, traps, minions): the zone record, the
// zone list's limits, the two mob searches zones and skills share, and the zone phase of the tick.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace zun {

struct World;

inline constexpr size_t kMaxZones = 64;
inline constexpr uint8_t kZoneFromEcho = 255;  // `echoes` of a zone made during an echo replay

enum ZoneKind : uint8_t {
  kZoneBolt = 0,
  kZoneMeteor = 1,
  kZoneBlizzard = 2,
  kZoneThunder = 3,
  kZoneTrap = 4,
  kZoneSpin = 5,
  kZoneSmoke = 6,
  kZoneFlask = 7,
  kZoneVines = 8,
  kZoneGrove = 9,
  kZoneSkeleton = 10,
  kZoneWraith = 11,
};

struct Zone {
  int32_t x = 0;
  int32_t y = 0;
  int32_t vx = 0;
  int32_t vy = 0;
  int32_t damage = 0;
  int32_t health = 0;
  uint16_t life = 0;
  uint16_t age = 0;
  uint8_t owner = 0;
  uint8_t timer = 0;
  uint8_t side = 0;
  uint8_t echoes = 0;
  uint8_t skill = 0;
  uint8_t kind = 0;  // a ZoneKind
  // Scratch of the zone phase's walk (0 outside it): never stored, hashed or drawn.
  uint8_t walk = 0;
  friend constexpr bool operator==(const Zone&, const Zone&) = default;
};

// Appends a zone, first removing the oldest zone of anyone when the list already holds 64.
void add_zone(World& w, const Zone& z);
// A trap of player p; p's oldest trap goes first when p already has 3 (8 with Minefield).
void add_owner_zone(World& w, uint8_t p, int32_t x, int32_t y, int32_t damage);
// Raise Dead from the bar: p's skeletons are replaced by n new ones in a ring around (x, y).
void ring_skeleton_zones(World& w, uint8_t p, int32_t x, int32_t y, int32_t damage, uint32_t n);
// One extra skeleton of p (an echoed Raise Dead, the Raise reaction); at most two of p's skeletons made
// during echo replays are kept.
void add_skeleton_zone(World& w, uint8_t p, int32_t x, int32_t y, int32_t damage);
void clear_owner_skeletons(World& w, uint8_t p);
void clear_owner_kind11_zones(World& w, uint8_t p);
// After a change of map: only present owners' minions stay, regrouped around their owners.
void regroup_minions(World& w);

// The nearest living mob within r px that (x, y) can see; ties go to the lower row.
std::optional<uint32_t> nearest_mob_within(const World& w, int32_t x, int32_t y, int32_t r);
// Whether any living mob lies within r px (no line test).
bool any_mob_within(const World& w, int32_t x, int32_t y, int32_t r);

// Full health of one of p's skeletons on the current floor.
int32_t skeleton_health(const World& w, uint8_t p);

// The zone phase: every zone ages and acts once.
void step_zones(World& w);
// Tick phase 18.
void phase_zones(World& w);

}  // namespace zun
