#pragma once
// A UDP impairment proxy for the network trials: clients talk to its listening port; for each client
// address it opens an upstream socket of its own, so the host sees one address per client, and the host's
// replies go back to that client from the listening port. Every datagram can be lost, duplicated, delayed
// with jitter (and so reordered) or swallowed by a blackout window, per direction. Single-threaded: the
// test loop polls it.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "net/clock.hpp"
#include "net/udp.hpp"

namespace zun::trial {

enum class Dir : uint8_t { Up = 0, Down = 1 };  // up: client to host; down: host to client

struct Impairment {
  double loss = 0;       // chance that a datagram is dropped
  double duplicate = 0;  // chance that a datagram that got through is sent twice
  Nanos delay_min{0};    // each copy waits a uniform time in [delay_min, delay_max]
  Nanos delay_max{0};
};

struct Blackout {
  Instant from{};
  Instant to{};
  bool up = true;
  bool down = true;
};

struct DirStats {
  uint64_t received = 0;
  uint64_t lost = 0;      // by the loss chance
  uint64_t blacked = 0;   // swallowed by a blackout window
  uint64_t duplicated = 0;
  uint64_t delivered = 0;
  uint64_t reordered = 0;  // delivered after a datagram that arrived later
  uint64_t overflow = 0;   // dropped because the delay queue was full
};

// Rewrites a host-to-client datagram in place (the forced desync); returns true when it changed it.
using Corrupter = std::function<bool(std::vector<uint8_t>& datagram)>;

class Proxy {
 public:
  // Bounds: clients served, datagrams waiting, and how long one may wait.
  static constexpr size_t kMaxClients = 16;
  static constexpr size_t kMaxQueued = 1 << 16;
  static constexpr Nanos kMaxDelay = std::chrono::seconds(1);

  // Listens on 127.0.0.1 (a free port) and forwards to `host`; nothing on failure.
  static std::optional<Proxy> open(const SocketAddr& host, uint64_t seed);

  uint16_t port() const { return port_; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

  void set(Dir d, const Impairment& imp) { imp_[static_cast<size_t>(d)] = imp; }
  void clear() { imp_ = {}; }
  // A window during which the client on `client_port` is cut off (both directions by default).
  void blackout(uint16_t client_port, const Blackout& b) { blackouts_[client_port].push_back(b); }
  // Every host-to-client datagram for the client on `client_port` passes through `c`.
  void corrupt(uint16_t client_port, Corrupter c) { corrupters_[client_port] = std::move(c); }

  // Moves everything that arrived and delivers everything due.
  void poll(Instant now);

  const DirStats& stats(Dir d) const { return stats_[static_cast<size_t>(d)]; }
  size_t clients() const { return peers_.size(); }
  size_t queued() const { return queue_.size(); }
  // The sockets, for tests that wait until a datagram has reached them.
  const UdpSocket& listen_socket() const { return listen_; }
  const UdpSocket& upstream_socket(size_t client) const { return peers_.at(client).upstream; }

 private:
  struct Peer {
    SocketAddr client{};
    UdpSocket upstream;
    std::array<uint64_t, 2> next_seq{};       // per direction, in arrival order
    std::array<uint64_t, 2> delivered_seq{};  // the highest delivered so far, plus one
  };
  struct Pending {
    Instant due{};
    uint64_t seq = 0;  // arrival order within the peer's direction, to count reordering
    size_t peer = 0;
    Dir dir = Dir::Up;
    std::vector<uint8_t> bytes;
  };

  Proxy() = default;
  std::optional<size_t> peer_for(const SocketAddr& client);
  bool blacked_out(uint16_t client_port, Dir d, Instant now) const;
  void admit(size_t peer, Dir d, std::span<const uint8_t> bytes, Instant now);
  void schedule(size_t peer, Dir d, const std::vector<uint8_t>& bytes, Instant now, uint64_t seq);
  void deliver(Instant now);

  UdpSocket listen_;
  uint16_t port_ = 0;
  SocketAddr host_{};
  std::vector<Peer> peers_;
  std::array<Impairment, 2> imp_{};
  std::array<DirStats, 2> stats_{};
  std::map<uint16_t, std::vector<Blackout>> blackouts_;
  std::map<uint16_t, Corrupter> corrupters_;
  std::multimap<Instant, Pending> queue_;
  std::vector<uint8_t> buf_;
  std::mt19937_64 rng_;
};

}  // namespace zun::trial
