// The step must not allocate once a world is running: a counting global allocator checks it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "sim/tick/tick.hpp"
#include "sim/world/world.hpp"

#include "alloc_counter.hpp"

namespace zun {
namespace {

TEST(StepAllocation, RunningWorldStepsWithoutAllocating) {
  for (uint8_t open_field : {uint8_t{0}, uint8_t{1}}) {
    SimConfig c;
    c.obstacles = 40;
    c.mob_count = 2000;
    c.seed = 5;
    c.width_px = 2048;
    c.height_px = 2048;
    c.open_field = open_field;
    World w = create(c);
    TickInput in;
    in.presence = 0x3F;
    step(w, in);  // the joins may allocate
    const uint64_t before = alloc_counter::count.load();
    for (uint32_t t = 0; t < 200; ++t) {
      for (auto& p : in.players) p.buttons = static_cast<uint16_t>(t * 37 % 8192);
      step(w, in);
    }
    EXPECT_EQ(alloc_counter::count.load() - before, 0u) << "open field " << int(open_field);
  }
}

}  // namespace
}  // namespace zun
