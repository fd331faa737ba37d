/*
 * Exercises the UDP socket wrapper and the address parser against the operating system's own
 * loopback, with no mock in between. Sockets bind to port 0 so that the system picks a free port,
 * and the peer learns it through local_addr. Because receiving does not block, the tests that
 * expect a datagram poll for it through one helper. The failure tests also look at the error text,
 * which callers receive through an optional pointer.
 */
#include "net/udp.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "net/fake_peers.hpp"

namespace zun {
namespace {

// Loopback delivery is quick but not instant: wait for the datagram.
RecvResult receive(UdpSocket& s, std::vector<uint8_t>& buf) {
  RecvResult r;
  // The lambda leaves its latest result in r. Any status but WouldBlock ends the wait, an error
  // included; if the wait runs out, r still says WouldBlock and the caller's check for Ok fails.
  testnet::wait_until([&] {
    r = s.recv_from(buf);
    return r.status != RecvStatus::WouldBlock;
  });
  return r;
}

UdpSocket loopback_socket() {
  auto s = UdpSocket::bind(SocketAddr::v4(127, 0, 0, 1, 0));
  EXPECT_TRUE(s.has_value());
  return std::move(*s);
}

TEST(Udp, LoopbackRoundTripAndWouldBlock) {
  UdpSocket a = loopback_socket(), b = loopback_socket();
  const auto b_addr = b.local_addr();
  ASSERT_TRUE(b_addr);
  EXPECT_NE(b_addr->port, 0);

  std::vector<uint8_t> buf(16);
  EXPECT_EQ(b.recv_from(buf).status, RecvStatus::WouldBlock);  // non-blocking: nothing waiting

  const std::vector<uint8_t> msg = {1, 2, 3, 4, 5};
  ASSERT_TRUE(a.send_to(msg, *b_addr));
  RecvResult r = receive(b, buf);
  ASSERT_EQ(r.status, RecvStatus::Ok);
  EXPECT_EQ(r.len, 5u);
  EXPECT_FALSE(r.truncated);
  EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + 5), msg);
  EXPECT_EQ(r.from, *a.local_addr());
}

TEST(Udp, OversizeDatagramIsReportedTruncated) {
  UdpSocket a = loopback_socket(), b = loopback_socket();
  const std::vector<uint8_t> msg(40, 7);
  ASSERT_TRUE(a.send_to(msg, *b.local_addr()));
  std::vector<uint8_t> buf(8);
  RecvResult r = receive(b, buf);
  ASSERT_EQ(r.status, RecvStatus::Ok);
  EXPECT_TRUE(r.truncated);
  // The length is what fitted in the buffer, 8 of the 40 bytes, so only the flag tells that data
  // was lost.
  EXPECT_EQ(r.len, 8u);
}

TEST(Udp, BindingATakenPortFailsWithAMessage) {
  // This socket has to stay open through the test, because it is what keeps the port taken.
  UdpSocket a = loopback_socket();
  std::string err;
  EXPECT_FALSE(UdpSocket::bind(*a.local_addr(), &err));
  EXPECT_FALSE(err.empty());
}

TEST(Udp, ResolvesLiteralsAndRejectsMalformedText) {
  auto v4 = resolve_address("127.0.0.1:7777");
  ASSERT_TRUE(v4);
  EXPECT_EQ(*v4, SocketAddr::v4(127, 0, 0, 1, 7777));
  EXPECT_EQ(v4->to_string(), "127.0.0.1:7777");

  auto v6 = resolve_address("[::1]:9");
  ASSERT_TRUE(v6);
  EXPECT_FALSE(v6->is_v4());
  EXPECT_EQ(v6->port, 9);
  EXPECT_EQ(v6->to_string(), "[::1]:9");

  // In turn: nothing at all, no port, an empty port, no host, a port above 65535, trailing junk
  // after the digits, and a bracketed address without its colon.
  for (const char* bad : {"", "127.0.0.1", "127.0.0.1:", ":80", "127.0.0.1:99999", "127.0.0.1:8x", "[::1]9"})
    EXPECT_FALSE(resolve_address(bad)) << bad;
}

TEST(Udp, ResolutionKeepsItsOwnErrors) {
  std::string err;
  // The .invalid top-level domain is reserved and never resolves, so this fails with or without a
  // network.
  EXPECT_FALSE(resolve_addresses("no-such-host.invalid:1", &err));
  EXPECT_FALSE(err.empty());
  EXPECT_NE(err, "could not resolve to any addresses");  // the resolver's own reason
  EXPECT_FALSE(resolve_addresses("127.0.0.1", &err));
  EXPECT_EQ(err, "invalid socket address");
  EXPECT_FALSE(resolve_addresses("127.0.0.1:http", &err));
  EXPECT_EQ(err, "invalid port value");
  const auto both = resolve_addresses("127.0.0.1:9", &err);
  ASSERT_TRUE(both);
  EXPECT_EQ(*both, std::vector<SocketAddr>{SocketAddr::v4(127, 0, 0, 1, 9)});
}

TEST(Udp, BindFirstTriesEachAddressAndKeepsTheLastError) {
  UdpSocket taken = loopback_socket();
  const SocketAddr busy = *taken.local_addr();
  const SocketAddr foreign = SocketAddr::v4(192, 0, 2, 1, 0);  // a documentation address, not this machine's
  std::string err;
  auto s = UdpSocket::bind_first({foreign, busy, SocketAddr::v4(127, 0, 0, 1, 0)}, &err);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->local_addr()->ip, SocketAddr::v4(127, 0, 0, 1, 0).ip);
  // Swapping the two failing addresses changes which failure is reported, so the two messages must
  // differ.
  std::string in_use, not_here;
  EXPECT_FALSE(UdpSocket::bind_first({foreign, busy}, &in_use));
  EXPECT_FALSE(UdpSocket::bind_first({busy, foreign}, &not_here));
  EXPECT_FALSE(in_use.empty());
  EXPECT_FALSE(not_here.empty());
  EXPECT_NE(in_use, not_here);
  EXPECT_FALSE(UdpSocket::bind_first({}, &err));
  EXPECT_EQ(err, "could not resolve to any addresses");
}

TEST(Udp, IPv6LoopbackWhenAvailable) {
  SocketAddr any6;
  any6.family = SocketAddr::Family::V6;
  any6.ip[15] = 1;  // ::1
  auto a = UdpSocket::bind(any6);
  // Only the first bind may skip the test; once it works, a failure of the second is a real one.
  if (!a) GTEST_SKIP() << "no IPv6 loopback here";
  auto b = UdpSocket::bind(any6);
  ASSERT_TRUE(b);
  const std::vector<uint8_t> msg = {9, 8};
  ASSERT_TRUE(a->send_to(msg, *b->local_addr()));
  std::vector<uint8_t> buf(8);
  RecvResult r = receive(*b, buf);
  ASSERT_EQ(r.status, RecvStatus::Ok);
  EXPECT_EQ(r.len, 2u);
  EXPECT_FALSE(r.from.is_v4());
}

}  // namespace
}  // namespace zun
