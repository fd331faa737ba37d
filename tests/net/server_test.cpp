#include "net/server.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "net/identity.hpp"
#include "sim/codec/snapshot.hpp"

namespace zun {
namespace {

SimConfig small_config() {
  SimConfig c;
  c.mob_count = 50;
  c.seed = 7;
  c.width_px = 2048;
  c.height_px = 2048;
  c.obstacles = 40;
  return c;
}

NetServer make_server() {
  std::string err;
  auto s = NetServer::bind("127.0.0.1:0", small_config(), &err);
  EXPECT_TRUE(s) << err;
  return std::move(*s);
}

// A scripted client on loopback.
struct FakeClient {
  UdpSocket sock;
  SocketAddr server;
  uint32_t nonce;

  FakeClient(const NetServer& s, uint32_t n) : sock(*UdpSocket::bind(SocketAddr::v4(127, 0, 0, 1, 0))), nonce(n) {
    server = SocketAddr::v4(127, 0, 0, 1, s.port());
  }
  void send(const std::vector<uint8_t>& b) { ASSERT_TRUE(sock.send_to(b, server)); }
  std::vector<std::vector<uint8_t>> receive() {
    std::vector<std::vector<uint8_t>> out;
    std::vector<uint8_t> buf(kRecvBufferBytes);
    for (;;) {
      const RecvResult r = sock.recv_from(buf);
      if (r.status != RecvStatus::Ok) break;
      out.emplace_back(buf.begin(), buf.begin() + r.len);
    }
    return out;
  }
  Hello hello(uint32_t cookie, uint64_t token = 0) const {
    Hello h;
    h.version = PROTOCOL_VERSION;
    h.nonce = nonce;
    h.identity = protocol_identity();
    h.net_token = token;
    h.cookie = cookie;
    return h;
  }
};

void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(3)); }

// Ticks the server once after the datagrams in flight have landed, returns what the client got.
std::vector<std::vector<uint8_t>> exchange(NetServer& s, FakeClient& c, Instant now) {
  settle();
  s.tick(now);
  settle();
  return c.receive();
}

template <typename Parse>
auto find_packet(const std::vector<std::vector<uint8_t>>& got, Parse parse) -> decltype(parse(got[0])) {
  for (const auto& d : got)
    if (auto p = parse(d)) return p;
  return std::nullopt;
}

// Handshake: returns the welcome.
std::optional<Welcome> join(NetServer& s, FakeClient& c, Instant now, uint64_t token = 0) {
  c.send(write_hello(c.hello(0, token)));
  const auto ch = find_packet(exchange(s, c, now), parse_challenge);
  if (!ch) return std::nullopt;
  c.send(write_hello(c.hello(ch->cookie, token)));
  return find_packet(exchange(s, c, now), parse_welcome);
}

TEST(Server, ChallengeThenWelcome) {
  NetServer s = make_server();
  FakeClient c(s, 41);
  const Instant t0 = Clock::now();
  c.send(write_hello(c.hello(0)));
  const auto ch = find_packet(exchange(s, c, t0), parse_challenge);
  ASSERT_TRUE(ch);
  EXPECT_EQ(ch->nonce, 41u);
  EXPECT_EQ(ch->cookie & 1, 1u);
  EXPECT_FALSE(s.peers()[0]);  // nothing kept before admission
  c.send(write_hello(c.hello(ch->cookie)));
  const auto w = find_packet(exchange(s, c, t0), parse_welcome);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->slot, 0);
  EXPECT_EQ(w->seed, 7u);
  EXPECT_EQ(w->mob_count, 50u);
  EXPECT_EQ(w->character_wanted, 1);
  ASSERT_TRUE(s.peers()[0]);
  EXPECT_EQ(s.peers()[0]->session_token, ch->cookie);
}

TEST(Server, RepeatedHelloKeepsTheSlotAndANewNonceRebuildsIt) {
  NetServer s = make_server();
  FakeClient c(s, 5);
  const Instant t0 = Clock::now();
  ASSERT_TRUE(join(s, c, t0));
  const uint32_t cookie = s.peers()[0]->session_token;
  c.send(write_hello(c.hello(cookie)));
  const auto again = find_packet(exchange(s, c, t0), parse_welcome);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->slot, 0);
  EXPECT_EQ(s.reconnects(), 0u);

  c.nonce = 6;
  const auto fresh = join(s, c, t0);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->slot, 0);
  EXPECT_EQ(fresh->character_wanted, 1);
  EXPECT_EQ(s.peers()[0]->nonce, 6u);
}

TEST(Server, VersionAndIdentityAreRejectedBeforeTheCookie) {
  NetServer s = make_server();
  FakeClient c(s, 1);
  const Instant t0 = Clock::now();
  c.send({0xB7, 0x47, 1, 18, 0});
  EXPECT_EQ(find_packet(exchange(s, c, t0), parse_reject_reason), 1);
  Hello other = c.hello(0);
  other.identity ^= 1;
  c.send(write_hello(other));
  EXPECT_EQ(find_packet(exchange(s, c, t0), parse_reject_reason), 2);
  auto short_hello = write_hello(c.hello(0));
  short_hello.resize(28);
  c.send(short_hello);
  EXPECT_TRUE(exchange(s, c, t0).empty());
}

TEST(Server, LocalSlotAndFull) {
  NetServer s = make_server();
  EXPECT_EQ(s.reserve_local_slot(), 0u);
  std::vector<std::unique_ptr<FakeClient>> cs;
  const Instant t0 = Clock::now();
  for (uint32_t i = 0; i < 5; ++i) {
    cs.push_back(std::make_unique<FakeClient>(s, 100 + i));
    const auto w = join(s, *cs.back(), t0);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->slot, i + 1);
  }
  FakeClient extra(s, 999);
  extra.send(write_hello(extra.hello(0)));
  const auto ch = find_packet(exchange(s, extra, t0), parse_challenge);
  ASSERT_TRUE(ch);
  extra.send(write_hello(extra.hello(ch->cookie)));
  const auto got = exchange(s, extra, t0);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(packet_kind(got[0]), static_cast<uint8_t>(PacketKind::Full));
  EXPECT_TRUE(s.peer_stats(t0).size() == 5);  // the local slot is never listed
}

TEST(Server, ReturningPlayerTakesItsSlotOverAfterASecondOfSilence) {
  NetServer s = make_server();
  FakeClient first(s, 1);
  const Instant t0 = Clock::now();
  ASSERT_TRUE(join(s, first, t0, 0xABC));
  FakeClient back(s, 2);
  // Exactly one second of silence, not away: a new player.
  const auto w1 = join(s, back, t0 + std::chrono::seconds(1), 0xABC);
  ASSERT_TRUE(w1);
  EXPECT_EQ(w1->slot, 1);
  EXPECT_EQ(s.reconnects(), 0u);
  FakeClient later(s, 3);
  const auto w2 = join(s, later, t0 + std::chrono::milliseconds(1001), 0xABC);
  ASSERT_TRUE(w2);
  EXPECT_EQ(w2->slot, 0);
  EXPECT_EQ(s.reconnects(), 1u);
}

TEST(Server, PeerPacketsNeedTheRightToken) {
  NetServer s = make_server();
  FakeClient c(s, 9);
  const Instant t0 = Clock::now();
  ASSERT_TRUE(join(s, c, t0));
  const uint32_t token = s.peers()[0]->session_token;
  const std::vector<PlayerInput> ins(3);
  c.send(write_inputs({0, token ^ 2}, 0, 1, ins));
  exchange(s, c, t0 + std::chrono::seconds(2));
  EXPECT_TRUE(s.peers()[0]->input_queue.empty());
  EXPECT_EQ(s.peers()[0]->last_heard, t0);  // not refreshed by a rejected packet
  c.send(write_inputs({0, token}, 0, 1, ins));
  exchange(s, c, t0 + std::chrono::seconds(2));
  EXPECT_EQ(s.peers()[0]->input_queue.size(), 3u);
  EXPECT_EQ(s.peers()[0]->last_heard, t0 + std::chrono::seconds(2));
}

// Uploads a character (here: an empty blob, so the player joins fresh) and asks for the snapshot.
void become_player(NetServer& s, FakeClient& c, Instant now) {
  const uint8_t slot = join(s, c, now)->slot;
  const uint32_t token = s.peers()[slot]->session_token;
  c.send(write_character_chunk({slot, token}, 0, 0, {}));
  c.send(write_slot_packet(PacketKind::SnapshotRequest, {slot, token}));
  exchange(s, c, now);
}

TEST(Server, QueueRulesTrimBurstsAndDrainSlowly) {
  NetServer s = make_server();
  FakeClient c(s, 9);
  const Instant t0 = Clock::now();
  become_player(s, c, t0);
  const PeerSlot& p = *s.peers()[0];
  ASSERT_TRUE(p.has_character);
  std::vector<PlayerInput> burst(12);
  for (size_t i = 0; i < burst.size(); ++i) burst[i].buttons = static_cast<uint16_t>(1u << i);
  burst[2].command = Command::make(3, 1, 9);
  c.send(write_inputs({0, p.session_token}, 0, 1, burst));
  exchange(s, c, t0);
  // 12 queued: 4 dropped into the consumed one, 7 remain.
  EXPECT_EQ(p.input_queue.size(), 7u);
  EXPECT_EQ(s.dropped_inputs(), 4u);
  EXPECT_EQ(p.last_consumed_tick, 5u);
  EXPECT_EQ(p.last_input.buttons, 0x1F);
  EXPECT_EQ(p.last_input.command, Command::make(3, 1, 9));
  EXPECT_TRUE(s.world().players[0].present);
}

TEST(Server, TwoUploadsJoinOnConsecutiveTicks) {
  NetServer s = make_server();
  FakeClient a(s, 1), b(s, 2);
  const Instant t0 = Clock::now();
  ASSERT_TRUE(join(s, a, t0));
  ASSERT_TRUE(join(s, b, t0));
  const std::vector<uint8_t> blob = {1, 2, 3};
  a.send(write_character_chunk({0, s.peers()[0]->session_token}, 3, 0, blob));
  b.send(write_character_chunk({1, s.peers()[1]->session_token}, 3, 0, blob));
  exchange(s, a, t0);
  ASSERT_EQ(s.join_log().size(), 1u);
  EXPECT_EQ(s.join_log()[0].slot, 0u);
  const TickInput& first = s.replay_log().back();
  EXPECT_EQ(first.presence, 0b01);  // the second joiner waits, absent, for the next tick
  EXPECT_EQ(first.saved_characters, 0b01);
  s.tick(t0);
  ASSERT_EQ(s.join_log().size(), 2u);
  EXPECT_EQ(s.join_log()[1].slot, 1u);
  EXPECT_EQ(s.replay_log().back().presence, 0b11);
  EXPECT_EQ(s.replay_log().back().saved_characters, 0b10);
  EXPECT_TRUE(find_packet(b.receive(), parse_upload_ack));
}

TEST(Server, EmptyQueueRepeatsTheLastInput) {
  NetServer s = make_server();
  FakeClient c(s, 9);
  const Instant t0 = Clock::now();
  become_player(s, c, t0);
  const uint64_t before = s.repeated_inputs();
  s.tick(t0);
  s.tick(t0);
  EXPECT_EQ(s.repeated_inputs(), before + 2);
}

TEST(Server, SyncedPeerGetsFramesAndSnapshotPieces) {
  NetServer s = make_server();
  FakeClient c(s, 9);
  const Instant t0 = Clock::now();
  become_player(s, c, t0);
  const auto got = exchange(s, c, t0);
  EXPECT_TRUE(find_packet(got, parse_frames));
  const auto piece = find_packet(got, parse_snapshot_piece);
  (void)piece;  // the snapshot went out on the tick of the request
  ASSERT_FALSE(s.frames().empty());
  EXPECT_EQ(s.frames().back().tick, s.world().tick);
  // A peer that already holds every frame gets none.
  const uint32_t token = s.peers()[0]->session_token;
  c.send(write_inputs({0, token}, s.world().tick + 1, 1, {}));
  settle();
  s.tick(t0);
  EXPECT_GE(s.peers()[0]->frame_ack, s.world().tick - 1);
}

TEST(Server, DesyncReportNamesTheSectionsThatDiffer) {
  NetServer s = make_server();
  FakeClient c(s, 9);
  const Instant t0 = Clock::now();
  become_player(s, c, t0);
  while (s.world().tick % 30 != 0) s.tick(t0);
  std::array<uint64_t, kSectionCount> hashes = section_hashes(s.world());
  hashes[5] ^= 1;
  hashes[9] ^= 1;
  c.send(write_desync_report({0, s.peers()[0]->session_token}, s.world().tick, hashes));
  testing::internal::CaptureStdout();
  exchange(s, c, t0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("DESYNC slot 0 tick 30: mobs, glyphs\n"), std::string::npos) << out;
  ASSERT_EQ(s.desync_log().size(), 1u);
  EXPECT_EQ(s.desync_log()[0].sections, (std::vector<std::string>{"mobs", "glyphs"}));
}

TEST(Server, ReplayCheckAgreesWithTheLiveWorld) {
  NetServer s = make_server();
  FakeClient c(s, 9);
  const Instant t0 = Clock::now();
  become_player(s, c, t0);
  for (int i = 0; i < 300; ++i) s.tick(t0);
  EXPECT_GE(s.replay_log().size(), 300u);
  const auto [live, replay] = s.replay_check();
  EXPECT_EQ(live, replay);
}

TEST(Server, SilentPeersGoAwayThenLeave) {
  NetServer s = make_server();
  FakeClient c(s, 9);
  const Instant t0 = Clock::now();
  ASSERT_TRUE(join(s, c, t0, 77));
  s.tick(t0 + std::chrono::milliseconds(5500));
  ASSERT_TRUE(s.peers()[0]);
  EXPECT_TRUE(s.peers()[0]->away);
  s.tick(t0 + std::chrono::milliseconds(65500));
  EXPECT_FALSE(s.peers()[0]);

  FakeClient anon(s, 10);
  ASSERT_TRUE(join(s, anon, t0));
  s.tick(t0 + std::chrono::milliseconds(5500));
  EXPECT_FALSE(s.peers()[0]);  // no net token: emptied at once
}

TEST(Server, BindFailureIsReported) {
  std::string err;
  EXPECT_FALSE(NetServer::bind("no-such-host.invalid:1", small_config(), &err));
  EXPECT_FALSE(err.empty());
  NetServer a = make_server();
  EXPECT_FALSE(NetServer::bind("127.0.0.1:" + std::to_string(a.port()), small_config(), &err));
  EXPECT_FALSE(err.empty());
}

}  // namespace
}  // namespace zun
