// The floor boss: its bar and hazards to draw, the names of the bosses, setting a fight up by hand in a
// solo game, and the boss and boss-move kinds the scripts compare against.
#include <algorithm>
#include <array>
#include <optional>

#include "sim/bosses/boss.hpp"

#include "client/views/frame.hpp"
#include "client/views/registrars.hpp"

namespace zun {
namespace {

constexpr bool is_boss_kind(uint8_t kind) { return uint8_t(kind - BOSS_GRAVEWRIGHT) < 3; }

// The row the floor names as its boss: a dungeon floor with a boss tier, and a row inside the table.
std::optional<size_t> floor_boss_row(const World& w) {
  const ObjectivePlan& o = w.floor_info.objective;
  if (o.boss_tier() == 0 || w.floor == 0 || o.boss_row() >= w.mobs.len()) return std::nullopt;
  return o.boss_row();
}

zx::PackedFloat32Array boss_info(const Horde& h) {
  const GameView v = game_view(h);
  zx::PackedFloat32Array out;
  if (!v.world) return out;
  const World& w = *v.world;
  const std::optional<size_t> row = floor_boss_row(w);
  if (w.config.open_field != 0 || !row) return out;
  const size_t m = *row;
  const MobTable& t = w.mobs;
  const uint8_t kind = at(t.kind, m);
  const bool alive = at(t.alive, m) == 1 && is_boss_kind(kind);
  const uint8_t tier = w.floor_info.objective.boss_tier();
  const float alpha = view_alpha();
  const BossState& b = w.boss;
  const float values[12] = {
      alive ? 1.0f : 0.0f,
      float(kind),
      float(tier),
      alive ? float(std::max(at(t.hp, m), 0)) : 0.0f,
      float(b.max_hp),
      float(b.second_phase),
      lerp_units(at(t.prev_x, m), at(t.x, m), alpha) / 256.0f,
      lerp_units(at(t.prev_y, m), at(t.y, m), alpha) / 256.0f,
      alive ? float(b.move) : 0.0f,
      float(b.move_tick),
      alive ? float(at(t.awake, m)) : 0.0f,
      tier == kBossFull ? 50.0f : 0.0f,
  };
  out.resize(12);
  std::copy(std::begin(values), std::end(values), out.ptrw());
  return out;
}

zx::PackedFloat32Array boss_hazards(const Horde& h) {
  const GameView v = game_view(h);
  zx::PackedFloat32Array out;
  if (!v.world || v.world->floor == 0) return out;
  const float alpha = view_alpha();
  for (const BossHazard& z : v.world->boss.hazards) {
    if (z.ticks_left == 0) continue;
    const float left = std::max(float(z.ticks_left) - alpha, 0.0f);
    const float fill = std::clamp(1.0f - left / float(std::max<uint8_t>(z.total_ticks, 1)), 0.0f, 1.0f);
    for (float x :
         {float(z.kind), float(z.x) / 256.0f, float(z.y) / 256.0f, float(z.a) / 256.0f, float(z.b) / 256.0f,
          float(z.dx) / 256.0f, float(z.dy) / 256.0f, fill, float(z.ticks_left)})
      out.push_back(x);
  }
  return out;
}

// The boss kind a script's number names: its low byte, 10 and below the first boss, 12 and above the last.
uint8_t named_boss_kind(int64_t kind) {
  return uint8_t(BOSS_GRAVEWRIGHT + std::clamp(int(uint8_t(kind)) - BOSS_GRAVEWRIGHT, 0, 2));
}
uint8_t named_tier(int64_t tier) { return tier == kBossHerald ? kBossHerald : kBossFull; }

zx::String boss_name(const Horde&, int64_t kind, int64_t tier) {
  return zx::String(zun::boss_name(named_boss_kind(kind), named_tier(tier)));
}

zx::String boss_title(const Horde&, int64_t kind, int64_t tier) {
  return zx::String(zun::boss_title(named_boss_kind(kind), named_tier(tier)));
}

// Directions tried for "face", length 256, in order.
constexpr std::array<std::array<int32_t, 2>, 8> kFaceDirections = {{
    {-256, 0}, {256, 0}, {0, 256}, {0, -256}, {-181, 181}, {-181, -181}, {181, 181}, {181, -181}}};

// Whether every point 4, 8, ... 4m px from (x, y) along the direction lies on a free tile. The walk ends
// at the first blocked point, and the grid's edge blocks, so it never runs longer than the grid is wide.
bool path_clear(const TileGrid& g, int32_t x, int32_t y, std::array<int32_t, 2> d, int32_t m) {
  const int64_t sx = 4 * int64_t{d[0]}, sy = 4 * int64_t{d[1]};
  int64_t px = x, py = y;
  for (int32_t k = 1; k <= m; ++k) {
    px += sx;
    py += sy;
    if (px < INT32_MIN || px > INT32_MAX || py < INT32_MIN || py > INT32_MAX) return false;
    if (g.tile_at(int32_t(px), int32_t(py)) != kTileFloor) return false;
  }
  return true;
}

// base + (px x 256 x component) >> 8, every operation wrapping at 32 bits as the placement rule says.
int32_t face_coordinate(int32_t base, int32_t px, int32_t component) {
  const uint32_t product = uint32_t(px) * 256u * uint32_t(component);
  return int32_t(uint32_t(base) + uint32_t(int32_t(product) >> 8));
}

// A position on the grid's rectangle of units (0 when the grid has no tiles along that axis).
int32_t onto_grid(int32_t v, int32_t tiles) {
  const int64_t hi = std::max<int64_t>(int64_t{tiles} * kUnitsPerTile - 1, 0);
  return int32_t(std::clamp<int64_t>(v, 0, hi));
}

void face_boss(World& w, size_t m, int32_t px) {
  const int32_t bx = w.mobs.x[m], by = w.mobs.y[m];
  std::array<int32_t, 2> dir = kFaceDirections[0];
  if (px >= 4) {
    for (const auto& d : kFaceDirections)
      if (path_clear(w.grid, bx, by, d, px / 4)) {
        dir = d;
        break;
      }
  }
  PlayerSlot& s = w.players[0];
  s.x = s.prev_x = onto_grid(face_coordinate(bx, px, dir[0]), w.grid.width);
  s.y = s.prev_y = onto_grid(face_coordinate(by, px, dir[1]), w.grid.height);
  // Clear the ground around the player without any kill bookkeeping.
  constexpr int64_t kClearUnits = 66560;  // 260 px
  MobTable& t = w.mobs;
  for (size_t i = 0; i < t.len(); ++i) {
    if (i == m || t.alive[i] == 0) continue;
    const int64_t dx = int64_t{t.x[i]} - s.x, dy = int64_t{t.y[i]} - s.y;
    if (dx < -kClearUnits || dx > kClearUnits || dy < -kClearUnits || dy > kClearUnits) continue;
    if (dx * dx + dy * dy <= kClearUnits * kClearUnits) t.alive[i] = 0;
  }
  t.awake[m] = 1;
  w.revive_guard[0] = sat_add_u32(w.tick, 18000);
}

void debug_boss(Horde& h, zx::String action, int32_t px) {
  World* w = debug_world(h);
  if (!w) return;
  const std::optional<size_t> row = floor_boss_row(*w);
  if (!row || w->mobs.alive[*row] != 1 || !is_boss_kind(w->mobs.kind[*row])) return;
  const size_t m = *row;
  const std::string action_text = action.utf8();
  const std::string_view a = action_text;
  if (a == "face") {
    face_boss(*w, m, px);
  } else if (a == "turn") {
    const int64_t hp = std::max<int64_t>(w->boss.max_hp, w->mobs.hp[m]);
    w->mobs.hp[m] = int32_t(hp * 45 / 100);
  } else if (a == "fall") {
    debug_kill_boss(*w);
  } else {
    return;
  }
  debug_rebase(h);
}

}  // namespace

void register_boss_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("boss_info"), &boss_info);
  zx::ClassDB::bind_method(zx::D_METHOD("boss_name", "kind", "tier"), &boss_name);
  zx::ClassDB::bind_method(zx::D_METHOD("boss_title", "kind", "tier"), &boss_title);
  zx::ClassDB::bind_method(zx::D_METHOD("boss_hazards"), &boss_hazards);
  zx::ClassDB::bind_method(zx::D_METHOD("debug_boss", "action", "px"), &debug_boss);
}

void register_boss_constants() {
  auto c = [](const char* name, int64_t value) {
    zx::ClassDB::bind_integer_constant("Horde", "", name, value);
  };
  c("BOSS_MOVE_LEAP", BOSS_MOVE_LEAP);
  c("BOSS_MOVE_ROAR", BOSS_MOVE_ROAR);
  c("BOSS_MOVE_GORE", BOSS_MOVE_GORE);
  c("BOSS_MOVE_SPIT_FAN", BOSS_MOVE_SPIT_FAN);
  c("BOSS_MOVE_SPIT_RING", BOSS_MOVE_SPIT_RING);
  c("BOSS_MOVE_RAISE", BOSS_MOVE_RAISE);
  c("BOSS_MOVE_BROOD", BOSS_MOVE_BROOD);
  c("BOSS_GRAVEWRIGHT", BOSS_GRAVEWRIGHT);
  c("BOSS_MIRE_QUEEN", BOSS_MIRE_QUEEN);
  c("BOSS_EMBER_TYRANT", BOSS_EMBER_TYRANT);
}

}  // namespace zun
