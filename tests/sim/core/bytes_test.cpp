/*
 * Pins the byte layout and the failure rules of ByteWriter, ByteReader and the counted-list
 * helpers. The writer appends fixed-width little-endian values to a vector the caller owns, and
 * the reader walks such bytes by advancing pos. A read that does not fit yields no value and
 * leaves pos alone. The list tests build on this through small_byte, which both collect_list and
 * CountedList call once per element.
 */
#include "sim/core/bytes.hpp"

#include <gtest/gtest.h>

namespace zun {
namespace {

TEST(Bytes, WriterIsLittleEndianWithoutPadding) {
  std::vector<uint8_t> buf{0xEE};  // encoders append after what the buffer holds
  ByteWriter w(buf);
  w.u8(1);
  w.u16(0x0302);
  w.u32(0x07060504);
  w.u64(0x0F0E0D0C0B0A0908ull);
  w.i32(-2);
  w.bytes5({1, 2, 3, 4, 5});
  const std::vector<uint8_t> want = {0xEE, 1,    2,    3,    4,    5, 6, 7, 8, 9, 10, 11, 12, 13,
                                     14,   15,   0xFE, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4, 5};
  EXPECT_EQ(buf, want);

  // Starting at offset 1 skips the 0xEE that was in the buffer before the writer, so the reads
  // line up with the writes.
  ByteReader r(buf.data(), buf.size(), 1);
  EXPECT_EQ(r.read_u8(), 1);
  EXPECT_EQ(r.read_u16(), 0x0302);
  EXPECT_EQ(r.read_u32(), 0x07060504u);
  EXPECT_EQ(r.read_u64(), 0x0F0E0D0C0B0A0908ull);
  EXPECT_EQ(r.read_i32(), -2);
  EXPECT_EQ(r.read_bytes5(), (std::array<uint8_t, 5>{1, 2, 3, 4, 5}));
  EXPECT_TRUE(r.at_end());
}

TEST(Bytes, ShortReadYieldsNoneAndKeepsPosition) {
  const uint8_t data[] = {1, 2, 3};
  ByteReader r(data, 3);
  EXPECT_FALSE(r.read_u32());
  EXPECT_EQ(r.pos, 0u);
  EXPECT_EQ(r.read_u8(), 1);
  EXPECT_FALSE(r.read_u64());
  EXPECT_FALSE(r.read_bytes5());
  EXPECT_EQ(r.pos, 1u);
  // The failed reads consumed nothing, so bytes 2 and 3 are still ahead and combine to 0x0302.
  EXPECT_EQ(r.read_u16(), 0x0302);
}

TEST(Bytes, EveryPrimitiveFailsAtTheEnd) {
  const uint8_t data[] = {9, 9, 9, 9, 9, 9, 9, 9};
  ByteReader r(data, 8, 8);
  EXPECT_FALSE(r.read_u8());
  EXPECT_FALSE(r.read_u16());
  EXPECT_FALSE(r.read_u32());
  EXPECT_FALSE(r.read_u64());
  EXPECT_FALSE(r.read_bytes5());
  EXPECT_FALSE(r.read_span(1));
  // An empty span needs no bytes, so it succeeds even at the end, where a span of one fails.
  EXPECT_TRUE(r.read_span(0));
  EXPECT_EQ(r.pos, 8u);
}

TEST(Bytes, PositionArithmeticNeverOverflows) {
  const uint8_t data[] = {1};
  // A position past the end, or one near the top of the range, reads as short rather than wrapping.
  ByteReader far(data, 1, UINT64_MAX - 2);
  EXPECT_FALSE(far.read_u64());
  EXPECT_FALSE(far.read_u8());
  // A plain 1 - (2^64 - 3) would wrap to 4, so the result has to be clamped to 0.
  EXPECT_EQ(far.remaining(), 0u);
  ByteReader r(data, 1);
  EXPECT_FALSE(r.read_span(UINT64_MAX));
  EXPECT_EQ(r.pos, 0u);
}

TEST(Bytes, PresenceIsAnyNonZero) {
  const uint8_t data[] = {0, 1, 2, 255};
  ByteReader r(data, 4);
  EXPECT_EQ(r.read_presence(), false);
  EXPECT_EQ(r.read_presence(), true);
  EXPECT_EQ(r.read_presence(), true);
  EXPECT_EQ(r.read_presence(), true);
  EXPECT_FALSE(r.read_presence());
}

// An element decoder for the list tests: a byte below 200 is an element, 200 and above fail.
std::optional<uint8_t> small_byte(ByteReader& r) {
  auto b = r.read_u8();
  // The byte is already consumed when it is rejected, which is why a list that fails on its second
  // element leaves pos at 2, not 1.
  if (!b || *b >= 200) return std::nullopt;
  return b;
}

TEST(Bytes, CountedListIsWholeOrNone) {
  struct Case {
    std::vector<uint8_t> bytes;
    uint64_t n;
    bool ok;
    std::vector<uint8_t> items;
    uint64_t consumed;
  };
  const Case cases[] = {
      {{}, 0, true, {}, 0},                  // n = 0: empty, nothing consumed
      {{5, 6, 7}, 0, true, {}, 0},
      {{5, 6, 7}, 3, true, {5, 6, 7}, 3},
      {{5, 6, 7, 8}, 2, true, {5, 6}, 2},
      {{5, 250, 7}, 3, false, {}, 2},        // second element fails
      {{5, 6}, 3, false, {}, 2},             // data ends early
  };
  for (const auto& c : cases) {
    ByteReader r(c.bytes.data(), c.bytes.size());
    // The 99 stands for old content: success must replace it rather than append to it, so even n =
    // 0 leaves an empty vector.
    std::vector<uint8_t> out = {99};
    const bool ok = collect_list<uint8_t>(r, c.n, small_byte, out);
    EXPECT_EQ(ok, c.ok);
    // The caller's value is untouched on failure.
    EXPECT_EQ(out, ok ? c.items : std::vector<uint8_t>{99});
    EXPECT_EQ(r.pos, c.consumed);
  }
}

TEST(Bytes, CountedListStepCountsWhatIsLeft) {
  const uint8_t data[] = {1, 2, 230, 4};
  ByteReader r(data, 4);
  CountedList list{r, 4, small_byte};
  EXPECT_EQ(list.left(), 4u);
  EXPECT_EQ(list.next(), 1);
  EXPECT_EQ(list.left(), 3u);
  EXPECT_EQ(list.next(), 2);
  // The 230 fails with two elements outstanding, and left drops straight to 0. The failure is
  // sticky: the byte 4 that follows would decode, yet the next call still yields nothing.
  EXPECT_FALSE(list.next());
  EXPECT_TRUE(list.failed);
  EXPECT_EQ(list.left(), 0u);
  EXPECT_FALSE(list.next());
}

}  // namespace
}  // namespace zun
