/*
 * Runs the cursed chest as a small state machine on the world's Countdown: idle, cursed, spent. A
 * fresh interact press within reach starts the curse, and from the next tick on step_chest sends
 * waves until the deadline, then opens the chest once; nothing here leaves the spent phase. Wave
 * and loot rolls are computed from the seed, the floor and counters held in the world, not from a
 * running generator, so equal state gives equal monsters and items, and renumbering the draws
 * changes both.
 */
#include "sim/events/chest.hpp"

#include <algorithm>

#include "sim/core/input.hpp"
#include "sim/core/rng.hpp"
#include "sim/core/tags.hpp"
#include "sim/items/item.hpp"
#include "sim/loot/loot.hpp"
#include "sim/mobs/world_population.hpp"
#include "sim/objective/objective.hpp"
#include "sim/player/movement.hpp"
#include "sim/secrets/secrets.hpp"
#include "sim/stats/balance.hpp"
#include "sim/world/fx.hpp"
#include "sim/world/world.hpp"

namespace zun {

namespace {

constexpr uint64_t kWaveTag = purpose_tag("chest wave");
constexpr uint64_t kChestLootTag = purpose_tag("chest loot");
constexpr uint32_t kMaxRewardLevel = 999;

void push_fx(World& w, Vec2 at_pt, int32_t a, uint8_t player, uint8_t kind) {
  push_event(w, GameEvent{w.tick, at_pt.x, at_pt.y, a, 0, player, 0, kind});
}

// The first present, standing player who newly pressed interact within reach of the chest.
uint8_t curser(const World& w, Vec2 c) {
  for (uint8_t p = 0; p < kPlayers; ++p) {
    const PlayerSlot& s = w.players[p];
    if (!s.standing() || (w.pressed_buttons[p] & BTN_INTERACT) == 0) continue;
    if (dist2(s.x, s.y, c.x, c.y) <= kChestReach2) return p;
  }
  return kNoPlayer;
}

// One row at or after `from` that is empty and waits for no respawn; the row count when there is none.
size_t free_row(const MobTable& m, size_t from) {
  const size_t n = m.len();
  for (size_t r = from; r < n; ++r)
    if (m.alive[r] == 0 && m.respawn_tick[r] == kNoRespawn) return r;
  return n;
}

void send_wave(World& w, Vec2 c) {
  const FloorScaling sc = floor_scaling(w.floor);
  int64_t sum = 0;
  for (int32_t wt : sc.kind_weights) sum += wt;
  // At least 1, so the draw below has a range. With all weights zero the pick is 0, no running sum
  // passes it and kind 0 stays.
  const uint32_t total = sum <= 0 ? 1u : static_cast<uint32_t>(std::min<int64_t>(sum, UINT32_MAX));
  const int64_t scale = party_hp_pct(present_player_count(w));
  uint64_t s = fold(fold(keyed(w.config.seed, kWaveTag), w.floor), w.countdown.wave);
  const uint32_t count = chest_wave_size(w.floor);
  bool rows_left = true;
  size_t row = 0;
  // Two draws belong to each index, and the step in the loop header also runs on continue, so a
  // mob lost in a wall does not shift the rolls of later ones.
  for (uint32_t i = 0; i < count; ++i, s += 2 * kGamma) {
    row = free_row(w.mobs, row);
    if (row >= w.mobs.len()) {
      rows_left = false;  // the table is full: the wave ends without its event
      break;
    }
    const int64_t pick = range_of(mix(s + kGamma), total);
    uint8_t kind = 0;
    int64_t run = 0;
    for (size_t k = 0; k < sc.kind_weights.size(); ++k) {
      // With weights 5, 3, 2 and a pick of 6 the sums run 5, 8, so kind 1 is the first to pass it.
      run += sc.kind_weights[k];
      if (run > pick) {
        kind = static_cast<uint8_t>(k);
        break;
      }
    }
    // Each wave starts one direction further round; the ninth mob shares the first one's direction
    // but rolls its own radius.
    const Vec2 dir = kDirections[(i + w.countdown.wave) % 8];
    const int64_t radius = kWaveRingMin + static_cast<int64_t>(kUnitsPerPixel) * range_of(mix(s + 2 * kGamma), kWaveRingSpanPx);
    const Vec2 p = slide_move(w.grid, c.x, c.y, static_cast<int32_t>((dir.x * radius) >> 8),
                              static_cast<int32_t>((dir.y * radius) >> 8));
    if (w.grid.tile_at(p.x, p.y) != kTileFloor) continue;  // in a wall: the row stays free for the next mob
    spawn_mob(w, static_cast<uint32_t>(row), p.x, p.y, kind, w.floor);
    // Must follow the spawn, since it scales the hp found in the row: at 150 percent, 40 becomes
    // 60.
    w.mobs.hp[row] = sat_i32(static_cast<int64_t>(w.mobs.hp[row]) * scale / 100);
    w.mobs.awake[row] = 1;
  }
  if (rows_left) push_fx(w, c, kChestWakeRadiusPx, kNoPlayer, FX_WAKE);
  // Counted even when the table was full, so a cut-short wave is not sent again.
  w.countdown.wave = static_cast<uint16_t>(w.countdown.wave + 1);
}

// Within 16 px of the chest's centre on one axis, in whole pixels.
int32_t loot_offset(int32_t tile, uint64_t draw) {
  return sat_i32(static_cast<int64_t>(tile) * kUnitsPerTile - kUnitsPerTile / 2 +
                 256 * static_cast<int64_t>(range_of(draw, 33)));
}

void open_chest(World& w, Vec2 tile, Vec2 c) {
  // Set before the early return: a chest that opens with nobody standing is spent too, without
  // reward and without meeting a curse objective.
  w.countdown.phase = kCountdownSpent;
  bool anyone = false;
  for (const PlayerSlot& s : w.players) anyone = anyone || s.standing();
  push_fx(w, c, anyone ? 1 : 0, kNoPlayer, FX_CHEST_OPEN);
  if (!anyone) return;
  const uint64_t gold = static_cast<uint64_t>(kChestGoldPerFloor) * std::max<uint32_t>(w.floor, 1);
  const uint16_t level = static_cast<uint16_t>(std::min<uint64_t>(static_cast<uint64_t>(w.floor) + 2, kMaxRewardLevel));
  const uint64_t base = fold(keyed(w.config.seed, kChestLootTag), w.floor);
  for (uint8_t q = 0; q < kPlayers; ++q) {
    PlayerSlot& pl = w.players[q];
    if (!pl.present || pl.out) continue;  // a downed player still takes its share
    pl.gold = sat_add_u32(pl.gold, gold);
    const uint64_t h = fold(fold(base, q), w.mapgen_count);
    for (uint64_t k = 0; k < 2; ++k) {
      const uint64_t g = 4 * k;  // item 2 takes the next four draws
      const Item item = Item::make(mix(h + (g + 2) * kGamma), level, reward_rarity(mix(h + (g + 1) * kGamma), w.floor),
                                   kOriginDrop);
      drop_loot(w, q, loot_offset(tile.x, mix(h + (g + 3) * kGamma)), loot_offset(tile.y, mix(h + (g + 4) * kGamma)),
                item);
    }
  }
  if (w.floor_info.objective.kind == OBJ_CURSE) w.objective_state.target_slain = true;
}

}  // namespace

void step_chest(World& w) {
  if (!w.floor_info.chest) return;
  const Vec2 tile = *w.floor_info.chest;
  const Vec2 c{tile_centre(tile.x), tile_centre(tile.y)};
  Countdown& cd = w.countdown;
  if (cd.phase == kCountdownIdle) {
    const uint8_t p = curser(w, c);
    if (p == kNoPlayer) return;
    cd = Countdown{sat_add_u32(w.tick, kCurseTicks), 0, kCountdownCursed};
    push_fx(w, c, static_cast<int32_t>(kCurseTicks), p, FX_CHEST_CURSE);
    return;
  }
  if (cd.phase != kCountdownCursed) return;
  if (w.tick < cd.deadline) {
    // Elapsed ticks of the curse; a deadline from outside bytes may lie further ahead than a curse lasts.
    const int64_t elapsed = static_cast<int64_t>(kCurseTicks) - (static_cast<int64_t>(cd.deadline) - w.tick);
    // Wave n is due n * 60 ticks into the curse: wave 0 on the tick after the press, wave 9 at
    // 540. Wave 10 would need 600, when the chest opens instead. At most one wave goes out per
    // tick, and a negative elapsed time sends none.
    if (elapsed >= static_cast<int64_t>(cd.wave) * kWaveEveryTicks) send_wave(w, c);
  }
  if (w.tick >= cd.deadline) open_chest(w, tile, c);
}

}  // namespace zun
