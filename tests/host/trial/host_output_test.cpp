// Reading the host program's output: the summary line's JSON and the status lines' peer rates.
#include <gtest/gtest.h>

#include "host/report.hpp"
#include "host/trial/host_process.hpp"

namespace zun::trial {
namespace {

// The text comes from the program's own formatter, so a change to that format shows up in these
// tests. Both hashes hold the same value, and the first test expects replay_match to read true.
// The leading zeros check that a hash is padded to 16 digits.
std::string real_summary() {
  HostSummary s;
  s.ticks = 601;
  s.live_hash = 0x00c1146e69e9aba8;
  s.replay_hash = 0x00c1146e69e9aba8;
  s.dropped_inputs = 3;
  s.repeated_inputs = 9;
  s.avg_ms = 0.25;
  s.max_ms = 1.5;
  s.p99_ms = 0.75;
  return summary_line(s);
}

TEST(HostOutput, TheProgramsOwnSummaryLineParses) {
  // The listening line in front makes the parser find the summary after a newline instead of at
  // the start of the output.
  const auto s = parse_summary("zun-host listening on udp 1, mobs=3 seed=1\n" + real_summary());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->ticks, 601u);
  EXPECT_EQ(s->live_hash, 0x00c1146e69e9aba8u);
  EXPECT_TRUE(s->replay_match);
  EXPECT_EQ(s->dropped_inputs, 3u);
  EXPECT_EQ(s->repeated_inputs, 9u);
  EXPECT_DOUBLE_EQ(s->avg_ms, 0.25);
  EXPECT_DOUBLE_EQ(s->p99_ms, 0.75);
}

TEST(HostOutput, MalformedSummariesAreRefused) {
  const std::string good = real_summary();
  // Each call works on a fresh copy of the good line and replaces only the first match, so a case
  // differs from valid input by one edit. The check prints the text that was not found.
  auto edit = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    const size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return s.replace(at, from.size(), to);
  };
  // The edited cases each break one rule of the parser. Of the last two, the first has the prefix
  // but an empty object, and the second has no prefix.
  const std::string cases[] = {
      good.substr(0, good.size() - 1),                      // no newline: the line is not complete
      edit("}\n", "\n"),                                    // unbalanced
      edit("{", "{{"),                                      // unbalanced the other way
      edit("\"ticks\":601,", ""),                           // a key missing
      edit("\"ticks\":601,", "\"ticks\":601,\"ticks\":601,"),  // a key twice
      edit(",\"dropped", ", \"dropped"),                    // a blank
      edit("\"replay_match\":true", "\"replay_match\":yes"),
      edit("\"replay_match\":true", "\"replay_match\":\"true\""),
      edit("\"live_hash\":\"00c1146e69e9aba8\"", "\"live_hash\":\"c1146e69e9aba8\""),  // not 16 digits
      edit("\"ticks\":601", "\"ticks\":"),
      edit("0.250", "0."),
      "HOST \n",
      "no summary at all\n",
  };
  for (const std::string& c : cases) EXPECT_FALSE(parse_summary(c)) << c;
}

TEST(HostOutput, StatusLinePeerRates) {
  const std::string out =
      "t=   5s tick=151 alive=0 kills=0 host_tick avg 0.08 ms max 0.24 ms | no players\n"
      "t=  10s tick=301 alive=12 kills=3 host_tick avg 0.10 ms max 0.30 ms | slot0 in 13.7 out 16.3 kbit/s q1 | "
      "slot4 in 2.0 out 30.5 kbit/s q0\n";
  const auto lines = parse_status_lines(out);
  ASSERT_EQ(lines.size(), 2u);
  // A line with no players still yields an entry, an empty one, so entries stay aligned with
  // status lines.
  EXPECT_TRUE(lines[0].empty());
  ASSERT_EQ(lines[1].size(), 2u);
  // Slot 4 sits at index 1: the position in the list is not the slot number.
  EXPECT_EQ(lines[1][1].slot, 4u);
  EXPECT_DOUBLE_EQ(lines[1][0].in_kbit, 13.7);
  EXPECT_DOUBLE_EQ(lines[1][1].out_kbit, 30.5);
}

}  // namespace
}  // namespace zun::trial
