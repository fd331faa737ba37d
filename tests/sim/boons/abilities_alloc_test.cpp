// The boon abilities must not allocate in a running world: a counting global allocator checks it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "sim/boons/abilities.hpp"
#include "sim/tick/tick.hpp"
#include "sim/world/world.hpp"

#include "alloc_counter.hpp"

namespace zun {
namespace {

size_t count_kind(const World& w, uint8_t kind) {
  size_t n = 0;
  for (size_t i = 0; i < w.events.size(); ++i) n += w.events[i].kind == kind ? 1 : 0;
  return n;
}

// Six players with every boon at level 5 in a crowded floor; a burst is queued at a mob for each player
// every tick so the band bursts run at their budget.
TEST(BoonAbilitiesAllocation, EveryBoonActsWithoutAllocating) {
  SimConfig c;
  c.obstacles = 40;
  c.mob_count = 2000;
  c.seed = 5;
  c.width_px = 2048;
  c.height_px = 2048;
  c.open_field = 1;
  c.debug_boons = 5;
  World w = create(c);
  TickInput in;
  in.presence = 0x3F;
  step(w, in);  // the joins may allocate
  auto queue_bursts = [&w] {
    for (uint8_t p = 0; p < kPlayers; ++p) {
      const uint32_t m = (w.tick * 7 + p * 131) % static_cast<uint32_t>(w.mobs.len());
      for (QueuedBurst& q : w.boons[p].band_bursts) {
        if (q.due != 0) continue;
        q = QueuedBurst{w.tick + 1, w.mobs.x[m], w.mobs.y[m], w.mobs.x[m], w.mobs.y[m], 0};
        break;
      }
    }
  };
  queue_bursts();
  step(w, in);  // the first burst grows the marks
  const uint64_t before = alloc_counter::count.load();
  for (uint32_t t = 0; t < 300; ++t) {
    queue_bursts();
    step(w, in);
  }
  EXPECT_EQ(alloc_counter::count.load() - before, 0u);
  EXPECT_GT(count_kind(w, FX_FLARE), 0u);
  EXPECT_GT(count_kind(w, FX_WAVE), 0u);
}

}  // namespace
}  // namespace zun
