/*
 * Fills a floor with monsters from its plan. Guard packs go into vault and boss rooms first, then
 * packs spread over other rooms by weighted area until the budget is used or too many attempts
 * fail, and a last pass turns members of some packs into elites. Placement shares one random
 * stream and one occupancy count per tile, so the order of draws and packs decides the result: an
 * added or dropped draw shifts what follows. Elites use a separate stream per pack and leave
 * positions alone.
 */
#include "sim/floor/spawn_plan.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "sim/core/check.hpp"
#include "sim/core/tags.hpp"
#include "sim/floor/floor_gen.hpp"
#include "sim/stats/balance.hpp"

namespace zun {

namespace {

constexpr uint64_t kSpawnTag = purpose_tag("floor spawns");
constexpr uint64_t kEliteTag = purpose_tag("floor elites");

constexpr int kRoomTileTries = 8;
// Counted over the whole floor, not in a row: a successful pack does not reset the count.
constexpr int kPackFailures = 200;
constexpr int32_t kPackReach = 8;  // Manhattan steps from a pack's centre
constexpr size_t kMaxPacks = 65535;
constexpr size_t kEliteMembers = 3;
constexpr uint8_t kMobGoblinVeteran = 1;
constexpr uint8_t kMobHound = 2;
constexpr uint8_t kMobOgre = 3;
constexpr uint8_t kMobTick = 4;

bool spawnable(const TileGrid& grid, const std::vector<int32_t>& dist, const std::vector<uint8_t>& occupancy,
               int32_t x, int32_t y) {
  if (!grid.in_bounds(x, y)) return false;
  const size_t i = grid.index(x, y);
  // Unreached tiles hold -1 in dist, so the minimum-steps test refuses them too.
  return grid.tiles[i] == kTileFloor && at(dist, i) >= kSpawnMinSteps && at(occupancy, i) < kMaxPerTile;
}

// Hounds and ticks come only in their own packs.
constexpr bool in_mixed_packs(size_t kind) { return kind != kMobHound && kind != kMobTick; }

// total must be the sum of the weights of the same kinds walked here. With weights 50, 30 and 20
// for kinds 0, 1 and 3, a draw of 60 passes over 50 and stops at 80, giving kind 1.
uint8_t mixed_kind(const FloorScaling& scaling, uint32_t total, Rng& stream) {
  const int64_t r = range_of(stream.next_u64(), total);
  int64_t run = 0;
  for (size_t k = 0; k < kMobKindCount; ++k) {
    if (!in_mixed_packs(k)) continue;
    run += scaling.kind_weights[k];
    if (run > r) return static_cast<uint8_t>(k);
  }
  return 0;
}

// Roles in the default case, vault and boss among them, are not drawn as the home of a spread
// pack, though one centred nearby can still spill into them.
uint32_t room_weight(const Room& r) {
  const uint32_t area = static_cast<uint32_t>(r.w) * static_cast<uint32_t>(r.h);
  switch (r.role) {
    case ROOM_PLAIN:
    case ROOM_STAIRS:
    case ROOM_SHRINE: return area;
    case ROOM_ARENA: return 3 * area;
    default: return 0;
  }
}

}  // namespace

std::string_view pack_kind_name(uint8_t kind) {
  static constexpr std::array<std::string_view, 4> kNames = {"mixed", "runners", "guard", "swarm"};
  return kind < kNames.size() ? kNames[kind] : std::string_view{};
}

std::optional<Vec2> random_room_tile(const Room& room, Rng& stream, const std::vector<uint8_t>& occupancy,
                                     const TileGrid& grid, const std::vector<int32_t>& dist) {
  // A failed try still uses both of its draws, so giving up advances the shared stream by 16
  // outputs.
  for (int t = 0; t < kRoomTileTries; ++t) {
    const int32_t tx = room.x + static_cast<int32_t>(range_of(stream.next_u64(), static_cast<uint32_t>(room.w)));
    const int32_t ty = room.y + static_cast<int32_t>(range_of(stream.next_u64(), static_cast<uint32_t>(room.h)));
    if (spawnable(grid, dist, occupancy, tx, ty)) return Vec2{tx, ty};
  }
  return std::nullopt;
}

uint32_t place_pack(FloorSpawns& out, std::vector<uint8_t>& occupancy, Rng& stream, const FloorScaling& scaling,
                    const TileGrid& grid, const std::vector<int32_t>& dist, uint16_t room, Vec2 centre, uint32_t n,
                    uint8_t kind) {
  if (n == 0 || out.packs.size() >= kMaxPacks) return 0;
  // MobSpawn keeps its pack in 16 signed bits; a floor's budget is far below that many packs.
  check(out.packs.size() <= static_cast<size_t>(INT16_MAX), "pack index past the spawn record's range");
  const int16_t pack_index = static_cast<int16_t>(out.packs.size());

  // Only tiles within the pack's reach are queued, so the visited marks fit a small box around the
  // centre (their neighbours are one step farther) and the queue holds at most the reach's diamond.
  constexpr int32_t kBox = 2 * (kPackReach + 1) + 1;
  std::array<uint8_t, kBox * kBox> visited{};
  auto mark = [&](Vec2 v) -> uint8_t& {
    return at(visited, static_cast<size_t>((v.y - centre.y + kPackReach + 1) * kBox + (v.x - centre.x + kPackReach + 1)));
  };
  std::array<Vec2, 2 * kPackReach * (kPackReach + 1) + 1> queue{};
  size_t queued = 0;
  mark(centre) = 1;
  queue[queued++] = centre;
  int64_t mixed_total = 0;
  std::array<int32_t, kMobKindCount> hp{};
  for (size_t k = 0; k < kMobKindCount; ++k) {
    if (in_mixed_packs(k)) mixed_total += scaling.kind_weights[k];
    hp[k] = mob_base_hp(static_cast<uint32_t>(k), scaling);
  }
  const uint32_t total = static_cast<uint32_t>(std::clamp<int64_t>(mixed_total, 0, UINT32_MAX));

  uint32_t placed = 0;
  for (size_t q = 0; q < queued && placed < n; ++q) {
    const Vec2 t = queue[q];
    // A tile is filled to its limit before the search moves outward, counting monsters of earlier
    // packs. A tile that takes none is still expanded below, so a pack can reach past crowded
    // ground or out through a doorway.
    while (placed < n && spawnable(grid, dist, occupancy, t.x, t.y)) {
      uint8_t& occ = occupancy[grid.index(t.x, t.y)];
      uint8_t mob = 0;
      switch (kind) {
        case PACK_RUNNERS: mob = kMobHound; break;
        case PACK_SWARM: mob = kMobTick; break;
        case PACK_GUARD:
          mob = (placed % 4 == 3 && at(scaling.kind_weights, kMobOgre) != 0) ? kMobOgre : kMobGoblinVeteran;
          break;
        default: mob = mixed_kind(scaling, total, stream); break;
      }
      const uint64_t jx = stream.next_u64(), jy = stream.next_u64(), s = stream.next_u64();
      // With the jitter of -2 to 2, the first mob lands on pixels 3 to 7 and the second on 9 to
      // 13, so the two ranges do not meet and both stay inside the 16-pixel tile.
      const int32_t e = occ == 0 ? 5 : 11;  // pixels into the tile: the second mob sits apart from the first
      MobSpawn m;
      m.x = t.x * kUnitsPerTile + (e + static_cast<int32_t>(range_of(jx, 5)) - 2) * kUnitsPerPixel;
      m.y = t.y * kUnitsPerTile + (e + static_cast<int32_t>(range_of(jy, 5)) - 2) * kUnitsPerPixel;
      m.side = static_cast<int8_t>(static_cast<int32_t>(range_of(s, 3)) - 1);
      m.hp = hp[mob];
      m.pack = pack_index;
      m.kind = mob;
      m.elite = 0;
      out.spawns.push_back(m);
      occ = static_cast<uint8_t>(occ + 1);
      ++placed;
    }
    if (placed >= n) break;
    const std::array<Vec2, 4> nb = {{{t.x + 1, t.y}, {t.x, t.y + 1}, {t.x - 1, t.y}, {t.x, t.y - 1}}};
    for (const Vec2 v : nb) {
      if (!grid.in_bounds(v.x, v.y)) continue;
      uint8_t& seen = mark(v);
      if (grid.tiles[grid.index(v.x, v.y)] != kTileFloor || seen) continue;
      // Marked on discovery, so a tile is queued at most once, which the fixed queue of 145
      // entries relies on.
      seen = 1;
      if (std::abs(v.x - centre.x) + std::abs(v.y - centre.y) <= kPackReach) at(queue, queued++) = v;
    }
  }
  if (placed > 0)
    out.packs.push_back(FloorPack{centre.x, centre.y, room, static_cast<uint16_t>(placed), kind});
  return placed;
}

uint32_t floor_spawn_budget(const FloorPlan& plan, size_t rows) {
  const FloorScaling scaling = floor_scaling(plan.floor);
  const int64_t free_tiles = std::count(plan.grid.tiles.begin(), plan.grid.tiles.end(), kTileFloor);
  const int64_t m = plan.modifier == MOD_SWARMING ? 150 : 100;
  // Swarming is applied after mob_cap and can exceed it: 4000 free tiles at 3 % give 120, a cap of
  // 100 cuts that to 100, and swarming raises it to 150. The row count is the last limit.
  int64_t budget = std::min<int64_t>(free_tiles * scaling.density_pct / 100, scaling.mob_cap) * m / 100;
  budget = std::min<int64_t>(budget, static_cast<int64_t>(std::min<size_t>(rows, UINT32_MAX)));
  return static_cast<uint32_t>(std::max<int64_t>(budget, 0));
}

FloorSpawns plan_floor_spawns(const FloorPlan& plan, size_t rows) {
  FloorSpawns out;
  if (plan.floor == 0 || plan.rooms.empty()) return out;

  const uint32_t floor = plan.floor;
  const FloorScaling scaling = floor_scaling(floor);
  const TileGrid& grid = plan.grid;
  Rng stream{keyed(plan.floor_key, kSpawnTag)};
  const std::vector<int32_t> dist = grid.distance_field(plan.spawn.x, plan.spawn.y);
  std::vector<uint8_t> occupancy(grid.tiles.size(), 0);
  const uint32_t budget = floor_spawn_budget(plan, rows);
  auto placed = [&] { return static_cast<uint32_t>(out.spawns.size()); };
  check(plan.rooms.size() <= UINT16_MAX, "more rooms than a pack can name");

  // Guards for the vault and the boss room.
  for (size_t i = 0; i < plan.rooms.size(); ++i) {
    const Room& r = plan.rooms[i];
    uint32_t o = 0;
    if (r.role == ROOM_VAULT)
      o = floor / 4;
    else if (r.role == ROOM_BOSS)
      o = floor / 10;
    else
      continue;
    const std::optional<Vec2> tile = random_room_tile(r, stream, occupancy, grid, dist);
    if (!tile) continue;
    // Between 6 and 24 before the budget cuts it: a vault on floor 20 asks for 5 + 6 = 11, on
    // floor 100 for 18 + 6 = 24. The subtraction cannot wrap, since place_pack adds at most the n
    // it is given.
    const uint32_t size = std::min(budget - placed(), std::min<uint32_t>(o, 18) + 6);
    place_pack(out, occupancy, stream, scaling, grid, dist, static_cast<uint16_t>(i), *tile, size, PACK_GUARD);
  }

  // Packs spread by room area until the budget is spent.
  uint32_t total = 0;
  for (const Room& r : plan.rooms) total += room_weight(r);
  if (total > 0 && placed() < budget) {
    int failures = 0;
    while (placed() < budget && failures < kPackFailures) {
      uint32_t r = range_of(stream.next_u64(), total);
      size_t ri = 0;
      // Treats the rooms as consecutive stretches of weight. With weights 40, 0 and 60, r = 70
      // becomes 30, passes the empty stretch and stops at the third room. As r starts below the
      // sum of these same weights, ri stays in range.
      while (r >= room_weight(plan.rooms[ri])) {
        r -= room_weight(plan.rooms[ri]);
        ++ri;
      }
      const std::optional<Vec2> tile = random_room_tile(at(plan.rooms, ri), stream, occupancy, grid, dist);
      if (!tile) {
        ++failures;
        continue;
      }
      uint32_t size = static_cast<uint32_t>(scaling.pack_min) +
                      range_of(stream.next_u64(), static_cast<uint32_t>(scaling.pack_max - scaling.pack_min));
      const int32_t roll = static_cast<int32_t>(range_of(stream.next_u64(), 100));
      uint8_t kind = PACK_MIXED;
      // One roll is cut into bands: with 10 and 5 percent, 0 to 9 gives hounds, 10 to 14 ticks and
      // the rest a mixed pack. A swarm of 5 grows to 7.
      if (roll < scaling.hound_pack_pct) {
        kind = PACK_RUNNERS;
      } else if (roll < scaling.hound_pack_pct + scaling.swarm_pct) {
        kind = PACK_SWARM;
        size += size / 2;
      }
      const uint32_t n = place_pack(out, occupancy, stream, scaling, grid, dist, static_cast<uint16_t>(ri), *tile,
                                    std::min(budget - placed(), size), kind);
      if (n == 0) ++failures;
    }
  }

  // Elites: every guard pack, and other packs by chance.
  const uint32_t base_chance = static_cast<uint32_t>(elite_pack_pct(floor));
  // A zero base chance leaves guard packs without elites as well.
  if (base_chance == 0) return out;
  const uint32_t chance = static_cast<uint32_t>(elite_pct_for_modifier(plan.modifier, base_chance));
  std::vector<uint8_t> bits(out.packs.size(), 0);
  for (size_t j = 0; j < out.packs.size(); ++j) {
    Rng s{fold(keyed(plan.floor_key, kEliteTag), j)};
    // Guards skip the chance draw by short-circuit, so their bits come from the first three
    // outputs of the pack's stream, those of other packs from the second to fourth.
    if (out.packs[j].kind != PACK_GUARD && range_of(s.next_u64(), 100) >= chance) continue;
    const uint64_t a = s.next_u64(), b = s.next_u64(), c = s.next_u64();
    bits[j] = elite_bits_from_draws(a, b, c);
  }
  std::vector<uint8_t> marked(out.packs.size(), 0);
  for (MobSpawn& m : out.spawns) {
    const size_t j = static_cast<size_t>(m.pack);
    // The first three members placed become elite, so in a guard pack the ogre in fourth place
    // does not. Zero works as the mark of an ordinary pack because elite_bits_from_draws sets at
    // least one bit.
    if (at(bits, j) == 0 || at(marked, j) >= kEliteMembers) continue;
    ++marked[j];
    m.elite = bits[j];
    m.hp = sat_i32(static_cast<int64_t>(m.hp) * 250 / 100);
  }
  return out;
}

}  // namespace zun
