/*
 * Checks the scripts' view of the search for games on the local network. start() turns the
 * machine's address texts into query targets and opens a browser, each poll() reports whether the
 * list changed, games() lists what was heard, and stop() drops browser and list together. The
 * tests that exchange packets open a real responder or a bare socket on loopback and point the
 * browser's targets at it between start() and the first poll. Answers arrive at their own pace, so
 * those tests poll against a deadline.
 */
#include "client/lan_scan.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "client/standin_fixture.hpp"
#include "net/lan.hpp"
#include "net/packets.hpp"

namespace zun {
namespace {

using standin::Value;

// Packed string arrays are engine values: the engine runs for this test too.
class LanScanAddresses : public LinkedEngine {};

TEST_F(LanScanAddresses, OnlyWholeDottedAddressesAreTaken) {
  struct Case {
    const char* text;
    bool taken;
  } cases[] = {
      {"10.0.0.7", true},         {" 10.0.0.7", false},        {"10.0.0.007", false},
      {"192.168.100.100 ", false}, {"300.1.1.1", false},        {"0.0.0.0", true},
      {"255.255.255.255", true},  {"255.255.255.256", false},  {"1.2.3", false},
      {"1.2.3.4.5", false},       {"1..2.3", false},           {"+1.2.3.4", false},
      {"01.2.3.4", false},        {"1.2.3.0", true},           {"1.2.3.00", false},
      {"", false},                {"1.2.3.4:80", false},       {"a.b.c.d", false},
  };
  for (const Case& c : cases) {
    const std::vector<SocketAddr> got = parse_local_ips(zx::PackedStringArray{zx::String(c.text)});
    EXPECT_EQ(got.size(), c.taken ? 1u : 0u) << "\"" << c.text << "\"";
  }
  // The bad text in the middle is dropped without ending the parse. The good ones keep their order
  // and carry port 0.
  const std::vector<SocketAddr> two =
      parse_local_ips(zx::PackedStringArray{zx::String("192.168.1.20"), zx::String("x"), zx::String("10.1.2.3")});
  EXPECT_EQ(two, (std::vector<SocketAddr>{SocketAddr::v4(192, 168, 1, 20, 0), SocketAddr::v4(10, 1, 2, 3, 0)}));
}

// The browser class through the stand-in. Every poll is preceded by narrowing the targets to loopback.
class LanScanClass : public LinkedEngine {
 protected:
  void TearDown() override {
    // The scans are released while the engine still runs, so this must come before the base
    // TearDown.
    for (standin::ObjectPtr o : scans_) engine.release(o);
    LinkedEngine::TearDown();
  }
  standin::ObjectPtr scan() {
    // Each scan is noted for release, so tests need no cleanup of their own, even when an
    // assertion ends them early.
    standin::ObjectPtr o = engine.create("LanScan");
    scans_.push_back(o);
    return o;
  }
  // The cast goes through zx::Wrapped first, so that the step from base to derived can adjust the
  // pointer. It gives direct access to the browser, which is null before start().
  LanScan& record(standin::ObjectPtr o) { return *static_cast<LanScan*>(static_cast<zx::Wrapped*>(engine.instance_of(o))); }
  bool start(standin::ObjectPtr o, std::vector<std::string> ips) {
    return call(o, "start", {Value::packed_strings(std::move(ips))}).b;
  }
  // Polls until a poll reports a change; `between` runs before each poll.
  template <class F>
  bool poll_until_changed(standin::ObjectPtr o, F&& between) {
    // The steady clock keeps the five-second limit free of changes to the system time. Running out
    // returns false, so a lost answer fails the test and does not hang it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      // The other side gets its turn before each poll. A query sent by one poll can then be
      // answered in a later round.
      between();
      if (call(o, "poll").b) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  // Narrows the browser's targets to the responder and polls until it has heard it.
  bool hears(standin::ObjectPtr o, LanResponder& responder, uint8_t players, uint32_t floor) {
    // The port is read back from the responder's socket, not assumed. start() must have succeeded
    // before, since the browser is used without a check.
    record(o).browser->targets = {SocketAddr::v4(127, 0, 0, 1, responder.socket().local_addr()->port)};
    return poll_until_changed(o, [&] { responder.poll(7777, players, floor); });
  }

 private:
  std::vector<standin::ObjectPtr> scans_;
};

TEST_F(LanScanClass, StartDerivesTheTargetsFromTheUsableAddresses) {
  standin::ObjectPtr o = scan();
  ASSERT_TRUE(start(o, {"10.0.0.7", " 10.0.0.7", "10.0.0.007", "192.168.100.100 ", "300.1.1.1"}));
  ASSERT_NE(record(o).browser, nullptr);
  EXPECT_EQ(record(o).browser->targets,
            (std::vector<SocketAddr>{SocketAddr::v4(255, 255, 255, 255, LAN_PORT), SocketAddr::v4(127, 0, 0, 1, LAN_PORT),
                                     SocketAddr::v4(10, 0, 0, 255, LAN_PORT)}));
  // No address at all still opens a browser, with the targets that need none; the empty list is read
  // without asking the engine for an element it lacks.
  engine.clear_errors();
  ASSERT_TRUE(start(o, {}));
  EXPECT_TRUE(engine.errors().empty());
  EXPECT_EQ(record(o).browser->targets, (std::vector<SocketAddr>{SocketAddr::v4(255, 255, 255, 255, LAN_PORT),
                                                                 SocketAddr::v4(127, 0, 0, 1, LAN_PORT)}));
}

// start() is never called here, so poll, games and stop must each cope with a null browser.
TEST_F(LanScanClass, WithoutABrowserPollAndGamesAreEmpty) {
  standin::ObjectPtr o = scan();
  EXPECT_FALSE(call(o, "poll").b);
  EXPECT_TRUE(call(o, "games").items.empty());
  call(o, "stop");  // nothing to stop
  EXPECT_EQ(record(o).browser, nullptr);
}

TEST_F(LanScanClass, AResponderOnLoopbackIsListedAndStopForgetsIt) {
  auto responder = LanResponder::open("Den", 0);
  ASSERT_TRUE(responder);
  standin::ObjectPtr o = scan();
  ASSERT_TRUE(start(o, {}));
  // 3 players and floor 12 are announced, and both come back in the dictionary below.
  ASSERT_TRUE(hears(o, *responder, 3, 12));

  const Value games = call(o, "games");
  ASSERT_EQ(games.items.size(), 1u);
  const Value& g = games.items[0];
  EXPECT_EQ(g.keys.size(), 6u);
  const char* order[] = {"addr", "name", "players", "max", "depth", "same_build"};
  // The size check above does not end the test, so the loop is bounded by both lengths and stays
  // inside `order`.
  for (size_t k = 0; k < g.keys.size() && k < 6; ++k) EXPECT_EQ(g.keys[k].s, order[k]);
  // The address joins the sender's IP with the announced game port 7777, not the port the
  // responder answers from.
  EXPECT_EQ(g.find("addr")->s, "127.0.0.1:7777");
  EXPECT_EQ(g.find("name")->s, "Den");
  EXPECT_EQ(g.find("players")->i, 3);
  EXPECT_EQ(g.find("max")->i, 6);
  EXPECT_EQ(g.find("depth")->i, 12);
  EXPECT_EQ(g.find("same_build")->type, standin::TYPE_BOOL);
  EXPECT_TRUE(g.find("same_build")->b);

  call(o, "stop");
  EXPECT_TRUE(call(o, "games").items.empty());
  EXPECT_FALSE(call(o, "poll").b);
}

TEST_F(LanScanClass, AGameOfAnotherVersionIsNotTheSameBuild) {
  // A stand-in host on loopback that answers the browser's query with an announce of another version.
  auto host = UdpSocket::bind(SocketAddr::v4(127, 0, 0, 1, 0));
  ASSERT_TRUE(host);
  LanAnnounce a;
  a.name = "Old";
  a.game_port = 4000;
  // The version is the one field that should matter: the game must still be listed, with
  // same_build false.
  a.version = PROTOCOL_VERSION - 1;
  a.players = 1;
  a.max_players = 6;
  std::vector<uint8_t> announce;
  // The announce takes nothing from the query, so it is encoded once and sent for each query
  // received.
  encode_announce(a, announce);

  standin::ObjectPtr o = scan();
  ASSERT_TRUE(start(o, {}));
  record(o).browser->targets = {*host->local_addr()};
  ASSERT_TRUE(poll_until_changed(o, [&] {
    uint8_t buf[64];
    const RecvResult r = host->recv_from(buf);
    // The answer goes to the address the query came from, so the browser's own port need not be
    // known.
    if (r.status == RecvStatus::Ok) host->send_to(announce, r.from);
  }));
  const Value games = call(o, "games");
  ASSERT_EQ(games.items.size(), 1u);
  EXPECT_EQ(games.items[0].find("addr")->s, "127.0.0.1:4000");
  EXPECT_FALSE(games.items[0].find("same_build")->b);
}

TEST_F(LanScanClass, ASecondStartReplacesTheFirstBrowser) {
  auto responder = LanResponder::open("Den", 0);
  ASSERT_TRUE(responder);
  standin::ObjectPtr o = scan();
  ASSERT_TRUE(start(o, {}));
  ASSERT_TRUE(hears(o, *responder, 1, 1));
  // The first browser must have heard a game, or the empty list after the second start would prove
  // nothing.
  ASSERT_EQ(call(o, "games").items.size(), 1u);
  const LanBrowser* first = record(o).browser.get();

  ASSERT_TRUE(start(o, {"10.0.0.7"}));
  EXPECT_NE(record(o).browser.get(), first);
  EXPECT_TRUE(call(o, "games").items.empty());  // the new browser has heard nothing yet
  // Two fixed targets plus the one derived from 10.0.0.7.
  EXPECT_EQ(record(o).browser->targets.size(), 3u);
}

}  // namespace
}  // namespace zun
