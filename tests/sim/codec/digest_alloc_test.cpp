// The state digest must not allocate once its buffer has grown: a counting global allocator checks it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "sim/codec/snapshot.hpp"
#include "sim/codec/games.hpp"
#include "sim/codec/stuffed_world.hpp"
#include "sim/world/world.hpp"

#include "alloc_counter.hpp"

namespace zun {
namespace {

TEST(DigestAllocation, SecondDigestOfAWorldDoesNotAllocate) {
  const World w = testgames::stuffed_world(testgames::config_of(13, 4, 3000));
  const uint64_t first = state_digest(w);
  const uint64_t before = alloc_counter::count.load();
  const uint64_t second = state_digest(w);
  EXPECT_EQ(alloc_counter::count.load(), before);
  EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace zun
