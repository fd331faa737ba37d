// Golden digests of fixed scripted worlds: any change to the rules or to the snapshot's bytes shows
// here. When a rule changes on purpose, take the new values from the failure messages.
#include <gtest/gtest.h>

#include <vector>

#include "sim/codec/digest.hpp"
#include "sim/codec/games.hpp"
#include "sim/codec/snapshot.hpp"
#include "sim/tick/tick.hpp"
#include "sim/world/world.hpp"

namespace zun {
namespace {

using testgames::config_of;

// The world section of a fresh town world, byte by byte: the header, an idle countdown, an empty
// objective, no secret stage and no floor entered yet.
TEST(GoldenSnapshot, FreshTownWorldSection) {
  const World w = create(config_of(0x0102030405060708ull, 0));
  std::vector<uint8_t> out;
  const SectionEnds ends = encode_snapshot(w, out);
  const std::vector<uint8_t> want = {
      7,    0, 0, 0, 0,                    // version, tick
      8, 7, 6, 5, 4, 3, 2, 1,              // stream state = the seed
      0, 0, 0, 0, 0, 0, 0, 0,              // kills
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // floor, stairs dwell, wipes
      0, 0, 0, 0,                          // portal dwell
      0,                                   // countdown idle
      0, 0, 0, 0, 0, 0, 0, 0, 0,           // objective flags, kills at start
      0, 0, 0,                             // three slot states
      0,                                   // secret mask
      0, 0, 0, 0};                         // floors entered
  ASSERT_EQ(ends[0], want.size());
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + static_cast<long>(ends[0])), want);
  EXPECT_EQ(state_digest(w), word_hash64(out));
}

uint64_t scripted_digest(uint64_t seed, uint32_t depth, uint8_t presence, uint32_t ticks, uint8_t open_field = 0) {
  World w = create(config_of(seed, depth, 300, open_field));
  testgames::Driver d(seed, presence);
  for (uint32_t t = 0; t < ticks; ++t) step(w, d.next());
  return state_digest(w);
}

TEST(GoldenSnapshot, ScriptedWorldDigests) {
  struct Case {
    const char* name;
    uint64_t got;
    uint64_t want;
  };
  const Case cases[] = {
      {"fresh town", scripted_digest(3, 0, 0, 0), 0xa83e655640a068e9ull},
      {"town, two players, 90 ticks", scripted_digest(11, 0, 0b11, 90), 0x2309777981ce53f1ull},
      {"floor 3, three players, 150 ticks", scripted_digest(7, 3, 0b10101, 150), 0x9a02c9edc96631d9ull},
      {"open field, one player, 120 ticks", scripted_digest(3, 0, 0b1, 120, 1), 0x9aa8c2345de08182ull},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name << ": 0x" << std::hex << c.got;
}

}  // namespace
}  // namespace zun
