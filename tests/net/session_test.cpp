// A server and headless clients in one process over loopback, on a simulated 30 Hz clock.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "net/client.hpp"
#include "net/fake_peers.hpp"
#include "net/server.hpp"
#include "sim/codec/snapshot.hpp"

namespace zun {
namespace {

using namespace std::chrono_literals;
using namespace testnet;

SimConfig config() {
  SimConfig c;
  c.obstacles = 40;
  c.mob_count = 200;
  c.seed = 21;
  c.width_px = 2048;
  c.height_px = 2048;
  c.start_depth = 1;
  return c;
}

struct Game {
  NetServer server;
  std::vector<NetClient> clients;
  Instant now = Clock::now();
  uint32_t t = 0;

  Game() : server(*NetServer::bind("127.0.0.1:0", config(), nullptr)) {}

  void add_client(uint32_t nonce, uint64_t token, std::vector<uint8_t> character = {}) {
    auto c = NetClient::connect("127.0.0.1:" + std::to_string(server.port()), nonce, token);
    ASSERT_TRUE(c);
    c->set_upload_character(std::move(character));
    clients.push_back(std::move(*c));
  }

  // One simulated tick: every client, then the host. What each side sends has reached the other's
  // socket before the other side's turn.
  void tick(bool host = true) {
    for (size_t i = 0; i < clients.size(); ++i) {
      PlayerInput in;
      in.move_x = static_cast<int8_t>((t / 40 + i) % 3 == 0 ? 90 : -60);
      in.move_y = static_cast<int8_t>((t / 25 + i) % 2 == 0 ? 70 : -70);
      in.buttons = (t % 17 == 0) ? BTN_FIRE : 0;
      if (before_client) before_client(clients[i]);
      const uint64_t sent = clients[i].traffic.packets_out;
      const uint32_t queued = queued_memory(server.socket());
      clients[i].tick(in.pack(), now);
      if (clients[i].traffic.packets_out != sent) {
        ASSERT_TRUE(wait_until([&] { return queued_memory(server.socket()) > queued; }));
      }
    }
    if (host) server_tick();
    now += 33'333'000ns;
    ++t;
  }

  // The host's tick; every client that it counted a datagram to has one queued when this returns.
  void server_tick() {
    std::vector<std::pair<uint64_t, uint32_t>> before;
    for (const NetClient& c : clients) before.emplace_back(sent_to(c), queued_memory(c.socket()));
    server.tick(now);
    for (size_t i = 0; i < clients.size(); ++i)
      if (sent_to(clients[i]) > before[i].first) {
        ASSERT_TRUE(wait_until([&] { return queued_memory(clients[i].socket()) > before[i].second; }));
      }
  }

  // What the host counted as sent to the peer at the client's address.
  uint64_t sent_to(const NetClient& c) const {
    for (const auto& p : server.peers())
      if (p && p->address == loopback(c.socket())) return p->traffic.packets_out;
    return 0;
  }

  // Runs before every client's tick (a test's impairment).
  std::function<void(NetClient&)> before_client;

  bool all_running() const {
    for (const NetClient& c : clients)
      if (c.phase != ClientPhase::Running) return false;
    return true;
  }

  // Stops the host and lets every client step the frames it holds.
  void settle_clients() {
    for (int i = 0; i < 200; ++i) {
      bool caught_up = true;
      for (const NetClient& c : clients) caught_up &= c.world && c.world->tick == server.world().tick;
      if (caught_up) return;
      tick(false);
    }
  }
};

TEST(Session, ClientsSyncAndFollowTheHostDigestForDigest) {
  Game g;
  g.add_client(101, 0xA1);
  g.add_client(202, 0xB2);
  for (int i = 0; i < 300 && !g.all_running(); ++i) g.tick();
  ASSERT_TRUE(g.all_running());
  for (int i = 0; i < 600; ++i) g.tick();
  g.settle_clients();
  for (const NetClient& c : g.clients) {
    ASSERT_EQ(c.phase, ClientPhase::Running);
    ASSERT_TRUE(c.world);
    EXPECT_EQ(c.world->tick, g.server.world().tick);
    EXPECT_EQ(state_digest(*c.world), state_digest(g.server.world()));
    EXPECT_GT(c.hash_checks, 10u);
    EXPECT_EQ(c.desyncs, 0u);
    EXPECT_TRUE(c.upload_done);
  }
  EXPECT_TRUE(g.server.world().players[0].present);
  EXPECT_TRUE(g.server.world().players[1].present);
  const auto [live, replay] = g.server.replay_check();
  EXPECT_EQ(live, replay);
}

TEST(Session, ACorruptedWorldIsCaughtAndResynchronised) {
  Game g;
  g.add_client(303, 0xC3);
  for (int i = 0; i < 300 && !g.all_running(); ++i) g.tick();
  ASSERT_TRUE(g.all_running());
  g.clients[0].world->players[0].gold += 1;  // drift the client's copy
  testing::internal::CaptureStdout();
  for (int i = 0; i < 60; ++i) g.tick();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_GE(g.clients[0].desyncs, 1u);
  EXPECT_NE(out.find("DESYNC slot 0 tick"), std::string::npos);
  EXPECT_NE(out.find("players"), std::string::npos);  // the section that differs is named
  for (int i = 0; i < 300 && !g.all_running(); ++i) g.tick();
  ASSERT_TRUE(g.all_running());
  for (int i = 0; i < 90; ++i) g.tick();
  g.settle_clients();
  EXPECT_EQ(state_digest(*g.clients[0].world), state_digest(g.server.world()));
}

TEST(Session, AReturningPlayerGetsItsSlotBack) {
  Game g;
  g.add_client(404, 0xD4);
  g.add_client(505, 0xE5);
  for (int i = 0; i < 300 && !g.all_running(); ++i) g.tick();
  ASSERT_TRUE(g.all_running());
  const uint64_t slot = g.clients[1].slot;
  g.clients.pop_back();  // the process dies
  for (int i = 0; i < 60; ++i) g.tick();
  g.add_client(606, 0xE5);  // restarted with its token, from a new port
  for (int i = 0; i < 300 && !g.all_running(); ++i) g.tick();
  ASSERT_TRUE(g.all_running());
  EXPECT_EQ(g.clients[1].slot, slot);
  EXPECT_TRUE(g.clients[1].upload_done);  // the host kept the character
  EXPECT_EQ(g.server.reconnects(), 1u);
  for (int i = 0; i < 60; ++i) g.tick();
  g.settle_clients();
  EXPECT_EQ(state_digest(*g.clients[1].world), state_digest(g.server.world()));
}

TEST(Session, AClientCutOffPastTheAwayLimitFindsItsWayBack) {
  Game g;
  g.add_client(707, 0xF7);
  for (int i = 0; i < 300 && !g.all_running(); ++i) g.tick();
  ASSERT_TRUE(g.all_running());
  // The client is frozen for six seconds: the host hears nothing and marks it away.
  for (int i = 0; i < 180; ++i) {
    g.server_tick();
    g.now += 33'333'000ns;
  }
  ASSERT_TRUE(g.server.peers()[g.clients[0].slot]->away);
  // Back, it reads what was sent before, then hears nothing more: past the limit it reconnects.
  for (int i = 0; i < 600 && g.clients[0].reconnects == 0; ++i) g.tick();
  for (int i = 0; i < 400 && !g.all_running(); ++i) g.tick();
  ASSERT_TRUE(g.all_running());
  EXPECT_GE(g.clients[0].reconnects, 1u);
  EXPECT_FALSE(g.server.peers()[g.clients[0].slot]->away);
  for (int i = 0; i < 60; ++i) g.tick();
  g.settle_clients();
  EXPECT_EQ(state_digest(*g.clients[0].world), state_digest(g.server.world()));
}

TEST(Session, EveryAimByteOfAPeerLeavesTheHostAndTheClientsDigestEqual) {
  Game g;
  g.add_client(909, 0xB9);
  for (int i = 0; i < 300 && !g.all_running(); ++i) g.tick();
  ASSERT_TRUE(g.all_running());
  // A peer of its own making joins, then fires with every aim byte in turn, most of them not what the
  // quantisation writes.
  FakeClient odd(g.server, 4242);
  ASSERT_TRUE(join(g.server, odd, g.now));
  ASSERT_TRUE(odd.send(write_character_chunk(odd.me(), 0, 0, {})));
  PlayerInput fire;
  fire.buttons = BTN_FIRE;
  for (uint32_t aim = 0; aim < 256; ++aim) {
    auto packet = write_inputs(odd.me(), 0, aim + 1, std::vector<PlayerInput>{fire});
    packet.at(19) = static_cast<uint8_t>(aim);  // header, slot, token, ack, first tick, count; then move x, y
    ASSERT_TRUE(odd.send(packet));
    g.tick();
  }
  EXPECT_TRUE(g.server.world().players[odd.slot].present);
  g.settle_clients();
  const NetClient& c = g.clients[0];
  EXPECT_GE(c.hash_checks, 8u);
  EXPECT_EQ(c.desyncs, 0u);
  EXPECT_EQ(state_digest(*c.world), state_digest(g.server.world()));
}

// Takes and drops every datagram waiting at the socket.
void drop_waiting(const UdpSocket& s) {
  uint8_t buf[kRecvBufferBytes];
  while (recv(s.native_handle(), buf, sizeof buf, MSG_DONTWAIT) >= 0) {
  }
}

TEST(Session, AReconnectAfterOneWayLossTakesTheSlotBackAndUploadsOnce) {
  Game g;
  g.add_client(808, 0xA8, {1, 2, 3});
  for (int i = 0; i < 300 && !g.all_running(); ++i) g.tick();
  ASSERT_TRUE(g.all_running());
  ASSERT_EQ(g.server.join_log().size(), 1u);
  const uint64_t slot = g.clients[0].slot;
  // The host's datagrams stop reaching the client, while the host still hears it: after five seconds of
  // silence the client comes back from a new socket.
  g.before_client = [](NetClient& c) {
    if (c.reconnects == 0) drop_waiting(c.socket());
  };
  for (int i = 0; i < 300 && g.clients[0].reconnects == 0; ++i) g.tick();
  ASSERT_EQ(g.clients[0].reconnects, 1u);
  for (int i = 0; i < 300 && !g.all_running(); ++i) g.tick();
  ASSERT_TRUE(g.all_running());
  // One slot for the player, handed back; its character was not uploaded again.
  EXPECT_EQ(g.clients[0].slot, slot);
  EXPECT_EQ(g.server.reconnects(), 1u);
  size_t peers = 0, present = 0;
  for (const auto& p : g.server.peers()) peers += p && p->net_token == 0xA8;
  for (const PlayerSlot& p : g.server.world().players) present += p.present;
  EXPECT_EQ(peers, 1u);
  EXPECT_EQ(present, 1u);
  EXPECT_EQ(g.server.join_log().size(), 1u);
  for (int i = 0; i < 60; ++i) g.tick();
  g.settle_clients();
  EXPECT_EQ(state_digest(*g.clients[0].world), state_digest(g.server.world()));
}

}  // namespace
}  // namespace zun
