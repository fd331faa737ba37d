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

// The radius in px of one strike of a zone of `kind` whose skill has rune form `rune`; for the minions,
// the distance they keep from their owner (a skeleton walks back beyond it, a wraith circles at it). 0 for
// a kind without either.
int32_t zone_reach_px(uint8_t kind, uint8_t rune);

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

// Walk marks of the zone phase.
inline constexpr uint8_t kWalkNone = 0;
inline constexpr uint8_t kWalkActing = 1;
inline constexpr uint8_t kWalkDone = 2;

// The zone phase's walk over `zones`, with the acts given: `act(w, copy, life_before)` works on an aged
// copy and returns whether the zone goes; `removed(w, zone)` follows every removal the walk makes.
//
// A strike can change the list under the walk: a kill's Raise reaction adds a skeleton, and with 64
// zones that removes the oldest zone, which may be the one acting. So the walk follows marks, not
// indices: the first unmarked zone in list order is marked as acting and acts on a copy; afterwards the
// copy is written back into (or the zone removed from) wherever the marked zone now stands. A zone that
// a limit removed while it acted is gone and nothing is written back. Zones added during the phase are
// appended unmarked and so act in this phase too, after every older zone. Every zone present at the
// start acts exactly once unless a limit removes it first, none acts twice, and the order is the list
// order on every peer.
// (W is the World; a template parameter only so this header needs no World definition.)
template <typename W, typename Act, typename Removed>
void walk_zones(W& w, Act&& act, Removed&& removed);
// Tick phase 18.
void phase_zones(World& w);

// ---- template body ----

template <typename ZoneList>
std::optional<size_t> acting_zone_index(const ZoneList& zones, size_t upto) {
  // Only removals can move the acting zone, and only toward the front.
  for (size_t k = upto + 1 < zones.size() ? upto + 1 : zones.size(); k-- > 0;)
    if (zones[k].walk == kWalkActing) return k;
  return std::nullopt;
}

template <typename W, typename Act, typename Removed>
void walk_zones(W& w, Act&& act, Removed&& removed) {
  auto& zones = w.zones;
  size_t i = 0;
  while (i < zones.size()) {
    if (zones[i].walk != kWalkNone) {
      ++i;
      continue;
    }
    zones[i].walk = kWalkActing;
    Zone z = zones[i];
    const uint16_t life_before = z.life;
    if (z.age != UINT16_MAX) z.age = static_cast<uint16_t>(z.age + 1);
    if (z.life > 0) z.life = static_cast<uint16_t>(z.life - 1);
    const bool gone = act(w, z, life_before);
    const std::optional<size_t> j = acting_zone_index(zones, i);
    if (!j) {
      i = 0;  // a limit removed it: go on from the first unmarked zone
    } else if (gone || z.life == 0) {
      zones.erase(zones.begin() + static_cast<std::ptrdiff_t>(*j));
      removed(w, z);  // its kills may add and remove zones too
      i = 0;
    } else {
      z.walk = kWalkDone;
      zones[*j] = z;
      i = *j + 1;
    }
  }
  for (Zone& z : zones) z.walk = kWalkNone;
}

}  // namespace zun
