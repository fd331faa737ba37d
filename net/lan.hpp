#pragma once
// LAN discovery: a host answers "ZUNQ" queries on port 7778 with a "ZUNA" announce; a browser broadcasts
// the query once a second and lists who answered.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/clock.hpp"
#include "net/udp.hpp"

namespace zun {

struct World;

inline constexpr uint16_t LAN_PORT = 7778;
inline constexpr uint8_t kLanMaxPlayers = 6;
inline constexpr size_t kLanNameBytes = 32;
// A flood of announces can neither stall a poll nor grow the list without end.
inline constexpr int kLanMaxReceivesPerPoll = 64;
inline constexpr size_t kLanMaxGames = 64;

std::string host_display_name();

struct LanAnnounce {
  std::string name;
  uint64_t identity = 0;
  uint16_t game_port = 0;
  uint16_t depth = 0;
  uint16_t version = 0;
  uint8_t players = 0;
  uint8_t max_players = 0;
  friend bool operator==(const LanAnnounce&, const LanAnnounce&) = default;
};

void encode_announce(const LanAnnounce& a, std::vector<uint8_t>& out);
// The announce in a datagram, or nothing when it is too short or foreign.
std::optional<LanAnnounce> decode_announce(std::span<const uint8_t> d);

struct LanGame {
  LanAnnounce announce;
  Instant last_seen{};
  SocketAddr address;
  bool is_compatible() const;
};

class LanResponder {
 public:
  static std::optional<LanResponder> open(std::string host_name, uint16_t port, std::string* error = nullptr);
  // Answers the queries that have arrived (at most 16 receives a call).
  void poll(uint16_t game_port, const World& world);
  void poll(uint16_t game_port, uint8_t players, uint32_t floor);
  const UdpSocket& socket() const { return socket_; }

 private:
  std::string name_;
  std::vector<uint8_t> announce_;
  UdpSocket socket_;
};

class LanBrowser {
 public:
  static std::optional<LanBrowser> open(const std::vector<SocketAddr>& local_addresses, uint16_t port,
                                        std::string* error = nullptr);
  // The query targets derived from the local addresses (broadcast, loopback, each private subnet).
  static std::vector<SocketAddr> targets_for(const std::vector<SocketAddr>& local_addresses, uint16_t port);

  bool poll(Instant now);
  void expire(Instant now);
  const std::vector<LanGame>& games() const { return games_; }

  // Where queries go; a test may narrow them to loopback.
  std::vector<SocketAddr> targets;

 private:
  std::vector<SocketAddr> local_;
  std::vector<LanGame> games_;
  std::optional<Instant> last_query_;
  UdpSocket socket_;
};

}  // namespace zun
