/*
 * Checks LAN discovery, from the announce bytes and the choice of broadcast targets to a browser
 * talking over loopback with a real responder or a scripted host. In the socket tests the browser
 * speaks first: its poll sends a query, the other side learns the browser's address from it and
 * answers with an announce, and a later poll lists the game. The time handed to the browser is a
 * point moved by hand, while the real clock only bounds the waiting, so expiry can be tested to
 * the millisecond.
 */
#include "net/lan.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "net/identity.hpp"
#include "net/packets.hpp"
#include "net/utf8.hpp"

namespace zun {
namespace {

TEST(Lan, AnnounceLayoutAndNameCut) {
  LanAnnounce a;
  a.name = std::string(31, 'a') + "\xC3\xA9";  // 33 bytes: the two-byte character would be split at 32
  a.identity = 0x0102030405060708ull;
  a.game_port = 7777;
  a.depth = 12;
  a.version = 19;
  a.players = 2;
  a.max_players = 6;
  // Starts with leftover bytes: the size checked below holds only if encoding replaces what the
  // vector had.
  std::vector<uint8_t> out = {1, 2, 3};
  encode_announce(a, out);
  ASSERT_EQ(out.size(), 21u + 31u);
  EXPECT_EQ(std::string(out.begin(), out.begin() + 4), "ZUNA");
  EXPECT_EQ(out[4], 19);
  // Numbers go low byte first, so the identity's 0x08 leads and the port's 0x61 comes before its
  // 0x1E.
  EXPECT_EQ(out[6], 0x08);
  EXPECT_EQ(out[14], 0x61);  // 7777 = 0x1E61
  EXPECT_EQ(out[16], 2);
  EXPECT_EQ(out[17], 6);
  EXPECT_EQ(out[18], 12);
  EXPECT_EQ(out[20], 31);
  const auto back = decode_announce(out);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->name, std::string(31, 'a'));
  EXPECT_EQ(back->game_port, 7777);

  a.name = std::string(40, 'b');
  encode_announce(a, out);
  EXPECT_EQ(out[20], 32);
}

TEST(Lan, DecodeRejectsShortAndForeignAndRepairsNames) {
  LanAnnounce a;
  a.name = "abc";
  std::vector<uint8_t> out;
  encode_announce(a, out);
  EXPECT_FALSE(decode_announce(std::span(out.data(), out.size() - 1)));  // name cut short
  // Offset 20 holds the name length, so 20 bytes end just before it.
  EXPECT_FALSE(decode_announce(std::span(out.data(), 20)));
  auto foreign = out;
  // This turns the tag into ZUNQ, the one a browser's query carries, so a query is not mistaken
  // for an announce.
  foreign[3] = 'Q';
  EXPECT_FALSE(decode_announce(foreign));
  out[21] = 0xFF;  // invalid UTF-8 is listed with a replacement character
  EXPECT_EQ(decode_announce(out)->name, "\xEF\xBF\xBD" "bc");
}

TEST(Lan, Utf8Lossy) {
  EXPECT_EQ(utf8_lossy("plain"), "plain");
  EXPECT_EQ(utf8_lossy("\xC3\xA9"), "\xC3\xA9");
  EXPECT_EQ(utf8_lossy("a\xE2\x82"), "a\xEF\xBF\xBD");           // truncated sequence: one replacement
  EXPECT_EQ(utf8_lossy("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
  EXPECT_FALSE(is_valid_utf8("\xC0\x80"));
  EXPECT_TRUE(is_valid_utf8("\xF0\x9F\x98\x80"));
}

TEST(Lan, TargetsFromLocalAddresses) {
  const std::vector<SocketAddr> local = {
      SocketAddr::v4(192, 168, 1, 20, 0), SocketAddr::v4(10, 1, 2, 3, 0),  SocketAddr::v4(8, 8, 8, 8, 0),
      SocketAddr::v4(127, 0, 0, 1, 0),    SocketAddr::v4(172, 20, 5, 6, 0), SocketAddr::v4(172, 32, 5, 6, 0),
      SocketAddr::v4(169, 254, 9, 9, 0),  SocketAddr::v4(192, 168, 1, 77, 0), SocketAddr::v4(100, 64, 0, 1, 0)};
  const std::vector<SocketAddr> want = {
      SocketAddr::v4(255, 255, 255, 255, 7778), SocketAddr::v4(127, 0, 0, 1, 7778),
      SocketAddr::v4(192, 168, 1, 255, 7778),   SocketAddr::v4(10, 1, 2, 255, 7778),
      SocketAddr::v4(172, 20, 5, 255, 7778),    SocketAddr::v4(169, 254, 9, 255, 7778),
      SocketAddr::v4(100, 64, 0, 255, 7778)};
  EXPECT_EQ(LanBrowser::targets_for(local, 7778), want);
}

TEST(Lan, BrowserHearsAResponderOnLoopbackAndForgetsIt) {
  auto responder = LanResponder::open("Den", 0);
  ASSERT_TRUE(responder);
  const uint16_t port = responder->socket().local_addr()->port;
  auto browser = LanBrowser::open({}, port);
  ASSERT_TRUE(browser);
  browser->targets = {SocketAddr::v4(127, 0, 0, 1, port)};  // loopback only in tests

  const Instant t0 = Clock::now();
  EXPECT_FALSE(browser->poll(t0));
  bool heard = false;
  // Neither side runs on its own, so both are polled in turn: the responder must read the query
  // before the browser can hear an answer. The fixed t0 + 10 ms becomes the time the game was last
  // heard.
  for (int i = 0; i < 500 && !heard; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    responder->poll(7777, 3, 70000);
    heard = browser->poll(t0 + std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(heard);
  ASSERT_EQ(browser->games().size(), 1u);
  const LanGame& g = browser->games()[0];
  EXPECT_EQ(g.announce.name, "Den");
  EXPECT_EQ(g.announce.players, 3);
  EXPECT_EQ(g.announce.depth, 65535);  // deeper floors are capped
  EXPECT_EQ(g.address, SocketAddr::v4(127, 0, 0, 1, 7777));
  EXPECT_TRUE(g.is_compatible());

  // A game lasts 3500 ms after it was heard at t0 + 10: at 3509 its age is 3499 and it stays, at
  // 3510 it goes.
  browser->expire(t0 + std::chrono::milliseconds(3509));
  EXPECT_EQ(browser->games().size(), 1u);
  browser->expire(t0 + std::chrono::milliseconds(3510));
  EXPECT_TRUE(browser->games().empty());
}

TEST(Lan, PrivateRangeOf172RunsFrom16To31) {
  const std::vector<SocketAddr> local = {SocketAddr::v4(172, 15, 1, 1, 0), SocketAddr::v4(172, 16, 2, 2, 0),
                                         SocketAddr::v4(172, 31, 3, 3, 0), SocketAddr::v4(172, 32, 4, 4, 0)};
  const std::vector<SocketAddr> want = {
      SocketAddr::v4(255, 255, 255, 255, 7778), SocketAddr::v4(127, 0, 0, 1, 7778),
      SocketAddr::v4(172, 16, 2, 255, 7778), SocketAddr::v4(172, 31, 3, 255, 7778)};
  EXPECT_EQ(LanBrowser::targets_for(local, 7778), want);
}

// A stand-in host on a loopback address: it answers the browser's query (so it learns the browser's
// address) and can then send it any announce.
struct FakeHost {
  UdpSocket socket;
  // Filled in by catch_query; announce sends here, so a query has to be caught first.
  SocketAddr browser{};

  explicit FakeHost(uint8_t last_octet) {
    auto s = UdpSocket::bind(SocketAddr::v4(127, 0, 0, last_octet, 0));
    // EXPECT, because the ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(s.has_value());
    if (s) socket = std::move(*s);
  }
  SocketAddr addr() const { return *socket.local_addr(); }
  // A browser that queries this host alone, once the host has its first query.
  std::optional<LanBrowser> browser_of(const std::vector<SocketAddr>& local, Instant now) {
    auto b = LanBrowser::open(local, addr().port);
    if (!b) return std::nullopt;
    b->targets = {addr()};  // loopback only in tests
    if (!catch_query(*b, now)) return std::nullopt;
    return b;
  }
  // Polls the browser until the query arrives; false after the deadline.
  bool catch_query(LanBrowser& b, Instant now) {
    // Real time bounds the loop while `now` stands still, so waiting does not age the browser's
    // list.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    uint8_t buf[64];
    while (std::chrono::steady_clock::now() < deadline) {
      b.poll(now);
      const RecvResult r = socket.recv_from(buf);
      // The length is checked first because a shorter datagram would leave part of the compared
      // bytes unset.
      if (r.status == RecvStatus::Ok && r.len >= 4 && std::string(buf, buf + 4) == "ZUNQ") {
        browser = r.from;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  void announce(uint16_t game_port, uint8_t players = 1) {
    LanAnnounce a;
    a.name = "Fake";
    a.game_port = game_port;
    a.players = players;
    a.max_players = 6;
    a.version = PROTOCOL_VERSION;
    std::vector<uint8_t> out;
    encode_announce(a, out);
    socket.send_to(out, browser);
  }
};

// Polls until `done` holds or the deadline passes.
template <typename Done>
bool poll_until(LanBrowser& b, Instant now, Done done) {
  // `done` has to look at the list, since the result of poll is dropped here.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    b.poll(now);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

TEST(Lan, AReplyFromAnOwnAddressIsListedAsLoopback) {
  for (const bool own : {true, false}) {
    FakeHost host(2);
    const std::vector<SocketAddr> local =
        own ? std::vector{SocketAddr::v4(127, 0, 0, 2, 0)} : std::vector<SocketAddr>{};
    const Instant t0 = Clock::now();
    auto browser = host.browser_of(local, t0);
    ASSERT_TRUE(browser);
    host.announce(7777);
    ASSERT_TRUE(poll_until(*browser, t0, [&] { return !browser->games().empty(); }));
    EXPECT_EQ(browser->games()[0].address,
              own ? SocketAddr::v4(127, 0, 0, 1, 7777) : SocketAddr::v4(127, 0, 0, 2, 7777));
  }
}

TEST(Lan, PollReportsAnExpiryAsAChange) {
  FakeHost host(1);
  const Instant t0 = Clock::now();
  auto browser = host.browser_of({}, t0);
  ASSERT_TRUE(browser);
  host.announce(7777);
  ASSERT_TRUE(poll_until(*browser, t0, [&] { return browser->games().size() == 1; }));
  // The game was heard at t0 and the host stays silent afterwards, so its age alone decides.
  EXPECT_FALSE(browser->poll(t0 + std::chrono::milliseconds(3499)));  // nothing new, nothing gone
  EXPECT_EQ(browser->games().size(), 1u);
  EXPECT_TRUE(browser->poll(t0 + std::chrono::milliseconds(3500)));
  EXPECT_TRUE(browser->games().empty());
}

TEST(Lan, AtMostSixtyFourGamesAreListed) {
  FakeHost host(1);
  const Instant t0 = Clock::now();
  auto browser = host.browser_of({}, t0);
  ASSERT_TRUE(browser);
  // One host address with many game ports gives as many entries, so games are told apart by
  // address and port together.
  for (uint16_t port = 1000; port < 1000 + kLanMaxGames; ++port) host.announce(port);
  ASSERT_TRUE(poll_until(*browser, t0, [&] { return browser->games().size() == kLanMaxGames; }));
  // A 65th game is not taken; an update of a listed one still is (it arrives after the 65th).
  host.announce(2000);
  host.announce(1000, 5);
  ASSERT_TRUE(poll_until(*browser, t0, [&] { return browser->games()[0].announce.players == 5; }));
  EXPECT_EQ(browser->games().size(), kLanMaxGames);
  for (const LanGame& g : browser->games()) EXPECT_NE(g.address.port, 2000);
}

TEST(Lan, DisplayNameFallsBack) {
  const char* cn = std::getenv("COMPUTERNAME");
  const char* hn = std::getenv("HOSTNAME");
  // Copied because setenv and unsetenv may invalidate what getenv returned; later the pointers are
  // only tested for null, which keeps unset apart from empty.
  const std::string keep_cn = cn ? cn : "", keep_hn = hn ? hn : "";
  unsetenv("COMPUTERNAME");
  setenv("HOSTNAME", "box", 1);
  EXPECT_EQ(host_display_name(), "box");
  setenv("COMPUTERNAME", "", 1);
  // An empty COMPUTERNAME counts as missing, while a filled one wins over HOSTNAME.
  EXPECT_EQ(host_display_name(), "box");
  setenv("COMPUTERNAME", "pc", 1);
  EXPECT_EQ(host_display_name(), "pc");
  unsetenv("COMPUTERNAME");
  setenv("HOSTNAME", "\xFF", 1);
  EXPECT_EQ(host_display_name(), "Host");
  // The checks above are EXPECT, so even after a failure the environment is restored for later
  // tests.
  if (cn) setenv("COMPUTERNAME", keep_cn.c_str(), 1); else unsetenv("COMPUTERNAME");
  if (hn) setenv("HOSTNAME", keep_hn.c_str(), 1); else unsetenv("HOSTNAME");
}

}  // namespace
}  // namespace zun
