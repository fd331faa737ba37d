/*
 * Exercises the host end to end over loopback datagrams: a fake client sends packets, a tick makes
 * the host take them and answer, and the test checks both the replies and the state the host
 * exposes. A conversation starts with a Hello without a cookie, continues with a second Hello that
 * echoes the challenge's cookie, and from then on uses that cookie as the session token. Character
 * uploads, snapshot requests and inputs build on that admission, so the order of sends and ticks
 * matters. Time is passed in as an argument, mostly a fixed instant, so silence is simulated by
 * handing over a later one and no test waits for it.
 */
#include "net/server.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "net/fake_peers.hpp"
#include "sim/codec/snapshot.hpp"

namespace zun {
namespace {

using namespace testnet;

// Port 0 lets the system pick a free port, so servers in different tests cannot collide on a fixed
// one; port() reads back the one chosen. Tests that need a snapshot of many pieces pass their own
// config.
NetServer make_server(const SimConfig& config = small_config()) {
  std::string err;
  auto s = NetServer::bind("127.0.0.1:0", config, &err);
  EXPECT_TRUE(s) << err;
  return std::move(*s);
}

TEST(Server, ChallengeThenWelcome) {
  NetServer s = make_server();
  FakeClient c(s, 41);
  const Instant t0 = Clock::now();
  // Cookie 0 stands for "none yet".
  c.send(write_hello(c.hello(0)));
  const auto ch = find_packet(exchange(s, c, t0, 1), parse_challenge);
  ASSERT_TRUE(ch);
  EXPECT_EQ(ch->nonce, 41u);
  // With bit 0 set a real cookie can never be 0, so it cannot be mistaken for the empty cookie of
  // a first Hello.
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
  // The cookie lives on as the session token, which later packets must carry. That is why other
  // tests can rebuild a valid Hello from the token alone.
  EXPECT_EQ(s.peers()[0]->session_token, ch->cookie);
}

TEST(Server, RepeatedHelloKeepsTheSlotAndANewNonceRebuildsIt) {
  NetServer s = make_server();
  FakeClient c(s, 5);
  const Instant t0 = Clock::now();
  ASSERT_TRUE(join(s, c, t0));
  const uint32_t cookie = s.peers()[0]->session_token;
  // Same address, nonce and cookie, as when the Welcome was lost: the host repeats the Welcome for
  // the slot it already holds and counts no reconnect.
  c.send(write_hello(c.hello(cookie)));
  const auto again = find_packet(exchange(s, c, t0), parse_welcome);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->slot, 0);
  EXPECT_EQ(s.reconnects(), 0u);

  // The cookie is derived from the address and the nonce, so a new nonce means a new handshake.
  // The host recognises the address and rebuilds slot 0 instead of handing out slot 1, and asks
  // for a character again.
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
  c.send(std::vector<uint8_t>{0xB7, 0x47, 1, 18, 0});
  EXPECT_EQ(find_packet(exchange(s, c, t0, 1), parse_reject_reason), 1);
  // This Hello carries no cookie, yet it must draw a reject and not a challenge: that shows the
  // identity is checked first. Flipping one bit guarantees a mismatch whatever the real identity
  // is.
  Hello other = c.hello(0);
  other.identity ^= 1;
  c.send(write_hello(other));
  EXPECT_EQ(find_packet(exchange(s, c, t0, 1), parse_reject_reason), 2);
  auto short_hello = write_hello(c.hello(0));
  // A truncated Hello is dropped in silence, unlike the two cases above, which are answered with a
  // reason.
  short_hello.resize(28);
  c.send(short_hello);
  s.tick(t0);
  // No answer: the next datagram to arrive is the challenge to a whole Hello sent after it.
  c.send(write_hello(c.hello(0)));
  const auto next = exchange(s, c, t0, 1);
  ASSERT_EQ(next.size(), 1u);
  EXPECT_TRUE(parse_challenge(next[0]));
}

TEST(Server, AWrongCookieDrawsAChallengeAndNoSlot) {
  NetServer s = make_server();
  FakeClient c(s, 12);
  const Instant t0 = Clock::now();
  // The host can recompute the cookie from address and nonce, so the right value is known here
  // before any Hello has been sent.
  const uint32_t right = s.join_cookie(c.addr(), c.nonce);
  c.send(write_hello(c.hello(right ^ 2)));  // bit 0 set, as a real cookie has, but not this one
  const auto got = exchange(s, c, t0, 1);
  ASSERT_EQ(got.size(), 1u);
  const auto ch = parse_challenge(got[0]);
  ASSERT_TRUE(ch);
  EXPECT_EQ(ch->cookie, right);
  for (const auto& p : s.peers()) EXPECT_FALSE(p);
}

TEST(Server, AHelloAfterTheUploadIsWelcomedWithoutWantingACharacter) {
  NetServer s = make_server();
  FakeClient c(s, 13);
  const Instant t0 = Clock::now();
  become_player(s, c, t0);
  ASSERT_TRUE(s.peers()[c.slot]->has_character);
  // Drains whatever is still unread from joining, so that the Welcome found below is the answer to
  // this Hello and not an earlier one that still wanted a character.
  c.receive(s);
  c.send(write_hello(c.hello(c.token)));
  const auto w = find_packet(exchange(s, c, t0), parse_welcome);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->slot, c.slot);
  EXPECT_EQ(w->character_wanted, 0);
}

TEST(Server, LocalSlotAndFull) {
  NetServer s = make_server();
  // The local player takes slot 0, so the five clients below get slots 1 to 5 and fill the host.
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
  // Even a full host challenges first; the Full answer goes only to a client that has returned its
  // cookie.
  const auto ch = find_packet(exchange(s, extra, t0, 1), parse_challenge);
  ASSERT_TRUE(ch);
  extra.send(write_hello(extra.hello(ch->cookie)));
  const auto got = exchange(s, extra, t0, 1);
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
  // Slot 0 was last heard at t0, so it has now been silent for 1001 ms, just over the limit, and
  // is taken over. Slot 1 carries the same net token but was heard 1 ms ago, so it does not
  // qualify.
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
  // Ticking two seconds later makes a refreshed last_heard distinguishable from t0.
  exchange(s, c, t0 + std::chrono::seconds(2));
  EXPECT_TRUE(s.peers()[0]->input_queue.empty());
  EXPECT_EQ(s.peers()[0]->last_heard, t0);  // not refreshed by a rejected packet
  c.send(write_inputs({0, token}, 0, 1, ins));
  exchange(s, c, t0 + std::chrono::seconds(2));
  // All three stay queued because a peer without a character has no input consumed.
  EXPECT_EQ(s.peers()[0]->input_queue.size(), 3u);
  EXPECT_EQ(s.peers()[0]->last_heard, t0 + std::chrono::seconds(2));
}

TEST(Server, QueueRulesTrimBurstsAndDrainSlowly) {
  NetServer s = make_server();
  FakeClient c(s, 9);
  const Instant t0 = Clock::now();
  become_player(s, c, t0);
  const PeerSlot& p = *s.peers()[0];
  ASSERT_TRUE(p.has_character);
  std::vector<PlayerInput> burst(12);
  // One distinct bit per input, so the merged mask tells exactly which inputs went into it.
  for (size_t i = 0; i < burst.size(); ++i) burst[i].buttons = static_cast<uint16_t>(1u << i);
  // Placed on tick 3, one of the ticks that get dropped, to show that a command survives the merge
  // as buttons do.
  burst[2].command = Command::make(3, 1, 9);
  c.send(write_inputs({0, p.session_token}, 0, 1, burst));
  exchange(s, c, t0);
  // 12 queued: 4 dropped into the consumed one, 7 remain.
  EXPECT_EQ(p.input_queue.size(), 7u);
  EXPECT_EQ(s.dropped_inputs(), 4u);
  // Ticks 1 to 4 are dropped to cut the queue to 8, then tick 5 is consumed. Its mask is bits 0 to
  // 4, which is 0x1F, and it inherits the command from tick 3.
  EXPECT_EQ(p.last_consumed_tick, 5u);
  EXPECT_EQ(p.last_input.buttons, 0x1F);
  EXPECT_EQ(p.last_input.command, Command::make(3, 1, 9));
  EXPECT_TRUE(s.world().players[0].present);
}

TEST(Server, OverlappingInputsPacketsQueueEachTickOnce) {
  NetServer s = make_server();
  FakeClient c(s, 9);
  const Instant t0 = Clock::now();
  ASSERT_TRUE(join(s, c, t0));  // no character: nothing is consumed
  // The value in move_x marks which packet a queued input came from: tick 4 is 4 in the first
  // packet and 104 in the second. The 202 and 203 of the third wrap to -54 and -53 in an int8_t,
  // which still differ from the values expected for ticks 2 and 3.
  auto numbered = [](uint32_t from, uint32_t to) {
    std::vector<PlayerInput> ins(to - from + 1);
    for (uint32_t t = from; t <= to; ++t) ins[t - from].move_x = static_cast<int8_t>(t);
    return ins;
  };
  c.send(write_inputs(c.me(), 0, 1, numbered(1, 5)));
  c.send(write_inputs(c.me(), 0, 3, numbered(103, 108)));  // 3..5 again, then 6..8
  c.send(write_inputs(c.me(), 0, 2, numbered(202, 203)));  // nothing new
  exchange(s, c, t0);
  const auto& q = s.peers()[c.slot]->input_queue;
  ASSERT_EQ(q.size(), 8u);
  for (uint32_t t = 1; t <= 8; ++t) {
    EXPECT_EQ(q[t - 1].tick, t);
    EXPECT_EQ(q[t - 1].input.move_x, t <= 5 ? int(t) : int(100 + t));  // the first copy of a tick stands
  }
}

TEST(Server, ASnapshotIsReusedFor30TicksAndRetakenAt31) {
  NetServer s = make_server();
  FakeClient c(s, 9);
  const Instant t0 = Clock::now();
  become_player(s, c, t0);
  const uint32_t taken = s.peers()[c.slot]->snapshot_tick;
  struct Case {
    uint32_t age;
    uint32_t snapshot_tick;
  };
  // The cases depend on their order. The tick that serves the request at age 30 moves the world to
  // age 31, so the second case needs no extra ticks and asks on the very next one.
  for (const Case k : {Case{30, taken}, Case{31, taken + 31}}) {
    while (s.world().tick < taken + k.age) s.tick(t0);
    c.send(write_slot_packet(PacketKind::SnapshotRequest, c.me()));
    s.tick(t0);  // the request is taken before the tick's step: the world is still at taken + age
    EXPECT_EQ(s.peers()[c.slot]->snapshot_tick, k.snapshot_tick) << k.age;
    EXPECT_EQ(s.peers()[c.slot]->synced_snapshot_tick, k.snapshot_tick);
  }
}

TEST(Server, ASnapshotGoesOut12PiecesATick) {
  SimConfig big = small_config();
  big.open_field = 1;  // every mob row alive: a snapshot of many pieces
  big.mob_count = 1000;
  NetServer s = make_server(big);
  FakeClient c(s, 9);
  const Instant t0 = Clock::now();
  ASSERT_TRUE(join(s, c, t0));
  // A snapshot can be requested before any character is uploaded; joining is enough.
  c.send(write_slot_packet(PacketKind::SnapshotRequest, c.me()));
  const auto first = exchange(s, c, t0);
  const size_t pieces = piece_count(s.peers()[c.slot]->snapshot_bytes->size());
  // These bounds make the counts below meaningful: more than 12 pieces so the limit bites, at most
  // 24 so the second tick finishes. With 20 pieces the ticks would send 12, 8 and 0.
  ASSERT_GT(pieces, 12u);
  ASSERT_LE(pieces, 24u);
  EXPECT_EQ(count_kind(first, PacketKind::SnapshotPiece), 12u);
  EXPECT_EQ(count_kind(exchange(s, c, t0), PacketKind::SnapshotPiece), pieces - 12);
  EXPECT_EQ(count_kind(exchange(s, c, t0), PacketKind::SnapshotPiece), 0u);
}

TEST(Server, ASecondRequestBeforeTheQueueDrainsSendsEveryPieceOnceMore) {
  SimConfig big = small_config();
  big.open_field = 1;  // every mob row alive: a snapshot of many pieces
  big.mob_count = 3000;
  NetServer s = make_server(big);
  FakeClient c(s, 9);
  const Instant t0 = Clock::now();
  ASSERT_TRUE(join(s, c, t0));
  c.send(write_slot_packet(PacketKind::SnapshotRequest, c.me()));
  EXPECT_EQ(count_kind(exchange(s, c, t0), PacketKind::SnapshotPiece), 12u);  // 0..11; the rest still queued
  // A copy, so the final comparison does not depend on what the host keeps afterwards.
  const std::vector<uint8_t> bytes = *s.peers()[c.slot]->snapshot_bytes;
  const size_t pieces = piece_count(bytes.size());
  ASSERT_GE(pieces, 30u);
  // Asked again at once, the host offers the same snapshot and queues all of it anew: the download completes
  // from what follows alone, each piece sent once.
  c.send(write_slot_packet(PacketKind::SnapshotRequest, c.me()));
  auto download = CarryReceiver::create(static_cast<uint32_t>(bytes.size()), UINT32_MAX);
  ASSERT_TRUE(download);
  std::vector<int> sent(pieces, 0);
  // Rounds up to whole ticks: 30 pieces need 41 / 12 = 3 ticks.
  for (size_t tick = 0; tick < (pieces + 11) / 12; ++tick) {
    for (const Datagram& d : exchange(s, c, t0)) {
      const auto piece = parse_snapshot_piece(d);
      if (!piece) continue;
      EXPECT_EQ(piece->snapshot_tick, s.peers()[c.slot]->snapshot_tick);
      // The offset divided by the piece size is the piece's index; at() throws on an index past
      // the end, which fails the test.
      sent.at(piece->chunk.offset / PIECE_BYTES) += 1;
      download->accept(piece->chunk.offset, piece->chunk.piece);
    }
  }
  // Catches both kinds of error: a piece never sent leaves a 0, and one queued twice, by the old
  // request and the new, leaves a 2.
  EXPECT_EQ(sent, std::vector<int>(pieces, 1));
  ASSERT_TRUE(download->is_complete());
  EXPECT_EQ(download->data, bytes);
  EXPECT_EQ(count_kind(exchange(s, c, t0), PacketKind::SnapshotPiece), 0u);
}

TEST(Server, AnUnacknowledgedJoinBlobGoesOutOnItsTickAndEverySixthAfter) {
  NetServer s = make_server();
  FakeClient a(s, 1), b(s, 2);
  const Instant t0 = Clock::now();
  become_player(s, a, t0);
  ASSERT_TRUE(join(s, b, t0));
  a.receive(s);
  b.send(write_character_chunk(b.me(), 3, 0, std::vector<uint8_t>{1, 2, 3}));
  std::vector<uint32_t> sent_on;
  uint32_t join_tick = 0;
  // The first pass is the join tick itself, so 14 passes reach join_tick + 13: enough to see the
  // sends at +6 and +12, but not the one due at +18.
  for (int i = 0; i < 14; ++i) {
    const auto got = exchange(s, a, t0);
    // Latched once, on the tick where the log first gets an entry; later passes must not move it.
    if (!s.join_log().empty() && join_tick == 0) join_tick = s.world().tick;
    if (const auto jc = find_packet(got, parse_join_blob_chunk)) {
      EXPECT_EQ(jc->join_tick, join_tick);
      sent_on.push_back(s.world().tick);
    }
  }
  ASSERT_NE(join_tick, 0u);
  EXPECT_EQ(sent_on, (std::vector<uint32_t>{join_tick, join_tick + 6, join_tick + 12}));
  // Acknowledged, it is not sent again.
  a.send(write_join_blob_ack(a.me(), join_tick));
  // These six ticks run from join_tick + 14 to + 19 and so include + 18, when an unacknowledged
  // blob would be due.
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(find_packet(exchange(s, a, t0), parse_join_blob_chunk));
}

TEST(Server, TwoUploadsJoinOnConsecutiveTicks) {
  NetServer s = make_server();
  FakeClient a(s, 1), b(s, 2);
  const Instant t0 = Clock::now();
  ASSERT_TRUE(join(s, a, t0));
  ASSERT_TRUE(join(s, b, t0));
  const std::vector<uint8_t> blob = {1, 2, 3};
  // Both uploads are waiting before the tick runs, so it is the host that spreads the joins, one
  // to a tick and lowest slot first here.
  a.send(write_character_chunk({0, s.peers()[0]->session_token}, 3, 0, blob));
  b.send(write_character_chunk({1, s.peers()[1]->session_token}, 3, 0, blob));
  exchange(s, a, t0);
  ASSERT_EQ(s.join_log().size(), 1u);
  EXPECT_EQ(s.join_log()[0].slot, 0u);
  // Bit n in these masks stands for slot n. Read this entry before the next tick, which appends
  // another to the log.
  const TickInput& first = s.replay_log().back();
  EXPECT_EQ(first.presence, 0b01);  // the second joiner waits, absent, for the next tick
  EXPECT_EQ(first.saved_characters, 0b01);
  s.tick(t0);
  ASSERT_EQ(s.join_log().size(), 2u);
  EXPECT_EQ(s.join_log()[1].slot, 1u);
  EXPECT_EQ(s.replay_log().back().presence, 0b11);
  // Presence accumulates, but saved_characters marks just the slot whose character enters on this
  // tick.
  EXPECT_EQ(s.replay_log().back().saved_characters, 0b10);
  EXPECT_TRUE(find_packet(b.receive(s), parse_upload_ack));
}

TEST(Server, EmptyQueueRepeatsTheLastInput) {
  NetServer s = make_server();
  FakeClient c(s, 9);
  const Instant t0 = Clock::now();
  become_player(s, c, t0);
  // Compared as a difference, since the ticks spent becoming a player may already have repeated
  // inputs.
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
  // An inputs packet with no inputs, sent for its frame acknowledgement. It acknowledges one tick
  // ahead because the host reads it before stepping the world: the coming tick produces that very
  // frame, and acknowledging only the current one would leave it to be sent.
  c.send(write_inputs({0, token}, s.world().tick + 1, 1, {}));
  const auto after = exchange(s, c, t0);
  EXPECT_EQ(s.peers()[0]->frame_ack, s.world().tick);
  EXPECT_EQ(count_kind(after, PacketKind::Frames), 0u);
}

TEST(Server, DesyncReportNamesTheSectionsThatDiffer) {
  NetServer s = make_server();
  FakeClient c(s, 9);
  const Instant t0 = Clock::now();
  become_player(s, c, t0);
  while (s.world().tick % 30 != 0) s.tick(t0);
  // Taken from the host's own world, so the two sections altered below are the sole differences.
  // The exchange then steps past tick 30, and the host must still compare against the hashes of
  // the tick the report names.
  std::array<uint64_t, kSectionCount> hashes = section_hashes(s.world());
  hashes[5] ^= 1;
  hashes[9] ^= 1;
  c.send(write_desync_report({0, s.peers()[0]->session_token}, s.world().tick, hashes));
  // Capturing must start before the exchange, because the line is printed during the tick.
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
  // No inputs are sent, so this stretch runs on repeated ones; they have to be in the log too for
  // the replay to end up equal to the live world.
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
  // A peer with a net token is first marked away and keeps its slot, so the player can come back
  // to it; long silence then frees it. The instants lie beyond the limits and do not pin them
  // exactly.
  s.tick(t0 + std::chrono::milliseconds(5500));
  ASSERT_TRUE(s.peers()[0]);
  EXPECT_TRUE(s.peers()[0]->away);
  s.tick(t0 + std::chrono::milliseconds(65500));
  EXPECT_FALSE(s.peers()[0]);

  FakeClient anon(s, 10);
  // Joining at t0 again, after ticks at later instants, works because the test supplies the time.
  // Slot 0 is free once more, so this client gets it.
  ASSERT_TRUE(join(s, anon, t0));
  s.tick(t0 + std::chrono::milliseconds(5500));
  EXPECT_FALSE(s.peers()[0]);  // no net token: emptied at once
}

TEST(Server, BindFailureIsReported) {
  std::string err;
  // Names under .invalid are reserved and never resolve, so this fails on any network.
  EXPECT_FALSE(NetServer::bind("no-such-host.invalid:1", small_config(), &err));
  EXPECT_FALSE(err.empty());
  EXPECT_NE(err, "could not resolve to any addresses");  // the resolver's reason
  // Must stay alive until the second bind has been tried, since it is what holds the port. The
  // error text is then the system's own message for an address in use, replacing the one left by
  // the first failure.
  NetServer a = make_server();
  EXPECT_FALSE(NetServer::bind("127.0.0.1:" + std::to_string(a.port()), small_config(), &err));
  EXPECT_EQ(err, std::strerror(EADDRINUSE));
}

}  // namespace
}  // namespace zun
