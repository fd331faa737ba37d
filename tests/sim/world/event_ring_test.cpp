/*
 * Pushes numbered events into an EventRing and checks that it holds the latest 512, oldest first,
 * and that equality looks at the contents.
 */
#include <gtest/gtest.h>

#include "sim/world/world.hpp"

namespace zun {
namespace {

GameEvent ev(uint32_t n) {
  GameEvent e;
  e.tick = n;
  e.a = static_cast<int32_t>(n);
  e.kind = FX_SPARK;
  return e;
}

TEST(EventRing, KeepsTheNewest512InPushOrder) {
  for (uint32_t pushed : {1u, 511u, 512u, 513u, 2000u}) {
    EventRing ring;
    for (uint32_t i = 0; i < pushed; ++i) ring.push(ev(i));
    const uint32_t kept = pushed < 512 ? pushed : 512;
    ASSERT_EQ(ring.size(), kept) << pushed;
    for (uint32_t i = 0; i < kept; ++i) EXPECT_EQ(ring[i].tick, pushed - kept + i) << pushed;
    EXPECT_EQ(ring.newest().tick, pushed - 1);
  }
}

TEST(EventRing, EqualityIgnoresWhereTheRingStarts) {
  EventRing a, b;
  for (uint32_t i = 0; i < 600; ++i) a.push(ev(i % 7));
  // Starting at 88 gives b exactly the 512 events that a retains, though a has overwritten its
  // oldest and b has not.
  for (uint32_t i = 88; i < 600; ++i) b.push(ev(i % 7));
  EXPECT_EQ(a, b);
  b.push(ev(1));
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace zun
