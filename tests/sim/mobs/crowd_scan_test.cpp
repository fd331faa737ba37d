// The crowd push scans runs of grid slots one at a time, four at a time (SSE2) or eight at a time (AVX2).
// A machine takes the widest it has, so without forcing each in turn the narrower ones never run here.
#include <gtest/gtest.h>

#include <vector>

#include "sim/codec/snapshot.hpp"
#include "sim/mobs/mob_step.hpp"
#include "tools/fight_world.hpp"

namespace zun {
namespace {

// The benchmarks' fight (every row alive and awake, crowding six players), played from its start with one
// scan, a digest per tick.
std::vector<uint64_t> fight_digests(CrowdScan scan) {
  EXPECT_TRUE(force_crowd_scan(scan));
  World w = tools::fighting_world(600, false);
  std::vector<uint64_t> out;
  for (uint32_t t = tools::kFightWarmTicks + 1; t <= tools::kFightWarmTicks + 60; ++t) {
    tools::heal_party(w);
    step(w, tools::fight_input(t));
    out.push_back(state_digest(w));
  }
  return out;
}

TEST(CrowdScan, EveryScanPlaysTheFightDigestForDigest) {
  struct Restore {
    ~Restore() { force_crowd_scan(CrowdScan::Auto); }
  } restore;
  const std::vector<uint64_t> scalar = fight_digests(CrowdScan::Scalar);
  EXPECT_EQ(fight_digests(CrowdScan::Auto), scalar);
  EXPECT_EQ(fight_digests(CrowdScan::Sse2), scalar);
  if (!crowd_scan_available(CrowdScan::Avx2)) GTEST_SKIP() << "this processor has no AVX2";
  EXPECT_EQ(fight_digests(CrowdScan::Avx2), scalar);
}

}  // namespace
}  // namespace zun
