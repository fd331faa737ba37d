// Casting and the zones must not allocate once a world is running: a counting global allocator checks
// a crowd of casters of every class working through every skill and rune among hundreds of awake mobs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "sim/class/build_ops.hpp"
#include "sim/class/class_tables.hpp"
#include "sim/class/skill_lists.hpp"
#include "sim/tick/tick.hpp"
#include "sim/world/world.hpp"

#include "alloc_counter.hpp"

namespace zun {
namespace {

constexpr uint32_t kWarmup = 60;
constexpr uint32_t kCounted = 360;
constexpr uint32_t kPhaseTicks = 40;  // one bar layout and rune form per phase

// Two players of each class; phase k puts all of the class's actives on the pair's eight bar slots (with
// repeats) in rune form k % 3, rotated by k / 3 so slots and skills pair up differently.
void set_bars(World& w, uint32_t phase, const std::array<std::vector<uint8_t>, 3>& actives) {
  for (uint8_t p = 0; p < kPlayers; ++p) {
    PlayerSlot& s = w.players[p];
    ClassBuild& b = w.classes[p];
    const std::vector<uint8_t>& list = actives[s.class_id - 1];
    const size_t pair = p / 3;  // slots 0..2 and 3..5 hold one class each
    for (size_t j = 0; j < 4; ++j) {
      const uint8_t skill = list[(phase / 3 + pair * 4 + j) % list.size()];
      s.bar[j] = skill;
      b.learned |= uint64_t{1} << skill;
      b.runes[skill] = static_cast<uint8_t>(phase % 3);
    }
  }
}

// Keeps the casters up and ready, so every press casts.
void ready_players(World& w) {
  for (PlayerSlot& s : w.players) {
    s.hp = s.max_hp;
    s.resource = 10000;
    s.cooldowns = {};
  }
}

TEST(CastAllocation, CastsAndZonesRunWithoutAllocating) {
  SimConfig c;
  c.obstacles = 20;
  c.mob_count = 400;
  c.seed = 11;
  c.width_px = 2048;
  c.height_px = 2048;
  c.open_field = 1;
  World w = create(c);
  TickInput in;
  in.presence = 0x3F;
  step(w, in);  // the joins may allocate
  apply_test_builds(w, 0);

  std::array<std::vector<uint8_t>, 3> actives;
  for (uint8_t cls = 1; cls <= 3; ++cls) actives[cls - 1] = class_valid_skill_ids({}, kClasses[cls - 1].schools);
  for (uint8_t p = 0; p < kPlayers; ++p) ASSERT_EQ(w.players[p].class_id, 1 + p % 3);

  // Gather the crowd around the casters, awake.
  const int32_t cx = w.players[0].x, cy = w.players[0].y;
  for (uint32_t m = 0; m < w.mobs.len(); ++m) {
    const Vec2 d = kDirections[m % kDirections.size()];
    const int32_t reach = static_cast<int32_t>(40 + (m * 7) % 260);
    w.mobs.x[m] = cx + d.x * reach;
    w.mobs.y[m] = cy + d.y * reach;
    w.mobs.awake[m] = 1;
  }

  std::array<std::array<bool, 3>, kSkillCount> seen{};  // [skill][rune] cast in the counted ticks
  uint64_t kills = 0, before = 0, awake_low = w.mobs.len();
  for (uint32_t t = 0; t < kWarmup + kCounted; ++t) {
    if (t == kWarmup) before = alloc_counter::count.load();
    if (t % kPhaseTicks == 0) set_bars(w, t / kPhaseTicks, actives);
    ready_players(w);
    for (uint8_t p = 0; p < kPlayers; ++p) {
      PlayerInput& pi = in.players[p];
      pi.buttons = 0;
      for (uint32_t j = 0; j < 4; ++j)
        if ((t + j + p) % 3 == 0) pi.buttons = static_cast<uint16_t>(pi.buttons | (BTN_SKILL_1 << j));
      const Vec2 aim = kDirections[(t / 5 + p) % kDirections.size()];
      pi.aim_x = static_cast<int8_t>(aim.x * 7 / 256);
      pi.aim_y = static_cast<int8_t>(aim.y * 7 / 256);
    }
    const uint64_t alive_before = alive_mob_count(w);
    step(w, in);
    const uint64_t alive_after = alive_mob_count(w);
    if (t < kWarmup) continue;
    if (alive_after < alive_before) kills += alive_before - alive_after;
    uint64_t awake = 0;
    for (uint32_t m = 0; m < w.mobs.len(); ++m) awake += w.mobs.alive[m] != 0 && w.mobs.awake[m] != 0;
    awake_low = std::min(awake_low, awake);
    for (size_t i = 0; i < w.events.size(); ++i) {
      const GameEvent& e = w.events[i];
      if (e.kind == FX_CAST && e.tick == w.tick && e.aux < kSkillCount && e.a >= 0 && e.a < 3)
        seen[e.aux][static_cast<size_t>(e.a)] = true;
    }
  }
  EXPECT_EQ(alloc_counter::count.load() - before, 0u);
  EXPECT_EQ(w.scratch.depth, 0u);  // every search gave its rows back

  // The run did what it claims: every active of every class in every rune form, kills, a busy crowd.
  for (const std::vector<uint8_t>& list : actives)
    for (uint8_t s : list)
      for (size_t r = 0; r < 3; ++r) EXPECT_TRUE(seen[s][r]) << "skill " << int(s) << " rune " << r;
  EXPECT_GT(kills, 0u);
  EXPECT_GE(awake_low, 100u);
}

}  // namespace
}  // namespace zun
