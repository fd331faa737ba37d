#include "sim/boons/boon_ops.hpp"
#include "sim/class/build_ops.hpp"
#include "sim/world/world.hpp"

#include <algorithm>

#include "sim/core/tags.hpp"
#include "sim/floor/open_field.hpp"
#include "sim/gear/gear.hpp"
#include "sim/objective/place_objective.hpp"
#include "sim/mobs/world_population.hpp"
#include "sim/world/seams.hpp"

namespace zun {

namespace {

constexpr int64_t kScatterMinDist2 = 4096000000;  // 250 px from the map centre, squared units
constexpr uint32_t kScatterTries = 16;

bool open_field_world(const SimConfig& c) { return c.open_field == 1; }

void reset_per_player_tables(World& w, uint8_t p, bool reset_relic);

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

// ---- Phase 1: tick start --------------------------------------------------------------------------

void phase_tick_start(World& w) {
  w.tick += 1;
  w.hit_counter = 0;
  for (uint8_t& f : w.hit_flash) f = f > 0 ? static_cast<uint8_t>(f - 1) : 0;
  std::copy(w.mobs.x.begin(), w.mobs.x.end(), w.mobs.prev_x.begin());
  std::copy(w.mobs.y.begin(), w.mobs.y.end(), w.mobs.prev_y.begin());
}

// ---- Phase 2: joins and leaves --------------------------------------------------------------------

namespace {

void reset_per_player_tables(World& w, uint8_t p, bool reset_relic) {
  at(w.deepest, p) = 0;
  at(w.revive_guard, p) = 0;
  if (reset_relic) at(w.relic_boss_floor, p) = 0;
  for (MeterTable* m : {&w.meter_dealt, &w.meter_kills, &w.meter_last_dealt, &w.meter_last_kills}) at(*m, p) = {};
  PlayerLoot& loot = w.loot.of(p);
  if (!loot.bag.empty()) w.loot.bump();
  loot.bag.clear();
  // Loot left for the slot's previous player must not pass to the next one.
  w.loot.ground.free_owner(p);
  if (w.loot.held) w.loot.held->free_owner(p);
  loot.stash.clear();
  loot.dry_kills = 0;
  loot.last_command = 0;
  loot.loot_filter = 0;
  loot.equipment = {};
  at(w.gear, p) = GearStats{};
  at(w.fame, p) = 0;
  at(w.quests, p) = QuestList{};
  at(w.quest_board_seq, p) = 0;
  at(w.heirs, p) = HeirPerks{};
}

// Slot p's spawn point: 12 px from the spawn tile's centre along direction p, or the centre when that
// point's tile is not free.
Vec2 join_point(const World& w, uint8_t p) {
  const int32_t cx = tile_centre(w.spawn_tile.x), cy = tile_centre(w.spawn_tile.y);
  const Vec2 d = at(kDirections, p);
  const int32_t x = cx + d.x * 12, y = cy + d.y * 12;
  // Truncating division, as every tile lookup of a unit position does.
  if (w.grid.tile(x / kUnitsPerTile, y / kUnitsPerTile) == kTileFloor) return {x, y};
  return {cx, cy};
}

void debug_loot(World& w, uint8_t p) {
  const uint32_t n = std::min<uint32_t>(w.config.debug_loot, 60);
  const uint64_t k = fold(keyed(w.config.seed, purpose_tag("debug loot")), p);
  const uint32_t base_level = std::max<uint32_t>(w.config.start_depth, 5);
  Stash& stash = w.loot.of(p).stash;
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t seed = mix(k + static_cast<uint64_t>(i + 1) * kGamma);
    const uint64_t level = std::min<uint64_t>(static_cast<uint64_t>(base_level) + i % 7, UINT16_MAX);
    // A full stash refuses the rest.
    if (!stash.push_back(Item::make(seed, static_cast<uint16_t>(level), static_cast<uint8_t>(i % 5), 0))) break;
  }
  PlayerSlot& s = at(w.players, p);
  s.gold = sat_add_u32(s.gold, 500ull * n);
  at(w.fame, p) = std::max<uint32_t>(at(w.fame, p), 1400);
  w.loot.bump();
  auto_equip(w, p, false);
  // The first stash items move, in order, to the end of the bag, as many as the bag has room for.
  Bag& bag = w.loot.of(p).bag;
  const size_t moved = std::min<size_t>(kBagCap - bag.size(), stash.size());
  for (size_t i = 0; i < moved; ++i) bag.push_back(stash[i]);
  for (size_t i = 0; i < moved; ++i) stash.erase(0);
}

void join(World& w, uint8_t p, bool bring_saved) {
  const Vec2 at_point = join_point(w, p);
  PlayerSlot& s = at(w.players, p);
  s = PlayerSlot{};
  s.x = s.prev_x = at_point.x;
  s.y = s.prev_y = at_point.y;
  s.hp = s.max_hp = 100;
  s.aim_x = 127;
  s.dodge_charges = 2;
  s.present = true;

  at(w.classes, p) = ClassBuild::fresh();
  at(w.boons, p) = BoonState::fresh();
  at(w.glyph_boards, p) = GlyphBoard::make();

  s.reset_class();
  refresh_build(w, p);

  if (w.config.debug_boons != 0) {
    at(w.boons, p).levels.fill(std::min<uint8_t>(w.config.debug_boons, 5));
    refresh_max_hp(w, p);
  }

  reset_per_player_tables(w, p, true);

  // The pending character leaves its slot at every join; it is used only with the saved-character bit.
  std::optional<CharacterBlob> blob = std::move(at(w.pending_characters, p));
  at(w.pending_characters, p).reset();
  if (bring_saved && blob) {
    if (auto c = decode_saved_character(*blob)) {
      repair_saved_character(*c);
      load_saved_character(w, p, std::move(*c));
    }
  }
  blob.reset();

  if (w.config.debug_loot != 0) debug_loot(w, p);
  grant_level_boons(w);
}

void leave(World& w, uint8_t p) {
  at(w.players, p) = PlayerSlot{};
  at(w.heirs, p) = HeirPerks{};
  at(w.classes, p) = ClassBuild::fresh();
  at(w.boons, p) = BoonState::fresh();
  at(w.glyph_boards, p) = GlyphBoard::make();
  reset_per_player_tables(w, p, false);
}

}  // namespace

void load_saved_character(World& w, uint8_t p, SavedCharacter c) {
  PlayerSlot& s = at(w.players, p);
  s.xp = c.xp;
  s.gold = c.gold;
  s.kills = c.kills;
  at(w.deepest, p) = c.deepest;
  w.loot.of(p).loot_filter = c.loot_filter;
  at(w.heirs, p) = c.heir;
  at(w.relic_boss_floor, p) = c.relic_boss_floor;
  w.loot.of(p).bag = c.bag;
  w.loot.of(p).stash = c.stash;
  w.loot.of(p).equipment = c.equipment;
  w.loot.bump();
  if (c.class_build) at(w.classes, p) = *c.class_build;
  if (c.glyph_board) {
    at(w.glyph_boards, p) = std::move(*c.glyph_board);
    at(w.glyph_boards, p).selected = kNoGlyph;
  }
  if (c.pet) {
    Pet& pet = at(w.pets, p);
    pet = *c.pet;
    pet.x = pet.prev_x = s.x;
    pet.y = pet.prev_y = s.y;
  }
  at(w.fame, p) = c.fame.value_or(0);
  at(w.quest_board_seq, p) = c.quest_board_seq;
  at(w.quests, p) = c.quests;

  refresh_gear_stats(w, p);
  refresh_build(w, p);
  s.max_hp = derived_max_hp(w, p);
  s.hp = s.max_hp;  // a loaded character starts at full health
}

void phase_joins_leaves(World& w, const TickInput& input) {
  for (uint8_t p = 0; p < kPlayers; ++p) {
    const bool bit = (input.presence >> p) & 1u;
    const bool present = w.players[p].present;
    if (bit && !present)
      join(w, p, (input.saved_characters >> p) & 1u);
    else if (!bit && present)
      leave(w, p);
  }
}

// ---- Phase 3: buttons -----------------------------------------------------------------------------

void phase_buttons(World& w, const TickInput& input) {
  for (size_t p = 0; p < kPlayers; ++p) {
    const uint16_t held = w.players[p].present ? input.players[p].buttons : 0;
    w.pressed_buttons[p] = static_cast<uint16_t>(held & ~w.held_buttons[p]);
    w.held_buttons[p] = held;
  }
}

// ---- Phase 6: players -----------------------------------------------------------------------------

void phase_players(World& w, const TickInput& input) {
  for (PlayerSlot& s : w.players) {
    s.prev_x = s.x;
    s.prev_y = s.y;
  }
  phase_step_players(w, input);
}

// ---- The step -------------------------------------------------------------------------------------

void step(World& w, const TickInput& input) {
  phase_tick_start(w);               // 1
  phase_joins_leaves(w, input);      // 2
  phase_buttons(w, input);           // 3
  phase_commands(w, input);          // 4
  phase_boon_picks(w, input);        // 5
  phase_players(w, input);           // 6
  phase_flow_and_mob_grid(w);        // 7
  phase_weapons(w);                  // 8
  phase_echo_replay(w, 1);           // 9
  phase_casts(w);                    // 10
  phase_echo_replay(w, 2);           // 11
  phase_mobs(w);                     // 12
  phase_bolts(w);                    // 13
  phase_spits(w);                    // 14
  phase_boss(w);                     // 15
  phase_bees_and_fairy(w);           // 16
  phase_boon_casts(w);               // 17
  phase_zones(w);                    // 18
  phase_echo_replay(w, 3);           // 19
  phase_countdowns(w);               // 20
  phase_band_bursts(w);              // 21
  phase_wake(w);                     // 22
  phase_loot_pickup(w);              // 23
  phase_pets(w);                     // 24
  if (open_field_world(w.config)) phase_respawn(w);  // 25
  phase_objective(w);                // 26
  phase_floor_flow(w);               // 27
  phase_pastimes(w);                 // 28
  phase_downed(w);                   // 29
  phase_wipe_check(w);               // 30
}

uint64_t replay_inputs(const SimConfig& config, std::span<const TickInput> inputs) {
  World w = create(config);
  for (const TickInput& in : inputs) step(w, in);
  return state_hash(w);
}

}  // namespace zun
