/*
 * Splits a byte blob into upload datagrams over loopback sockets, then parses and reassembles them
 * to show that the receiver ends with the same bytes. The traffic counters link the two halves,
 * since the sent packet count is the number of datagrams the receiving side takes. A send that
 * fails must leave those counters at zero.
 */
#include "net/transfer.hpp"

#include <gtest/gtest.h>

#include "net/fake_peers.hpp"
#include "net/packets.hpp"

namespace zun {
namespace {

using testnet::take;

TEST(Transfer, UploadReassemblesAndCounts) {
  auto tx = UdpSocket::bind(SocketAddr::v4(127, 0, 0, 1, 0));
  auto rx = UdpSocket::bind(SocketAddr::v4(127, 0, 0, 1, 0));
  ASSERT_TRUE(tx && rx);
  struct Case {
    size_t len, pieces;
  };
  // An empty blob still goes out as one piece, so the receiver gets a datagram to finish on.
  for (const Case c : {Case{0, 1}, Case{1000, 1}, Case{2500, 3}}) {
    std::vector<uint8_t> blob(c.len);
    for (size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<uint8_t>(i * 7);
    TrafficCounters counters;
    send_upload_chunks(blob, 2, 0x55, *tx, *rx->local_addr(), counters);
    EXPECT_EQ(counters.packets_out, c.pieces);
    // Each piece costs 18 bytes besides its data: 2500 bytes in 3 pieces count as 2554.
    EXPECT_EQ(counters.bytes_out, c.len + 18 * c.pieces);
    const auto got = take(*rx, counters.packets_out);
    ASSERT_EQ(got.size(), c.pieces);
    auto recv = *CarryReceiver::create(static_cast<uint32_t>(c.len), MAX_CARRY_BYTES);
    bool done = false;
    for (const auto& d : got) {
      const auto p = parse_character_chunk(d);
      ASSERT_TRUE(p && p->chunk);
      EXPECT_EQ(p->who.slot, 2);
      done = recv.accept(p->chunk->offset, p->chunk->piece);
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(recv.data, blob);
  }
}

TEST(Transfer, FailedSendIsNotCounted) {
  UdpSocket closed;
  TrafficCounters c;
  const std::vector<uint8_t> bytes = {1, 2, 3};
  send_counted(closed, SocketAddr::v4(127, 0, 0, 1, 9), bytes, c);
  EXPECT_EQ(c.packets_out, 0u);
  EXPECT_EQ(c.bytes_out, 0u);
}

}  // namespace
}  // namespace zun
