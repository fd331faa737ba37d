#include "sim/world/world.hpp"

#include <algorithm>

#include "sim/floor/open_field.hpp"
#include "sim/objective/place_objective.hpp"
#include "sim/mobs/world_population.hpp"
#include "sim/portal/floor_flow.hpp"

namespace zun {

namespace {

constexpr int64_t kScatterMinDist2 = 4096000000;  // 250 px from the map centre, squared units
constexpr uint32_t kScatterTries = 16;

bool open_field_world(const SimConfig& c) { return c.open_field == 1; }

}  // namespace

void PlayerSlot::reset_class() {
  cooldowns = {};
  resource = 10000;
  bar = {kNoSkill, kNoSkill, kNoSkill, kNoSkill};
  links = {kNoSkill, kNoSkill, kNoSkill, kNoSkill};
  press_buffer = {};
  resource_queue = {};
  dash_dx = 0;
  dash_dy = 0;
  class_id = 1;
  weapon_link = kNoSkill;
  cast_mask = 0;
  hidden = 0;
  bloodrage = 0;
  dash_ticks = 0;
}

World build(const SimConfig& config, uint32_t floor) {
  World w;
  w.config = config;

  // The town's plan (no rooms, no secrets, no modifier) gives the default floor information.
  FloorPlan town = generate_floor(config.seed, 0);
  w.floor_info = floor_info_of(town, FloorSpawns{});

  // The open-field map draws from a stream that starts at the seed; the game's stream continues it.
  Rng local{config.seed};
  if (open_field_world(config)) {
    w.grid = open_field_grid(static_cast<int32_t>(config.width_px / 16), static_cast<int32_t>(config.height_px / 16),
                             config.obstacles, local);
    w.spawn_tile = {w.grid.width / 2, w.grid.height / 2};
    w.exit_tile = kNoTile;
    w.portal_tile = kNoTile;
    w.floor = 0;
    w.rng = local;
  } else {
    // The map pieces of the map rebuild; the spawn list is planned (the objective may rewrite it) but no
    // mob is placed here.
    FloorPlan plan = floor == 0 ? std::move(town) : generate_floor(config.seed, floor);
    FloorSpawns spawns = plan_floor_spawns(plan, config.mob_count);
    const ObjectivePlan objective = place_objective(plan, spawns.packs, spawns.spawns);
    w.floor_info = floor_info_of(plan, spawns);
    w.floor_info.objective = objective;
    w.spawn_tile = {plan.spawn.x, plan.spawn.y};
    w.exit_tile = {plan.exit.x, plan.exit.y};
    const Vec2 portal = portal_tile_of(plan);
    w.portal_tile = {portal.x, portal.y};
    w.grid = std::move(plan.grid);
    w.floor = floor;
    w.rng = Rng{config.seed};
  }

  w.flow = FlowField::make(w.grid);
  const uint64_t cells = static_cast<uint64_t>(w.grid.width) * static_cast<uint64_t>(w.grid.height);
  w.mob_grid = MobGrid::sized(cells, config.mob_count);
  w.scratch.reserve(config.mob_count);
  w.mobs = MobTable::with_len(config.mob_count);
  w.hit_flash.assign(config.mob_count, 0);
  // Room for every row a tick can wake, so the step never grows it.
  w.woken_mobs.reserve(config.mob_count);

  for (GlyphBoard& b : w.glyph_boards) b = GlyphBoard::make();
  w.zones.reserve(kMaxZones);
  return w;
}

World create(const SimConfig& config) {
  World w = build(config, 0);
  if (open_field_world(config)) {
    // Scatter every row away from the centre; each try costs two draws, taken or not.
    const int64_t span_x = std::max<int64_t>(0, static_cast<int64_t>(config.width_px) * 256 - 4096);
    const int64_t span_y = std::max<int64_t>(0, static_cast<int64_t>(config.height_px) * 256 - 4096);
    const uint32_t nx = static_cast<uint32_t>(std::min<int64_t>(span_x, UINT32_MAX));
    const uint32_t ny = static_cast<uint32_t>(std::min<int64_t>(span_y, UINT32_MAX));
    const int64_t cx = static_cast<int64_t>(w.grid.width) * 2048;
    const int64_t cy = static_cast<int64_t>(w.grid.height) * 2048;
    for (uint64_t i = 0; i < config.mob_count; ++i) {
      for (uint32_t t = 0; t < kScatterTries; ++t) {
        const int32_t x = sat_i32(2048 + static_cast<int64_t>(w.rng.range(nx)));
        const int32_t y = sat_i32(2048 + static_cast<int64_t>(w.rng.range(ny)));
        if (dist2(x, y, cx, cy) < kScatterMinDist2) continue;
        if (w.grid.tile(tile_of(x), tile_of(y)) != kTileFloor) continue;
        const uint8_t kind = roll_mob_kind(w);
        spawn_mob(w, static_cast<uint32_t>(i), x, y, kind, 0);
        at(w.mobs.awake, i) = 1;
        break;
      }
    }
  } else if (config.start_depth != 0) {
    enter_floor(w, config.start_depth);
  } else {
    load_floor_mobs(w, {});
  }
  return w;
}

void push_event(World& w, const GameEvent& e) { w.events.push(e); }

void push_ambush_fx(World& w, uint8_t player, int32_t x, int32_t y) {
  push_event(w, GameEvent{w.tick, x, y, 3, 0, player, 0, FX_AMBUSH});
}

void set_pending_character(World& w, uint64_t slot, std::optional<CharacterBlob> blob) {
  if (slot >= kPlayers) return;  // dropped with the argument
  w.pending_characters[slot] = std::move(blob);
}

uint64_t alive_mob_count(const World& w) {
  uint64_t n = 0;
  for (uint8_t a : w.mobs.alive) n += a;
  return n;
}

DerivedStats player_stats(const World& w, uint8_t p) {
  return derive_stats(at(w.boons, p), at(w.classes, p),
                      stat_sources(at(w.gear, p), at(w.heirs, p), at(w.players, p).bloodrage));
}

int32_t derived_max_hp(const World& w, uint8_t p) { return player_stats(w, p).max_hp; }

void refresh_max_hp(World& w, uint8_t p) {
  PlayerSlot& s = at(w.players, p);
  const int32_t derived = derived_max_hp(w, p);
  if (derived > s.max_hp && !s.downed) s.hp = sat_i32(static_cast<int64_t>(s.hp) + derived - s.max_hp);
  s.max_hp = derived;
  s.hp = std::min(s.hp, s.max_hp);
}

}  // namespace zun
