// Whole LAN games through the stand-in engine: a hosting node with two joining nodes in one process, and
// the dedicated host program joined by two nodes. Every world agrees digest for digest.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <thread>

#include "client/lan_scan.hpp"
#include "host/trial/host_process.hpp"
#include "net/lan.hpp"
#include "sim/character/blob.hpp"
#include "sim/codec/snapshot.hpp"
#include "standin_fixture.hpp"

namespace zun {
namespace {

using standin::Value;
using Clock = std::chrono::steady_clock;

class LanScene : public UserDirEngine {
 protected:
  // A joining node with its own user data directory (so its own reconnect token).
  standin::ObjectPtr joiner(const std::string& name, uint16_t port, uint32_t gold) {
    engine.set_user_data_dir((dir_ / name).string());
    standin::ObjectPtr o = ready_node({{"connect_to", Value::string("127.0.0.1:" + std::to_string(port))}});
    EXPECT_NE(horde(o).client(), nullptr);
    call(o, "bring_character", {Value::packed_bytes(character_with_gold(gold)), Value::string(name)});
    return o;
  }
  // Runs frames over all nodes until `done` holds (bounded by wall time).
  template <class F>
  bool frames_until(const std::vector<standin::ObjectPtr>& nodes, F done, int seconds = 30) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < deadline) {
      frame(nodes);
      if (done()) return true;
    }
    return false;
  }
  void frame(const std::vector<standin::ObjectPtr>& nodes) {
    for (standin::ObjectPtr o : nodes) {
      engine.physics_process(o, 1.0 / 30);
      engine.process(o, 1.0 / 60);
    }
  }
  bool joined(standin::ObjectPtr o) {
    const World* w = horde(o).current_world();
    return w && call(o, "character_ready").b;
  }
};

TEST_F(LanScene, AHostingNodeAndTwoJoiningNodesAgree) {
  const uint16_t port = trial::free_udp_port();
  standin::ObjectPtr host = ready_node({{"host_port", Value::integer(port)}, {"mob_count", Value::integer(300)}});
  ASSERT_NE(horde(host).host(), nullptr);
  call(host, "bring_character", {Value::packed_bytes(character_with_gold(100)), Value::string("host")});
  standin::ObjectPtr a = joiner("a", port, 111);
  standin::ObjectPtr b = joiner("b", port, 222);
  const std::vector<standin::ObjectPtr> all = {host, a, b};
  ASSERT_TRUE(frames_until(all, [&] { return joined(a) && joined(b); }));

  // Play on, recording the host's digest per tick and checking each client's at the same tick.
  std::map<uint32_t, uint64_t> host_digests;
  int compared = 0;
  for (int f = 0; f < 240; ++f) {
    for (standin::ObjectPtr o : all)
      call(o, "set_input", {Value::vector2(f % 90 < 45 ? 0.7f : -0.7f, 0.2f), Value::vector2(1, 0),
                            Value::boolean(f % 4 == 0), Value::integer(0)});
    frame(all);
    const World& hw = *horde(host).current_world();
    host_digests[hw.tick] = state_digest(hw);
    for (standin::ObjectPtr c : {a, b}) {
      const World* cw = horde(c).current_world();
      ASSERT_NE(cw, nullptr);
      auto it = host_digests.find(cw->tick);
      if (it == host_digests.end()) continue;
      ASSERT_EQ(state_digest(*cw), it->second) << "tick " << cw->tick;
      ++compared;
    }
  }
  EXPECT_GT(compared, 300);
  // Every world holds every character.
  for (standin::ObjectPtr o : all) {
    const World& w = *horde(o).current_world();
    std::vector<uint32_t> gold;
    for (const PlayerSlot& p : w.players)
      if (p.present) gold.push_back(p.gold);
    EXPECT_EQ(gold.size(), 3u);
    for (uint32_t g : {100u, 111u, 222u}) EXPECT_NE(std::find(gold.begin(), gold.end(), g), gold.end()) << g;
  }
  EXPECT_EQ(horde(a).client()->desyncs, 0u);
  EXPECT_EQ(horde(b).client()->desyncs, 0u);

  // b leaves and comes back as a new node with its saved character and token: its slot and gold return.
  const uint64_t b_slot = horde(b).local_slot();
  const Value saved = call(b, "export_character");
  ASSERT_FALSE(saved.bytes.empty());
  call(b, "disconnect");
  engine.destroy(b);
  ASSERT_TRUE(frames_until({host, a}, [&] { return !horde(host).current_world()->players[b_slot].present; }));
  engine.set_user_data_dir((dir_ / "b").string());
  standin::ObjectPtr back = ready_node({{"connect_to", Value::string("127.0.0.1:" + std::to_string(port))}});
  call(back, "bring_character", {saved, Value::string("b")});
  ASSERT_TRUE(frames_until({host, a, back}, [&] { return joined(back); }));
  EXPECT_EQ(horde(back).local_slot(), b_slot);
  EXPECT_EQ(horde(host).current_world()->players[b_slot].gold, 222u);

  // The host's replay check matches.
  const Value replay = call(host, "verify_replay");
  ASSERT_NE(replay.find("match"), nullptr);
  EXPECT_TRUE(replay.find("match")->b);
  for (standin::ObjectPtr o : {host, a, back}) engine.destroy(o);
}

TEST_F(LanScene, LanScanFindsTheHostingNodeThatHoldsTheDiscoveryPort) {
  const uint16_t port = trial::free_udp_port();
  standin::ObjectPtr host = ready_node({{"host_port", Value::integer(port)}, {"mob_count", Value::integer(20)}});
  ASSERT_NE(horde(host).host(), nullptr);
  // Only one responder per machine can hold the discovery port; another program may have it now. The
  // tests that open it take turns, so under CI nothing else may hold it and the test must run.
  if (!horde(host).host()->server->enable_lan("scene host")) {
    engine.destroy(host);
    if (std::getenv("CI")) FAIL() << "the discovery port is taken";
    GTEST_SKIP() << "the discovery port is taken";
  }
  standin::ObjectPtr scan = engine.create("LanScan");
  ASSERT_TRUE(call(scan, "start", {Value::packed_strings({"127.0.0.1"})}).b);
  auto* browser = static_cast<LanScan*>(static_cast<zx::Wrapped*>(engine.instance_of(scan)))->browser.get();
  browser->targets = {SocketAddr::v4(127, 0, 0, 1, LAN_PORT)};  // loopback only
  const std::string want = "127.0.0.1:" + std::to_string(port);
  bool found = false;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!found && Clock::now() < deadline) {
    call(scan, "poll");
    frame({host});  // the host answers queries from its tick
    for (const Value& g : call(scan, "games").items) found |= g.find("addr") && g.find("addr")->s == want;
  }
  EXPECT_TRUE(found);
  engine.release(scan);
  engine.destroy(host);
}

TEST_F(LanScene, TheDedicatedHostAndTwoJoiningNodesAgree) {
  std::string error;
  std::optional<trial::HostProcess> host = trial::HostProcess::start({"--mobs", "300", "--seconds", "120"}, &error);
  ASSERT_TRUE(host) << error;
  standin::ObjectPtr a = joiner("a", host->port(), 333);
  standin::ObjectPtr b = joiner("b", host->port(), 444);
  const std::vector<standin::ObjectPtr> both = {a, b};
  // The program keeps 30 ticks a second, so the nodes run their frames at the engine's physics rate.
  auto paced = [&](auto done, int seconds) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    auto next = Clock::now();
    while (Clock::now() < deadline) {
      next += std::chrono::microseconds(33333);
      frame(both);
      host->poll();
      if (done()) return true;
      std::this_thread::sleep_until(next);
    }
    return false;
  };
  ASSERT_TRUE(paced([&] { return joined(a) && joined(b); }, 60));
  // Each node's digest at every tick it shows, compared once both have shown that tick. Either node may be a
  // tick ahead: a frame of the host can arrive between the two nodes' physics steps.
  std::map<uint32_t, std::array<std::optional<uint64_t>, 2>> digests;
  size_t compared = 0;
  int f = 0;
  const bool enough = paced(
      [&] {
        ++f;
        for (standin::ObjectPtr o : both)
          call(o, "set_input", {Value::vector2(0.5f, f % 60 < 30 ? 0.5f : -0.5f), Value::vector2(0, 1),
                                Value::boolean(f % 3 == 0), Value::integer(0)});
        for (size_t i = 0; i < both.size(); ++i) {
          const World* w = horde(both[i]).current_world();
          if (!w) continue;  // resynchronising
          auto& d = digests[w->tick];
          if (d[i]) continue;
          d[i] = state_digest(*w);
          if (!d[1 - i]) continue;
          EXPECT_EQ(*d[0], *d[1]) << "tick " << w->tick;
          ++compared;
        }
        return compared >= 150;
      },
      60);
  ASSERT_TRUE(enough) << compared << " ticks compared";
  for (standin::ObjectPtr o : both) {
    EXPECT_EQ(horde(o).client()->desyncs, 0u);
    EXPECT_GT(horde(o).client()->hash_checks, 0u);  // digests checked against the host's
    const World* w = horde(o).current_world();
    ASSERT_NE(w, nullptr);
    int present = 0;
    for (const PlayerSlot& p : w->players) present += p.present;
    EXPECT_EQ(present, 2);
  }
  for (standin::ObjectPtr o : both) engine.destroy(o);
}

}  // namespace
}  // namespace zun
