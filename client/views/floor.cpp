// The current floor: its size, open runs and blocked tiles, its layout and the mob packs still alive.
#include <array>
#include <string_view>

#include "client/views/frame.hpp"
#include "client/views/registrars.hpp"
#include "sim/events/chest.hpp"
#include "sim/portal/floor_flow.hpp"

namespace zun {
namespace {

// Indexed by the floor's style number. floor_layout checks the range first, so a style of 3 or
// more gives an empty name instead of a read past the end.
constexpr std::array<std::string_view, 3> kStyleNames = {"town", "halls", "caves"};
// Display colours of the floor modifiers, by modifier.
constexpr std::array<int64_t, 5> kModifierColours = {0xE8C04A, 0xFFD25A, 0xFF6A4A, 0xB0E8FF, 0xC6E03A};

// The rectangle is x, y, width, height in pixels, and a tile is 16 px: {144, 128, 144, 96} starts
// at tile (9, 8) and spans 9 by 6 tiles.
struct Landmark {
  const char* name;
  zx::Rect2 rect;
};
// The town's buildings in pixels: the outline of each building's tiles on the town map.
constexpr std::array<Landmark, 7> kLandmarks = {{
    {"Storehouse", {144, 128, 144, 96}},
    {"Artificer", {784, 160, 128, 80}},
    {"Gambler", {736, 368, 80, 48}},
    {"Quest board", {400, 304, 48, 32}},
    {"Leaderboard", {608, 304, 32, 48}},
    {"Home", {176, 512, 96, 80}},
    {"Home", {768, 512, 96, 80}},
}};

constexpr float kStairsRadiusPx = 40.0f;
constexpr float kSpotRadiusPx = 24.0f;

// The middle tile of a town spot, in pixels.
zx::Vector2 spot_centre(const TownPlace& p) { return tile_centre_px((p.x0 + p.x1) / 2, (p.y0 + p.y1) / 2); }

zx::Vector2 tile_centre_of(TileXY t) { return tile_centre_px(t.x, t.y); }

// Time left until the deadline, measured in spans. A deadline already reached gives 0, which also
// keeps the unsigned subtraction from wrapping. A span of one second yields seconds, a span of the
// whole wait yields the fraction left: deadline 150 at tick 120 with span 60 gives 0.5.
float ticks_left(uint32_t deadline, uint32_t tick, float span) {
  return deadline > tick ? float(deadline - tick) / span : 0.0f;
}

zx::Vector2 arena_size(const Horde& h) {
  const World* w = h.current_world();
  if (!w) return {};
  return {float(w->grid.width) * 16.0f, float(w->grid.height) * 16.0f};
}

// Merges neighbouring floor tiles of a row into one rectangle, one tile high; rows are not joined
// with each other. Floor at tiles 2 to 4 of row 1 becomes (32, 16, 48, 16).
zx::TypedArray<zx::Rect2> floor_runs(const Horde& h) {
  zx::TypedArray<zx::Rect2> out;
  const World* w = h.current_world();
  if (!w) return out;
  const TileGrid& g = w->grid;
  for (int32_t ty = 0; ty < g.height; ++ty) {
    const uint8_t* row = g.tiles.data() + g.index(0, ty);
    int32_t tx = 0;
    while (tx < g.width) {
      if (row[tx] != kTileFloor) {
        ++tx;
        continue;
      }
      // The inner loop tests the width before the tile, so a run touching the right edge ends
      // there. It leaves tx on the first tile after the run, and the scan goes on from that tile.
      const int32_t start = tx;
      while (tx < g.width && row[tx] == kTileFloor) ++tx;
      out.push_back(zx::Rect2(float(start) * 16.0f, float(ty) * 16.0f, float(tx - start) * 16.0f, 16.0f));
    }
  }
  return out;
}

// One rectangle for every tile that is not floor, unmerged, so the array's length is the number of
// blocked tiles. Together with floor_runs it covers the grid exactly once.
zx::TypedArray<zx::Rect2> pillar_rects(const Horde& h) {
  zx::TypedArray<zx::Rect2> out;
  const World* w = h.current_world();
  if (!w) return out;
  const TileGrid& g = w->grid;
  for (int32_t ty = 0; ty < g.height; ++ty)
    for (int32_t tx = 0; tx < g.width; ++tx)
      if (g.tiles[g.index(tx, ty)] != kTileFloor)
        out.push_back(zx::Rect2(float(tx) * 16.0f, float(ty) * 16.0f, 16.0f, 16.0f));
  return out;
}

// Two numbers a pack: living mobs at 2i, and at 2i + 1 the sum of the awake flags of those living
// mobs. Pack i is also entry i of the pack arrays in floor_layout, so both must keep the order of
// floor_info.packs.
zx::PackedInt32Array packs_live(const Horde& h) {
  zx::PackedInt32Array out;
  const World* w = h.current_world();
  if (!w || w->floor_info.packs.empty()) return out;
  const size_t n = w->floor_info.packs.size();
  out.resize(int64_t(n * 2));
  int32_t* counts = out.ptrw();
  const MobTable& m = w->mobs;
  for (size_t i = 0; i < m.len(); ++i) {
    // The pack column read unsigned: no pack and the boss's raised adds lie past every pack.
    const size_t pack = uint16_t(m.pack[i]);
    if (pack >= n || m.alive[i] == 0) continue;
    counts[2 * pack] += 1;
    counts[2 * pack + 1] += m.awake[i];
  }
  return out;
}

// The arrays are parallel: rooms[i] goes with room_roles[i], and the three pack arrays share one
// index. Skipping an entry in one of them would shift the pairing.
zx::Dictionary floor_layout(const Horde& h) {
  zx::Dictionary d;
  const World* w = h.current_world();
  if (!w) return d;
  const FloorInfo& f = w->floor_info;
  d["style"] = f.style < kStyleNames.size() ? kStyleNames[f.style] : std::string_view{};
  d["theme"] = f.kind.theme;
  d["boss"] = f.kind.boss != 0;
  d["vault"] = f.kind.vault != 0;
  d["arena"] = f.kind.arena != 0;
  zx::TypedArray<zx::Rect2> rooms;
  zx::PackedStringArray roles;
  for (const Room& r : f.rooms) {
    rooms.push_back(zx::Rect2(float(r.x) * 16.0f, float(r.y) * 16.0f, float(r.w) * 16.0f, float(r.h) * 16.0f));
    roles.push_back(zx::String(room_role_name(r.role)));
  }
  d["rooms"] = rooms;
  d["room_roles"] = roles;
  zx::PackedVector2Array centres;
  zx::PackedInt32Array sizes;
  zx::PackedStringArray kinds;
  for (const FloorPack& p : f.packs) {
    centres.push_back(tile_centre_px(p.x, p.y));
    sizes.push_back(p.size);
    kinds.push_back(zx::String(pack_kind_name(p.kind)));
  }
  d["pack_centres"] = centres;
  d["pack_sizes"] = sizes;
  d["pack_kinds"] = kinds;
  d["has_fishing"] = f.fishing_spot.has_value();
  // Without a fishing spot this is (-8, -8), the centre of tile (-1, -1) and so outside the map;
  // has_fishing tells the two cases apart.
  d["fishing"] = f.fishing_spot ? tile_centre_px(f.fishing_spot->x, f.fishing_spot->y) : zx::Vector2(-8, -8);
  return d;
}

// Whether the local player could open the floor's closed chest now: standing within 26 px of its centre.
// The local slot is read only for a closed chest.
bool chest_near(const Horde& h, const World& w, Vec2 chest) {
  if (w.countdown.phase != kCountdownIdle) return false;
  const PlayerSlot& s = w.players[h.checked_local_slot()];
  if (!s.present || s.downed) return false;
  // A tile is 4096 units wide, so adding 2048 reaches its centre: tile 10 gives 43008 units, or
  // 168 px. Squared distances are compared, which needs no root, and a player exactly at the reach
  // counts as near.
  return dist2(s.x, s.y, int64_t(chest.x) * kUnitsPerTile + 2048, int64_t(chest.y) * kUnitsPerTile + 2048) <=
         kChestReach2;
}

zx::Array pads(const World& w, bool town) {
  const std::array<uint32_t, 3> choices = portal_floor_choices(w);
  zx::Array out;
  for (size_t i = 0; i < kDivePads.size(); ++i) {
    zx::Dictionary p;
    p["pos"] = spot_centre(kDivePads[i]);
    p["depth"] = choices[i];
    // A pad is active only in town, with a depth to offer and no floor held.
    p["active"] = town && choices[i] != 0 && !w.held;
    p["progress"] = w.pad_index == i ? float(w.pad_ticks) / float(kPadTicks) : 0.0f;
    out.push_back(p);
  }
  return out;
}

// Empty without a world. Some keys exist only in certain states: the chest keys need a chest,
// mod_text and mod_color a named modifier, and held_left_s a held floor. A reader must check for
// them before use.
zx::Dictionary floor_info(const Horde& h) {
  zx::Dictionary d;
  const World* wp = h.current_world();
  if (!wp) return d;
  const World& w = *wp;
  const FloorInfo& f = w.floor_info;
  // Floor 0 alone does not mean town, since an open-field game is excluded too.
  const bool town = w.config.open_field == 0 && w.floor == 0;
  d["depth"] = w.floor;
  d["dive"] = w.config.open_field == 0;
  d["entrance"] = tile_centre_of(w.spawn_tile);
  d["stairs"] = tile_centre_of(w.exit_tile);
  d["stairs_radius_px"] = kStairsRadiusPx;
  d["stairs_progress"] = float(w.stairs_dwell) / float(kStairsTicks);
  d["floor_mobs"] = f.floor_mobs;
  if (f.chest) {
    d["chest"] = tile_centre_px(f.chest->x, f.chest->y);
    d["chest_phase"] = w.countdown.phase;
    d["chest_left"] =
        w.countdown.phase == kCountdownCursed ? ticks_left(w.countdown.deadline, w.tick, float(kCurseTicks)) : 0.0f;
    d["chest_near"] = chest_near(h, w, *f.chest);
  }
  const std::string_view modifier = floor_modifier_name(f.modifier);
  d["mod_name"] = modifier;
  // The colour table is read only for a modifier with a name, so every named modifier needs a
  // number below 5 and an entry there.
  if (!modifier.empty()) {
    d["mod_text"] = floor_modifier_text(f.modifier);
    d["mod_color"] = kModifierColours[f.modifier];
  }
  // A negative x marks a floor without a shrine. The shrine key is filled in either way, so
  // has_shrine decides whether it means anything.
  d["has_shrine"] = w.portal_tile.x >= 0;
  d["shrine"] = tile_centre_of(w.portal_tile);
  d["portal_progress"] = float(w.portal_dwell) / float(kPortalTicks);
  d["held_depth"] = w.held ? w.held->floor : 0u;
  // Whole seconds, rounded down; an expiry already passed gives 0 instead of wrapping.
  if (w.held) d["held_left_s"] = (w.held->expiry > w.tick ? w.held->expiry - w.tick : 0u) / uint32_t(kTicksPerSecond);
  d["town"] = town;
  d["spot_radius_px"] = kSpotRadiusPx;
  d["seal"] = spot_centre(kSealSpot);
  d["seal_active"] = town && w.held.has_value();
  d["seal_progress"] = float(w.seal_ticks) / float(kSealTicks);
  d["pads"] = pads(w, town);
  d["party_deepest"] = party_depth_limit(w);
  // -1 means no deadline is set, while 0 means it has been reached. bleed_left counts seconds and
  // bleed_frac is the share of the bleed-out time remaining.
  d["bleed_left"] = w.wipe_deadline == 0 ? -1.0f : ticks_left(w.wipe_deadline, w.tick, float(kTicksPerSecond));
  d["bleed_frac"] = w.wipe_deadline == 0 ? 0.0f : ticks_left(w.wipe_deadline, w.tick, float(kBleedOutTicks));
  zx::PackedStringArray names;
  zx::TypedArray<zx::Rect2> rects;
  if (w.floor == 0) {
    for (const Landmark& l : kLandmarks) {
      names.push_back(l.name);
      rects.push_back(l.rect);
    }
  }
  d["landmark_names"] = names;
  d["landmark_rects"] = rects;
  return d;
}

}  // namespace

void register_floor_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("arena_size"), &arena_size);
  zx::ClassDB::bind_method(zx::D_METHOD("floor_runs"), &floor_runs);
  zx::ClassDB::bind_method(zx::D_METHOD("floor_info"), &floor_info);
  zx::ClassDB::bind_method(zx::D_METHOD("floor_layout"), &floor_layout);
  zx::ClassDB::bind_method(zx::D_METHOD("packs_live"), &packs_live);
  zx::ClassDB::bind_method(zx::D_METHOD("pillar_rects"), &pillar_rects);
}

}  // namespace zun
