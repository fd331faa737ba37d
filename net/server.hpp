#pragma once
// The host side of a game: the authoritative world, the game socket, six peer slots, the cookie handshake
// and the per-tick lockstep.
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "net/clock.hpp"
#include "net/lan.hpp"
#include "net/packets.hpp"
#include "net/transfer.hpp"
#include "net/udp.hpp"
#include "sim/world/world.hpp"

namespace zun {

inline constexpr size_t kFrameHistory = 900;
inline constexpr size_t kHashHistory = 30;
inline constexpr uint32_t kRecentJoinTicks = 900;
inline constexpr uint32_t kCheckpointTicks = 9000;
inline constexpr uint32_t kDigestTicks = 30;
inline constexpr int kMaxReceivesPerTick = 4096;
// Inputs a peer may have waiting. The queue rules cut a present peer's queue to 8 on every tick and a
// client sends at most 10 new inputs a packet, so only a peer that is not in the game yet (no character)
// or one flooding within a tick reaches this; past it the oldest input is merged into the next, as the
// queue rules would merge it when they drop it.
inline constexpr size_t kMaxQueuedInputs = 64;
// Desync reports kept for the host's owner: the newest ones.
inline constexpr size_t kMaxDesyncRecords = 64;

struct PendingInput {
  uint32_t tick = 0;
  PlayerInput input{};
};

// The piece indexes of a snapshot still to send, in order, each at most once: a bitmap beside the queue
// answers "already queued?" at once. Indexes come from the snapshot's piece count and from u16 requests,
// so the queue holds at most max(piece count, 65536) entries.
class PieceQueue {
 public:
  void push(uint64_t i);
  uint64_t pop();
  void clear();
  bool empty() const { return order_.empty(); }
  size_t size() const { return order_.size(); }
  bool contains(uint64_t i) const { return i < queued_.size() && queued_[i]; }

 private:
  std::deque<uint64_t> order_;
  std::vector<bool> queued_;
};

struct PeerSlot {
  std::deque<PendingInput> input_queue;  // at most kMaxQueuedInputs (64)
  PieceQueue pending_pieces;
  // Only ticks of joins still in the server's recent joins are taken, so it never holds more than they do:
  // at most 900 (one join a tick, kept for kRecentJoinTicks).
  std::set<uint32_t> acked_join_ticks;
  std::optional<CarryReceiver> upload;
  uint64_t snapshot_digest = 0;
  uint32_t snapshot_tick = 0;
  std::optional<std::vector<uint8_t>> snapshot_bytes;
  Instant last_heard{};
  Instant connected_at{};
  SocketAddr address{};
  uint64_t net_token = 0;
  uint64_t window_min = UINT64_MAX;
  uint64_t drain_credit = 0;
  PlayerInput last_input{};
  TrafficCounters traffic{};
  uint32_t nonce = 0;
  uint32_t session_token = 0;
  uint32_t window_ticks = 0;
  uint32_t previous_ack = 0;
  uint32_t stall_count = 0;
  uint32_t last_queued_tick = 0;
  uint32_t last_consumed_tick = 0;
  uint32_t frame_ack = 0;
  uint32_t synced_snapshot_tick = 0;
  bool away = false;
  bool synced = false;
  bool has_character = false;
};

struct SectionHashRecord {
  uint32_t tick = 0;
  std::array<uint64_t, kSectionCount> hashes{};
};

struct DesyncRecord {
  std::vector<std::string> sections;
  uint64_t slot = 0;
  uint32_t tick = 0;
};

struct PendingJoin {
  std::vector<uint8_t> blob;
  uint32_t tick = 0;
  uint8_t slot = 0;
};

struct JoinLogEntry {
  uint64_t index = 0;
  uint64_t slot = 0;
  std::vector<uint8_t> blob;
};

struct PeerStats {
  SocketAddr address{};
  uint64_t slot = 0;
  double seconds_connected = 0;
  uint64_t bytes_in = 0;
  uint64_t bytes_out = 0;
  uint64_t packets_in = 0;
  uint64_t packets_out = 0;
  uint64_t queue_length = 0;
  uint8_t away = 0;
};

class NetServer {
 public:
  // Binds the game socket to "host:port" and creates the world; the error text on failure.
  static std::optional<NetServer> bind(const std::string& address, const SimConfig& config, std::string* error);

  uint64_t reserve_local_slot();
  void set_local_input(const PlayerInput& in);
  void set_local_character(std::vector<uint8_t> blob);
  bool enable_lan(std::string host_name);
  void send_reject(const SocketAddr& to, uint8_t reason);

  // One simulation tick: receive, answer LAN queries, expire peers, assemble inputs, step, record, send.
  void tick(Instant now);

  // (live digest, digest of the checkpoint or a new world replayed through the logs).
  std::pair<uint64_t, uint64_t> replay_check() const;
  std::vector<PeerStats> peer_stats(Instant now) const;
  std::vector<PeerStats> peer_stats() const { return peer_stats(Clock::now()); }

  const World& world() const { return world_; }
  World& world_mut() { return world_; }
  const UdpSocket& socket() const { return socket_; }
  uint16_t port() const;
  const std::array<std::optional<PeerSlot>, 6>& peers() const { return peers_; }
  std::optional<uint64_t> local_slot() const { return local_ ? std::optional(local_->first) : std::nullopt; }
  const std::deque<NetFrame>& frames() const { return frames_; }
  const std::deque<DesyncRecord>& desync_log() const { return desync_log_; }
  const std::vector<TickInput>& replay_log() const { return replay_log_; }
  const std::vector<JoinLogEntry>& join_log() const { return join_log_; }
  const std::optional<std::vector<uint8_t>>& checkpoint() const { return checkpoint_; }
  uint64_t dropped_inputs() const { return dropped_inputs_; }
  uint64_t repeated_inputs() const { return repeated_inputs_; }
  uint64_t reconnects() const { return reconnects_; }

  // The join cookie of an address and client nonce (bit 0 always set).
  uint32_t join_cookie(const SocketAddr& from, uint32_t nonce) const;

 private:
  NetServer() = default;
  void handle_datagram(std::span<const uint8_t> d, const SocketAddr& from, Instant now);
  void admit(const Hello& h, size_t len, const SocketAddr& from, Instant now);
  void handle_peer_packet(uint8_t kind, std::span<const uint8_t> d, PeerSlot& p, uint8_t slot, Instant now);
  void handle_inputs(std::span<const uint8_t> d, PeerSlot& p);
  void handle_desync(std::span<const uint8_t> d, uint8_t slot);
  void handle_snapshot_request(PeerSlot& p);
  void handle_missing_pieces(std::span<const uint8_t> d, PeerSlot& p);
  void handle_character_chunk(std::span<const uint8_t> d, PeerSlot& p, uint8_t slot);
  void handle_join_blob_ack(std::span<const uint8_t> d, PeerSlot& p);
  void queue_input(PeerSlot& p, const PendingInput& in);
  PlayerInput take_input(PeerSlot& p, uint32_t& consumed);
  void send_to_peer(PeerSlot& p, std::span<const uint8_t> bytes);
  void send_frames(PeerSlot& p, uint8_t slot, uint32_t from, uint32_t to);
  void send_peer_share(PeerSlot& p, uint8_t slot);
  std::optional<size_t> next_free_slot() const;

  std::optional<std::pair<uint64_t, PlayerInput>> local_;
  World world_;
  std::deque<NetFrame> frames_;
  std::vector<TickInput> replay_log_;
  std::deque<SectionHashRecord> hash_history_;
  std::deque<DesyncRecord> desync_log_;  // the newest kMaxDesyncRecords (64)
  // Per slot, the tick of the last DESYNC line printed: a line only for a later tick. A report names a
  // digest tick still in the hash history, so a slot prints at most one line per digest tick: a burst of at
  // most 30 (the history), then one a second.
  std::array<uint32_t, 6> desync_line_tick_{};
  std::deque<PendingJoin> recent_joins_;
  std::vector<JoinLogEntry> join_log_;
  std::array<std::optional<PeerSlot>, 6> peers_;
  std::optional<std::vector<uint8_t>> checkpoint_;
  std::optional<LanResponder> lan_;
  std::array<std::optional<std::vector<uint8_t>>, 6> blobs_;
  UdpSocket socket_;
  std::array<uint64_t, 2> cookie_key_{};
  uint64_t dropped_inputs_ = 0;
  uint64_t repeated_inputs_ = 0;
  uint64_t reconnects_ = 0;
  std::vector<uint8_t> recv_buf_;
};

// 128 bits from the operating system's random source.
std::array<uint64_t, 2> os_random_key();

}  // namespace zun
