/*
 * Moves the party between the town, the dungeon floors and the one held floor. Each tick
 * phase_floor_flow lets the stairs, portal, chest and hold steps run in turn, and the dwell
 * counters here grow only while every standing player is gathered at the place. A full counter
 * changes the floor or, at the seal spot, settles the run. Floor changes set w.floor before
 * rebuild_map, since the map derives from the seed and that number, then place the party and level
 * previous positions with current ones. phase_wipe_check is the separate way home once everyone is
 * down.
 */
#include "sim/portal/floor_flow.hpp"

#include <algorithm>
#include <utility>

#include "sim/boons/boon_ops.hpp"
#include "sim/class/build_ops.hpp"
#include "sim/core/tags.hpp"
#include "sim/fame/fame_grant.hpp"
#include "sim/fame/fame.hpp"
#include "sim/floor/spawn_plan.hpp"
#include "sim/glyphs/glyph_world.hpp"
#include "sim/mobs/world_population.hpp"
#include "sim/objective/place_objective.hpp"
#include "sim/loot/loot.hpp"
#include "sim/events/chest.hpp"
#include "sim/class/zone.hpp"
#include "sim/secrets/secrets.hpp"
#include "sim/quest/quest_board.hpp"

namespace zun {

namespace {

bool open_field(const World& w) { return w.config.open_field == 1; }

// At least one standing player, and every standing player passes the test.
template <typename Test>
bool party_gathered(const World& w, Test test) {
  // Slots that are not standing are skipped, so a downed player cannot block the others; this flag
  // keeps a party with nobody standing from counting as gathered.
  bool any = false;
  for (const PlayerSlot& s : w.players) {
    if (!s.standing()) continue;
    if (!test(s)) return false;
    any = true;
  }
  return any;
}

void place_party(World& w, TileXY t, int32_t px) {
  for (uint8_t p = 0; p < kPlayers; ++p) {
    PlayerSlot& s = w.players[p];
    if (!s.present) continue;
    const Vec2 at_point = arrival_point(w.grid, t, p, px);
    // The previous position is set along with the current one, so the jump across maps does not
    // look like one tick of movement.
    s.x = s.prev_x = at_point.x;
    s.y = s.prev_y = at_point.y;
  }
}

// Copies without resizing, so prev_x and prev_y must already be at least as long as x and y.
void settle_mob_positions(World& w) {
  std::copy(w.mobs.x.begin(), w.mobs.x.end(), w.mobs.prev_x.begin());
  std::copy(w.mobs.y.begin(), w.mobs.y.end(), w.mobs.prev_y.begin());
}

void fresh_projectiles(World& w) {
  w.bolts = BoltTable::make();
  w.spits = TacticsState{};
}

// Leaving or coming back to a held floor: the boss keeps its health and phase but nothing in flight.
void pause_boss(BossState& b) {
  b.hazards = {};
  b.move = 0;
  b.move_timer = 0;
  b.move_tick = 0;
  b.cooldown = kBossCooldownAfterLeave;
}

void stand_everyone_up(World& w) {
  for (PlayerSlot& s : w.players) {
    if (!s.present) continue;
    s.downed = false;
    s.out = false;
    s.hp = s.max_hp;
    s.revive_ticks = 0;
  }
  w.wipe_deadline = 0;
}

void step_stairs(World& w) {
  // On a dungeon floor the exit stays shut until the objective is done; the town and the open
  // field have no such condition. A negative exit.x means there is no exit to stand at.
  const bool usable = w.floor == 0 || open_field(w) || w.objective_state.done;
  const TileXY exit = w.exit_tile;
  if (usable && exit.x >= 0 && party_gathered(w, [&](const PlayerSlot& s) { return stands_at(s.x, s.y, exit); }))
    w.stairs_dwell += 1;
  else
    w.stairs_dwell = 0;
  // The counter is not cleared here because both ways out end in enter_floor or return_to_hold,
  // which zero it.
  if (w.stairs_dwell < kStairsTicks) return;
  // Without a hold the town's stairs go through next_floor to floor 1; with one they lead back to
  // the held floor.
  if (w.floor != 0 || !w.held)
    next_floor(w);
  else
    return_to_hold(w);
}

void step_portal(World& w) {
  const TileXY portal = w.portal_tile;
  if (w.floor != 0 && portal.x >= 0 &&
      party_gathered(w, [&](const PlayerSlot& s) { return stands_at(s.x, s.y, portal); })) {
    w.portal_dwell += 1;
    if (w.portal_dwell >= kPortalTicks) portal_to_town(w);
  } else {
    w.portal_dwell = 0;
  }
}

void step_dive_pads(World& w) {
  const std::array<uint32_t, 3> choices = portal_floor_choices(w);
  for (uint8_t k = 0; k < kDivePads.size(); ++k) {
    // A zero is an unfilled choice; entering it would mean the town.
    if (choices[k] == 0) continue;
    const TownPlace& pad = kDivePads[k];
    if (!party_gathered(w, [&](const PlayerSlot& s) { return stands_on(s.x, s.y, pad); })) continue;
    // All three pads share one counter, and pad_index says whose it is. Stepping from one pad to
    // another restarts the count at 1, so ticks gathered on the first pad never pay for the
    // second.
    if (w.pad_index == k) {
      w.pad_ticks += 1;
      if (w.pad_ticks >= kPadTicks) {
        w.pad_ticks = 0;
        enter_floor(w, choices[k]);
      }
    } else {
      w.pad_index = k;
      w.pad_ticks = 1;
    }
    return;
  }
  // Reached only when no offered pad holds the whole party, so the ticks on a pad have to be
  // consecutive.
  w.pad_ticks = 0;
}

void step_hold(World& w) {
  // This branch returns before the dive pads, so while a hold exists they do nothing: the party
  // goes back, seals the hold or lets it expire first. Expiry is tested before the floor, so it
  // applies wherever the party is.
  if (w.held) {
    if (w.tick >= w.held->expiry) {
      settle_run_loot(w);
    } else if (w.floor == 0) {
      w.pad_ticks = 0;
      if (party_gathered(w, [](const PlayerSlot& s) { return stands_on(s.x, s.y, kSealSpot); })) {
        w.seal_ticks += 1;
        if (w.seal_ticks >= kSealTicks) settle_run_loot(w);
      } else {
        w.seal_ticks = 0;
      }
    } else {
      w.seal_ticks = 0;
      w.pad_ticks = 0;
    }
    return;
  }
  w.seal_ticks = 0;
  if (w.floor != 0) {
    w.pad_ticks = 0;
    return;
  }
  step_dive_pads(w);  // also in the open field, whose floor is 0
}

}  // namespace

Vec2 arrival_point(const TileGrid& grid, TileXY t, uint8_t p, int32_t px) {
  const int32_t cx = tile_centre(t.x), cy = tile_centre(t.y);
  const Vec2 d = at(kDirections, p);
  const int32_t x = cx + d.x * px, y = cy + d.y * px;
  if (grid.tile_at(x, y) == kTileFloor) return {x, y};
  return {cx, cy};
}

// The result depends only on seed, player and count, so replaying a run gives the same glyph.
// Offsets of one and two kGamma give the tier and the glyph value separate rolls. Of the 1000
// values of r, 0 to 59 give tier 2, 60 to 349 tier 1 and the remaining 650 tier 3.
Glyph descent_glyph(uint64_t seed, uint8_t p, uint32_t c) {
  const uint64_t h = fold(fold(keyed(seed, purpose_tag("descent glyph")), p), c);
  const uint64_t r = mix(h + kGamma) % 1000;
  const uint8_t tier = r < 60 ? 2 : r < 350 ? 1 : 3;
  return Glyph::make(static_cast<uint32_t>(mix(h + 2 * kGamma)), tier);
}

MapPieces map_pieces(uint64_t seed, uint32_t floor, size_t rows) {
  FloorPlan plan = generate_floor(seed, floor);
  FloorSpawns spawns = plan_floor_spawns(plan, rows);
  MapPieces m;
  m.info = floor_info_of(plan, spawns);
  m.info.objective = place_objective(plan, spawns.packs, spawns.spawns);
  m.spawn = {plan.spawn.x, plan.spawn.y};
  m.exit = {plan.exit.x, plan.exit.y};
  const Vec2 portal = portal_tile_of(plan);
  m.portal = {portal.x, portal.y};
  // The grid is moved out only after place_objective and portal_tile_of have used the plan, which
  // is incomplete from here on.
  m.grid = std::move(plan.grid);
  m.spawns = std::move(spawns.spawns);
  return m;
}

// Reads w.floor and the row count of w.mobs, so callers set the floor first. It leaves the mob
// rows alone: enter_floor loads the returned spawns, while the two hold transitions ignore them.
std::vector<MobSpawn> rebuild_map(World& w) {
  MapPieces m = map_pieces(w.config.seed, w.floor, w.mobs.len());
  w.floor_info = std::move(m.info);
  w.grid = std::move(m.grid);
  w.spawn_tile = m.spawn;
  w.exit_tile = m.exit;
  w.portal_tile = m.portal;
  // Comes before FlowField::make, so the flow field is built from the grid as this call leaves it.
  reopen_secrets(w);
  w.flow = FlowField::make(w.grid);
  // Both sides are widened before multiplying, so the product is not computed in 32 bits.
  const uint64_t cells = static_cast<uint64_t>(w.grid.width) * static_cast<uint64_t>(w.grid.height);
  w.mob_grid = MobGrid::sized(cells, w.mobs.len());
  return std::move(m.spawns);
}

void enter_floor(World& w, uint32_t n) {
  // 1. The floor; the town gives up the hold and ends the run.
  const uint32_t old = w.floor;
  w.floor = n;
  if (n == 0) settle_run_loot(w);
  // 2-5. What belonged to the floor left behind.
  for (PlayerSlot& s : w.players) s.ally_revive_used = false;
  fresh_projectiles(w);
  w.countdown = Countdown{};
  w.floor_start_kills = w.kill_count;
  w.objective_state.reset(w.kill_count);
  w.secret_stages = {};
  w.boss = BossState{};
  // 6. Owners with room pick up their drops; the rest is lost.
  collect_floor_loot(w);
  // 7-10. The new map and its monsters, the party at its spawn.
  w.mapgen_count += 1;
  const std::vector<MobSpawn> spawns = rebuild_map(w);
  load_floor_mobs(w, spawns);
  place_party(w, w.spawn_tile, kArrivalSpawnPx);
  settle_mob_positions(w);
  // 11-12.
  if (n != 0) {
    regroup_minions(w);
  } else {
    w.zones.clear();
    w.echoes.clear();
  }
  w.stairs_dwell = 0;
  w.flow.invalidate();
  // 13. Deepest floors and the fame of every floor newly reached.
  for (uint8_t p = 0; p < kPlayers; ++p) {
    if (!w.players[p].present) continue;
    const uint32_t d = w.deepest[p];
    // The record never drops, so a return to town or a dive to a known floor earns no fame.
    const uint32_t reached = std::max(d, n);
    w.deepest[p] = reached;
    // The build is refreshed only when the record crosses a multiple of 4: going from 3 to 4 does
    // it, from 4 to 5 does not.
    if (reached / 4 != d / 4) refresh_build(w, p);
    if (reached > d && !open_field(w))
      grant_fame(w, p, floor_fame(d, reached), kFameReasonFloor);
  }
  // 14. A checkpoint floor gives a boon reroll.
  if (!open_field(w) && n % 5 == 3)
    for (uint8_t p = 0; p < kPlayers; ++p)
      if (w.players[p].present)
        w.boons[p].rerolls = static_cast<uint8_t>(std::min<uint32_t>(w.boons[p].rerolls + 1u, kMaxRerolls));
  // 15. The town stands everyone up.
  if (n == 0) stand_everyone_up(w);
  // 16-17.
  grant_level_boons(w);
  quest_floor_change(w, old, n);
}

void next_floor(World& w) {
  // Floors count only when left by the stairs; the portal, the dive pads and the step out of town
  // do not come through this block.
  if (w.floor != 0 && !open_field(w)) {
    for (uint8_t p = 0; p < kPlayers; ++p) {
      const PlayerSlot& s = w.players[p];
      if (!s.present || s.out) continue;  // a downed player counts the floor
      ClassBuild& b = w.classes[p];
      b.floors = b.floors == UINT32_MAX ? UINT32_MAX : b.floors + 1;
      const uint32_t c = b.floors;
      // Every fifth floor earns a point and every tenth a glyph as well, so c = 10 gives both.
      if (c % 5 == 0) {
        b.earned = b.earned == UINT16_MAX ? UINT16_MAX : static_cast<uint16_t>(b.earned + 1);
        const int32_t unspent = std::max<int32_t>(0, static_cast<int32_t>(b.earned) - b.spent_points());
        // Sent before enter_floor, while s.x and s.y are still on the old floor.
        push_event(w, GameEvent{w.tick, s.x, s.y, unspent, 0, p, 0, FX_SKILL_POINT});
      }
      if (c % 10 == 0) give_glyph(w, p, descent_glyph(w.config.seed, p, c));
    }
  }
  // Saturates, because wrapping to 0 would send the party to the town.
  enter_floor(w, w.floor == UINT32_MAX ? UINT32_MAX : w.floor + 1);
}

// Unlike enter_floor with 0, this does not settle the run: boons and meters carry on until the
// hold is given up.
void portal_to_town(World& w) {
  // 1-2. Keep the floor; a running curse stops.
  w.held = HeldFloor{w.mobs, w.floor, w.tick + kHoldTicks};
  if (w.countdown.phase == kCountdownCursed)
    w.countdown.phase = w.floor_info.objective.kind == OBJ_CURSE ? kCountdownIdle : kCountdownSpent;
  // 3-6.
  w.floor = 0;
  fresh_projectiles(w);
  pause_boss(w.boss);
  w.loot.held = w.loot.ground;
  w.loot.ground = GroundLoot::make();
  // 7. The town, with the live rows kept but dead.
  rebuild_map(w);
  // w.mobs still has the rows of the floor just left, and they must not act in town. The copy in
  // w.held was taken earlier, so its monsters keep their state.
  std::fill(w.mobs.alive.begin(), w.mobs.alive.end(), uint8_t{0});
  // 8-11.
  place_party(w, w.spawn_tile, kArrivalSpawnPx);
  settle_mob_positions(w);
  w.stairs_dwell = 0;
  w.flow.invalidate();
  regroup_minions(w);
  w.portal_dwell = 0;
  stand_everyone_up(w);
}

void return_to_hold(World& w) {
  check(w.held.has_value(), "return to a hold that is not there");
  // 1-3. The floor regenerates from the seed; its monsters are the ones left behind.
  HeldFloor held = std::move(*w.held);
  // The contents were moved to a local first; resetting before that would destroy the monsters
  // about to be restored.
  w.held.reset();
  w.floor = held.floor;
  fresh_projectiles(w);
  pause_boss(w.boss);
  rebuild_map(w);
  w.mobs = std::move(held.mobs);
  // 4.
  if (w.loot.held) {
    w.loot.ground = *w.loot.held;
    w.loot.held.reset();
  }
  // 5-7.
  place_party(w, w.portal_tile, kArrivalPortalPx);
  settle_mob_positions(w);
  w.stairs_dwell = 0;
  w.flow.invalidate();
  regroup_minions(w);
  // The maximum keeps a longer guard that is already running.
  for (uint8_t p = 0; p < kPlayers; ++p)
    if (w.players[p].present) w.revive_guard[p] = std::max(w.revive_guard[p], sat_add_u32(w.tick, kReturnGuardTicks));
}

// Also runs without a hold, when enter_floor brings the party to town. Boons are reset before
// refresh_max_hp so that it works from the fresh state, and the meters are saved before they are
// cleared.
void settle_run_loot(World& w) {
  w.held.reset();
  settle_held_loot(w);
  w.seal_ticks = 0;
  for (uint8_t p = 0; p < kPlayers; ++p) {
    w.boons[p] = BoonState::fresh();
    refresh_max_hp(w, p);
  }
  w.meter_last_dealt = w.meter_dealt;
  w.meter_last_kills = w.meter_kills;
  w.meter_dealt = {};
  w.meter_kills = {};
}

uint32_t party_depth_limit(const World& w) {
  bool any = false;
  uint32_t low = 0;
  for (uint8_t p = 0; p < kPlayers; ++p) {
    if (!w.players[p].present) continue;
    // The first present player seeds the minimum; comparing with the initial 0 would pin it there.
    low = any ? std::min(low, w.deepest[p]) : w.deepest[p];
    any = true;
  }
  return low;
}

// With a limit of 14 the search starts at 13 and finds 13, 8, 3, returned as 3, 8, 13. With a
// limit of 9 it finds 8 and 3, returned as 3, 8, 0. Limits below 3 return early, since limit - 3
// would wrap.
std::array<uint32_t, 3> portal_floor_choices(const World& w) {
  const uint32_t limit = party_depth_limit(w);
  std::array<uint32_t, 3> out{};
  if (limit < 3) return out;
  // The checkpoints are 3, 8, 13, ...: start at the highest not above the limit and step down by 5,
  // so a deep party costs nothing.
  uint32_t n = limit - (limit - 3) % 5;
  size_t count = 0;
  std::array<uint32_t, 3> found{};
  while (count < 3) {
    found[count++] = n;
    // Below 8 there is no lower checkpoint, and subtracting 5 from 3 would wrap.
    if (n < 8) break;
    n -= 5;
  }
  for (size_t i = 0; i < count; ++i) out[i] = found[count - 1 - i];
  return out;
}

// Each step reads w.floor afresh, so a change made by the stairs is already seen by the portal and
// hold steps in the same tick.
void phase_floor_flow(World& w) {
  step_stairs(w);
  step_portal(w);
  step_chest(w);
  step_hold(w);
}

void phase_wipe_check(World& w) {
  bool any = false, all_down = true, all_out = true;
  for (const PlayerSlot& s : w.players) {
    if (!s.present) continue;
    any = true;
    all_down = all_down && s.downed;
    all_out = all_out && s.out;
  }
  // With nobody present the loop leaves all_down true; this keeps an empty world from wiping.
  all_down = any && all_down;
  // One player getting up clears the deadline, so the next time everyone is down the full count
  // starts again.
  if (open_field(w) || w.floor == 0 || !all_down) {
    w.wipe_deadline = 0;
    return;
  }
  // Zero means no deadline is set, so it is taken once: all down at tick 1000 gives 1300. If
  // everyone is out, the wipe does not wait for it.
  if (w.wipe_deadline == 0) w.wipe_deadline = sat_add_u32(w.tick, kBleedOutTicks);
  if (!all_out && w.tick < w.wipe_deadline) return;
  w.wipes += 1;
  // Has to precede enter_floor, where collect_floor_loot lets owners pick up their drops.
  for (uint8_t p = 0; p < kPlayers; ++p) {
    PlayerLoot& pl = w.loot.of(p);
    if (!pl.bag.empty()) {
      pl.bag.clear();
      w.loot.bump();
    }
    w.loot.ground.free_owner(p);
  }
  enter_floor(w, 0);
}

}  // namespace zun
