/*
 * Chooses a floor's objective from its number, its chest and keyed draws, then ties it to packs or
 * rooms. Draws are numbered from the floor key, so renumbering one changes the plans of existing
 * keys, while skipping one leaves the others as they were. Packs are ranked by distance from the
 * spawn, and a kind that lacks enough packs or rooms falls back to a Horde. The Warden branch also
 * rewrites one entry of the spawn list, so the mob table has to be filled after this has run.
 */
#include "sim/objective/place_objective.hpp"

#include "sim/floor/spawn_plan.hpp"

#include <algorithm>

#include "sim/core/check.hpp"
#include "sim/core/fixed.hpp"
#include "sim/core/rng.hpp"
#include "sim/core/tags.hpp"
#include "sim/stats/balance.hpp"

namespace zun {
namespace {

constexpr uint64_t kObjectiveTag = purpose_tag("objective");
constexpr uint64_t kBossTag = purpose_tag("objective boss");

// Draw k (1, 2, ...) of a keyed stream, as the stream's k-th output.
uint64_t draw(uint64_t h, uint64_t k) { return mix(h + k * kGamma); }
uint32_t pick(uint64_t d, size_t n) { return range_of(d, static_cast<uint32_t>(n)); }

// Thirty percent of the mobs, truncated, within 1..220: 3 mobs need 1, 50 need 15, and the cap is
// reached from 734 on.
uint32_t horde_need(size_t mobs) {
  const uint64_t m = static_cast<uint64_t>(mobs) * 30;
  return m < 100 ? 1u : static_cast<uint32_t>(std::min<uint64_t>(m / 100, 220));
}

ObjectivePlan horde(size_t mobs) {
  ObjectivePlan p;
  p.kind = OBJ_HORDE;
  p.need = horde_need(mobs);
  return p;
}

// max(base, base x scale / 100) x factor / 100, every division truncating. Floors so deep that this
// leaves the signed 32-bit range keep the largest value instead.
int32_t scaled_hp(int32_t base, int32_t scale, int32_t factor) {
  // A scale below 100 never shrinks the base. Base 70 at scale 150 and factor 900 becomes 105,
  // then 945.
  const int64_t scaled = std::max<int64_t>(base, static_cast<int64_t>(base) * scale / 100);
  return sat_i32(scaled * factor / 100);
}

// Tiles off the grid or unreached read as 0, the same as the spawn itself, so they rank as
// nearest.
uint32_t dist_at(std::span<const int32_t> dist, const TileGrid& grid, int32_t x, int32_t y) {
  if (!grid.in_bounds(x, y)) return 0;
  const size_t i = grid.index(x, y);
  return i < dist.size() && dist[i] > 0 ? static_cast<uint32_t>(dist[i]) : 0u;
}

// The sign test comes before the cast because kPackNone and kPackRaised would otherwise turn into
// large pack numbers. The index returned doubles as the mob's table row.
int32_t first_spawn_of(const std::vector<MobSpawn>& spawns, uint32_t pack) {
  for (size_t i = 0; i < spawns.size(); ++i)
    if (spawns[i].pack >= 0 && static_cast<uint32_t>(spawns[i].pack) == pack) return static_cast<int32_t>(i);
  return -1;
}

}  // namespace

bool objective_room_ok(const Room& room, const TileGrid& grid, std::span<const int32_t> dist,
                       std::optional<Vec2> chest) {
  if (room.role != ROOM_PLAIN && room.role != ROOM_ARENA) return false;
  if (room.w <= 2 || room.h <= 2) return false;
  const Vec2 c = room.centre();
  // The bounds test has to precede the tile and index reads below. A distance of -1 marks a centre
  // that cannot be reached from the spawn.
  if (c.x < 0 || c.y < 0 || !grid.in_bounds(c.x, c.y)) return false;
  if (chest && *chest == c) return false;
  if (grid.tile(c.x, c.y) != kTileFloor) return false;
  const size_t i = grid.index(c.x, c.y);
  return i < dist.size() && dist[i] >= 0;
}

std::vector<uint32_t> objective_candidate_rooms(std::span<const Room> rooms, size_t begin, size_t end,
                                                const TileGrid& grid, std::span<const int32_t> dist,
                                                std::optional<Vec2> chest) {
  std::vector<uint32_t> out;
  for (size_t i = begin; i < end && i < rooms.size(); ++i)
    if (objective_room_ok(rooms[i], grid, dist, chest)) out.push_back(static_cast<uint32_t>(i));
  return out;
}

std::vector<uint32_t> objective_open_entries(std::span<const FloorPack> packs, std::span<const Room> rooms,
                                             size_t begin, size_t end) {
  std::vector<uint32_t> out;
  for (size_t i = begin; i < end && i < packs.size(); ++i) {
    const FloorPack& p = packs[i];
    // Keeps packs of three or more outside the entrance room, and returns their indices in pack
    // order.
    if (p.size > 2 && p.room < rooms.size() && rooms[p.room].role != ROOM_ENTRANCE)
      out.push_back(static_cast<uint32_t>(i));
  }
  return out;
}

std::vector<uint32_t> objective_unlike_entries(std::span<const uint32_t> candidates, std::span<const uint32_t> chosen,
                                               std::span<const FloorPack> packs) {
  std::vector<uint32_t> out;
  for (uint32_t c : candidates) {
    bool unlike = true;
    // Compares rooms, not pack numbers, so a second pack in an already chosen room is dropped too.
    // With nothing chosen yet, every candidate passes.
    for (uint32_t k : chosen) unlike = unlike && at(packs, c).room != at(packs, k).room;
    if (unlike) out.push_back(c);
  }
  return out;
}

ObjectivePlan place_objective(const FloorPlan& plan, std::span<const FloorPack> packs, std::vector<MobSpawn>& spawns) {
  const uint32_t f = plan.floor;
  if (spawns.empty() || f == 0) return ObjectivePlan{};

  const TileGrid& grid = plan.grid;
  const std::vector<int32_t> dist = grid.distance_field(plan.spawn.x, plan.spawn.y);
  std::vector<uint32_t> candidates = objective_open_entries(packs, plan.rooms, 0, packs.size());
  // Farthest first, so candidates[0] is the most distant pack. The stable sort keeps pack order
  // among equal distances, which makes the result reproducible.
  std::stable_sort(candidates.begin(), candidates.end(), [&](uint32_t a, uint32_t b) {
    return dist_at(dist, grid, packs[a].x, packs[a].y) > dist_at(dist, grid, packs[b].x, packs[b].y);
  });

  const uint64_t h = keyed(plan.floor_key, kObjectiveTag);
  ObjectivePlan out;
  uint8_t kind = OBJ_HORDE;
  // Tested before the tens because floor 50 divides by both and must get boss mode 2.
  if (f % 25 == 0) {
    kind = OBJ_WARDEN;
    out.boss_mode = 2;
  } else if (f % 10 == 0) {
    kind = OBJ_WARDEN;
    out.boss_mode = 1;
  } else if ((draw(h, 1) >> 33) <= 0x4ccccccc && plan.chest) {
    kind = OBJ_CURSE;
  } else {
    // Entries are ObjectiveKind values: floor 1 offers Warden and Horde, floor 2 adds Wards, and
    // floor 3 onward adds Keys. A v of 502 on floor 7 gives 502 % 4 = 2, Wards.
    static constexpr uint8_t kLists[3][4] = {{0, 1}, {0, 1, 2}, {0, 1, 2, 3}};
    const uint32_t len = f == 1 ? 2 : f == 2 ? 3 : 4;
    const uint64_t v = (static_cast<uint64_t>(high32(draw(h, 2))) * 1000) >> 32;
    kind = kLists[std::min<uint32_t>(f, 3) - 1][v % len];
  }

  switch (kind) {
    case OBJ_WARDEN: {
      const bool boss = out.boss_mode != 0;
      int32_t target_pack = -1;
      bool guard = false;
      // The first guard pack in a boss room takes precedence over the ranked candidates, and using
      // it leaves draw 3 unused.
      for (size_t i = 0; i < packs.size(); ++i)
        if (packs[i].kind == PACK_GUARD && packs[i].room < plan.rooms.size() &&
            plan.rooms[packs[i].room].role == ROOM_BOSS) {
          target_pack = static_cast<int32_t>(i);
          guard = true;
          break;
        }
      if (target_pack < 0 && !candidates.empty()) {
        const size_t n = candidates.size();
        // A boss takes the farthest pack; a plain Warden is drawn from the farther half, rounded
        // up, so 5 candidates leave the first 3.
        target_pack = static_cast<int32_t>(
            boss ? candidates[0] : candidates[pick(draw(h, 3), std::max<size_t>((n + 1) / 2, 1))]);
      }
      const int32_t row = target_pack < 0 ? -1 : first_spawn_of(spawns, static_cast<uint32_t>(target_pack));
      // Returns a fresh plan, which also discards the boss_mode already set in out.
      if (row < 0) return horde(spawns.size());
      out.kind = OBJ_WARDEN;
      out.need = 1;
      out.target_rows[0] = static_cast<uint16_t>(row);
      MobSpawn& m = at(spawns, static_cast<size_t>(row));
      const int32_t scale = floor_hp_pct(f);
      if (boss) {
        const uint64_t b = mix(keyed(plan.floor_key, kBossTag) + kGamma);
        // Kinds 10..12 are the three kMoveBoss rows of MOB_KINDS; reordering that table breaks
        // this choice.
        m.kind = static_cast<uint8_t>(10 + pick(b, 3));
        // At scale 100 a boss of 80 base hit points gets 720, or 1920 in mode 2. Party scaling
        // comes on top when the floor is loaded.
        m.hp = scaled_hp(at(MOB_KINDS, m.kind).hp, scale, out.boss_mode == 2 ? 2400 : 900);
        m.elite = 0;
      } else {
        m.kind = f <= 4 ? 1 : 3;
        m.hp = scaled_hp(at(MOB_KINDS, m.kind).hp, scale, 600);
        // Draw 3 has already picked the pack unless a guard was found, so the elite bits start one
        // draw later in that case.
        const uint64_t k = guard ? 3 : 4;
        m.elite = elite_bits_from_draws(draw(h, k), draw(h, k + 1), draw(h, k + 2));
      }
      return out;
    }
    case OBJ_WARDS: {
      std::vector<uint32_t> rooms = objective_candidate_rooms(plan.rooms, 0, plan.rooms.size(), grid, dist, plan.chest);
      if (rooms.size() < 3) return horde(spawns.size());
      std::array<Vec2, 3> picked{};
      for (uint64_t k = 0; k < 3; ++k) {
        const uint32_t i = pick(draw(h, 3 + k), rooms.size());
        picked[k] = plan.rooms[rooms[i]].centre();
        // Erasing the pick keeps the three wards in different rooms; the next draw ranges over the
        // shortened list.
        rooms.erase(rooms.begin() + i);
      }
      // Orders the wards from nearest to farthest, with ties settled by x and then y, so slot
      // order does not depend on draw order.
      std::stable_sort(picked.begin(), picked.end(), [&](Vec2 a, Vec2 b) {
        const uint32_t da = dist_at(dist, grid, a.x, a.y), db = dist_at(dist, grid, b.x, b.y);
        if (da != db) return da < db;
        return a.x != b.x ? a.x < b.x : a.y < b.y;
      });
      out.kind = OBJ_WARDS;
      out.need = 3;
      out.positions = picked;
      return out;
    }
    case OBJ_KEYS: {
      std::vector<uint32_t> chosen;
      for (uint64_t k = 3; chosen.size() < 3 && !candidates.empty(); ++k) {
        const uint64_t d = draw(h, k);
        std::vector<uint32_t> list = objective_unlike_entries(candidates, chosen, packs);
        // Once every remaining pack shares a room with a chosen one, rooms may repeat; the erase
        // below still keeps a pack from being chosen twice.
        if (list.empty()) list = candidates;
        const uint32_t p = list[pick(d, list.size())];
        candidates.erase(std::find(candidates.begin(), candidates.end(), p));
        chosen.push_back(p);
      }
      if (chosen.size() < 3) return horde(spawns.size());
      out.kind = OBJ_KEYS;
      out.need = 3;
      for (size_t i = 0; i < 3; ++i) {
        const int32_t row = first_spawn_of(spawns, chosen[i]);
        out.target_rows[i] = static_cast<uint16_t>(row < 0 ? 0 : row);
      }
      return out;
    }
    case OBJ_CURSE:
      out.kind = OBJ_CURSE;
      out.need = 1;
      return out;
    default: return horde(spawns.size());
  }
}

}  // namespace zun
