/*
 * Advances the world one tick by running the numbered phases in a fixed order over one shared
 * World, and holds the phases that manage player slots, button edges and previous positions. A
 * join rebuilds a slot from defaults, then lays a saved character and debug settings over it; a
 * leave returns the slot to defaults. Phases communicate through the World alone, so moving one
 * changes what later phases see. replay_inputs runs the same step over a recorded input list and
 * returns the hash of the final state.
 */
#include "sim/tick/tick.hpp"

#include <algorithm>

#include "sim/bosses/boss.hpp"
#include "sim/boons/abilities.hpp"
#include "sim/boons/boon_ops.hpp"
#include "sim/class/build_ops.hpp"
#include "sim/class/cast.hpp"
#include "sim/class/echo.hpp"
#include "sim/class/zone.hpp"
#include "sim/combat/elements.hpp"
#include "sim/combat/projectiles.hpp"
#include "sim/combat/weapons.hpp"
#include "sim/core/tags.hpp"
#include "sim/fishing/fishing.hpp"
#include "sim/gamble/gamble.hpp"
#include "sim/gear/gear.hpp"
#include "sim/loot/loot.hpp"
#include "sim/mobs/mob_grid.hpp"
#include "sim/mobs/mob_step.hpp"
#include "sim/mobs/world_population.hpp"
#include "sim/objective/objective_step.hpp"
#include "sim/pets/pet.hpp"
#include "sim/player/commands.hpp"
#include "sim/player/downed.hpp"
#include "sim/player/movement.hpp"
#include "sim/portal/floor_flow.hpp"
#include "sim/quest/quest_board.hpp"

namespace zun {

namespace {

// Only the value 1 turns on the respawn phase; other non-zero settings do not.
bool open_field_world(const SimConfig& c) { return c.open_field == 1; }

}  // namespace

// ---- Phase 1: tick start --------------------------------------------------------------------------

void phase_tick_start(World& w) {
  // The counter moves first, so every later phase of this step sees the new number; phase_pastimes
  // compares catch stamps against it.
  w.tick += 1;
  w.hit_counter = 0;
  // The test stops the unsigned counter at 0, where a plain decrement would wrap to 255.
  for (uint8_t& f : w.hit_flash) f = f > 0 ? static_cast<uint8_t>(f - 1) : 0;
  // Positions are saved before any phase moves a mob, so prev_x and prev_y hold where each row
  // stood when the tick began.
  std::copy(w.mobs.x.begin(), w.mobs.x.end(), w.mobs.prev_x.begin());
  std::copy(w.mobs.y.begin(), w.mobs.y.end(), w.mobs.prev_y.begin());
}

// ---- Phase 2: joins and leaves --------------------------------------------------------------------

namespace {

// Shared by join and leave. A leave passes false for reset_relic, so relic_boss_floor survives in
// the empty slot until the next join clears it.
void reset_per_player_tables(World& w, uint8_t p, bool reset_relic) {
  at(w.deepest, p) = 0;
  at(w.revive_guard, p) = 0;
  if (reset_relic) at(w.relic_boss_floor, p) = 0;
  for (MeterTable* m : {&w.meter_dealt, &w.meter_kills, &w.meter_last_dealt, &w.meter_last_kills}) at(*m, p) = {};
  PlayerLoot& loot = w.loot.of(p);
  // Tested before the clear, since afterwards the bag would always look empty.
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
  // Players who fall back to the centre can share the same point.
  return {cx, cy};
}

// Items depend only on the config seed, the slot and the index, so a replay with the same config
// creates the same ones. At most 60 are made.
void debug_loot(World& w, uint8_t p) {
  const uint32_t n = std::min<uint32_t>(w.config.debug_loot, 60);
  const uint64_t k = fold(keyed(w.config.seed, purpose_tag("debug loot")), p);
  const uint32_t base_level = std::max<uint32_t>(w.config.start_depth, 5);
  Stash& stash = w.loot.of(p).stash;
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t seed = mix(k + static_cast<uint64_t>(i + 1) * kGamma);
    // Levels cycle through seven values: start depth 3 gives a base of 5 and levels 5 to 11. The
    // cap keeps the 16-bit cast from wrapping.
    const uint64_t level = std::min<uint64_t>(static_cast<uint64_t>(base_level) + i % 7, UINT16_MAX);
    // A full stash refuses the rest.
    if (!stash.push_back(Item::make(seed, static_cast<uint16_t>(level), static_cast<uint8_t>(i % 5), 0))) break;
  }
  PlayerSlot& s = at(w.players, p);
  // Gold follows the requested count, even when the stash filled up earlier.
  s.gold = sat_add_u32(s.gold, 500ull * n);
  at(w.fame, p) = std::max<uint32_t>(at(w.fame, p), 1400);
  w.loot.bump();
  auto_equip(w, p, false);
  // The first stash items move, in order, to the end of the bag, as many as the bag has room for.
  Bag& bag = w.loot.of(p).bag;
  // Limited by both the bag's free room and the stash size, so neither loop runs past its
  // container.
  const size_t moved = std::min<size_t>(kBagCap - bag.size(), stash.size());
  for (size_t i = 0; i < moved; ++i) bag.push_back(stash[i]);
  // Erasing waits until copying is done, because each erase at the front shifts the indices the
  // copy loop reads.
  for (size_t i = 0; i < moved; ++i) stash.erase(0);
}

// The order matters: defaults first, then the table reset, then the saved character, then debug
// loot. Resetting the tables after the load would wipe the bag, stash, fame, quests and heir perks
// just restored.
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
    // Levels stop at 5, the last index of the boon tables in the stat derivation; maximum HP is
    // refreshed next because the Vigor boon feeds it.
    at(w.boons, p).levels.fill(std::min<uint8_t>(w.config.debug_boons, 5));
    refresh_max_hp(w, p);
  }

  reset_per_player_tables(w, p, true);

  // The pending character leaves its slot at every join; it is used only with the saved-character bit.
  std::optional<CharacterBlob> blob = std::move(at(w.pending_characters, p));
  // Moving from an optional leaves it engaged, so the explicit reset is what empties the slot.
  at(w.pending_characters, p).reset();
  if (bring_saved && blob) {
    // A blob that fails to decode is dropped and the player keeps the fresh character.
    if (auto c = decode_saved_character(*blob)) {
      repair_saved_character(*c);
      load_saved_character(w, p, std::move(*c));
    }
  }
  blob.reset();

  if (w.config.debug_loot != 0) debug_loot(w, p);
  // Runs after the load so that restored experience is already in the slot.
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

// Expects a slot that join has already prepared: the optional class build, glyph board and pet
// overwrite it only when present, while missing fame becomes 0.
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
    // The pet starts on its owner with equal current and previous positions, so it shows no
    // movement from the saved spot.
    pet.x = pet.prev_x = s.x;
    pet.y = pet.prev_y = s.y;
  }
  at(w.fame, p) = c.fame.value_or(0);
  at(w.quest_board_seq, p) = c.quest_board_seq;
  at(w.quests, p) = c.quests;

  // Gear totals, heir perks and the class build must be in place before maximum HP is derived, and
  // current HP copies that result.
  refresh_gear_stats(w, p);
  refresh_build(w, p);
  s.max_hp = derived_max_hp(w, p);
  s.hp = s.max_hp;  // a loaded character starts at full health
}

void phase_joins_leaves(World& w, const TickInput& input) {
  for (uint8_t p = 0; p < kPlayers; ++p) {
    // Acts only when the input bit and the slot disagree, so a bit that stays set does not join
    // again. The saved-character bit matters only on the joining tick.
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
    // An absent player counts as holding nothing, which clears the held state on the tick after
    // joins and leaves are settled.
    const uint16_t held = w.players[p].present ? input.players[p].buttons : 0;
    // Keeps only buttons that went down this tick: holding 0110 after 0011 yields 0100. The old
    // held value must be read before the next line replaces it.
    w.pressed_buttons[p] = static_cast<uint16_t>(held & ~w.held_buttons[p]);
    w.held_buttons[p] = held;
  }
}

// ---- Phase 6: players -----------------------------------------------------------------------------

void phase_players(World& w, const TickInput& input) {
  // All previous positions are saved before any player is stepped.
  for (PlayerSlot& s : w.players) {
    s.prev_x = s.x;
    s.prev_y = s.y;
  }
  phase_step_players(w, input);
}

// ---- Phase 28: pastimes ---------------------------------------------------------------------------

void phase_pastimes(World& w) {
  // Fishing steps before the loop so that this tick's catches count towards quests at once.
  step_fishing(w);
  // Every catch landed this tick is a step of its catcher's fishing quests.
  for (uint8_t p = 0; p < kPlayers; ++p)
    if (w.fishing.last[p].tick == w.tick && w.tick != 0) advance_player_quests(w, p, 4, 0);
  step_gamble(w);
  step_quest_board(w);
}

// ---- The step -------------------------------------------------------------------------------------

void step(World& w, const TickInput& input) {
  // Tick start must precede movement, and joins must precede buttons, which read the present flag.
  // Echo replay runs three times, with a different argument after weapons, casts and zones.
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

// An empty input list returns the hash of the newly created world.
uint64_t replay_inputs(const SimConfig& config, std::span<const TickInput> inputs) {
  World w = create(config);
  for (const TickInput& in : inputs) step(w, in);
  return state_hash(w);
}

}  // namespace zun
