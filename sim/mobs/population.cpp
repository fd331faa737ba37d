/*
 * Fills mob rows for a single mob, a whole floor and the respawn pass, which finds a place near a
 * player, rolls a kind and hands both to spawn_mob. Random choices come from the Rng passed in, so
 * adding, dropping or moving a draw shifts every later result of that stream. The floor loader
 * draws nothing: its spawn list already carries the side steps.
 */
#include "sim/mobs/population.hpp"

#include <algorithm>

#include "sim/core/check.hpp"
#include "sim/stats/balance.hpp"

namespace zun {

void spawn_mob(MobTable& mobs, Rng& rng, uint32_t slot, int32_t x, int32_t y, uint8_t kind, uint32_t level) {
  check(slot < mobs.len(), "mob row out of range");
  at(MOB_KINDS, kind);  // a kind of 13 or more is fatal
  mobs.x[slot] = x;
  mobs.y[slot] = y;
  mobs.prev_x[slot] = x;
  mobs.prev_y[slot] = y;
  mobs.kind[slot] = kind;
  mobs.hp[slot] = mob_base_hp(kind, floor_scaling(level));
  mobs.alive[slot] = 1;
  mobs.awake[slot] = 0;
  mobs.respawn_tick[slot] = kNoRespawn;
  mobs.cooldown[slot] = 0;
  mobs.windup[slot] = 0;
  mobs.dot_ticks[slot] = 0;
  mobs.chill[slot] = 0;
  mobs.marks[slot] = 0;
  mobs.mark_ticks[slot] = 0;
  mobs.reaction_cooldown[slot] = 0;
  // Made signed before the subtraction, so draws 0, 1, 2 become -1, 0, 1.
  mobs.side_step[slot] = static_cast<int8_t>(static_cast<int32_t>(rng.range(3)) - 1);
  mobs.pack[slot] = kPackNone;
  mobs.elite[slot] = 0;
  mobs.charge[slot] = 0;
  // dot_owner, dot_source, mark_owner and the charge direction are read only while their column is active.
}

uint8_t roll_mob_kind(Rng& rng) {
  const FloorScaling s = floor_scaling(0);
  int64_t sum = 0;
  // Negative weights count as zero here and in the running total below, so the two sums agree.
  // With weights 5, 0, 3 a draw of 5 passes over the first two kinds (5 is not above 5) and lands
  // on the third.
  for (int32_t w : s.kind_weights) sum += std::max(w, 0);
  const int64_t r = rng.range(static_cast<uint32_t>(std::min<int64_t>(sum, UINT32_MAX)));
  int64_t run = 0;
  for (size_t k = 0; k < kMobKindCount; ++k) {
    run += std::max(s.kind_weights[k], 0);
    if (run > r) return static_cast<uint8_t>(k);
  }
  return 0;
}

int32_t floor_mob_hp_scale(uint32_t present_players, uint8_t modifier) {
  // A party factor of 150 under modifier 3 gives 97, as 97.5 truncates.
  const int64_t m = modifier == kModifierBrittleHorde ? 65 : 100;
  return static_cast<int32_t>(static_cast<int64_t>(party_hp_pct(present_players)) * m / 100);
}

// Entry i of the list lands in row i. The objective plan depends on this, since its target rows
// are spawn-list indices that the objective step uses as table rows.
void load_floor_mobs(MobTable& mobs, std::span<const MobSpawn> spawns, uint32_t present_players, uint8_t modifier) {
  const int64_t scale = floor_mob_hp_scale(present_players, modifier);
  const size_t rows = mobs.len();
  if (rows == 0) return;
  std::fill(mobs.alive.begin(), mobs.alive.end(), uint8_t{0});
  std::fill(mobs.awake.begin(), mobs.awake.end(), uint8_t{0});
  std::fill(mobs.respawn_tick.begin(), mobs.respawn_tick.end(), kNoRespawn);
  std::fill(mobs.dot_ticks.begin(), mobs.dot_ticks.end(), uint8_t{0});
  std::fill(mobs.marks.begin(), mobs.marks.end(), uint16_t{0});
  std::fill(mobs.mark_ticks.begin(), mobs.mark_ticks.end(), uint8_t{0});
  std::fill(mobs.reaction_cooldown.begin(), mobs.reaction_cooldown.end(), uint8_t{0});
  std::fill(mobs.pack.begin(), mobs.pack.end(), kPackNone);
  std::fill(mobs.elite.begin(), mobs.elite.end(), uint8_t{0});
  std::fill(mobs.charge.begin(), mobs.charge.end(), uint8_t{0});
  const size_t n = std::min(spawns.size(), rows);
  for (size_t i = 0; i < n; ++i) {
    const MobSpawn& s = spawns[i];
    at(MOB_KINDS, s.kind);  // the spawn plan only makes kinds 0..12
    mobs.x[i] = s.x;
    mobs.prev_x[i] = s.x;
    mobs.y[i] = s.y;
    mobs.prev_y[i] = s.y;
    mobs.kind[i] = s.kind;
    mobs.hp[i] = sat_i32(static_cast<int64_t>(s.hp) * scale / 100);
    mobs.alive[i] = 1;
    mobs.respawn_tick[i] = kNoRespawn;
    mobs.cooldown[i] = 0;
    mobs.side_step[i] = s.side;
    mobs.pack[i] = s.pack;
    mobs.elite[i] = s.elite;
    mobs.windup[i] = 0;
    mobs.chill[i] = 0;
  }
}

void respawn_mobs(MobTable& mobs, Rng& rng, const TileGrid& grid, uint32_t tick, std::span<const Vec2> present) {
  const size_t rows = mobs.len();
  if (present.empty() || rows == 0) return;
  // 2048 units are 8 px, the border kept on each side of the map.
  const int64_t max_x = static_cast<int64_t>(grid.width) * kUnitsPerTile - 2048;
  const int64_t max_y = static_cast<int64_t>(grid.height) * kUnitsPerTile - 2048;
  // Lower bound wins on a map too small for the border: still a defined position.
  auto clamp_to = [](int64_t v, int64_t hi) { return std::max<int64_t>(2048, std::min(v, hi)); };
  for (size_t row = 0; row < rows; ++row) {
    if (mobs.alive[row] != 0 || mobs.respawn_tick[row] > tick) continue;
    const Vec2 p = present[rng.range(static_cast<uint32_t>(present.size()))];
    for (int attempt = 0; attempt < 4; ++attempt) {
      int64_t dx = 0, dy = 0, len2 = 0;
      // Redraws until the vector is longer than 64 and at most 256, which favours no diagonal and
      // keeps d above zero for the division. The number of draws therefore varies.
      do {
        dx = static_cast<int64_t>(rng.range(513)) - 256;
        dy = static_cast<int64_t>(rng.range(513)) - 256;
        len2 = dx * dx + dy * dy;
      } while (len2 < 4097 || len2 > 65536);
      const int64_t d = static_cast<int64_t>(isqrt(static_cast<uint64_t>(len2)));
      const int64_t distance = 380 + static_cast<int64_t>(rng.range(181));
      // dx * 256 / d is a direction about 256 units (1 px) long, so multiplying by a distance in
      // pixels gives units: dx 128, dy 0 at 380 gives 97280. Clamping at the map edge can bring
      // the mob closer than that.
      const int32_t x = static_cast<int32_t>(clamp_to(dx * 256 / d * distance + p.x, max_x));
      const int32_t y = static_cast<int32_t>(clamp_to(dy * 256 / d * distance + p.y, max_y));
      // When all four tries miss, the row keeps its respawn tick and is tried again on the next
      // pass.
      if (grid.tile_at(x, y) != kTileFloor) continue;
      const uint8_t kind = roll_mob_kind(rng);
      spawn_mob(mobs, rng, static_cast<uint32_t>(row), x, y, kind, 0);
      // Must follow spawn_mob, which leaves the row asleep.
      mobs.awake[row] = 1;
      break;
    }
  }
}

std::vector<uint8_t> quest_target_mob_kinds(int64_t level, uint32_t lo, uint32_t hi) {
  std::vector<uint8_t> out;
  for (uint32_t k = lo; k <= hi; ++k) {
    const int32_t min_level = at(MOB_KINDS, k).min_level;
    // The bosses' -1 shuts them out at any level. Level 4 over kinds 0..12 yields 0, 1, 2, 4, 7
    // and 8.
    if (min_level >= 0 && min_level <= level) out.push_back(static_cast<uint8_t>(k));
    if (k == UINT32_MAX) break;
  }
  return out;
}

}  // namespace zun
