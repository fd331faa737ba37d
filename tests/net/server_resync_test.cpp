// A peer that resynchronises onto a reused snapshot older than a join it already acknowledged.
#include <gtest/gtest.h>

#include "net/fake_peers.hpp"
#include "net/server.hpp"

namespace zun {
namespace {

using namespace testnet;

std::optional<uint32_t> join_chunk_tick(const std::vector<Datagram>& got) {
  if (const auto c = find_packet(got, parse_join_blob_chunk)) return c->join_tick;
  return std::nullopt;
}

TEST(ServerResync, AReusedOlderSnapshotBringsBackTheBlobsOfLaterJoins) {
  std::string err;
  auto made = NetServer::bind("127.0.0.1:0", small_config(), &err);
  ASSERT_TRUE(made) << err;
  NetServer& s = *made;
  const Instant t0 = Clock::now();
  FakeClient a(s, 1), b(s, 2);
  become_player(s, a, t0);
  const uint32_t snapshot_tick = s.peers()[a.slot]->snapshot_tick;
  // B joins with a saved character after A's snapshot; A is sent the blob and acknowledges it.
  ASSERT_TRUE(join(s, b, t0));
  const std::vector<uint8_t> blob = {1, 2, 3};
  b.send(write_character_chunk(b.me(), 3, 0, blob));
  a.receive(s);
  s.tick(t0);
  ASSERT_EQ(s.join_log().size(), 1u);
  const uint32_t join_tick = s.world().tick;
  ASSERT_GT(join_tick, snapshot_tick);
  ASSERT_EQ(join_chunk_tick(a.receive(s)), join_tick);
  a.send(write_join_blob_ack(a.me(), join_tick));
  s.tick(t0);
  ASSERT_EQ(s.peers()[a.slot]->acked_join_ticks, std::set<uint32_t>{join_tick});
  // A resynchronises within 30 ticks: the host offers the same, older snapshot, so A needs B's blob again.
  a.send(write_slot_packet(PacketKind::SnapshotRequest, a.me()));
  s.tick(t0);
  EXPECT_EQ(s.peers()[a.slot]->snapshot_tick, snapshot_tick);
  EXPECT_TRUE(s.peers()[a.slot]->acked_join_ticks.empty());
  a.receive(s);
  std::optional<uint32_t> resent;
  for (int i = 0; i < 6 && !resent; ++i) resent = join_chunk_tick(exchange(s, a, t0));
  EXPECT_EQ(resent, join_tick);
}

}  // namespace
}  // namespace zun
