/*
 * Drives one NetClient against a scripted UDP socket on loopback and checks how its phase,
 * counters and outgoing packets react. A test ticks the client with an instant it makes up, drains
 * what was sent, queues an answer at the client's socket, and ticks again, since incoming packets
 * take effect only inside a tick. Timeouts are thus tested to the millisecond without sleeping.
 * Later tests start from helpers that build on each other: make_client, then syncing_client with a
 * welcome taken, then running_client with a world at tick 9. Draining between steps matters,
 * because the fake host counts datagrams against the client's own total.
 */
#include "net/client.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "net/fake_peers.hpp"
#include "sim/codec/snapshot.hpp"
#include "sim/tick/tick.hpp"

namespace zun {
namespace {

using namespace std::chrono_literals;
using namespace testnet;

// A scripted host on loopback that the client under test talks to.
struct FakeHost {
  // Port 0 lets the system pick a free port, so two hosts in one test do not collide.
  UdpSocket sock = *UdpSocket::bind(SocketAddr::v4(127, 0, 0, 1, 0));
  uint64_t read = 0;  // of the datagrams the client counted as sent

  // The port is known only after the bind, so it is read back from the socket.
  std::string address() const { return "127.0.0.1:" + std::to_string(sock.local_addr()->port); }
  // Everything the client sent since the last call.
  std::vector<Datagram> receive(const NetClient& c) {
    // The client's own counter tells how many datagrams are outstanding: with 3 sent and 1 read, 2
    // are asked for. One FakeHost can therefore follow only one client, as a second would have its
    // own count.
    auto got = take(sock, c.traffic.packets_out - read);
    read = c.traffic.packets_out;
    return got;
  }
  // One datagram to the client, queued at its socket when this returns.
  void send(const NetClient& c, const std::vector<uint8_t>& b) {
    // A failed ASSERT leaves only this helper; the calling test goes on and fails again where the
    // answer is missed.
    ASSERT_TRUE(send_landed(sock, b, loopback(c.socket()), c.socket()));
  }
};

// Byte 2 of a datagram is its packet kind. The order is kept, so comparing the result also checks
// the order of sending. The numbers used below are 1 for a hello, 2 for inputs, 3 for a snapshot
// request and 7 for a piece of the uploaded character.
std::vector<uint8_t> kinds(const std::vector<Datagram>& got) {
  std::vector<uint8_t> k;
  for (const auto& d : got) k.push_back(d[2]);
  return k;
}

// The nonce ties answers to this client: a challenge or welcome has to carry the same number, 77
// unless a test says otherwise, or it is ignored.
NetClient make_client(const FakeHost& h, uint32_t nonce = 77) {
  std::string err;
  auto c = NetClient::connect(h.address(), nonce, 0, &err);
  EXPECT_TRUE(c) << err;
  return std::move(*c);
}

// The fake host's world.
SimConfig host_config() {
  // These values also travel to the client inside welcome_for, so the world a test builds here and
  // the config the client takes from the welcome agree in size and seed.
  SimConfig c;
  c.mob_count = 40;
  c.obstacles = 40;
  c.width_px = 2048;
  c.height_px = 2048;
  c.seed = 3;
  return c;
}

// Slot 2 is the client's own slot in the tests that follow: frames are addressed to recipient 2,
// and bit 0b100 in a presence mask means this player. The character is wanted by default, which
// makes the client upload; tests that want a quiet client set the flag to 0.
Welcome welcome_for(uint32_t nonce, uint8_t slot = 2) {
  const SimConfig c = host_config();
  Welcome w;
  w.slot = slot;
  w.nonce = nonce;
  w.mob_count = static_cast<uint32_t>(c.mob_count);
  w.obstacles = static_cast<uint32_t>(c.obstacles);
  w.width_px = c.width_px;
  w.height_px = c.height_px;
  w.seed = c.seed;
  w.character_wanted = 1;
  return w;
}

// Checks both sides of the 200 ms boundary: nothing at 199 ms, a second hello at 200 ms. The
// challenge then arrives only 50 ms after that hello, so the third one is caused by the challenge
// and not by the timer, and it must carry the cookie back.
TEST(Client, HelloEvery200msAndAtOnceAfterAChallenge) {
  FakeHost h;
  NetClient c = make_client(h);
  const Instant t0 = Clock::now();
  c.tick(0, t0);
  auto got = h.receive(c);
  ASSERT_EQ(kinds(got), std::vector<uint8_t>{1});
  EXPECT_EQ(parse_hello(got[0])->cookie, 0u);
  c.tick(0, t0 + 199ms);
  EXPECT_TRUE(h.receive(c).empty());
  c.tick(0, t0 + 200ms);
  EXPECT_EQ(kinds(h.receive(c)), std::vector<uint8_t>{1});
  h.send(c, write_challenge({77, 0x1235}));
  c.tick(0, t0 + 250ms);
  got = h.receive(c);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(parse_hello(got[0])->cookie, 0x1235u);
  // A challenge for another nonce changes nothing.
  h.send(c, write_challenge({78, 0x9999}));
  // The token keeps the cookie of the challenge that carried nonce 77; had the other one been
  // taken, it would now be 0x9999.
  c.tick(0, t0 + 260ms);
  EXPECT_EQ(c.session_token, 0x1235u);
}

TEST(Client, WelcomeStartsUploadSnapshotRequestAndInputs) {
  FakeHost h;
  NetClient c = make_client(h);
  // 1500 bytes do not fit in one piece, hence the two 7s in each upload round below.
  c.set_upload_character(std::vector<uint8_t>(1500, 9));
  const Instant t0 = Clock::now();
  c.tick(0, t0);
  h.receive(c);
  h.send(c, write_welcome(welcome_for(77)));
  c.tick(0, t0 + 10ms);
  EXPECT_EQ(c.phase, ClientPhase::Syncing);
  EXPECT_EQ(c.slot, 2u);
  EXPECT_FALSE(c.upload_done);
  const auto got = h.receive(c);
  // Every piece of the character, a snapshot request, then an inputs packet with no inputs.
  ASSERT_EQ(kinds(got), (std::vector<uint8_t>{7, 7, 3, 2}));
  // Without a world there is nothing to send input for, yet the packet goes out and its first tick
  // already names the first input to come.
  const auto in = parse_inputs(got[3]);
  ASSERT_TRUE(in);
  EXPECT_TRUE(in->inputs.empty());
  EXPECT_EQ(in->first_tick, 1u);
  // Requests repeat every 500 ms, uploads every 200 ms until acknowledged.
  c.tick(0, t0 + 210ms);
  // Uploads and requests have separate timers, both started at 10 ms: at 210 ms only the upload is
  // due, at 510 ms the request is.
  EXPECT_EQ(kinds(h.receive(c)), (std::vector<uint8_t>{7, 7}));
  // The ack must be handled before the upload timer is looked at: by 510 ms another round would be
  // overdue, and no 7 may follow.
  h.send(c, write_upload_ack(77));
  c.tick(0, t0 + 510ms);
  EXPECT_TRUE(c.upload_done);
  EXPECT_EQ(kinds(h.receive(c)), (std::vector<uint8_t>{3, 2}));
}

// The client's hello answered with these bytes, and the client's next tick.
void answer_hello(FakeHost& h, NetClient& c, const std::vector<uint8_t>& bytes) {
  // The two ticks lie 1 ms apart, well inside the 200 ms hello interval, so what the client does
  // in the second one comes from the answer alone.
  const Instant t0 = Clock::now();
  c.tick(0, t0);
  h.receive(c);
  h.send(c, bytes);
  c.tick(0, t0 + 1ms);
}

// The last byte of a 40-byte welcome says whether the host wants the character. A 39-byte welcome
// is still accepted but lacks the flag, and the client then takes the character as wanted: the
// first case writes 0, loses that byte, and upload_done stays false.
TEST(Client, WelcomeCharacterByte) {
  struct Case {
    size_t len;
    uint8_t wanted;
    bool upload_done;
  };
  for (const Case k : {Case{39, 0, false}, Case{40, 0, true}, Case{40, 1, false}}) {
    FakeHost h;
    NetClient c = make_client(h);
    Welcome w = welcome_for(77);
    w.character_wanted = k.wanted;
    auto bytes = write_welcome(w);
    bytes.resize(k.len);
    answer_hello(h, c, bytes);
    EXPECT_EQ(c.phase, ClientPhase::Syncing);
    EXPECT_EQ(c.upload_done, k.upload_done) << k.len;
  }
}

// A reject that is only a header, with no reason byte, counts as a version mismatch. With a
// reason, 1 means the version and 2 the rules. The welcome with nonce 78 is the counter-example:
// it leaves the client connecting.
TEST(Client, RefusalsAndForeignWelcomes) {
  struct Case {
    std::vector<uint8_t> packet;
    ClientPhase phase;
  };
  const Case cases[] = {
      {packet_header(PacketKind::Reject), ClientPhase::VersionMismatch},
      {write_reject({2, PROTOCOL_VERSION, 1}), ClientPhase::RulesMismatch},
      {write_reject({1, PROTOCOL_VERSION, 1}), ClientPhase::VersionMismatch},
      {write_full(), ClientPhase::HostFull},
      {write_welcome(welcome_for(78)), ClientPhase::Connecting},  // another nonce
  };
  for (const auto& k : cases) {
    FakeHost h;
    NetClient c = make_client(h);
    const Instant t0 = Clock::now();
    c.tick(0, t0);
    h.receive(c);
    h.send(c, k.packet);
    c.tick(0, t0 + 1ms);
    EXPECT_EQ(c.phase, k.phase);
    if (k.phase != ClientPhase::Connecting) {
      // One second is five hello intervals, so a client that had not given up would have sent
      // something by now. The connecting case is left out because it rightly keeps sending.
      c.tick(0, t0 + 1s);
      EXPECT_TRUE(h.receive(c).empty());  // final phases send nothing more
    }
  }
}

// The welcome is otherwise valid and carries the right nonce, so the mob count alone causes the
// refusal. The config must stay empty, so that no world can be sized from the refused numbers.
TEST(Client, WelcomeBeyondTheBoundsIsARefusal) {
  FakeHost h;
  NetClient c = make_client(h);
  const Instant t0 = Clock::now();
  c.tick(0, t0);
  h.receive(c);
  Welcome w = welcome_for(77);
  w.mob_count = 4'000'000'000u;
  h.send(c, write_welcome(w));
  c.tick(0, t0 + 1ms);
  EXPECT_EQ(c.phase, ClientPhase::RulesMismatch);
  EXPECT_FALSE(c.config);
}

// The welcome's bounds are inclusive: a world of exactly the largest size is taken, one more is refused.
TEST(Client, WelcomeAtTheBoundsIsTakenAndOneBeyondRefused) {
  // Each pair of rows moves one field away from a valid base of 40, 40, 2048 and 2048, so a
  // refusal can only come from the field named in the row.
  struct Case {
    const char* what;
    uint32_t mobs, obstacles, width, height;
    ClientPhase phase;
  } cases[] = {
      {"mobs", uint32_t(kMaxWelcomeMobs), 40, 2048, 2048, ClientPhase::Syncing},
      {"mobs", uint32_t(kMaxWelcomeMobs) + 1, 40, 2048, 2048, ClientPhase::RulesMismatch},
      {"obstacles", 40, uint32_t(kMaxWelcomeObstacles), 2048, 2048, ClientPhase::Syncing},
      {"obstacles", 40, uint32_t(kMaxWelcomeObstacles) + 1, 2048, 2048, ClientPhase::RulesMismatch},
      {"width", 40, 40, kMaxWelcomeMapPx, 2048, ClientPhase::Syncing},
      {"width", 40, 40, kMaxWelcomeMapPx + 1, 2048, ClientPhase::RulesMismatch},
      {"height", 40, 40, 2048, kMaxWelcomeMapPx, ClientPhase::Syncing},
      {"height", 40, 40, 2048, kMaxWelcomeMapPx + 1, ClientPhase::RulesMismatch},
  };
  for (const Case& k : cases) {
    FakeHost h;
    NetClient c = make_client(h);
    Welcome w = welcome_for(77);
    w.mob_count = k.mobs;
    w.obstacles = k.obstacles;
    w.width_px = k.width;
    w.height_px = k.height;
    answer_hello(h, c, write_welcome(w));
    EXPECT_EQ(c.phase, k.phase) << k.what << " " << k.mobs << " " << k.obstacles << " " << k.width << " " << k.height;
    if (k.phase == ClientPhase::Syncing) {
      // ASSERT rather than EXPECT, because the next lines dereference the config.
      ASSERT_TRUE(c.config) << k.what;
      EXPECT_EQ(c.config->mob_count, k.mobs);
      EXPECT_EQ(c.config->width_px, k.width);
    } else {
      EXPECT_FALSE(c.config) << k.what;
    }
  }
}

TEST(Client, DatagramsFromAnotherPortAreIgnoredAndUncounted) {
  FakeHost h, other;
  NetClient c = make_client(h);
  const Instant t0 = Clock::now();
  c.tick(0, t0);
  h.receive(c);
    // From the real host this packet would end the client in HostFull, so staying in Connecting
    // shows that the sender's address is compared, not just the contents.
    other.send(c, write_full());
  c.tick(0, t0 + 1ms);
  EXPECT_EQ(c.phase, ClientPhase::Connecting);
  EXPECT_EQ(c.traffic.packets_in, 0u);
}

// A client in Syncing with a welcome taken.
NetClient syncing_client(FakeHost& h, Instant t0) {
  // Both ticks use t0, so the first snapshot request is dated t0 and the tests can count their
  // intervals from there. With no character wanted there are no uploads to mix in, and the last
  // receive drains that first request.
  NetClient c = make_client(h);
  c.tick(0, t0);
  h.receive(c);
  Welcome w = welcome_for(77);
  w.character_wanted = 0;
  h.send(c, write_welcome(w));
  c.tick(0, t0);
  h.receive(c);
  return c;
}

TEST(Client, SnapshotPiecesAndMissingPieces) {
  FakeHost h;
  const Instant t0 = Clock::now();
  NetClient c = syncing_client(h, t0);
  const std::vector<uint8_t> snap(3000, 1);  // room for the over-long piece
  // Pieces are 1000 bytes long and start at multiples of 1000, so this 2500-byte snapshot has
  // three: 0 to 999, 1000 to 1999, and a short one of 500.
  auto piece = [&](uint32_t offset, size_t len) {
    h.send(c, write_snapshot_piece(500, 42, 2500, offset, std::span(snap.data() + offset, len)));
  };
  piece(0, 1000);
  piece(500, 1000);   // misaligned: dropped
  piece(2000, 1000);  // runs past the total: dropped
  piece(2000, 500);
  c.tick(0, t0 + 1ms);
  ASSERT_TRUE(c.download);
  // One flag for each piece: the two dropped pieces leave no trace, and the short last piece
  // counts as whole.
  EXPECT_EQ(c.download->pieces, (std::vector<uint8_t>{1, 0, 1}));
  // The frame ack moves to the snapshot's tick as soon as a download has begun, before the
  // snapshot is complete.
  EXPECT_EQ(c.contiguous_tick, 500u);
  // 150 ms without a piece and a request 200 ms old: ask for the missing piece only.
  h.receive(c);
  // The pieces came at 1 ms, so the silence has lasted 200 ms by now, and the first request dates
  // from t0.
  c.tick(0, t0 + 1ms + 200ms);
  const auto got = h.receive(c);
  ASSERT_FALSE(got.empty());
  const auto mp = parse_missing_pieces(got[0]);
  ASSERT_TRUE(mp);
  EXPECT_EQ(mp->snapshot_tick, 500u);
  EXPECT_EQ(mp->indexes, std::vector<uint16_t>{1});
  // A piece of another snapshot restarts the download.
  h.send(c, write_snapshot_piece(600, 43, 2500, 0, std::span(snap.data(), 1000)));
  // The flags of the old snapshot must go too: keeping them would join bytes of tick 500 and tick
  // 600 into one state.
  c.tick(0, t0 + 300ms);
  EXPECT_EQ(c.download->tick, 600u);
  EXPECT_EQ(c.download->pieces, (std::vector<uint8_t>{1, 0, 0}));
}

TEST(Client, MissingPiecesListsAtMost200) {
  FakeHost h;
  const Instant t0 = Clock::now();
  NetClient c = syncing_client(h, t0);
  const std::vector<uint8_t> last(1000, 3);
  // 250000 bytes are 250 pieces and only the last, index 249, is sent. That leaves 249 missing,
  // and the request names the lowest 200, indexes 0 to 199.
  h.send(c, write_snapshot_piece(9, 1, 250000, 249000, last));
  c.tick(0, t0 + 1ms);
  h.receive(c);
  c.tick(0, t0 + 400ms);
  const auto mp = parse_missing_pieces(h.receive(c).at(0));
  ASSERT_TRUE(mp);
  ASSERT_EQ(mp->indexes.size(), 200u);
  EXPECT_EQ(mp->indexes.front(), 0);
  EXPECT_EQ(mp->indexes.back(), 199);
}

// Sends a whole snapshot, piece by piece, under the given header digest.
void send_snapshot(FakeHost& h, const NetClient& c, uint32_t tick, uint64_t digest,
                   const std::vector<uint8_t>& b) {
  const auto total = static_cast<uint32_t>(b.size());
  // Stepping by PIECE_BYTES keeps every offset aligned, as the client drops pieces that are not.
  // The last piece may be shorter. Each piece repeats the total and the digest, so the client can
  // start the download from whichever comes first.
  for (uint32_t offset = 0; offset < total; offset += PIECE_BYTES)
    h.send(c, write_snapshot_piece(tick, digest, total, offset, piece_at(b, offset)));
}

// Two gates are tried one at a time: bytes that cannot be decoded, then bytes that decode well but
// whose state does not have the announced digest. Only the third case passes both and gives the
// client a world.
TEST(Client, ASnapshotIsLoadedOnlyWhenItDecodesAndMatchesItsDigest) {
  World host = create(host_config());
  for (int i = 0; i < 5; ++i) step(host, TickInput{});
  const std::vector<uint8_t> real = snapshot(host);
  ASSERT_GT(real.size(), PIECE_BYTES);  // more than one piece
  const uint64_t digest = state_digest(host);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    uint64_t digest;
    bool loads;
  };
  const Case cases[] = {
      {"bytes that never decode", std::vector<uint8_t>(10, 0), 1, false},
      {"a real snapshot under another digest", real, digest ^ 1, false},
      {"a real snapshot under its digest", real, digest, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    FakeHost h;
    const Instant t0 = Clock::now();
    NetClient c = syncing_client(h, t0);
    send_snapshot(h, c, host.tick, k.digest, k.bytes);
    // The first request was made at t0, so at 600 ms the 500 ms interval is over and a client
    // whose snapshot failed can ask again at once.
    c.tick(0, t0 + 600ms);
    EXPECT_EQ(c.snapshot_failures, k.loads ? 0u : 1u);
    EXPECT_EQ(c.world.has_value(), k.loads);
    if (k.loads) {
      EXPECT_EQ(c.phase, ClientPhase::Running);
      EXPECT_EQ(state_digest(*c.world), digest);
    } else {
      EXPECT_EQ(c.phase, ClientPhase::Syncing);
      EXPECT_EQ(kinds(h.receive(c)), (std::vector<uint8_t>{3, 2}));  // a new request in the same tick
    }
  }
}

TEST(Client, AMisalignedPieceIsDroppedEvenWhereNothingIsHeld) {
  FakeHost h;
  const Instant t0 = Clock::now();
  NetClient c = syncing_client(h, t0);
  const std::vector<uint8_t> snap(1000, 1);
  h.send(c, write_snapshot_piece(500, 42, 2500, 0, snap));
  // 1500 / 1000 rounds down to index 1. A check that only asks whether that piece is already held
  // would let this one through and shift its bytes by 500.
  h.send(c, write_snapshot_piece(500, 42, 2500, 1500, snap));  // would land in piece 1, which is empty
  c.tick(0, t0 + 1ms);
  ASSERT_TRUE(c.download);
  EXPECT_EQ(c.download->pieces, (std::vector<uint8_t>{1, 0, 0}));
  // The flags alone would not show a stray write, so the buffer is looked at as well.
  EXPECT_EQ(c.download->data[1500], 0);
}

// A client that holds a world at tick 9 and runs, fed frames by the fake host.
NetClient running_client(FakeHost& h, Instant t0) {
  NetClient c = syncing_client(h, t0);
  // The world is built from the welcome's config and stepped locally instead of being downloaded,
  // so syncing_client has to come first.
  c.world = create(*c.config);
  for (int i = 0; i < 9; ++i) step(*c.world, TickInput{});
  c.phase = ClientPhase::Running;
  // These fields have to agree with the world: the contiguous tick equals the world's tick, which
  // makes frame 10 the next one needed, and last_step starts the stall timer at t0.
  c.contiguous_tick = 9;
  c.last_step = t0;
  return c;
}

// Both ends are included, so (10, 10) gives one frame. Tests that need a digest or a join set it
// on the result.
std::vector<NetFrame> empty_frames(uint32_t from, uint32_t to) {
  std::vector<NetFrame> fs;
  for (uint32_t t = from; t <= to; ++t) {
    NetFrame f;
    f.tick = t;
    fs.push_back(f);
  }
  return fs;
}

TEST(Client, CatchesUpByTheBacklogRule) {
  FakeHost h;
  const Instant t0 = Clock::now();
  NetClient c = running_client(h, t0);
  h.send(c, encode_frames(2, empty_frames(11, 20)));
  c.tick(0, t0 + 10ms);
  EXPECT_EQ(c.world->tick, 9u);  // frame 10 is missing
  EXPECT_EQ(c.contiguous_tick, 9u);
  // Frame 10 closes the gap, and the ten frames already held count at once: 20 - 9 = 11 are
  // waiting. Eight are stepped in this tick, which leaves three for the next, where the pace falls
  // back to one.
  h.send(c, encode_frames(2, empty_frames(10, 10)));
  c.tick(0, t0 + 20ms);
  EXPECT_EQ(c.contiguous_tick, 20u);
  EXPECT_EQ(c.world->tick, 17u);  // backlog 11: 8 steps
  c.tick(0, t0 + 30ms);
  EXPECT_EQ(c.world->tick, 18u);  // backlog 3: 1 step
}

TEST(Client, StallResynchronisesAfterTwoSeconds) {
  FakeHost h;
  const Instant t0 = Clock::now();
  NetClient c = running_client(h, t0);
  // Frame 10 never comes, so 11 and 12 are held but cannot be stepped.
  h.send(c, encode_frames(2, empty_frames(11, 12)));
  c.tick(0, t0 + 1s);
  EXPECT_EQ(c.phase, ClientPhase::Running);
  // The tick at 1 s stepped nothing and so did not restart the timer, which still counts from
  // last_step at t0. The world is dropped, since without frame 10 it cannot be carried forward.
  c.tick(0, t0 + 2001ms);
  EXPECT_EQ(c.phase, ClientPhase::Syncing);
  EXPECT_EQ(c.resyncs, 1u);
  EXPECT_FALSE(c.world);
  EXPECT_EQ(c.contiguous_tick, 0u);  // the frame ack restarts from the next snapshot
}

TEST(Client, DigestMismatchReportsAndResyncs) {
  FakeHost h;
  const Instant t0 = Clock::now();
  NetClient c = running_client(h, t0);
  auto fs = empty_frames(10, 10);
  // The host claims a digest the client's world will not have after stepping frame 10, so the
  // comparison is made once and fails.
  fs[0].digest = 12345;
  h.send(c, encode_frames(2, fs));
  h.receive(c);
  c.tick(0, t0 + 10ms);
  EXPECT_EQ(c.desyncs, 1u);
  EXPECT_EQ(c.resyncs, 1u);
  EXPECT_EQ(c.hash_checks, 1u);
  EXPECT_EQ(c.phase, ClientPhase::Syncing);
  bool reported = false;
  // The resynchronisation sends packets of its own, so the report is searched for by parsing and
  // not expected at a fixed place.
  for (const auto& d : h.receive(c))
    if (auto r = parse_desync_report(d)) {
      reported = true;
      EXPECT_EQ(d.size(), 116u);
      EXPECT_EQ(r->tick, 10u);
    }
  EXPECT_TRUE(reported);
}

TEST(Client, JoinFramesWaitForTheirBlob) {
  FakeHost h;
  const Instant t0 = Clock::now();
  NetClient c = running_client(h, t0);
  auto fs = empty_frames(10, 10);
  // Bit 2 in both masks: the player of slot 2 is present and brings a saved character, so the
  // frame cannot be stepped before that character's bytes are here.
  fs[0].input.presence = 0b100;
  fs[0].input.saved_characters = 0b100;
  h.send(c, encode_frames(2, fs));
  const std::vector<uint8_t> blob = {1, 2, 3};
  // The blob is whole, 3 bytes of 3, and is acknowledged, but it belongs to slot 3. Blobs are
  // matched by slot as well as by tick, so the frame goes on waiting.
  h.send(c, write_join_blob_chunk(10, 3, 3, 0, blob));  // the blob of another slot
  c.tick(0, t0 + 10ms);
  EXPECT_EQ(c.world->tick, 9u);
  ASSERT_TRUE(c.blob_wait_since);
  bool acked = false;
  for (const auto& d : h.receive(c)) acked |= parse_join_blob_ack(d).has_value();
  EXPECT_TRUE(acked);
  // The wait began at 10 ms, so this tick sees 4001 ms of it and gives up in favour of a new
  // snapshot.
  c.tick(0, t0 + 4011ms);
  EXPECT_EQ(c.phase, ClientPhase::Syncing);
  EXPECT_EQ(c.resyncs, 1u);
}

TEST(Client, JoinFrameSteppedWithItsBlob) {
  FakeHost h;
  const Instant t0 = Clock::now();
  NetClient c = running_client(h, t0);
  auto fs = empty_frames(10, 10);
  fs[0].input.presence = 0b100;
  fs[0].input.saved_characters = 0b100;
  // The blob is sent ahead of its frame, so it has to be kept until the frame needs it.
  h.send(c, write_join_blob_chunk(10, 2, 3, 0, std::vector<uint8_t>{1, 2, 3}));
  h.send(c, write_join_blob_chunk(11, 2, 40000, 0, std::vector<uint8_t>{1}));  // too large: ignored
  h.send(c, encode_frames(2, fs));
  c.tick(0, t0 + 10ms);
  EXPECT_EQ(c.world->tick, 10u);
  EXPECT_TRUE(c.world->players[2].present);
  // Empty for two reasons: the blob for tick 10 is removed once its frame is stepped, and the
  // oversized one for tick 11 was not stored.
  EXPECT_TRUE(c.join_blobs.empty());
}

TEST(Client, AJoinChunkForTheWorldsTickIsAcknowledgedAndNotStored) {
  FakeHost h;
  const Instant t0 = Clock::now();
  NetClient c = running_client(h, t0);
  const std::vector<uint8_t> piece(1000, 4);
  // Acknowledged even though only half of it came, because a world already at tick 9 holds that
  // join. The chunk for tick 10 is just as incomplete but still needed, so it is stored and gets
  // no ack yet.
  h.send(c, write_join_blob_chunk(9, 1, 2000, 0, piece));   // the world is at tick 9: not needed any more
  h.send(c, write_join_blob_chunk(10, 1, 2000, 0, piece));  // a join still to come: kept, half there
  c.tick(0, t0 + 1ms);
  const auto got = h.receive(c);
  ASSERT_EQ(count_kind(got, PacketKind::JoinBlobAck), 1u);
  EXPECT_EQ(find_packet(got, parse_join_blob_ack)->join_tick, 9u);
  ASSERT_EQ(c.join_blobs.size(), 1u);
  EXPECT_EQ(c.join_blobs.begin()->first, 10u);
}

TEST(Client, FramesMoreThan4096TicksAheadAreNotStored) {
  FakeHost h;
  const Instant t0 = Clock::now();
  NetClient c = running_client(h, t0);  // contiguous tick 9
  // The distance is counted from the contiguous tick, 9. The first frame lies exactly
  // kMaxFramesAhead beyond it and is kept; the second lies one further and is dropped, which
  // bounds how many frames can pile up.
  h.send(c, encode_frames(2, empty_frames(9 + kMaxFramesAhead, 9 + kMaxFramesAhead + 1)));
  c.tick(0, t0 + 1ms);
  ASSERT_EQ(c.frames.size(), 1u);
  EXPECT_EQ(c.frames.begin()->first, 9 + kMaxFramesAhead);
}

TEST(Client, AFramesPacketNeedsNineBytesEvenWithoutRecords) {
  FakeHost h;
  const Instant t0 = Clock::now();
  NetClient c = running_client(h, t0);
  // Frame 10 taken from a packet cut short inside frame 11: held, but the contiguous tick stays.
  auto cut = encode_frames(2, empty_frames(10, 11));
  // One byte less makes the record of frame 11 unreadable, while frame 10 before it is intact.
  cut.pop_back();
  h.send(c, cut);
  c.tick(0, t0 + 1ms);
  ASSERT_EQ(c.frames.size(), 1u);
  EXPECT_EQ(c.contiguous_tick, 9u);
  // An empty packet advances the contiguous tick only when its first-tick field is whole.
  auto empty = encode_frames(2, {});
  ASSERT_EQ(empty.size(), 9u);
  h.send(c, std::vector<uint8_t>(empty.begin(), empty.end() - 1));
  c.tick(0, t0 + 2ms);
  EXPECT_EQ(c.contiguous_tick, 9u);
  EXPECT_EQ(c.world->tick, 9u);
  // This packet brings no frame. Being whole, it lets the client count the frame 10 it already
  // holds, and the world steps to it in the same tick.
  h.send(c, empty);
  c.tick(0, t0 + 3ms);
  EXPECT_EQ(c.contiguous_tick, 10u);
  EXPECT_EQ(c.world->tick, 10u);
}

TEST(Client, InputsCarryTheNewestTenOfAtMostThirty) {
  FakeHost h;
  const Instant t0 = Clock::now();
  NetClient c = running_client(h, t0);
  for (uint32_t i = 0; i < 35; ++i) {
    PlayerInput in;
    in.move_x = static_cast<int8_t>(i);
    // Input ticks start at 1, so the queue holds 1 to 35. Sending first trims it to the newest 30,
    // ticks 6 to 35, and then packs the newest ten of those, 26 to 35.
    c.pending_inputs.push_back({c.next_input_tick++, in});
  }
  h.receive(c);
  c.send_inputs();
  EXPECT_EQ(c.pending_inputs.size(), 30u);
  const auto in = parse_inputs(h.receive(c).at(0));
  ASSERT_TRUE(in);
  EXPECT_EQ(in->inputs.size(), 10u);
  EXPECT_EQ(in->first_tick, 26u);
  EXPECT_EQ(in->frame_ack, 9u);
  // With everything acknowledged the packet is still sent, for its frame ack, and its first tick
  // moves on to the next input, 36.
  c.acked_input_tick = 35;
  c.send_inputs();
  const auto none = parse_inputs(h.receive(c).at(0));
  EXPECT_TRUE(none->inputs.empty());
  EXPECT_EQ(none->first_tick, 36u);
}

TEST(Client, SmoothingDecaysAndPredictionFollowsTheWorld) {
  FakeHost h;
  const Instant t0 = Clock::now();
  NetClient c = running_client(h, t0);
  // A leftover offset is planted by hand; with no player in slot 2 there is nothing to smooth, so
  // one tick has to clear it.
  c.smoothing = {1.0f, 0};
  c.prediction_key = {0, 2};
  c.tick(0, t0 + 1ms);
  // No player in the slot: the prediction is the world's record and smoothing resets.
  EXPECT_EQ(c.predicted_pos, (Vec2{c.world->players[2].x, c.world->players[2].y}));
  EXPECT_EQ(c.smoothing[0], 0.0f);
}

TEST(Client, BoltDrawListInterpolatesAndLeadsOwnArrows) {
  FakeHost h;
  const Instant t0 = Clock::now();
  NetClient c = running_client(h, t0);
  BoltTable& b = c.world->bolts;
  // Only bolts 0 and 1 are given a life, and only those two are listed. Bolt 0 belongs to slot 0,
  // so it is drawn halfway between its previous and current x: (0 + 256) / 2 = 128.
  b.life[0] = 5;
  b.prev_x[0] = 0;
  b.x[0] = 256;
  b.owner[0] = 0;
  b.kind[0] = 1;
  b.life[1] = 18;
  b.owner[1] = 2;
  b.kind[1] = 2;
  b.vx[1] = 100;
  c.next_input_tick = 4;  // newest input 3, none acknowledged
  const auto list = c.bolt_draw_list(0.5f);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_FLOAT_EQ(list[0].x, 128.0f);
  EXPECT_EQ(list[0].own, 0);
  // At fraction 0 the bolt would be drawn at its previous x, 0, so all of the 300 is lead:
  // velocity 100 times the 3 inputs not yet acknowledged.
  const auto lead = c.bolt_draw_list(0.0f);
  EXPECT_FLOAT_EQ(lead[1].x, 300.0f);  // 3 unconsumed inputs ahead
  EXPECT_EQ(lead[1].own, 1);
  // The lead also depends on the life left: at 18 the bolt gets all three steps, at 9 none,
  // although the same three inputs are waiting.
  b.life[1] = 9;
  EXPECT_FLOAT_EQ(c.bolt_draw_list(0.0f)[1].x, 0.0f);  // no lead left
}

TEST(Client, TimePidSeedMixesPid) {
  EXPECT_NE(time_pid_seed(), 0u);
}

}  // namespace
}  // namespace zun
