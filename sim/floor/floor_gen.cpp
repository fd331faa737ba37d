/*
 * Builds a floor in stages: the seed gives a key, the key gives the kind and a layout stream, and
 * a layout function carves the wall-filled grid and lists the rooms. The distance field from the
 * spawn then places the exit, the shrine and the special rooms. After entrance and exit, each role
 * pass takes only rooms that are still plain, so the order of the passes decides who gets a
 * contested room. The layout draws share one stream, so adding, dropping or reordering one shifts
 * all that follow it.
 */
#include "sim/floor/floor_gen.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "sim/core/check.hpp"
#include "sim/core/rng.hpp"
#include "sim/core/tags.hpp"
#include "sim/floor/floor_chest.hpp"
#include "sim/floor/floor_lists.hpp"
#include "sim/floor/town.hpp"
#include "sim/stats/balance.hpp"

namespace zun {

namespace {

// Each tag starts a separate stream, so a change in the number of layout draws cannot alter the
// kind flags.
constexpr uint64_t kFloorKeyTag = purpose_tag("floor key");
constexpr uint64_t kFloorKindTag = purpose_tag("floor kind");
constexpr uint64_t kLayoutTag = purpose_tag("floor layout");

// Bounds the rejection sampling below; a crowded map simply ends up with fewer rooms than its
// target.
constexpr int kHallsAttempts = 2000;
constexpr int kCaveGenerations = 4;
constexpr size_t kCavePicks = 24;
constexpr int32_t kCavePickSpacing = 8;
constexpr int32_t kFishingMinSteps = 14;

// n must be at least 1, because shifting a 64-bit value by 64 is undefined. With n = 2 the result
// is 0..3.
uint32_t top_bits(uint64_t v, int n) { return static_cast<uint32_t>(v >> (64 - n)); }

// A distance-field value read as the generator reads room centres: walls, outside and unreached are 0.
int64_t steps_at(const std::vector<int32_t>& dist, const TileGrid& grid, Vec2 t) {
  return flow_distance_at(dist, grid, t.x, t.y);
}

int32_t manhattan(Vec2 a, Vec2 b) { return std::abs(a.x - b.x) + std::abs(a.y - b.y); }

// Carves the inclusive rectangle, clipped to the two-tile wall border.
void carve(TileGrid& g, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  // On a grid 80 wide, x stays within 2..77. A rectangle lying wholly in the border ends up with
  // x0 > x1 or y0 > y1 and carves nothing.
  x0 = std::max(x0, 2);
  y0 = std::max(y0, 2);
  x1 = std::min(x1, g.width - 3);
  y1 = std::min(y1, g.height - 3);
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x) g.tiles[g.index(x, y)] = kTileFloor;
}

// Per-room corridor counts for the vault rule.
using Corridors = std::vector<int32_t>;

// Scatters rooms that keep clear of each other, joins them with a spanning tree plus a few loops,
// then carves one L-shaped corridor per edge. The number of edges at each room is kept in
// corridors for the vault choice.
void halls_layout(TileGrid& g, std::vector<Room>& rooms, Corridors& corridors, Rng& s, const FloorKind& kind) {
  const int32_t W = g.width, H = g.height;
  // A map of 4480 tiles aims for 15 to 18 rooms, and each further 600 tiles add one.
  const size_t target = static_cast<size_t>((W * H - 4480) / 600 + 15) + top_bits(s.next_u64(), 2);

  for (int attempt = 0; attempt < kHallsAttempts && rooms.size() < target; ++attempt) {
    // Four values are drawn per attempt even when the room is rejected, so every attempt uses the
    // same amount of the stream.
    const uint64_t a = s.next_u64(), b = s.next_u64(), c = s.next_u64(), d = s.next_u64();
    Room r;
    // The first attempt always lands because the list is empty. On an arena floor that room has at
    // least 14 x 10 = 140 tiles while later ones have at most 13 x 9 = 117, so it wins the
    // largest-room search unless it became the entrance or exit.
    if (rooms.empty() && kind.arena) {
      r.w = 14 + static_cast<int32_t>(range_of(a, 5));
      r.h = 10 + static_cast<int32_t>(top_bits(b, 2));
    } else {
      r.w = 6 + static_cast<int32_t>(top_bits(a, 3));
      r.h = 5 + static_cast<int32_t>(range_of(b, 5));
    }
    // The map must be wider than r.w + 6 for a positive bound. The last room column is then at
    // most W - 5, so carve never clips a room.
    r.x = 3 + static_cast<int32_t>(range_of(c, static_cast<uint32_t>(W - 6 - r.w)));
    r.y = 3 + static_cast<int32_t>(range_of(d, static_cast<uint32_t>(H - 6 - r.h)));
    if (room_clear_of(rooms, r)) rooms.push_back(r);
  }

  for (const Room& r : rooms) carve(g, r.x, r.y, r.x + r.w - 1, r.y + r.h - 1);

  const size_t n = rooms.size();
  corridors.assign(n, 0);
  // A symmetric n x n table of joined pairs, read by the loop step so it does not add the same
  // corridor twice.
  std::vector<uint8_t> joined(n * n, 0);
  std::vector<std::pair<size_t, size_t>> edges;
  auto join = [&](size_t a, size_t b) {
    edges.emplace_back(a, b);
    at(joined, a * n + b) = 1;
    at(joined, b * n + a) = 1;
  };

  // Spanning tree: always the nearest unconnected room to the connected set.
  std::vector<uint8_t> connected(n, 0);
  if (n > 0) connected[0] = 1;
  // Grows the tree by one room per round, n - 1 edges in all. While added < n some room is still
  // unconnected, so ba and bb are always set by the search.
  for (size_t added = 1; added < n; ++added) {
    int32_t best = INT32_MAX;
    size_t ba = 0, bb = 0;
    for (size_t a = 0; a < n; ++a) {
      if (!connected[a]) continue;
      for (size_t b = 0; b < n; ++b) {
        if (connected[b]) continue;
        const int32_t dd = manhattan(rooms[a].centre(), rooms[b].centre());
        // The strict comparison keeps the first pair in index order on ties; accepting equal
        // distances would change existing floors.
        if (dd < best) {
          best = dd;
          ba = a;
          bb = b;
        }
      }
    }
    connected[bb] = 1;
    join(ba, bb);
  }

  // A few extra edges make loops.
  if (n >= 4) {
    const uint32_t tries = range_of(s.next_u64(), 3) + 1;
    for (uint32_t t = 0; t < tries; ++t) {
      const size_t a = range_of(s.next_u64(), static_cast<uint32_t>(n));
      int32_t best = INT32_MAX;
      // n means no partner was found, which happens when a is already joined to every other room.
      // The try is then spent without an edge.
      size_t bb = n;
      for (size_t b = 0; b < n; ++b) {
        if (b == a || joined[a * n + b]) continue;
        const int32_t dd = manhattan(rooms[a].centre(), rooms[b].centre());
        if (dd < best) {
          best = dd;
          bb = b;
        }
      }
      if (bb < n) join(a, bb);
    }
  }

  for (const auto& [ea, eb] : edges) {
    at(corridors, ea) += 1;
    at(corridors, eb) += 1;
    const uint64_t u = s.next_u64(), v = s.next_u64();
    // About a third of the corridors are three tiles wide, from centre - 1 to centre + 1; the
    // others are two wide, without the upper tile.
    const int32_t wide = high32(u) <= 0x55555555u ? 1 : 0;
    const Vec2 A = rooms[ea].centre(), B = rooms[eb].centre();
    // C is the elbow. For A = (5, 5) and B = (20, 12) a set top bit gives C = (5, 12), so the
    // corridor changes y first. Both rectangles contain C, which keeps the two legs connected.
    const Vec2 C = (v >> 63) ? Vec2{A.x, B.y} : Vec2{B.x, A.y};
    carve(g, std::min(A.x, C.x) - 1, std::min(A.y, C.y) - 1, std::max(A.x, C.x) + wide, std::max(A.y, C.y) + wide);
    carve(g, std::min(C.x, B.x) - 1, std::min(C.y, B.y) - 1, std::max(C.x, B.x) + wide, std::max(C.y, B.y) + wide);
  }
}

// One cellular generation of the caves: noise, five smoothing passes, then only the largest region.
void cave_generation(TileGrid& g, std::vector<uint8_t>& scratch, std::vector<int32_t>& label, Rng& s) {
  const int32_t W = g.width, H = g.height;
  std::fill(g.tiles.begin(), g.tiles.end(), kTileWall);
  // About 52% of the inner tiles start as floor. The two-tile border is never drawn and stays
  // wall.
  for (int32_t y = 2; y <= H - 3; ++y)
    for (int32_t x = 2; x <= W - 3; ++x)
      g.tiles[g.index(x, y)] = (s.next_u64() >> 33) < 0x428F5C29u ? kTileFloor : kTileWall;

  // A tile turns wall when five or more of the nine tiles of its block are walls: that is n >= 5 of its
  // neighbours, or n = 4 when it was a wall itself.
  scratch = g.tiles;
  std::vector<uint8_t> column(static_cast<size_t>(W), 0);
  for (int pass = 0; pass < 5; ++pass) {
    // Fetched anew in each pass, since the swap at its end exchanges the two buffers.
    const uint8_t* src = g.tiles.data();
    for (int32_t y = 2; y <= H - 3; ++y) {
      const uint8_t* __restrict up = src + static_cast<size_t>(y - 1) * W;
      const uint8_t* __restrict mid = src + static_cast<size_t>(y) * W;
      const uint8_t* __restrict dn = src + static_cast<size_t>(y + 1) * W;
      uint8_t* __restrict col = column.data();
      // Walls count 1 and floor 0, so each entry is the number of walls in a column of three, and
      // three neighbouring entries give the whole block.
      for (int32_t x = 1; x <= W - 2; ++x) col[x] = static_cast<uint8_t>(up[x] + mid[x] + dn[x]);
      uint8_t* __restrict out = scratch.data() + static_cast<size_t>(y) * W;
      for (int32_t x = 2; x <= W - 3; ++x)
        out[x] = (col[x - 1] + col[x] + col[x + 1]) >= 5 ? kTileWall : kTileFloor;
    }
    // The passes never write the border. It is wall in both buffers because scratch began as a
    // copy of the grid.
    g.tiles.swap(scratch);
  }

  // Four-connected regions in index order; the largest (first found on ties) survives. Floor lies only
  // inside the two-tile wall border, so every neighbour index of a floor tile is in the grid.
  const size_t count = g.tiles.size();
  const size_t w = static_cast<size_t>(W);
  label.assign(count, -1);
  std::vector<size_t> queue;
  queue.reserve(count);
  int32_t best_label = -1;
  size_t best_size = 0;
  int32_t next = 0;
  for (size_t i = 0; i < count; ++i) {
    if (g.tiles[i] != kTileFloor || label[i] >= 0) continue;
    queue.clear();
    queue.push_back(i);
    label[i] = next;
    // Entries are read by index and never removed, so after the loop the queue's size is the
    // region's size.
    for (size_t q = 0; q < queue.size(); ++q) {
      const size_t t = queue[q];
      for (const size_t j : {t + 1, t + w, t - 1, t - w}) {
        if (g.tiles[j] == kTileFloor && label[j] < 0) {
          label[j] = next;
          queue.push_back(j);
        }
      }
    }
    if (queue.size() > best_size) {
      best_size = queue.size();
      best_label = next;
    }
    ++next;
  }
  for (size_t i = 0; i < count; ++i)
    if (g.tiles[i] == kTileFloor && label[i] != best_label) g.tiles[i] = kTileWall;
}

void caves_layout(TileGrid& g, std::vector<Room>& rooms, Corridors& corridors, Rng& s) {
  const int32_t W = g.width, H = g.height;
  std::vector<uint8_t> scratch;
  std::vector<int32_t> work;
  for (int gen = 1;; ++gen) {
    cave_generation(g, scratch, work, s);
    // At least 28% of all tiles must be floor: 2800 on a 100 x 100 map. After the fourth
    // generation the cave is kept whatever its share.
    const int64_t open = std::count(g.tiles.begin(), g.tiles.end(), kTileFloor);
    if (open * 100 >= static_cast<int64_t>(W) * H * 28 || gen >= kCaveGenerations) break;
  }

  // Chebyshev distance to the nearest wall, the value an eight-neighbour search from every wall at once
  // gives; two chamfer passes with unit weights compute it exactly. The outer ring is wall (0), so the
  // passes run over the inner tiles and every neighbour they read exists.
  std::vector<int32_t>& wall_dist = work;
  // This overwrites the region labels held in the same vector. W + H exceeds any Chebyshev
  // distance on the grid, so it serves as infinity.
  wall_dist.assign(g.tiles.size(), W + H);
  for (size_t i = 0; i < g.tiles.size(); ++i)
    if (g.tiles[i] != kTileFloor) wall_dist[i] = 0;
  const ptrdiff_t w = W;
  int32_t* d = wall_dist.data();
  for (int32_t y = 1; y <= H - 2; ++y)
    for (int32_t x = 1; x <= W - 2; ++x) {
      int32_t* c = d + y * w + x;
      *c = std::min(*c, std::min(std::min(c[-1], c[-w - 1]), std::min(c[-w], c[-w + 1])) + 1);
    }
  for (int32_t y = H - 2; y >= 1; --y)
    for (int32_t x = W - 2; x >= 1; --x) {
      int32_t* c = d + y * w + x;
      *c = std::min(*c, std::min(std::min(c[1], c[w + 1]), std::min(c[w], c[w - 1])) + 1);
    }

  // Deepest first, then in index order: a stable bucket pass over the wall distance.
  const std::vector<uint32_t> deep = deep_floor_tiles(g, wall_dist, 0, g.tiles.size());
  int32_t deepest = 0;
  for (const uint32_t c : deep) deepest = std::max(deepest, wall_dist[c]);
  std::vector<uint32_t> start(static_cast<size_t>(deepest) + 2, 0);
  // Counts go one slot too high so that the running sum makes each slot the first output position
  // of its bucket. Distances 5, 3, 5 give starts 0, 2, 2: the fives go to positions 0 and 1, the
  // three to 2.
  for (const uint32_t c : deep) ++start[static_cast<size_t>(deepest - wall_dist[c]) + 1];
  for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
  std::vector<uint32_t> cand(deep.size());
  for (const uint32_t c : deep) cand[start[static_cast<size_t>(deepest - wall_dist[c])]++] = c;

  // Each pick blocks the tiles closer than the spacing (Chebyshev), so a candidate is one lookup.
  std::vector<CavePick> picks;
  std::vector<uint8_t> blocked(g.tiles.size(), 0);
  for (const uint32_t c : cand) {
    if (picks.size() >= kCavePicks) break;
    if (blocked[c]) continue;
    const int32_t x = static_cast<int32_t>(c % static_cast<uint32_t>(W));
    const int32_t y = static_cast<int32_t>(c / static_cast<uint32_t>(W));
    picks.push_back({x, y, wall_dist[c]});
    // Blocking 7 tiles each way leaves later picks at least 8 away in x or y. Rooms reach up to 5
    // tiles from their centre, so cave rooms, unlike halls rooms, may overlap.
    for (int32_t by = std::max(y - kCavePickSpacing + 1, 0); by <= std::min(y + kCavePickSpacing - 1, H - 1); ++by)
      for (int32_t bx = std::max(x - kCavePickSpacing + 1, 0); bx <= std::min(x + kCavePickSpacing - 1, W - 1); ++bx)
        blocked[g.index(bx, by)] = 1;
  }
  rooms = square_rooms(picks);
  // Caves have no corridors, so the vault rule ties on zero for every room and goes by distance
  // alone.
  corridors.assign(rooms.size(), 0);
}

// The 3 x 3 block around the tile lies inside the grid and is all floor.
bool open_tile(const TileGrid& g, int32_t x, int32_t y) {
  for (int32_t dy = -1; dy <= 1; ++dy)
    for (int32_t dx = -1; dx <= 1; ++dx)
      if (!g.in_bounds(x + dx, y + dy) || g.tiles[g.index(x + dx, y + dy)] != kTileFloor) return false;
  return true;
}

void place_shrine(FloorPlan& p, const std::vector<int32_t>& D) {
  // The shrine should lie about halfway along the walk to the exit. With the exit 90 steps away,
  // half is 45 and a room is accepted from 30 to 60 steps.
  const int64_t half = steps_at(D, p.grid, p.exit) / 2;
  size_t best = p.rooms.size();
  int64_t best_gap = INT64_MAX;
  for (size_t i = 0; i < p.rooms.size(); ++i) {
    const Room& r = p.rooms[i];
    const Vec2 c = r.centre();
    if (r.role != ROOM_PLAIN || !open_tile(p.grid, c.x, c.y)) continue;
    const int64_t gap = std::abs(half - steps_at(D, p.grid, c));
    if (gap < best_gap) {
      best_gap = gap;
      best = i;
    }
  }
  if (best < p.rooms.size() && best_gap <= half / 3) {
    p.rooms[best].role = ROOM_SHRINE;
    p.shrine = p.rooms[best].centre();
    return;
  }
  // No room was close enough, so the reached open tile nearest to half is used instead. No room
  // gets the shrine role then, and p.shrine stays empty if no such tile exists.
  best_gap = INT64_MAX;
  for (int32_t y = 0; y < p.grid.height; ++y)
    for (int32_t x = 0; x < p.grid.width; ++x) {
      const int32_t d = D[p.grid.index(x, y)];
      if (d == -1 || !open_tile(p.grid, x, y)) continue;
      const int64_t gap = std::abs(half - d);
      if (gap < best_gap) {
        best_gap = gap;
        p.shrine = Vec2{x, y};
      }
    }
}

// Hands out arena, vault and fishing in that order. When no plain room qualifies the role is left
// out though the kind flag stays set, so a flag alone does not prove that the room exists.
void place_special_rooms(FloorPlan& p, const Corridors& corridors, const std::vector<int32_t>& D) {
  const size_t n = p.rooms.size();
  if (p.kind.arena) {
    size_t best = n;
    int64_t best_area = -1;
    for (size_t i = 0; i < n; ++i) {
      const Room& r = p.rooms[i];
      const int64_t area = static_cast<int64_t>(r.w) * r.h;
      if (r.role == ROOM_PLAIN && area > best_area) {
        best_area = area;
        best = i;
      }
    }
    if (best < n) p.rooms[best].role = ROOM_ARENA;
  }
  if (p.kind.vault) {
    size_t best = n;
    for (size_t i = 0; i < n; ++i) {
      if (p.rooms[i].role != ROOM_PLAIN) continue;
      if (best == n) {
        best = i;
        continue;
      }
      // Fewest corridors wins, which favours dead ends; among equals the room farther from the
      // spawn is taken.
      const int32_t ci = at(corridors, i), cb = at(corridors, best);
      if (ci < cb || (ci == cb && steps_at(D, p.grid, p.rooms[i].centre()) >
                                      steps_at(D, p.grid, p.rooms[best].centre())))
        best = i;
    }
    if (best < n) p.rooms[best].role = ROOM_VAULT;
  }
  if (p.kind.fishing) {
    size_t best = n;
    int64_t best_d = INT64_MAX;
    for (size_t i = 0; i < n; ++i) {
      const Room& r = p.rooms[i];
      const Vec2 c = r.centre();
      if (r.role != ROOM_PLAIN || p.grid.tile(c.x, c.y) != kTileFloor) continue;
      const int64_t d = steps_at(D, p.grid, c);
      // Takes the nearest room that is at least 14 steps away. Unreached centres read as 0 steps
      // and so fail the minimum.
      if (d >= kFishingMinSteps && d < best_d) {
        best_d = d;
        best = i;
      }
    }
    if (best < n) p.rooms[best].role = ROOM_FISHING;
  }
}

// The town has no rooms, key or modifier; those fields keep their defaults.
FloorPlan town_plan() {
  FloorPlan p;
  p.grid = town_grid();
  p.spawn = {kTownSpawnX, kTownSpawnY};
  p.exit = {kTownExitX, kTownExitY};
  return p;
}

}  // namespace

std::string_view room_role_name(uint8_t role) {
  // Indexed by the RoomRole value, so the order must follow the enum.
  static constexpr std::array<std::string_view, 8> kNames = {"plain",  "entrance", "stairs",  "arena",
                                                             "vault",  "shrine",   "fishing", "boss"};
  return role < kNames.size() ? kNames[role] : std::string_view{};
}

std::string_view floor_modifier_name(uint8_t modifier) {
  // The order here and in the text table must follow FloorModifier.
  static constexpr std::array<std::string_view, 5> kNames = {"Swarming", "Elite Hunt", "Frenzied",
                                                             "Brittle Horde", "Volatile"};
  return modifier < kNames.size() ? kNames[modifier] : std::string_view{};
}

std::string_view floor_modifier_text(uint8_t modifier) {
  static constexpr std::array<std::string_view, 5> kTexts = {
      "Half again as many mobs, half again the loot", "Twice the elite packs",
      "Mobs are faster; kills give half again the XP", "Mobs have a third less HP but hit a third harder",
      "Essence reactions hit twice as hard"};
  return modifier < kTexts.size() ? kTexts[modifier] : std::string_view{};
}

// Rooms clash only if they come too close on both axes. A room over x = 10..15 rejects a neighbour
// starting at 17 but accepts one at 18, which leaves columns 16 and 17 as wall.
bool room_clear_of(const std::vector<Room>& rooms, const Room& r) {
  for (const Room& o : rooms)
    if (r.x < o.x + o.w + 2 && o.x < r.x + r.w + 2 && r.y < o.y + o.h + 2 && o.y < r.y + r.h + 2) return false;
  return true;
}

uint64_t floor_key_of(uint64_t seed, uint32_t floor) {
  Rng s{fold(keyed(seed, kFloorKeyTag), floor)};
  return s.next_u64();
}

FloorKind roll_floor_kind(uint64_t key, uint32_t floor) {
  Rng s{keyed(key, kFloorKindTag)};
  // All three values are drawn up front, so no flag's condition affects the draw of another.
  const uint64_t k1 = s.next_u64(), k2 = s.next_u64(), k3 = s.next_u64();
  FloorKind k;
  k.boss = (floor != 0 && floor % 25 == 0) ? 1 : 0;
  // These are floors 3, 8, 13 and so on, which are never multiples of 25, so a shrine floor is
  // never a boss floor.
  k.shrine_floor = floor % 5 == 3 ? 1 : 0;
  // Fishing comes up on about a quarter of the floors, a vault on a fifth from floor 4 on, and an
  // arena on half; boss floors have none of them.
  k.fishing = (!k.boss && k1 <= 0x3FFFFFFFFFFFFFFFull) ? 1 : 0;
  k.vault = (!k.boss && floor > 3 && high32(k2) <= 0x33333333u) ? 1 : 0;
  k.arena = (!k.boss && (k3 >> 63) == 0) ? 1 : 0;
  // Every third floor is a cave except multiples of 25: floor 75 is divisible by 3 but uses halls,
  // as all boss floors do.
  if (floor == 0)
    k.style = STYLE_TOWN;
  else
    k.style = (floor % 3 == 0 && floor % 25 != 0) ? STYLE_CAVES : STYLE_HALLS;
  // Floors 1 to 10 give theme 0 and 11 to 20 give 1. The cap comes before the cast so that very
  // deep floors stay at 255 and do not wrap.
  k.theme = floor == 0 ? 0 : static_cast<uint8_t>(std::min<uint32_t>((floor - 1) / 10, 255));
  return k;
}

Vec2 farthest_tile(const TileGrid& grid, Vec2 t) {
  const std::vector<int32_t> d = grid.distance_field(t.x, t.y);
  Vec2 best = t;
  int32_t best_d = 0;
  for (size_t i = 0; i < d.size(); ++i)
    if (d[i] > best_d) {
      best_d = d[i];
      best = {static_cast<int32_t>(i % static_cast<size_t>(grid.width)),
              static_cast<int32_t>(i / static_cast<size_t>(grid.width))};
    }
  return best;
}

// The top two bits choose rows or columns and the direction, so the scan starts from one of the
// four sides.
Vec2 scan_spawn_tile(const TileGrid& g, uint64_t o1) {
  const bool by_rows = (o1 >> 63) != 0;
  const bool reverse = ((o1 >> 62) & 1) != 0;
  const int32_t outer = by_rows ? g.height : g.width;
  const int32_t inner = by_rows ? g.width : g.height;
  const int32_t mid = inner / 2;
  for (int32_t o = 0; o < outer; ++o) {
    const int32_t a = reverse ? outer - 1 - o : o;
    // From the middle outward, the lower coordinate of each pair first.
    for (int32_t k = 0; k <= inner; ++k) {
      // For inner = 7 the order is 3, 2, 4, 1, 5, 0, 6; positions off the grid are skipped.
      const std::array<int32_t, 2> pair = {mid - k, mid + k};
      for (size_t j = 0; j < (k == 0 ? 1u : 2u); ++j) {
        const int32_t b = pair[j];
        if (b < 0 || b >= inner) continue;
        const int32_t x = by_rows ? b : a, y = by_rows ? a : b;
        if (g.tile(x, y) == kTileFloor) return {x, y};
      }
    }
  }
  return {g.width / 2, g.height / 2};
}

FloorPlan generate_floor(uint64_t seed, uint32_t floor) {
  if (floor == 0) return town_plan();

  FloorPlan p;
  p.floor = floor;
  const FloorScaling scaling = floor_scaling(floor);
  const int32_t W = scaling.map_width, H = scaling.map_height;
  const uint64_t K = floor_key_of(seed, floor);
  p.floor_key = K;
  p.kind = roll_floor_kind(K, floor);
  p.grid = TileGrid::filled(W, H, kTileWall);

  Rng layout{keyed(K, kLayoutTag)};
  // Drawn before the layout, so the choice of entrance side does not depend on how many values the
  // layout uses.
  const uint64_t o1 = layout.next_u64();
  Corridors corridors;
  switch (p.kind.style) {
    case STYLE_HALLS: halls_layout(p.grid, p.rooms, corridors, layout, p.kind); break;
    case STYLE_CAVES: caves_layout(p.grid, p.rooms, corridors, layout); break;
    default: fatal("floor style without a layout");
  }

  std::vector<int32_t> D;
  // Entrance and exit need two different rooms. With fewer, the spawn and exit become bare tiles
  // and no room gets either role.
  if (p.rooms.size() >= 2) {
    const uint32_t side = top_bits(o1, 2);
    // Distance from the chosen side of the map; the room with the smallest value becomes the
    // entrance.
    auto key_of = [&](const Room& r) {
      const Vec2 c = r.centre();
      switch (side) {
        case 0: return c.x;
        case 1: return W - c.x;
        case 2: return c.y;
        default: return H - c.y;
      }
    };
    size_t spawn_room = 0;
    for (size_t i = 1; i < p.rooms.size(); ++i)
      if (key_of(p.rooms[i]) < key_of(p.rooms[spawn_room])) spawn_room = i;
    p.rooms[spawn_room].role = ROOM_ENTRANCE;
    p.spawn = p.rooms[spawn_room].centre();
    D = p.grid.distance_field(p.spawn.x, p.spawn.y);
    size_t exit_room = p.rooms.size();
    // Starting at -1 lets even an unreached room, read as 0 steps, be chosen, so exit_room is
    // always valid here.
    int64_t best = -1;
    for (size_t i = 0; i < p.rooms.size(); ++i) {
      if (i == spawn_room) continue;
      const int64_t d = steps_at(D, p.grid, p.rooms[i].centre());
      if (d > best) {
        best = d;
        exit_room = i;
      }
    }
    Room& e = at(p.rooms, exit_room);
    e.role = p.kind.boss ? ROOM_BOSS : ROOM_STAIRS;
    p.exit = e.centre();
  } else {
    p.spawn = scan_spawn_tile(p.grid, o1);
    D = p.grid.distance_field(p.spawn.x, p.spawn.y);
    p.exit = farthest_tile(p.grid, p.spawn);
  }

  // Needs p.exit and D from above, and runs before the special rooms so that the shrine has first
  // choice of the plain rooms.
  if (p.kind.shrine_floor) place_shrine(p, D);
  place_special_rooms(p, corridors, D);

  for (const Room& r : p.rooms)
    if (r.role == ROOM_FISHING) {
      p.fishing_spot = r.centre();
      break;
    }

  // Must follow all role passes, since the chest goes only into a room that is still plain.
  p.chest = roll_floor_chest(K, floor, p.rooms, p.kind.shrine_floor != 0);
  p.secrets = generate_secrets(K, floor, p.grid, p.rooms, p.spawn.x, p.spawn.y, p.kind.shrine_floor != 0);
  p.modifier = floor_modifier(K, floor);
  p.style = p.kind.style;
  return p;
}

// Copies the lists, so the caller can go on using both arguments. The grid, spawn, exit and shrine
// are not carried over.
FloorInfo floor_info_of(const FloorPlan& plan, const FloorSpawns& spawns) {
  FloorInfo info;
  info.rooms = plan.rooms;
  info.packs = spawns.packs;
  info.secrets = plan.secrets;
  info.floor_mobs = spawns.spawns.size();
  info.fishing_spot = plan.fishing_spot;
  info.chest = plan.chest;
  info.kind = plan.kind;
  info.style = plan.style;
  info.modifier = plan.modifier;
  return info;
}

}  // namespace zun
