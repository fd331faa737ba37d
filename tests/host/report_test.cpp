/*
 * Checks the text and figures the host prints: a line per status report, the 99th percentile of
 * tick times, and the closing summary. The functions are called with hand-filled values, so no
 * server or clock is involved. Output is mostly compared as whole strings, which fixes spacing,
 * rounding and field order.
 */
#include "host/report.hpp"

#include <gtest/gtest.h>

namespace zun {
namespace {

TEST(HostReport, PeerBandwidthChargesTheDatagramOverhead) {
  PeerStats p;
  p.slot = 2;
  p.seconds_connected = 10;
  p.bytes_in = 30000;
  p.packets_in = 300;
  p.queue_length = 3;
  // (30,000 + 8,400) * 8 / 1000 / 10 = 30.72
  EXPECT_EQ(peer_status_text(p), "slot2 in 30.7 out 0.0 kbit/s q3");
  // The time is raised to 0.001 s to avoid dividing by zero: 1 * 8 / 1000 / 0.001 = 8.0.
  p.seconds_connected = 0;  // at least a millisecond
  p.bytes_in = 1;
  p.packets_in = 0;
  EXPECT_EQ(peer_status_text(p), "slot2 in 8.0 out 0.0 kbit/s q3");
}

TEST(HostReport, StatusLine) {
  EXPECT_EQ(status_line(5, 150, 2999, 1, 0.5, 1.234, {}),
            "t=   5s tick=150 alive=2999 kills=1 host_tick avg 0.50 ms max 1.23 ms | no players\n");
  PeerStats a, b;
  a.slot = 0;
  a.seconds_connected = 1;
  b.slot = 3;
  b.seconds_connected = 1;
  // The seconds are padded to four places, and a five-digit time widens the field instead of being
  // cut.
  EXPECT_EQ(status_line(12345, 1, 0, 0, 0, 0, {a, b}),
            "t=12345s tick=1 alive=0 kills=0 host_tick avg 0.00 ms max 0.00 ms | slot0 in 0.0 out 0.0 kbit/s q0 | "
            "slot3 in 0.0 out 0.0 kbit/s q0\n");
}

// Samples are sorted, the index is 0.99 * (n - 1) rounded, and the result is divided by 1000.
TEST(HostReport, P99Index) {
  EXPECT_EQ(p99_ms({}), 0.0);
  EXPECT_EQ(p99_ms({7000}), 7.0);           // n = 1: index 0
  EXPECT_EQ(p99_ms({1000, 2000}), 2.0);     // n = 2: 0.99 rounds to 1
  std::vector<uint32_t> s;
  // Without sorting, index 99 would hold 1000 and give 1.0.
  for (uint32_t i = 0; i <= 100; ++i) s.push_back(1000 * (100 - i));  // unsorted on purpose
  EXPECT_EQ(p99_ms(s), 99.0);              // n = 101: index 99
  std::vector<uint32_t> fifty(51);
  for (uint32_t i = 0; i < 51; ++i) fifty[i] = i * 1000;
  EXPECT_EQ(p99_ms(fifty), 50.0);          // 49.5 rounds away from zero
}

TEST(HostReport, SummaryLine) {
  HostSummary s;
  s.ticks = 90;
  s.live_hash = 0xAB;
  s.replay_hash = 0xAB;
  s.dropped_inputs = 2;
  s.avg_ms = 0.0424;
  s.max_ms = 1.5;
  s.p99_ms = 1.25;
  EXPECT_EQ(summary_line(s),
            "HOST {\"ticks\":90,\"live_hash\":\"00000000000000ab\",\"replay_hash\":\"00000000000000ab\","
            "\"replay_match\":true,\"dropped_inputs\":2,\"repeated_inputs\":0,\"avg_host_tick_ms\":0.042,"
            "\"max_host_tick_ms\":1.500,\"p99_host_tick_ms\":1.250,\"cpu_p99_host_tick_ms\":0.000,"
            "\"cpu_max_host_tick_ms\":0.000}\n");
  // The match is worked out from the two hashes, so changing one is enough to turn it false.
  s.replay_hash = 1;
  EXPECT_NE(summary_line(s).find("\"replay_match\":false"), std::string::npos);
}

}  // namespace
}  // namespace zun
