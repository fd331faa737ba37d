/*
 * Pins the byte form of a Countdown in both directions: one phase byte, followed by the deadline
 * and wave only while cursed. Two helpers turn a value into bytes and back, and the tests cover
 * exact bytes, round trips and input that must be refused.
 */
#include "sim/events/countdown.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace zun {
namespace {

std::vector<uint8_t> bytes_of(const Countdown& c) {
  std::vector<uint8_t> out;
  write_countdown_state(c, out);
  return out;
}

// Bytes left over after the record go unnoticed here, so the round trip test keeps its own
// ByteReader to see where reading stops.
std::optional<Countdown> read(const std::vector<uint8_t>& b) {
  ByteReader r(b);
  return read_countdown_state(r);
}

TEST(CountdownBytes, ByteFormOfEachPhase) {
  // Low byte first: 1000 is 0x03E8, so the deadline takes E8 03 00 00 and wave 3 takes 03 00.
  EXPECT_EQ(bytes_of({1000, 3, kCountdownCursed}), (std::vector<uint8_t>{0x01, 0xE8, 0x03, 0x00, 0x00, 0x03, 0x00}));
  EXPECT_EQ(bytes_of({}), (std::vector<uint8_t>{0x00}));
  EXPECT_EQ(bytes_of({0, 0, kCountdownSpent}), (std::vector<uint8_t>{0x02}));
  // Outside the curse the timer values are not carried: they read back as 0.
  EXPECT_EQ(bytes_of({900, 4, kCountdownSpent}), (std::vector<uint8_t>{0x02}));
  EXPECT_EQ(read({0x02}), (Countdown{0, 0, kCountdownSpent}));
  EXPECT_EQ(read({0x00}), Countdown{});
}

TEST(CountdownBytes, RoundTripStopsAtTheRecordsEnd) {
  const Countdown cases[] = {
      {0, 0, kCountdownIdle}, {0, 0, kCountdownSpent}, {1000, 3, kCountdownCursed},
      {0, 0, kCountdownCursed}, {0xFFFFFFFFu, 0xFFFF, kCountdownCursed},
  };
  for (const Countdown& c : cases) {
    std::vector<uint8_t> b = bytes_of(c);
    // One byte that is not part of the record; it must still be unread afterwards.
    b.push_back(0x77);
    ByteReader r(b);
    EXPECT_EQ(read_countdown_state(r), c);
    EXPECT_EQ(r.remaining(), 1u);
  }
}

TEST(CountdownBytes, MalformedRecordsAreRejected) {
  const std::vector<std::vector<uint8_t>> bad = {
      {},                                  // no phase byte
      {0x03},                              // no such phase
      {0xFF, 0, 0, 0, 0, 0, 0},
      {0x01},                              // cursed without its timer
      {0x01, 0xE8, 0x03, 0x00},            // deadline cut short
      {0x01, 0xE8, 0x03, 0x00, 0x00, 0x03},  // wave cut short: six bytes
  };
  for (const auto& b : bad) EXPECT_FALSE(read(b).has_value()) << b.size();
}

}  // namespace
}  // namespace zun
