#pragma once
// The client side of a LAN game: connect, upload the character, download the world, then follow the
// host's confirmed frames, predicting the own player on top of them.
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "net/clock.hpp"
#include "net/packets.hpp"
#include "net/server.hpp"
#include "net/transfer.hpp"
#include "net/udp.hpp"
#include "sim/world/world.hpp"

namespace zun {

enum class ClientPhase : uint8_t {
  VersionMismatch = 0,
  RulesMismatch = 1,
  Connecting = 2,
  Syncing = 3,
  Running = 4,
  HostFull = 5,
};
const char* phase_text(ClientPhase p);

// Bounds on what a host's welcome may ask of this machine; a welcome outside them counts as a refusal.
inline constexpr uint64_t kMaxWelcomeMobs = 1'000'000;
inline constexpr uint32_t kMaxWelcomeMapPx = 16384;
inline constexpr uint64_t kMaxWelcomeObstacles = 1'000'000;
// Frames held beyond the contiguous tick, and join blobs held, are bounded too.
inline constexpr uint32_t kMaxFramesAhead = 4096;
inline constexpr size_t kMaxJoinBlobs = 64;
// A host silent this long has marked us away: come back through the reconnect path.
inline constexpr auto kHostSilenceLimit = std::chrono::seconds(5);
// After switching sockets the client keeps quiet this long before its first Hello. The host hands a
// returning player its slot only when the old address has been silent for more than a second; when only
// the host's direction was lost, the host still heard the old socket until the switch, and a Hello sent at
// once would be admitted as a second player. The margin covers the host's tick and the network's jitter.
inline constexpr auto kReconnectQuiet = std::chrono::milliseconds(1200);

struct SnapshotDownload {
  std::vector<uint8_t> data;
  std::vector<uint8_t> pieces;
  Instant last_piece{};
  uint64_t digest = 0;
  uint64_t total = 0;
  uint32_t tick = 0;
};

struct JoinBlob {
  uint8_t slot = 0;
  CarryReceiver receiver;
};

struct PredictedBolt {
  int32_t x = 0, y = 0, vx = 0, vy = 0;
  uint8_t kind = 0;
};

struct BoltDraw {
  float x = 0, y = 0, vx = 0, vy = 0;
  uint8_t kind = 0;
  uint8_t own = 0;
};

struct PredictionKey {
  uint32_t floor = 0;
  uint8_t state = 2;  // 0 no held floor, 1 a held floor, 2 no world yet
  friend bool operator==(const PredictionKey&, const PredictionKey&) = default;
};

// A 32-bit value from the wall clock and the process id.
uint32_t time_pid_seed();

class NetClient {
 public:
  static std::optional<NetClient> connect(const std::string& address, uint32_t nonce, uint64_t net_token,
                                          std::string* error = nullptr);

  void tick(uint64_t input, Instant now);
  void set_upload_character(std::vector<uint8_t> blob) { upload_blob = std::move(blob); }
  uint32_t backlog() const;
  void send_inputs();
  void send_leave();
  std::vector<BoltDraw> bolt_draw_list(float alpha) const;

  // Fields the engine side reads.
  std::deque<PendingInput> pending_inputs;
  std::vector<PredictedBolt> predicted_bolts;
  std::vector<uint8_t> upload_blob;
  std::optional<World> world;
  std::optional<SnapshotDownload> download;
  Instant last_step{};
  std::optional<Instant> last_request;
  std::optional<Instant> last_upload;
  std::optional<Instant> blob_wait_since;
  SocketAddr server{};
  PlayerSlot predicted_player{};
  PredictionKey prediction_key{};
  std::optional<SimConfig> config;
  uint64_t net_token = 0;
  uint64_t slot = 0;
  std::map<uint32_t, ReceivedFrame> frames;
  TrafficCounters traffic{};
  uint64_t hash_checks = 0, desyncs = 0, resyncs = 0;
  uint64_t snapshot_failures = 0, snapshot_bytes = 0;
  uint64_t ticks_stepped = 0, corrections = 0;
  uint64_t reconnects = 0;
  uint32_t max_backlog = 0, max_correction_px = 0;
  Vec2 predicted_pos{}, previous_pos{};
  std::array<float, 2> smoothing{}, previous_smoothing{};
  std::map<uint32_t, JoinBlob> join_blobs;
  uint32_t nonce = 0;
  uint32_t session_token = 0;
  uint32_t contiguous_tick = 0;
  uint32_t next_input_tick = 1;
  uint32_t acked_input_tick = 0;
  uint16_t previous_buttons = 0;
  bool upload_done = false;
  ClientPhase phase = ClientPhase::Connecting;

  const UdpSocket& socket() const { return socket_; }

 private:
  NetClient() = default;
  void send(std::span<const uint8_t> bytes);
  void receive(Instant now);
  void handle(std::span<const uint8_t> d, Instant now);
  void take_frames(std::span<const uint8_t> d);
  void take_join_chunk(std::span<const uint8_t> d);
  // Piece times are the tick's instant, so the download's timers follow the caller's clock.
  void take_snapshot_piece(std::span<const uint8_t> d, Instant now);
  void advance_contiguous();
  void upload(Instant now);
  void hello_timer(Instant now);
  void snapshot_requests(Instant now);
  void run(const PlayerInput& input, Instant now);
  void step_frames(Instant now);
  bool blob_wait(Instant now);
  void desync();
  void resynchronise();
  void predict(const PlayerInput& input);
  void reconnect(Instant now);
  bool final_phase() const;

  UdpSocket socket_;
  std::vector<uint8_t> recv_buf_;
  std::optional<Instant> last_heard_;
  std::optional<Instant> quiet_until_;  // no Hello before this instant (after a reconnect)
};

}  // namespace zun
