// The property that matters most: a world loaded from its own snapshot, stepped beside the original
// with the same inputs, keeps the same digest tick after tick.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sim/codec/games.hpp"
#include "sim/codec/stuffed_world.hpp"
#include "sim/codec/snapshot.hpp"
#include "sim/portal/floor_flow.hpp"
#include "sim/tick/tick.hpp"
#include "sim/world/world.hpp"

namespace zun {
namespace {

using testgames::config_of;
using testgames::Driver;

// Steps `w` for `ticks` ticks; every `every` ticks it loads the world's snapshot and steps the copy
// beside a copy of the original for `follow` ticks with the same inputs, comparing digests each tick.
void check_beside(World w, Driver d, uint32_t ticks, uint32_t every, uint32_t follow, const std::string& what) {
  for (uint32_t t = 0; t < ticks; ++t) {
    if (t % every == 0) {
      const std::vector<uint8_t> bytes = snapshot(w);
      std::optional<World> loaded = load_snapshot(w.config, bytes);
      ASSERT_TRUE(loaded) << what << ": snapshot at tick " << w.tick << " did not load";
      ASSERT_EQ(snapshot(*loaded), bytes) << what << ": re-encoding differs at tick " << w.tick;
      World ref = w;
      Driver d2 = d;
      for (uint32_t k = 0; k < follow; ++k) {
        const TickInput in = d2.next();
        step(ref, in);
        step(*loaded, in);
        ASSERT_EQ(state_digest(*loaded), state_digest(ref))
            << what << ": drift " << (k + 1) << " ticks after the snapshot at tick " << (ref.tick - k - 1);
      }
    }
    step(w, d.next());
  }
}

struct Game {
  std::string name;
  std::function<World()> make;
  uint8_t presence;
};

std::vector<Game> games() {
  return {
      {"town, two players", [] { return create(config_of(11, 0)); }, 0b000011},
      {"floor 3, three players", [] { return create(config_of(7, 3)); }, 0b010101},
      {"floor 10 (boss floor), six players", [] { return create(config_of(5, 10)); }, 0b111111},
      {"floor 25, one player", [] { return create(config_of(9, 25)); }, 0b000001},
      {"open field", [] { return create(config_of(3, 0, 400, 1)); }, 0b000011},
      {"held floor in the town",
       [] {
         World w = create(config_of(21, 3));
         TickInput in;
         in.presence = 0b11;
         step(w, in);
         portal_to_town(w);
         return w;
       },
       0b000011},
      {"stuffed world", [] { return testgames::stuffed_world(config_of(13, 4)); }, 0b001011},
  };
}

TEST(SnapshotProperty, LoadedWorldStepsLikeTheOriginal) {
  for (const Game& g : games()) {
    for (uint64_t seed = 1; seed <= 3; ++seed) {
      check_beside(g.make(), Driver(seed * 7919 + 1, g.presence), 240, 17, 45, g.name);
      if (HasFatalFailure()) return;
    }
  }
}

// Players join and leave while the snapshots are taken, so slots change between empty and present.
TEST(SnapshotProperty, JoinsAndLeavesBetweenSnapshots) {
  World w = create(config_of(17, 2));
  Driver d(99, 0);
  const uint8_t masks[] = {0b1, 0b11, 0b111011, 0b10, 0b110110, 0};
  for (uint8_t m : masks) {
    d.set_presence(m);
    check_beside(w, d, 40, 9, 20, "joins and leaves");
    if (HasFatalFailure()) return;
    for (int i = 0; i < 40; ++i) step(w, d.next());
  }
}

}  // namespace
}  // namespace zun
