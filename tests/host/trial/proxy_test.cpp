// The impairment proxy, driven with chosen instants so that its delays and windows are exact.
#include "host/trial/proxy.hpp"

#include <gtest/gtest.h>

#include "net/fake_peers.hpp"
#include "net/packets.hpp"

namespace zun::trial {
namespace {

using namespace std::chrono_literals;
using testnet::send_landed;
using testnet::wait_until;

// Stands in for a client or the host: a loopback socket on a port the system picks.
struct Endpoint {
  UdpSocket sock = *UdpSocket::bind(SocketAddr::v4(127, 0, 0, 1, 0));
  uint16_t port() const { return sock.local_addr()->port; }
  SocketAddr addr() const { return SocketAddr::v4(127, 0, 0, 1, port()); }

  struct Got {
    std::vector<uint8_t> bytes;
    SocketAddr from;
  };
  // Waits for the next `n` datagrams (fewer only when the deadline passed).
  std::vector<Got> take(size_t n) {
    std::vector<Got> out;
    std::vector<uint8_t> buf(kRecvBufferBytes);
    // Returning false when no datagram is ready makes wait_until try again; what was already
    // collected stays in out.
    wait_until([&] {
      while (out.size() < n) {
        const RecvResult r = sock.recv_from(buf);
        if (r.status != RecvStatus::Ok) return false;
        out.push_back({std::vector<uint8_t>(buf.begin(), buf.begin() + r.len), r.from});
      }
      return true;
    });
    return out;
  }
};

// The member order matters: the proxy is opened with the host's address, so the host must be built
// first.
struct Bench {
  Endpoint host;
  Proxy proxy = *Proxy::open(host.addr(), 42);
  Instant t0 = Clock::now();
  SocketAddr proxy_addr() const { return SocketAddr::v4(127, 0, 0, 1, proxy.port()); }

  // Polls at the instant `at` until the proxy has taken in `n` datagrams in direction d.
  void take_in(Dir d, uint64_t n, Instant at) {
    // Repeated polls all pass the same instant, so the proxy's time stands still however long the
    // datagrams really take to arrive.
    wait_until([&] {
      proxy.poll(at);
      return proxy.stats(d).received >= n;
    });
    ASSERT_EQ(proxy.stats(d).received, n);
  }
};

// The number goes into two bytes, low byte first: 300 becomes 0x2C, 0x01, and number() puts it
// together again. Values above 65535 would lose their upper bits. The third byte is a fixed mark
// that the corrupter test flips.
std::vector<uint8_t> numbered(uint32_t i) { return {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 0xAB}; }
uint32_t number(const std::vector<uint8_t>& b) { return b[0] | uint32_t{b[1]} << 8; }

TEST(Proxy, EachClientGetsItsOwnUpstreamAddressAndItsOwnReplies) {
  Bench b;
  Endpoint c1, c2;
  ASSERT_TRUE(c1.sock.send_to(numbered(1), b.proxy_addr()));
  ASSERT_TRUE(c2.sock.send_to(numbered(2), b.proxy_addr()));
  b.take_in(Dir::Up, 2, b.t0);
  EXPECT_EQ(b.proxy.clients(), 2u);
  const auto at_host = b.host.take(2);
  ASSERT_EQ(at_host.size(), 2u);
  // Two source addresses at the host show that the clients do not share an upstream socket.
  EXPECT_FALSE(at_host[0].from == at_host[1].from);
  // The host answers each address; each answer reaches only its client, from the proxy's port.
  for (const auto& g : at_host) ASSERT_TRUE(b.host.sock.send_to(numbered(number(g.bytes) + 100), g.from));
  b.take_in(Dir::Down, 2, b.t0);
  EXPECT_EQ(b.proxy.stats(Dir::Down).delivered, 2u);
  const auto r1 = c1.take(1), r2 = c2.take(1);
  ASSERT_EQ(r1.size(), 1u);
  ASSERT_EQ(r2.size(), 1u);
  // The host adds 100 to each number it received, so 101 can only be the answer to client 1.
  EXPECT_EQ(number(r1[0].bytes), 101u);
  EXPECT_EQ(number(r2[0].bytes), 102u);
  EXPECT_EQ(r1[0].from, b.proxy_addr());
  // A datagram from anyone but the host on an upstream socket is not passed on.
  Endpoint stranger;
  // Finds which peer index owns the address in at_host[0], so that the wait below watches the
  // socket the stranger really sends to.
  const size_t first = testnet::loopback(b.proxy.upstream_socket(0)) == at_host[0].from ? 0 : 1;
  ASSERT_TRUE(send_landed(stranger.sock, numbered(9), at_host[0].from, b.proxy.upstream_socket(first)));
  b.proxy.poll(b.t0);
  // The count stays at the two real answers, since the stranger's datagram is dropped before it is
  // admitted.
  EXPECT_EQ(b.proxy.stats(Dir::Down).received, 2u);
}

TEST(Proxy, DelayWithJitterHoldsEachDatagramInItsWindowAndReorders) {
  Bench b;
  b.proxy.set(Dir::Up, {0, 0, 20ms, 100ms});
  Endpoint c;
  constexpr uint32_t n = 100;
  for (uint32_t i = 0; i < n; ++i) ASSERT_TRUE(c.sock.send_to(numbered(i), b.proxy_addr()));
  b.take_in(Dir::Up, n, b.t0);
  // One nanosecond before the shortest delay ends nothing may be due, whatever was drawn.
  b.proxy.poll(b.t0 + 20ms - 1ns);
  EXPECT_EQ(b.proxy.stats(Dir::Up).delivered, 0u);
  EXPECT_EQ(b.proxy.queued(), n);
  // The longest possible delay ends exactly here, and a datagram due at the polled instant is
  // delivered, so the queue must be empty.
  b.proxy.poll(b.t0 + 100ms);
  EXPECT_EQ(b.proxy.queued(), 0u);
  EXPECT_EQ(b.proxy.stats(Dir::Up).delivered, n);
  std::vector<uint32_t> order;
  for (const auto& g : b.host.take(n)) order.push_back(number(g.bytes));
  ASSERT_EQ(order.size(), n);
  // With 100 draws spread over 80 ms, arrival in the original order is practically impossible.
  EXPECT_FALSE(std::is_sorted(order.begin(), order.end()));
  EXPECT_GT(b.proxy.stats(Dir::Up).reordered, 0u);
  // The other direction was left clean.
  EXPECT_EQ(b.proxy.stats(Dir::Down).received, 0u);
}

TEST(Proxy, LossAndDuplicationAtTheirRates) {
  struct Case {
    double loss, duplicate;
    uint64_t lost_min, lost_max, dup_min, dup_max;
  };
  constexpr uint64_t n = 1000;
  // Rates 0 and 1 have exact results, because the draw lies in [0, 1) and is always below 1. The
  // last case expects about 150 losses, then about 85 duplicates among the 850 that remain, so its
  // bounds leave room for chance.
  for (const Case& k : {Case{0, 0, 0, 0, 0, 0}, Case{1, 0, n, n, 0, 0}, Case{0, 1, 0, 0, n, n},
                        Case{0.15, 0.1, 100, 200, 60, 140}}) {
    SCOPED_TRACE(k.loss);
    Bench b;
    b.proxy.set(Dir::Up, {k.loss, k.duplicate, 0ms, 0ms});
    Endpoint c;
    // One at a time: a thousand at once would overflow the socket's buffer before the proxy reads them.
    for (uint64_t i = 0; i < n; ++i) {
      ASSERT_TRUE(c.sock.send_to(numbered(static_cast<uint32_t>(i)), b.proxy_addr()));
      const uint64_t delivered = b.proxy.stats(Dir::Up).delivered;
      b.take_in(Dir::Up, i + 1, b.t0);
      // Takes exactly the copies this round delivered, 0, 1 or 2, which keeps the host's socket
      // buffer from filling up.
      b.host.take(b.proxy.stats(Dir::Up).delivered - delivered);
    }
    const DirStats& st = b.proxy.stats(Dir::Up);
    EXPECT_GE(st.lost, k.lost_min);
    EXPECT_LE(st.lost, k.lost_max);
    EXPECT_GE(st.duplicated, k.dup_min);
    EXPECT_LE(st.duplicated, k.dup_max);
    // The books must balance: each datagram that was not lost arrives once, plus one for each
    // duplicate.
    EXPECT_EQ(st.delivered, n - st.lost + st.duplicated);
  }
}

TEST(Proxy, BlackoutCutsOneClientInTheChosenDirectionsForItsWindow) {
  Bench b;
  Endpoint victim, other;
  // Make both known to the proxy, and learn the victim's upstream address.
  ASSERT_TRUE(victim.sock.send_to(numbered(0), b.proxy_addr()));
  // The victim's datagram is forwarded before the other client sends, so the first one at the host
  // carries the victim's upstream address.
  b.take_in(Dir::Up, 1, b.t0);
  ASSERT_TRUE(other.sock.send_to(numbered(0), b.proxy_addr()));
  b.take_in(Dir::Up, 2, b.t0);
  const auto first = b.host.take(2);
  ASSERT_EQ(first.size(), 2u);
  const SocketAddr victim_up = first[0].from;
  // The last two flags cut the uplink and leave the downlink open.
  b.proxy.blackout(victim.port(), {b.t0 + 1s, b.t0 + 2s, true, false});
  uint64_t up = 2, down = 0;
  // The instants sit on both edges of the window. The start belongs to it and the end does not, so
  // only 1 s and 1999 ms fall inside.
  for (const auto at : {b.t0 + 999ms, b.t0 + 1s, b.t0 + 1999ms, b.t0 + 2s}) {
    ASSERT_TRUE(victim.sock.send_to(numbered(1), b.proxy_addr()));
    ASSERT_TRUE(other.sock.send_to(numbered(2), b.proxy_addr()));
    ASSERT_TRUE(b.host.sock.send_to(numbered(3), victim_up));
    b.take_in(Dir::Up, up += 2, at);
    b.take_in(Dir::Down, down += 1, at);
  }
  // The victim's two uplink datagrams inside [1 s, 2 s) were swallowed; its downlink was not.
  EXPECT_EQ(b.proxy.stats(Dir::Up).blacked, 2u);
  EXPECT_EQ(b.proxy.stats(Dir::Down).blacked, 0u);
  // Two from the setup, plus the eight sent in the loop less the two swallowed.
  EXPECT_EQ(b.proxy.stats(Dir::Up).delivered, 2u + 6u);
  EXPECT_EQ(b.proxy.stats(Dir::Down).delivered, 4u);
  EXPECT_EQ(b.host.take(6).size(), 6u);
  EXPECT_EQ(victim.take(4).size(), 4u);
}

TEST(Proxy, CorrupterRewritesOnlyItsClientsDownlink) {
  Bench b;
  Endpoint victim, other;
  ASSERT_TRUE(victim.sock.send_to(numbered(0), b.proxy_addr()));
  ASSERT_TRUE(other.sock.send_to(numbered(0), b.proxy_addr()));
  b.take_in(Dir::Up, 2, b.t0);
  b.proxy.corrupt(victim.port(), [](std::vector<uint8_t>& d) {
    // Flips every bit of the mark byte, turning 0xAB into 0x54.
    d[2] ^= 0xFF;
    return true;
  });
  for (const auto& g : b.host.take(2)) ASSERT_TRUE(b.host.sock.send_to(numbered(7), g.from));
  // Sent with the corrupter already in place, to show that the victim's uplink is left alone.
  ASSERT_TRUE(victim.sock.send_to(numbered(5), b.proxy_addr()));
  b.take_in(Dir::Down, 2, b.t0);
  b.take_in(Dir::Up, 3, b.t0);
  EXPECT_EQ(b.proxy.stats(Dir::Down).delivered, 2u);
  EXPECT_EQ(b.proxy.stats(Dir::Up).delivered, 3u);
  const auto v = victim.take(1), o = other.take(1);
  ASSERT_EQ(v.size(), 1u);
  ASSERT_EQ(o.size(), 1u);
  EXPECT_EQ(v[0].bytes[2], 0xAB ^ 0xFF);
  EXPECT_EQ(o[0].bytes[2], 0xAB);
  const auto up = b.host.take(1);
  ASSERT_EQ(up.size(), 1u);
  EXPECT_EQ(up[0].bytes[2], 0xAB);
}

TEST(Proxy, ServesABoundedNumberOfClients) {
  Bench b;
  // Two more clients than the proxy accepts.
  std::vector<Endpoint> many(Proxy::kMaxClients + 2);
  // Each datagram is waited for at the listening socket, so the single poll below finds all 18
  // there.
  for (auto& c : many) ASSERT_TRUE(send_landed(c.sock, numbered(1), b.proxy_addr(), b.proxy.listen_socket()));
  b.proxy.poll(b.t0);
  EXPECT_EQ(b.proxy.clients(), Proxy::kMaxClients);
  // The two clients over the limit get no peer, so their datagrams are dropped and only 16 go out.
  EXPECT_EQ(b.proxy.stats(Dir::Up).delivered, Proxy::kMaxClients);
  EXPECT_EQ(b.host.take(Proxy::kMaxClients).size(), Proxy::kMaxClients);
}

}  // namespace
}  // namespace zun::trial
