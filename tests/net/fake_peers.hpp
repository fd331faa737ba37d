#pragma once
// Loopback helpers for the tests that talk to a real session over sockets. Nothing here waits for a fixed
// time: a datagram a test sends is waited for until the kernel has queued it at its receiver, and a test
// reads exactly the datagrams the session counted as sent, each wait with a deadline.
#include <linux/sock_diag.h>
#include <sys/socket.h>

#include <chrono>
#include <optional>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "net/client.hpp"
#include "net/identity.hpp"
#include "net/packets.hpp"
#include "net/server.hpp"
#include "net/udp.hpp"

namespace zun::testnet {

using Datagram = std::vector<uint8_t>;

// Far beyond any loopback delivery; reached only when what is waited for never comes.
inline constexpr auto kDeadline = std::chrono::seconds(10);

// Polls `done` until it holds; false when the deadline passed first.
template <typename Done>
bool wait_until(Done done) {
  const Instant end = Clock::now() + kDeadline;
  while (!done()) {
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(20));
  }
  return true;
}

// The memory the kernel holds for a socket's receive queue; it grows with every datagram queued.
inline uint32_t queued_memory(const UdpSocket& s) {
  uint32_t info[SK_MEMINFO_VARS] = {};
  socklen_t len = sizeof info;
  if (getsockopt(s.native_handle(), SOL_SOCKET, SO_MEMINFO, info, &len) != 0) return 0;
  return info[SK_MEMINFO_RMEM_ALLOC];
}

// Sends one datagram and returns once it is queued at `receiver` (which nobody reads meanwhile).
inline bool send_landed(UdpSocket& from, std::span<const uint8_t> bytes, const SocketAddr& to,
                        const UdpSocket& receiver) {
  const uint32_t before = queued_memory(receiver);
  return from.send_to(bytes, to) && wait_until([&] { return queued_memory(receiver) > before; });
}

// Waits for the next `n` datagrams on `s` and returns them (fewer only when the deadline passed).
inline std::vector<Datagram> take(UdpSocket& s, uint64_t n) {
  std::vector<Datagram> out;
  Datagram buf(kRecvBufferBytes);
  wait_until([&] {
    for (;;) {
      if (out.size() >= n) return true;
      const RecvResult r = s.recv_from(buf);
      if (r.status != RecvStatus::Ok) return false;
      out.emplace_back(buf.begin(), buf.begin() + static_cast<ptrdiff_t>(r.len));
    }
  });
  return out;
}

inline SocketAddr loopback(const UdpSocket& s) {
  return SocketAddr::v4(127, 0, 0, 1, s.local_addr()->port);
}

template <typename Parse>
auto find_packet(const std::vector<Datagram>& got, Parse parse) -> decltype(parse(got[0])) {
  for (const auto& d : got)
    if (auto p = parse(d)) return p;
  return std::nullopt;
}

inline size_t count_kind(const std::vector<Datagram>& got, PacketKind k) {
  size_t n = 0;
  for (const auto& d : got) n += packet_kind(d) == static_cast<uint8_t>(k);
  return n;
}

// A small world for a server under test.
inline SimConfig small_config() {
  SimConfig c;
  c.mob_count = 50;
  c.seed = 7;
  c.width_px = 2048;
  c.height_px = 2048;
  c.obstacles = 40;
  return c;
}

// A scripted client of a server session.
struct FakeClient {
  UdpSocket sock = *UdpSocket::bind(SocketAddr::v4(127, 0, 0, 1, 0));
  SocketAddr server;
  const UdpSocket* server_sock;
  uint32_t nonce;
  uint8_t slot = 0;
  uint32_t token = 0;
  // Of the datagrams the server counted on this client's peer (known by its nonce), how many were read.
  uint32_t counted_nonce = 0;
  uint64_t counted_read = 0;

  FakeClient(const NetServer& s, uint32_t n)
      : server(loopback(s.socket())), server_sock(&s.socket()), nonce(n) {}

  SocketAddr addr() const { return loopback(sock); }
  bool send(std::span<const uint8_t> b) { return send_landed(sock, b, server, *server_sock); }
  SlotToken me() const { return {slot, token}; }
  Hello hello(uint32_t cookie, uint64_t net_token = 0) const {
    Hello h;
    h.version = PROTOCOL_VERSION;
    h.nonce = nonce;
    h.identity = protocol_identity();
    h.net_token = net_token;
    h.cookie = cookie;
    return h;
  }
  const PeerSlot* peer(const NetServer& s) const {
    for (const auto& p : s.peers())
      if (p && p->address == addr()) return &*p;
    return nullptr;
  }
  // Every datagram the server counted on this client's peer and that was not read yet, after `uncounted`
  // answers that the server sends without counting them (Challenge, Reject, Full).
  std::vector<Datagram> receive(const NetServer& s, uint64_t uncounted = 0) {
    uint64_t counted = 0;
    if (const PeerSlot* p = peer(s)) {
      if (p->nonce != counted_nonce) {
        counted_nonce = p->nonce;
        counted_read = 0;  // a new peer counts from 0
      }
      counted = p->traffic.packets_out - counted_read;
      counted_read = p->traffic.packets_out;
    }
    return take(sock, uncounted + counted);
  }
  // Reads until a datagram of the kind comes and returns it; what came before it is dropped. The
  // datagrams the server counted on this client's peer are all read then.
  std::optional<Datagram> await_kind(const NetServer& s, PacketKind k) {
    std::optional<Datagram> found;
    wait_until([&] {
      for (Datagram& d : take(sock, 1))
        if (packet_kind(d) == static_cast<uint8_t>(k)) found = std::move(d);
      return found.has_value();
    });
    if (const PeerSlot* p = peer(s)) {
      counted_nonce = p->nonce;
      counted_read = p->traffic.packets_out;
    }
    return found;
  }
};

// Ticks the server and returns what it sent the client on that tick.
inline std::vector<Datagram> exchange(NetServer& s, FakeClient& c, Instant now, uint64_t uncounted = 0) {
  s.tick(now);
  return c.receive(s, uncounted);
}

// Hello, Challenge, Hello with the cookie, Welcome; the client keeps its slot and token.
inline std::optional<Welcome> join(NetServer& s, FakeClient& c, Instant now, uint64_t net_token = 0) {
  c.send(write_hello(c.hello(0, net_token)));
  s.tick(now);
  const auto chd = c.await_kind(s, PacketKind::Challenge);
  const auto ch = chd ? parse_challenge(*chd) : std::nullopt;
  if (!ch) return std::nullopt;
  c.send(write_hello(c.hello(ch->cookie, net_token)));
  s.tick(now);
  const auto wd = c.await_kind(s, PacketKind::Welcome);
  const auto w = wd ? parse_welcome(*wd) : std::nullopt;
  if (w) {
    c.slot = w->slot;
    c.token = ch->cookie;
  }
  return w;
}

// Joins, uploads `blob` as the character and asks for the snapshot, in one tick.
inline void become_player(NetServer& s, FakeClient& c, Instant now, std::span<const uint8_t> blob = {}) {
  join(s, c, now);
  c.send(write_character_chunk(c.me(), static_cast<uint32_t>(blob.size()), 0, blob));
  c.send(write_slot_packet(PacketKind::SnapshotRequest, c.me()));
  exchange(s, c, now);
}

}  // namespace zun::testnet
