// The network on trial: the real host program, five headless clients with scripted inputs, and a proxy
// that loses, duplicates, delays, reorders and blacks out their traffic.
#include "host/trial/trial.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>

#include "net/identity.hpp"
#include "sim/codec/snapshot.hpp"

namespace zun::trial {
namespace {

using namespace std::chrono_literals;

// The long clean game, and the world size that gives the host's figures; sanitizer builds scale down.
constexpr uint64_t kCleanSeconds = kSanitized ? 20 : 60;
constexpr uint64_t kCleanMobs = kSanitized ? 300 : 3000;
// The impaired games.
constexpr uint64_t kSeconds = kSanitized ? 25 : 20;
constexpr uint64_t kMobs = kSanitized ? 100 : 300;
// The network heals this long before the host ends, so every client holds the last frames.
constexpr double kHealBefore = 5.0;
constexpr size_t kPlayers = 5;
// How long joining may take on a loaded machine.
constexpr double kJoinLimit = 15.0;

std::optional<Trial> start_trial(uint64_t seconds, uint64_t mobs, uint64_t seed) {
  std::string error;
  auto t = Trial::start({mobs, seconds, seed}, &error);
  if (!t) ADD_FAILURE() << "the host never listened: " << error;
  return t;
}

#define START_TRIAL(t, seconds, mobs, seed)          \
  auto t##_ = start_trial(seconds, mobs, seed);      \
  ASSERT_TRUE(t##_);                                 \
  Trial& t = *t##_

// What every trial must show at its end: the host ended well, replayed its own run to the same digest and
// printed a summary that parses; every client still in play runs, stands on the host's last tick with the
// host's digest, checked digests on the way, and saw as many desyncs as the scenario forced on it.
HostSummaryLine expect_sound_end(Trial& t, const std::set<size_t>& forced_desync = {}) {
  EXPECT_TRUE(t.finish()) << t.host.output();
  EXPECT_EQ(t.exit_status, std::optional<int>(0)) << t.host.output();
  const auto s = parse_summary(t.host.output());
  if (!s) {
    ADD_FAILURE() << "no summary line: " << t.host.output();
    return {};
  }
  EXPECT_TRUE(s->replay_match) << s->json;
  EXPECT_EQ(s->live_hash, s->replay_hash) << s->json;
  for (size_t i = 0; i < t.clients.size(); ++i) {
    const auto& c = t.clients[i];
    if (!c.net) continue;
    SCOPED_TRACE("client " + std::to_string(i));
    const NetClient& n = *c.net;
    if (n.phase == ClientPhase::HostFull) continue;  // a refused client is judged by its scenario
    EXPECT_EQ(n.phase, ClientPhase::Running) << phase_text(n.phase);
    EXPECT_TRUE(n.world);
    if (!n.world) continue;
    EXPECT_EQ(n.world->tick, s->ticks);
    EXPECT_EQ(state_digest(*n.world), s->live_hash);
    EXPECT_GT(n.hash_checks, 0u);
    EXPECT_EQ(n.desyncs, forced_desync.count(i) ? 1u : 0u);
    // Every player in play stands in this world with the saved character it brought.
    for (size_t j = 0; j < t.clients.size(); ++j) {
      const auto& other = t.clients[j];
      if (!other.net || other.net->phase != ClientPhase::Running) continue;
      const PlayerSlot& p = n.world->players[other.net->slot];
      EXPECT_TRUE(p.present) << j;
      EXPECT_GE(p.kills, trial_character_kills(j)) << j;
      EXPECT_LT(p.kills, trial_character_kills(j) + 1000) << j;
    }
  }
  return *s;
}

// The last status line's per-peer rates, for the record.
void print_figures(const char* name, const Trial& t, const HostSummaryLine& s) {
  const auto lines = parse_status_lines(t.host.output());
  std::printf("[%s] ticks %llu, host tick avg %.3f ms p99 %.3f ms max %.3f ms, dropped %llu repeated %llu\n", name,
              static_cast<unsigned long long>(s.ticks), s.avg_ms, s.p99_ms, s.max_ms,
              static_cast<unsigned long long>(s.dropped_inputs), static_cast<unsigned long long>(s.repeated_inputs));
  const std::string& out = t.host.output();
  const size_t last = out.rfind("\nt=");
  if (last != std::string::npos) std::printf("[%s] %s", name, out.substr(last + 1, out.find('\n', last + 1) - last).c_str());
  if (!lines.empty())
    for (const PeerRate& r : lines.back())
      std::printf("[%s] slot%u in %.1f out %.1f kbit/s\n", name, r.slot, r.in_kbit, r.out_kbit);
  std::printf("[%s] proxy up: %llu in, %llu lost, %llu duplicated, %llu reordered; down: %llu in, %llu lost, "
              "%llu duplicated, %llu reordered\n",
              name, static_cast<unsigned long long>(t.proxy.stats(Dir::Up).received),
              static_cast<unsigned long long>(t.proxy.stats(Dir::Up).lost),
              static_cast<unsigned long long>(t.proxy.stats(Dir::Up).duplicated),
              static_cast<unsigned long long>(t.proxy.stats(Dir::Up).reordered),
              static_cast<unsigned long long>(t.proxy.stats(Dir::Down).received),
              static_cast<unsigned long long>(t.proxy.stats(Dir::Down).lost),
              static_cast<unsigned long long>(t.proxy.stats(Dir::Down).duplicated),
              static_cast<unsigned long long>(t.proxy.stats(Dir::Down).reordered));
  for (size_t i = 0; i < t.clients.size(); ++i) {
    const auto& c = t.clients[i];
    if (!c.net) continue;
    std::printf("[%s] client %zu slot %llu: %s, checks %llu desyncs %llu resyncs %llu reconnects %llu\n", name, i,
                static_cast<unsigned long long>(c.net->slot), phase_text(c.net->phase),
                static_cast<unsigned long long>(c.net->hash_checks), static_cast<unsigned long long>(c.net->desyncs),
                static_cast<unsigned long long>(c.net->resyncs), static_cast<unsigned long long>(c.net->reconnects));
  }
}

void add_players(Trial& t, size_t n) {
  for (size_t i = 0; i < n; ++i) t.add_client();
}

TEST(NetworkTrial, CleanPlay) {
  START_TRIAL(t, kCleanSeconds, kCleanMobs, 1);
  add_players(t, kPlayers);
  // Five different slots, all playing.
  ASSERT_TRUE(t.await_running(kJoinLimit));
  std::set<uint64_t> slots;
  for (const auto& c : t.clients) slots.insert(c.net->slot);
  EXPECT_EQ(slots.size(), kPlayers);
  const HostSummaryLine s = expect_sound_end(t);
  for (const auto& c : t.clients) {
    EXPECT_EQ(c.net->resyncs, 0u);
    EXPECT_EQ(c.net->snapshot_failures, 0u);
  }
  // Every player took part to the end: each is in the last status line, and each stands in the world.
  const auto lines = parse_status_lines(t.host.output());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().size(), kPlayers);
  for (uint64_t slot : slots) EXPECT_TRUE(t.clients[0].net->world->players[slot].present) << slot;
  print_figures("clean", t, s);
}

TEST(NetworkTrial, LossDuplicatesAndJitter) {
  START_TRIAL(t, kSeconds, kMobs, 2);
  const Impairment bad{0.15, 0.10, 0ms, 100ms};
  t.proxy.set(Dir::Up, bad);
  t.proxy.set(Dir::Down, bad);
  add_players(t, kPlayers);
  t.run_until(static_cast<double>(kSeconds) - kHealBefore);
  t.proxy.clear();
  const HostSummaryLine s = expect_sound_end(t);
  // The proxy really did all of it in both directions.
  for (Dir d : {Dir::Up, Dir::Down}) {
    const DirStats& st = t.proxy.stats(d);
    EXPECT_GT(st.lost, st.received / 20);
    EXPECT_GT(st.duplicated, 0u);
    EXPECT_GT(st.reordered, 0u);
  }
  print_figures("loss", t, s);
}

TEST(NetworkTrial, BlackoutOfOneClient) {
  START_TRIAL(t, kSeconds, kMobs, 3);
  add_players(t, kPlayers);
  ASSERT_TRUE(t.await_running(kJoinLimit));
  const double b = t.now_s();
  const size_t victim = 2;
  const uint64_t slot = t.clients[victim].net->slot;
  t.proxy.blackout(t.clients[victim].port, {t.at(b + 1.0), t.at(b + 4.0)});
  t.run_until(b + 3.9);
  const uint32_t others_tick = t.clients[0].net->world->tick;
  // Cut off, the victim stands still while the others play on.
  ASSERT_TRUE(t.clients[victim].net->world);
  EXPECT_LT(t.clients[victim].net->world->tick + 45, others_tick);
  const HostSummaryLine s = expect_sound_end(t);
  EXPECT_EQ(t.clients[victim].net->slot, slot);
  EXPECT_LE(t.clients[victim].net->resyncs, 1u);
  EXPECT_GT(t.proxy.stats(Dir::Up).blacked, 0u);
  EXPECT_GT(t.proxy.stats(Dir::Down).blacked, 0u);
  print_figures("blackout", t, s);
}

TEST(NetworkTrial, KilledClientReturnsToItsSlot) {
  START_TRIAL(t, kSeconds, kMobs, 4);
  add_players(t, kPlayers);
  ASSERT_TRUE(t.await_running(kJoinLimit));
  const double b = t.now_s();
  t.run_until(b + 1.0);
  const size_t victim = 3;
  const uint64_t slot = t.clients[victim].net->slot;
  t.kill(victim);
  // Back after more than a second of silence, with the same net token from a new address.
  t.run_until(b + 3.0);
  t.restart(victim);
  ASSERT_TRUE(t.await_running(kJoinLimit));
  EXPECT_EQ(t.clients[victim].net->slot, slot);
  // The host held the character, so the returning client had nothing to upload.
  EXPECT_TRUE(t.clients[victim].net->upload_done);
  const HostSummaryLine s = expect_sound_end(t);
  EXPECT_EQ(t.clients[victim].net->slot, slot);
  // The player never left the game: still five in the world, the returning one among them.
  const World& w = *t.clients[0].net->world;
  size_t present = 0;
  for (const auto& p : w.players) present += p.present ? 1 : 0;
  EXPECT_EQ(present, kPlayers);
  EXPECT_TRUE(w.players[slot].present);
  print_figures("restart", t, s);
}

// Corrupts the digest of one frame (the first digest frame once armed) sent to one client.
struct DigestCorrupter {
  bool armed = false;
  std::optional<uint32_t> tick;
  uint64_t changed = 0;
  uint64_t unfaithful = 0;  // packets whose re-encoding would not have been byte-exact

  bool operator()(std::vector<uint8_t>& d) {
    if (!armed) return false;
    const auto pk = parse_frames(d);
    if (!pk || !pk->complete || pk->frames.empty()) return false;
    std::vector<NetFrame> frames;
    bool hit = false;
    for (const ReceivedFrame& f : pk->frames) {
      NetFrame n;
      n.tick = f.tick;
      n.input = f.input;
      n.digest = f.digest;
      n.acks[pk->recipient < 6 ? pk->recipient : 0] = f.ack;
      // A frame is first sent as the newest of its packet, and that first copy is the one the client
      // steps: forge only it. Later copies stay faithful, for a client that steps the frame again from an
      // older snapshot.
      const bool first_send = f.tick == pk->frames.back().tick;
      if (f.digest && !tick && first_send) tick = f.tick;
      if (f.digest && tick && f.tick == *tick && first_send) {
        n.digest = *f.digest ^ 0x0100'0000'0000'0001ull;
        hit = true;
      }
      frames.push_back(n);
    }
    if (!hit) return false;
    std::vector<NetFrame> faithful = frames;
    for (size_t i = 0; i < faithful.size(); ++i) faithful[i].digest = pk->frames[i].digest;
    if (encode_frames(pk->recipient, faithful) != d) {
      unfaithful += 1;
      return false;
    }
    d = encode_frames(pk->recipient, frames);
    changed += 1;
    return true;
  }
};

TEST(NetworkTrial, ForcedDesyncIsDetectedAndResynchronised) {
  START_TRIAL(t, kSeconds, kMobs, 5);
  add_players(t, kPlayers);
  const auto corrupter = std::make_shared<DigestCorrupter>();
  ASSERT_TRUE(t.await_running(kJoinLimit));
  const size_t victim = 1;
  t.proxy.corrupt(t.clients[victim].port, [corrupter](std::vector<uint8_t>& d) { return (*corrupter)(d); });
  corrupter->armed = true;
  // Detected at the forged frame, reported, and back in play from a new snapshot.
  ASSERT_TRUE(t.run_until([&] { return t.clients[victim].net->desyncs > 0; }, 5.0));
  ASSERT_TRUE(t.await_running(kJoinLimit));
  ASSERT_TRUE(corrupter->tick);
  EXPECT_GT(corrupter->changed, 0u);
  EXPECT_EQ(corrupter->unfaithful, 0u);
  const HostSummaryLine s = expect_sound_end(t, {victim});
  const NetClient& v = *t.clients[victim].net;
  // One resynchronisation, and only one: the snapshot it loads may predate the players' joins.
  EXPECT_EQ(v.resyncs, 1u);
  // The host heard the report for that very tick; every section matched, since only the digest was forged.
  const std::string line =
      "DESYNC slot " + std::to_string(v.slot) + " tick " + std::to_string(*corrupter->tick) + ": \n";
  EXPECT_NE(t.host.output().find(line), std::string::npos) << t.host.output();
  print_figures("desync", t, s);
}

// Sends one raw datagram through the proxy and returns the first answer, while the game runs on.
std::optional<std::vector<uint8_t>> ask_raw(Trial& t, const std::vector<uint8_t>& hello) {
  auto sock = UdpSocket::bind(SocketAddr::v4(127, 0, 0, 1, 0));
  if (!sock || !sock->send_to(hello, SocketAddr::v4(127, 0, 0, 1, t.proxy.port()))) return std::nullopt;
  std::vector<uint8_t> buf(kRecvBufferBytes);
  for (int i = 0; i < 40; ++i) {
    t.run_for(0.025);
    const RecvResult r = sock->recv_from(buf);
    if (r.status == RecvStatus::Ok) return std::vector<uint8_t>(buf.begin(), buf.begin() + r.len);
  }
  return std::nullopt;
}

TEST(NetworkTrial, RefusalsOfVersionRulesAndAFullHost) {
  START_TRIAL(t, kSeconds, kMobs, 6);
  add_players(t, kPlayers);
  ASSERT_TRUE(t.await_running(kJoinLimit));
  Hello h;
  h.nonce = 99;
  h.identity = protocol_identity();
  h.version = 18;
  const auto version = ask_raw(t, write_hello(h));
  ASSERT_TRUE(version);
  ASSERT_EQ(version->size(), 14u);
  EXPECT_EQ((*version)[2], static_cast<uint8_t>(PacketKind::Reject));
  EXPECT_EQ((*version)[3], 1u);
  EXPECT_EQ((*version)[4] | (*version)[5] << 8, PROTOCOL_VERSION);
  h.version = PROTOCOL_VERSION;
  h.identity = protocol_identity() ^ 0x10;
  const auto rules = ask_raw(t, write_hello(h));
  ASSERT_TRUE(rules);
  ASSERT_EQ(rules->size(), 14u);
  EXPECT_EQ((*rules)[2], static_cast<uint8_t>(PacketKind::Reject));
  EXPECT_EQ((*rules)[3], 2u);
  uint64_t identity = 0;
  for (int b = 7; b >= 0; --b) identity = identity << 8 | (*rules)[6 + static_cast<size_t>(b)];
  EXPECT_EQ(identity, protocol_identity());
  // A sixth player takes the last slot; a seventh finds the host full.
  const size_t sixth = t.add_client();
  ASSERT_TRUE(t.await_running(kJoinLimit));
  // The five already playing took the newcomer's character from the host's forwarded blob, without
  // falling back to a snapshot.
  const uint64_t sixth_slot = t.clients[sixth].net->slot;
  EXPECT_TRUE(t.run_until(
      [&] {
        for (size_t i = 0; i < kPlayers; ++i) {
          const NetClient& n = *t.clients[i].net;
          if (!n.world || n.world->players[sixth_slot].kills < trial_character_kills(sixth)) return false;
        }
        return true;
      },
      5.0));
  for (size_t i = 0; i < kPlayers; ++i) EXPECT_EQ(t.clients[i].net->resyncs, 0u) << i;
  const size_t seventh = t.add_client();
  EXPECT_TRUE(t.run_until([&] { return t.clients[seventh].net->phase == ClientPhase::HostFull; }, 5.0))
      << phase_text(t.clients[seventh].net->phase);
  EXPECT_FALSE(t.clients[seventh].net->world);
  const HostSummaryLine s = expect_sound_end(t);
  EXPECT_EQ(t.clients[seventh].net->phase, ClientPhase::HostFull);
  std::set<uint64_t> slots;
  for (size_t i = 0; i < sixth + 1; ++i) slots.insert(t.clients[i].net->slot);
  EXPECT_EQ(slots.size(), 6u);
  print_figures("refusals", t, s);
}

}  // namespace
}  // namespace zun::trial
