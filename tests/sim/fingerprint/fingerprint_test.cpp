#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

#include "sim/fingerprint/fingerprint.hpp"

namespace zun {
namespace {

TEST(Fingerprint, ComputedOnceAndStable) {
  const uint64_t first = sim_fingerprint();
  EXPECT_EQ(sim_fingerprint(), first);
  // Recomputing the scripted games from scratch gives the same value: nothing outside the scripts enters.
  EXPECT_EQ(fold_fingerprint(fingerprint_run_digests()), first);
}

TEST(Fingerprint, ConcurrentFirstCallersAgree) {
  std::array<uint64_t, 4> got{};
  std::vector<std::thread> threads;
  for (uint64_t& g : got) threads.emplace_back([&g] { g = sim_fingerprint(); });
  for (std::thread& t : threads) t.join();
  for (uint64_t g : got) EXPECT_EQ(g, got[0]);
}

TEST(Fingerprint, FoldDependsOnEveryDigestAndTheirOrder) {
  const std::vector<uint64_t> base{0x1111, 0x2222, 0x3333};
  const uint64_t f = fold_fingerprint(base);
  for (size_t i = 0; i < base.size(); ++i)
    for (int bit : {0, 17, 63}) {
      std::vector<uint64_t> d = base;
      d[i] ^= uint64_t{1} << bit;
      EXPECT_NE(fold_fingerprint(d), f) << i << " " << bit;
    }
  EXPECT_NE(fold_fingerprint(std::vector<uint64_t>{0x2222, 0x1111, 0x3333}), f);
  EXPECT_NE(fold_fingerprint(std::vector<uint64_t>{0x1111, 0x2222}), f);
}

TEST(Fingerprint, RunsEndInDistinctWorlds) {
  const std::vector<uint64_t> d = fingerprint_run_digests();
  ASSERT_EQ(d.size(), 3u);
  EXPECT_NE(d[0], d[1]);
  EXPECT_NE(d[1], d[2]);
  EXPECT_NE(d[0], d[2]);
}

TEST(FingerprintInputs, ScheduleFromTheTickIndexAlone) {
  std::vector<TickInput> all, parts;
  fingerprint_inputs(0, 240, all);
  fingerprint_inputs(0, 100, parts);
  fingerprint_inputs(100, 140, parts);
  EXPECT_EQ(parts, all);
  // Player 0 from the start, player 1 from tick 20 on, player 2 for a middle stretch; no saved characters.
  EXPECT_EQ(all[0].presence, 0b001);
  EXPECT_EQ(all[19].presence, 0b001);
  EXPECT_EQ(all[20].presence, 0b011);
  EXPECT_EQ(all[30].presence, 0b111);
  EXPECT_EQ(all[179].presence, 0b111);
  EXPECT_EQ(all[180].presence, 0b011);
  bool fired = false, commanded = false;
  for (const TickInput& t : all) {
    EXPECT_EQ(t.saved_characters, 0);
    for (size_t p = 3; p < 6; ++p) EXPECT_EQ(t.players[p], PlayerInput{});
    fired = fired || (t.players[0].buttons & BTN_FIRE) != 0;
    commanded = commanded || t.players[0].command.code != 0;
    for (const PlayerInput& in : t.players) {
      EXPECT_GE(in.aim_x, -7);
      EXPECT_LE(in.aim_x, 7);
    }
  }
  EXPECT_TRUE(fired);
  EXPECT_TRUE(commanded);
}

}  // namespace
}  // namespace zun

namespace zun {
namespace {

// The fingerprint of the rules as last pinned. Any
// change to the world's rules, tables or snapshot encoding moves it: that is what it is for. When a rule
// changes on purpose, take the new value from this failure.
TEST(Fingerprint, GoldenValue) { EXPECT_EQ(sim_fingerprint(), 0x44c473a600c2cd7aull); }

}  // namespace
}  // namespace zun
