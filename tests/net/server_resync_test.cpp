// A peer that resynchronises onto a reused snapshot older than a join it already acknowledged.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "net/identity.hpp"
#include "net/server.hpp"

namespace zun {
namespace {

struct Peer {
  UdpSocket sock = *UdpSocket::bind(SocketAddr::v4(127, 0, 0, 1, 0));
  SocketAddr server;
  uint32_t nonce;
  uint8_t slot = 0;
  uint32_t token = 0;

  Peer(const NetServer& s, uint32_t n) : server(SocketAddr::v4(127, 0, 0, 1, s.port())), nonce(n) {}
  void send(const std::vector<uint8_t>& b) { ASSERT_TRUE(sock.send_to(b, server)); }
  std::vector<std::vector<uint8_t>> receive() {
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    std::vector<std::vector<uint8_t>> out;
    std::vector<uint8_t> buf(kRecvBufferBytes);
    for (;;) {
      const RecvResult r = sock.recv_from(buf);
      if (r.status != RecvStatus::Ok) break;
      out.emplace_back(buf.begin(), buf.begin() + r.len);
    }
    return out;
  }
};

void tick(NetServer& s, Instant now) {
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  s.tick(now);
}

void admit(NetServer& s, Peer& p, Instant now) {
  Hello h;
  h.version = PROTOCOL_VERSION;
  h.nonce = p.nonce;
  h.identity = protocol_identity();
  p.send(write_hello(h));
  tick(s, now);
  for (const auto& d : p.receive())
    if (const auto c = parse_challenge(d)) h.cookie = c->cookie;
  p.send(write_hello(h));
  tick(s, now);
  for (const auto& d : p.receive())
    if (const auto w = parse_welcome(d)) p.slot = w->slot;
  ASSERT_TRUE(s.peers()[p.slot]);
  p.token = s.peers()[p.slot]->session_token;
}

std::optional<uint32_t> join_chunk_tick(const std::vector<std::vector<uint8_t>>& got) {
  for (const auto& d : got)
    if (const auto c = parse_join_blob_chunk(d)) return c->join_tick;
  return std::nullopt;
}

TEST(ServerResync, AReusedOlderSnapshotBringsBackTheBlobsOfLaterJoins) {
  SimConfig c;
  c.mob_count = 50;
  c.seed = 7;
  c.width_px = 2048;
  c.height_px = 2048;
  c.obstacles = 40;
  std::string err;
  auto made = NetServer::bind("127.0.0.1:0", c, &err);
  ASSERT_TRUE(made) << err;
  NetServer& s = *made;
  const Instant t0 = Clock::now();
  Peer a(s, 1), b(s, 2);
  admit(s, a, t0);
  a.send(write_character_chunk({a.slot, a.token}, 0, 0, {}));
  a.send(write_slot_packet(PacketKind::SnapshotRequest, {a.slot, a.token}));
  tick(s, t0);
  const uint32_t snapshot_tick = s.peers()[a.slot]->snapshot_tick;
  // B joins with a saved character after A's snapshot; A is sent the blob and acknowledges it.
  admit(s, b, t0);
  const std::vector<uint8_t> blob = {1, 2, 3};
  b.send(write_character_chunk({b.slot, b.token}, 3, 0, blob));
  a.receive();
  tick(s, t0);
  ASSERT_EQ(s.join_log().size(), 1u);
  const uint32_t join_tick = s.world().tick;
  ASSERT_GT(join_tick, snapshot_tick);
  ASSERT_EQ(join_chunk_tick(a.receive()), join_tick);
  a.send(write_join_blob_ack({a.slot, a.token}, join_tick));
  tick(s, t0);
  ASSERT_EQ(s.peers()[a.slot]->acked_join_ticks, std::vector<uint32_t>{join_tick});
  // A resynchronises within 30 ticks: the host offers the same, older snapshot, so A needs B's blob again.
  a.send(write_slot_packet(PacketKind::SnapshotRequest, {a.slot, a.token}));
  tick(s, t0);
  EXPECT_EQ(s.peers()[a.slot]->snapshot_tick, snapshot_tick);
  EXPECT_TRUE(s.peers()[a.slot]->acked_join_ticks.empty());
  a.receive();
  std::optional<uint32_t> resent;
  for (int i = 0; i < 6 && !resent; ++i) {
    tick(s, t0);
    resent = join_chunk_tick(a.receive());
  }
  EXPECT_EQ(resent, join_tick);
}

}  // namespace
}  // namespace zun
