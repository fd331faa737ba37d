// The crowd push scans runs of grid slots one at a time, four at a time (SSE2) or eight at a time (AVX2).
// A machine takes the widest it has, so without forcing each in turn the narrower ones never run here. Each
// test tells from the grid's tally that the forced scan is the one that ran.
#include <gtest/gtest.h>

#include <vector>

#include "sim/codec/snapshot.hpp"
#include "sim/mobs/mob_step.hpp"
#include "tests/sim/mobs/mob_arena.hpp"
#include "tools/fight_world.hpp"

namespace zun {
namespace {

struct RestoreAuto {
  ~RestoreAuto() { force_crowd_scan(CrowdScan::Auto); }
};

const char* scan_name(CrowdScan s) {
  switch (s) {
    case CrowdScan::Auto: return "Auto";
    case CrowdScan::Scalar: return "Scalar";
    case CrowdScan::Sse2: return "Sse2";
    case CrowdScan::Avx2: return "Avx2";
  }
  return "?";
}

// The tally's slot of the scan that runs for `s` on this machine.
size_t tally_slot(CrowdScan s) {
  if (s == CrowdScan::Auto) return crowd_scan_available(CrowdScan::Avx2) ? 2 : crowd_scan_available(CrowdScan::Sse2) ? 1 : 0;
  return s == CrowdScan::Scalar ? 0 : s == CrowdScan::Sse2 ? 1 : 2;
}

// Some runs went through the scan of `s`, none through another.
void expect_only(const MobGrid& g, CrowdScan s) {
  const size_t want = tally_slot(s);
  for (size_t k = 0; k < 3; ++k) {
    if (k == want)
      EXPECT_GT(g.scan_tally.runs[k], 0u) << scan_name(s) << " never ran";
    else
      EXPECT_EQ(g.scan_tally.runs[k], 0u) << scan_name(s) << " forced, yet scan " << k << " ran";
  }
}

// The benchmarks' fight (every row alive and awake, crowding six players), played from its start with one
// scan, a digest per tick.
std::vector<uint64_t> fight_digests(CrowdScan scan) {
  EXPECT_TRUE(force_crowd_scan(scan)) << scan_name(scan);
  World w = tools::fighting_world(600, false);
  w.mob_grid.scan_tally = {};
  std::vector<uint64_t> out;
  for (uint32_t t = tools::kFightWarmTicks + 1; t <= tools::kFightWarmTicks + 60; ++t) {
    tools::heal_party(w);
    step(w, tools::fight_input(t));
    out.push_back(state_digest(w));
  }
  expect_only(w.mob_grid, scan);
  return out;
}

class EachScan : public ::testing::TestWithParam<CrowdScan> {
 protected:
  void SetUp() override {
    if (!crowd_scan_available(GetParam()))
      GTEST_SKIP() << "this machine or build has no " << scan_name(GetParam()) << " scan";
  }
  RestoreAuto restore;
};

TEST(CrowdScan, EveryScanPlaysTheFightDigestForDigest) {
  RestoreAuto restore;
  const std::vector<uint64_t> scalar = fight_digests(CrowdScan::Scalar);
  EXPECT_EQ(fight_digests(CrowdScan::Auto), scalar);
  EXPECT_EQ(fight_digests(CrowdScan::Sse2), scalar);
  if (!crowd_scan_available(CrowdScan::Avx2)) GTEST_SKIP() << "this processor has no AVX2";
  EXPECT_EQ(fight_digests(CrowdScan::Avx2), scalar);
}

// Mob 0 with ten neighbours filed before an eleventh that pushes it: neighbours that count fill the ten the
// push takes, and the eleventh's push is lost. One unit inside 12 px they count (their own push rounds to
// nothing); at exactly 12 px, and one unit beyond, they do not.
TEST_P(EachScan, ANeighbourAtExactlyTheSeparationDistanceOrBeyondIsNotCounted) {
  ASSERT_TRUE(force_crowd_scan(GetParam()));
  constexpr int32_t kSeparation = 3072;  // 12 px
  const int32_t x0 = 5 * kUnitsPerTile + 100, y0 = 5 * kUnitsPerTile + 100;
  // Mob 0's position after one tick, with the ten at `offset` along x (five) and y (five), or far away.
  auto move_of_mob_0 = [&](int32_t offset, bool near) {
    World w = testing::arena(20, 20, 12);
    testing::put_player(w, 0, testing::mid(15), testing::mid(15));
    testing::put_mob(w, 0, 0, x0, y0);
    for (uint32_t k = 1; k <= 10; ++k) {
      const int32_t d = near ? offset : 8 * kUnitsPerTile;
      testing::put_mob(w, k, 0, x0 + (k <= 5 ? d : 0), y0 + (k <= 5 ? 0 : d));
    }
    testing::put_mob(w, 11, 0, x0 + 512, y0 + 256);
    w.mob_grid.scan_tally = {};
    testing::mob_tick(w);
    if (near) expect_only(w.mob_grid, GetParam());
    return std::pair{w.mobs.x[0], w.mobs.y[0]};
  };
  const auto alone = move_of_mob_0(0, false);
  EXPECT_EQ(move_of_mob_0(kSeparation, true), alone) << "at exactly 12 px";
  EXPECT_EQ(move_of_mob_0(kSeparation + 1, true), alone) << "one unit beyond";
  EXPECT_NE(move_of_mob_0(kSeparation - 1, true), alone) << "one unit inside";
}

INSTANTIATE_TEST_SUITE_P(CrowdScan, EachScan,
                         ::testing::Values(CrowdScan::Scalar, CrowdScan::Sse2, CrowdScan::Avx2, CrowdScan::Auto),
                         [](const ::testing::TestParamInfo<CrowdScan>& i) { return std::string(scan_name(i.param)); });

}  // namespace
}  // namespace zun
