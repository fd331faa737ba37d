// Floods from one peer: whatever it sends, what the host keeps for it stays bounded and the tick that
// takes the flood stays short.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "net/fake_peers.hpp"
#include "net/server.hpp"

namespace zun {
namespace {

using namespace testnet;

// Before these bounds a flood tick took hundreds of milliseconds; now it takes about one, and several
// times that in the unoptimised sanitizer build. Each test judges the shortest of its flood ticks: a tick
// stretched by the machine's load says nothing, while a cost that grows with the flood shows in all.
#ifdef __OPTIMIZE__
constexpr Nanos kFloodTickLimit = std::chrono::milliseconds(5);
#else
constexpr Nanos kFloodTickLimit = std::chrono::milliseconds(50);
#endif
constexpr int kFloods = 3;
constexpr int kFloodPackets = 40;

NetServer make_server() {
  auto s = NetServer::bind("127.0.0.1:0", small_config(), nullptr);
  EXPECT_TRUE(s);
  // Room for a whole flood in the kernel's queue, so that one tick takes all of it.
  const int room = 4 << 20;
  setsockopt(s->socket().native_handle(), SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
  return std::move(*s);
}

// Ticks, keeping the shortest tick so far.
void timed_tick(NetServer& s, Instant now, Nanos& fastest) {
  const Instant t0 = Clock::now();
  s.tick(now);
  fastest = std::min(fastest, Clock::now() - t0);
}

// 255 inputs from input tick `first` on.
std::vector<uint8_t> inputs_packet(const FakeClient& c, uint32_t first) {
  std::vector<PlayerInput> ins(255);
  for (size_t i = 0; i < ins.size(); ++i) ins[i].buttons = static_cast<uint16_t>(i & 0x7F);
  return write_inputs(c.me(), 0, first, ins);
}

TEST(ServerBounds, InputsOfAPeerWithoutACharacterStopAtTheQueueBound) {
  NetServer s = make_server();
  FakeClient c(s, 1);
  const Instant t0 = Clock::now();
  ASSERT_TRUE(join(s, c, t0));
  uint32_t first = 1;
  Nanos fastest = Nanos::max();
  for (int round = 0; round < kFloods; ++round) {
    for (int k = 0; k < kFloodPackets; ++k, first += 255) ASSERT_TRUE(c.send(inputs_packet(c, first)));
    timed_tick(s, t0, fastest);
    EXPECT_EQ(s.peers()[c.slot]->input_queue.size(), kMaxQueuedInputs);
  }
  EXPECT_LT(fastest, kFloodTickLimit);
  // The newest inputs are kept, in order.
  const auto& q = s.peers()[c.slot]->input_queue;
  EXPECT_EQ(q.back().tick, first - 1);
  EXPECT_EQ(q.front().tick, first - kMaxQueuedInputs);
}

TEST(ServerBounds, APresentPeersFloodIsMergedAsTheQueueRulesMergeIt) {
  NetServer s = make_server();
  FakeClient c(s, 1);
  const Instant t0 = Clock::now();
  become_player(s, c, t0);
  const PeerSlot& p = *s.peers()[c.slot];
  uint32_t first = 1;
  Nanos fastest = Nanos::max();
  for (int round = 0; round < kFloods; ++round) {
    std::vector<PlayerInput> ins(255);
    ins[3].buttons = BTN_FIRE;  // dropped long before the bound is reached
    ins[4].command = Command::make(3, 1, static_cast<uint8_t>(9 + round));
    ASSERT_TRUE(c.send(write_inputs(c.me(), 0, first, ins)));
    first += 255;
    for (int k = 1; k < kFloodPackets; ++k, first += 255) ASSERT_TRUE(c.send(inputs_packet(c, first)));
    const uint64_t dropped = s.dropped_inputs();
    timed_tick(s, t0, fastest);
    // Cut to 8 and one consumed; the consumed input carries every dropped button and the newest command.
    EXPECT_EQ(p.input_queue.size(), 7u);
    EXPECT_EQ(s.dropped_inputs() - dropped, (round == 0 ? 0u : 7u) + kFloodPackets * 255u - 8u);
    EXPECT_EQ(p.last_input.buttons, BTN_FIRE | 0x7F);
    EXPECT_EQ(p.last_input.command, Command::make(3, 1, static_cast<uint8_t>(9 + round)));
  }
  EXPECT_LT(fastest, kFloodTickLimit);
}

TEST(ServerBounds, MissingPieceFloodsQueueEachIndexOnceInShortTicks) {
  NetServer s = make_server();
  FakeClient c(s, 1);
  const Instant t0 = Clock::now();
  become_player(s, c, t0);
  const PeerSlot& p = *s.peers()[c.slot];
  ASSERT_TRUE(p.snapshot_bytes);
  std::vector<uint16_t> idx(1000);
  Nanos fastest = Nanos::max();
  for (int round = 0; round < kFloods; ++round) {
    for (int k = 0; k < kFloodPackets; ++k) {
      for (size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<uint16_t>(k * 1000 + i);
      ASSERT_TRUE(c.send(write_missing_pieces(c.me(), p.snapshot_tick, idx)));
    }
    timed_tick(s, t0, fastest);
    // 40,000 indexes, each queued once, less the 12 sent on each tick; a later flood queues again only
    // the 12 that the tick before sent.
    EXPECT_EQ(p.pending_pieces.size(), 40000u - 12u);
  }
  EXPECT_LT(fastest, kFloodTickLimit);
  // The ticks sent 0..11, 12..23 and 24..35; the later floods queued the first two dozen again.
  EXPECT_TRUE(p.pending_pieces.contains(0));
  EXPECT_TRUE(p.pending_pieces.contains(23));
  EXPECT_FALSE(p.pending_pieces.contains(24));
  EXPECT_FALSE(p.pending_pieces.contains(35));
  EXPECT_TRUE(p.pending_pieces.contains(36));
}

TEST(ServerBounds, JoinBlobAcksAreKeptOnlyForRecentJoins) {
  NetServer s = make_server();
  FakeClient a(s, 1), b(s, 2);
  const Instant t0 = Clock::now();
  become_player(s, a, t0);
  Nanos fastest = Nanos::max();
  for (int round = 0; round < kFloods; ++round) {
    for (uint32_t t = 0; t < 1000; ++t)
      ASSERT_TRUE(a.send(write_join_blob_ack(a.me(), s.world().tick + 1 + t)));
    timed_tick(s, t0, fastest);
    EXPECT_TRUE(s.peers()[a.slot]->acked_join_ticks.empty());
  }
  EXPECT_LT(fastest, kFloodTickLimit);
  // B joins with a character: its join tick is taken, the ticks beside it are not.
  ASSERT_TRUE(join(s, b, t0));
  b.send(write_character_chunk(b.me(), 3, 0, std::vector<uint8_t>{1, 2, 3}));
  s.tick(t0);
  ASSERT_EQ(s.join_log().size(), 1u);
  const uint32_t join_tick = s.world().tick;
  for (const uint32_t t : {join_tick - 1, join_tick, join_tick + 1})
    ASSERT_TRUE(a.send(write_join_blob_ack(a.me(), t)));
  s.tick(t0);
  EXPECT_EQ(s.peers()[a.slot]->acked_join_ticks, std::set<uint32_t>{join_tick});
}

TEST(ServerBounds, DesyncReportFloodsKeepTheNewestAndPrintALinePerTick) {
  NetServer s = make_server();
  FakeClient c(s, 1);
  const Instant t0 = Clock::now();
  become_player(s, c, t0);
  while (s.world().tick < 60) s.tick(t0);
  const std::array<uint64_t, kSectionCount> hashes{};
  Nanos fastest = Nanos::max();
  testing::internal::CaptureStdout();
  for (int round = 0; round < kFloods; ++round) {
    for (int k = 0; k < 200; ++k) ASSERT_TRUE(c.send(write_desync_report(c.me(), 60, hashes)));
    ASSERT_TRUE(c.send(write_desync_report(c.me(), 30, hashes)));  // older than the line printed
    timed_tick(s, t0, fastest);
  }
  while (s.world().tick < 90) s.tick(t0);
  ASSERT_TRUE(c.send(write_desync_report(c.me(), 90, hashes)));  // a later digest tick: a line again
  s.tick(t0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_LT(fastest, kFloodTickLimit);
  size_t lines = 0;
  for (size_t at = out.find("DESYNC"); at != std::string::npos; at = out.find("DESYNC", at + 1)) ++lines;
  EXPECT_EQ(lines, 2u) << out;
  EXPECT_NE(out.find("DESYNC slot 0 tick 60: "), std::string::npos);
  EXPECT_NE(out.find("DESYNC slot 0 tick 90: "), std::string::npos);
  // The log keeps the newest reports.
  ASSERT_EQ(s.desync_log().size(), kMaxDesyncRecords);
  EXPECT_EQ(s.desync_log().back().tick, 90u);
  EXPECT_EQ(s.desync_log().front().tick, 60u);
}

}  // namespace
}  // namespace zun
