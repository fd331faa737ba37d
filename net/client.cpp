/*
 * Plays the client's side of a networked game: it joins a host over UDP, downloads a snapshot of
 * the world and then steps that world with the input frames the host sends. Each tick receives
 * packets, does the work of the current phase and predicts the local player. The phase goes from
 * Connecting through Syncing to Running; a wrong digest or a stall drops the world and returns to
 * Syncing, and a long silence returns to Connecting. The world itself advances only by frames in
 * tick order, while prediction works on a copy of the player.
 */
#include "net/client.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "net/identity.hpp"
#include "sim/codec/snapshot.hpp"
#include "sim/core/check.hpp"
#include "sim/player/movement.hpp"
#include "sim/stats/derived.hpp"
#include "sim/tick/tick.hpp"

namespace zun {

namespace {

constexpr auto kHelloEvery = std::chrono::milliseconds(200);
constexpr auto kUploadEvery = std::chrono::milliseconds(200);
constexpr auto kPieceQuiet = std::chrono::milliseconds(150);
constexpr auto kMissingEvery = std::chrono::milliseconds(200);
constexpr auto kRequestEvery = std::chrono::milliseconds(500);
constexpr auto kStallLimit = std::chrono::seconds(2);
constexpr auto kBlobWaitLimit = std::chrono::seconds(4);
constexpr size_t kMaxPendingInputs = 30;
constexpr size_t kInputsPerPacket = 10;
constexpr int32_t kSnapCorrection = 24576;  // 96 pixels
constexpr int32_t kArrowLife = 18;

// True when `since` is unset, or `now` is at least `gap` after it (never when now lies before it).
bool due(const std::optional<Instant>& since, Instant now, Nanos gap) {
  return !since || (now >= *since && now - *since >= gap);
}

// A span equal to the gap is not yet later, unlike in due().
bool later_than(Instant since, Instant now, Nanos gap) { return now > since && now - since > gap; }

// The local socket must have the server's address family to be able to send to it.
SocketAddr any_for(const SocketAddr& server) {
  SocketAddr a;
  a.family = server.family;
  return a;
}

}  // namespace

const char* phase_text(ClientPhase p) {
  switch (p) {
    case ClientPhase::VersionMismatch:
      return "host runs a different version";
    case ClientPhase::RulesMismatch:
      return "host runs different game rules";
    case ClientPhase::Connecting:
      return "connecting";
    case ClientPhase::Syncing:
      return "syncing";
    case ClientPhase::Running:
      return "running";
    case ClientPhase::HostFull:
      return "host full";
  }
  return "connecting";
}

// Mixes the clock and the process id so that two clients started at the same moment still differ.
// The halves of the id are swapped, which puts its fast-changing low bits on top: 0x00001234
// becomes 0x12340000.
uint32_t time_pid_seed() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  const uint64_t n = ns < 0 ? 0 : static_cast<uint64_t>(ns);
  const uint32_t folded = static_cast<uint32_t>(n) ^ static_cast<uint32_t>(n >> 32);
  const uint32_t pid = static_cast<uint32_t>(getpid());
  return folded ^ ((pid << 16) | (pid >> 16));
}

// Uses only the first resolved address. On failure it returns nothing, and no packet is sent here:
// the first hello goes out from tick().
std::optional<NetClient> NetClient::connect(const std::string& address, uint32_t nonce, uint64_t net_token,
                                            std::string* error) {
  const auto found = resolve_addresses(address, error);
  if (!found) return std::nullopt;
  if (found->empty()) {
    if (error) *error = "could not resolve to any addresses";
    return std::nullopt;
  }
  const SocketAddr server = found->front();
  auto sock = UdpSocket::bind(any_for(server), error);
  if (!sock) return std::nullopt;
  NetClient c;
  c.socket_ = std::move(*sock);
  c.server = server;
  c.nonce = nonce;
  c.net_token = net_token;
  c.last_step = Clock::now();
  c.recv_buf_.resize(kRecvBufferBytes);
  return c;
}

// tick() has no way back from these phases: it neither reconnects nor sends hellos, uploads or
// inputs in them.
bool NetClient::final_phase() const {
  return phase == ClientPhase::VersionMismatch || phase == ClientPhase::RulesMismatch ||
         phase == ClientPhase::HostFull;
}

uint32_t NetClient::backlog() const {
  // The comparison also guards the subtraction below, which is unsigned and would wrap.
  if (!world || contiguous_tick <= world->tick) return 0;
  return contiguous_tick - world->tick;
}

void NetClient::send(std::span<const uint8_t> bytes) { send_counted(socket_, server, bytes, traffic); }

void NetClient::tick(uint64_t packed, Instant now) {
  const PlayerInput input = PlayerInput::unpack(packed);
  // Receiving comes first so that new frames and acknowledgements count in this same tick's
  // stepping and prediction.
  receive(now);
  // A host silent past its away limit has stopped listening to this address: come back as a returning
  // player from a new one.
  if ((phase == ClientPhase::Syncing || phase == ClientPhase::Running) && last_heard_ &&
      later_than(*last_heard_, now, kHostSilenceLimit))
    reconnect(now);
  if (!final_phase()) upload(now);
  switch (phase) {
    case ClientPhase::Connecting:
      hello_timer(now);
      break;
    case ClientPhase::Syncing:
      snapshot_requests(now);
      break;
    case ClientPhase::Running:
      run(input, now);
      break;
    default:
      break;
  }
  // Runs in every phase, also without a world, when it only fades the smoothing and clears the
  // predicted bolts.
  predict(input);
}

void NetClient::receive(Instant now) {
  // The limit keeps a flood of packets from holding up the tick.
  for (int i = 0; i < kMaxReceivesPerTick; ++i) {
    const RecvResult r = socket_.recv_from(recv_buf_);
    if (r.status == RecvStatus::WouldBlock) break;
    // Packets from other senders are dropped before they count as traffic; a truncated one from
    // the server counts but is not parsed.
    if (r.status == RecvStatus::Error || !(r.from == server)) continue;
    traffic.bytes_in += r.len;
    traffic.packets_in += 1;
    if (r.truncated) continue;
    handle(std::span(recv_buf_.data(), r.len), now);
  }
}

void NetClient::handle(std::span<const uint8_t> d, Instant now) {
  const auto kind = packet_kind(d);
  // Only kinds 10 to 17 are handled here, and nothing else refreshes last_heard_.
  if (!kind || *kind < 10 || *kind > 17) return;
  last_heard_ = now;
  switch (static_cast<PacketKind>(*kind)) {
    case PacketKind::Welcome: {
      if (phase != ClientPhase::Connecting) return;
      const auto w = parse_welcome(d);
      // A welcome meant for an earlier nonce, from before a reconnect, is ignored.
      if (!w || w->nonce != nonce) return;
      if (w->slot >= 6) return;  // a slot the prediction could not index
      if (w->mob_count > kMaxWelcomeMobs || w->width_px > kMaxWelcomeMapPx || w->height_px > kMaxWelcomeMapPx ||
          w->obstacles > kMaxWelcomeObstacles) {
        phase = ClientPhase::RulesMismatch;  // beyond what this machine builds: a refusal
        return;
      }
      slot = w->slot;
      SimConfig c;
      c.obstacles = w->obstacles;
      c.mob_count = w->mob_count;
      c.seed = w->seed;
      c.width_px = w->width_px;
      c.height_px = w->height_px;
      c.start_depth = w->start_depth;
      c.debug_boons = w->debug_boons;
      c.debug_loot = w->debug_loot;
      c.open_field = w->open_field;
      config = c;
      // The upload is skipped only if the welcome has at least 40 bytes and wants no character; a
      // shorter one leaves it on.
      upload_done = d.size() >= 40 && w->character_wanted == 0;
      phase = ClientPhase::Syncing;
      // Clearing the timer lets the first snapshot request go out in this same tick.
      last_request.reset();
      break;
    }
    case PacketKind::Frames:
      take_frames(d);
      break;
    case PacketKind::SnapshotPiece:
      if (phase == ClientPhase::Syncing) take_snapshot_piece(d, now);
      break;
    case PacketKind::Full:
      phase = ClientPhase::HostFull;
      break;
    case PacketKind::Reject:
      // Only a client still connecting obeys a reject, so a late one cannot end a running game.
      if (phase == ClientPhase::Connecting)
        phase = parse_reject_reason(d) == 2 ? ClientPhase::RulesMismatch : ClientPhase::VersionMismatch;
      break;
    case PacketKind::Challenge: {
      if (phase != ClientPhase::Connecting) return;
      const auto c = parse_challenge(d);
      if (!c || c->nonce != nonce) return;
      // The next hello carries this cookie back, and the cleared timer sends it without waiting
      // out the interval.
      session_token = c->cookie;
      last_request.reset();
      break;
    }
    case PacketKind::UploadAck: {
      const auto n = parse_upload_ack(d);
      if (n && *n == nonce) upload_done = true;
      break;
    }
    case PacketKind::JoinBlobChunk:
      take_join_chunk(d);
      break;
    default:
      break;
  }
}

void NetClient::advance_contiguous() {
  while (frames.count(contiguous_tick + 1)) ++contiguous_tick;
}

void NetClient::take_frames(std::span<const uint8_t> d) {
  const auto pk = parse_frames(d);
  if (!pk) return;
  for (const ReceivedFrame& f : pk->frames) {
    // Frames at or below the contiguous tick are duplicates or already part of the world or
    // snapshot.
    if (f.tick <= contiguous_tick) continue;
    if (f.tick - contiguous_tick > kMaxFramesAhead) continue;  // bounded storage
    frames[f.tick] = f;
  }
  // Frames of an incomplete packet stay stored, but the count of gapless frames waits for a
  // complete one.
  if (!pk->complete) return;
  // Without a download or a world there is no starting tick to count from. With ticks 11, 12 and
  // 14 stored after 10, the count stops at 12.
  if ((download && download->total != 0) || world) advance_contiguous();
}

void NetClient::take_join_chunk(std::span<const uint8_t> d) {
  const auto pk = parse_join_blob_chunk(d);
  if (!pk) return;
  const SlotToken me{static_cast<uint8_t>(slot), session_token};
  // This join has already been stepped, so the blob is acknowledged again but not stored.
  if (world && world->tick >= pk->join_tick) {
    send(write_join_blob_ack(me, pk->join_tick));
    return;
  }
  // The joiner's limit also keeps the shift by its slot in step_frames within range.
  if (pk->chunk.total > MAX_CARRY_BYTES || pk->joiner >= 6) return;
  auto it = join_blobs.find(pk->join_tick);
  if (it == join_blobs.end()) {
    if (join_blobs.size() >= kMaxJoinBlobs) return;
    it = join_blobs.emplace(pk->join_tick, JoinBlob{pk->joiner, *CarryReceiver::create(pk->chunk.total, MAX_CARRY_BYTES)})
             .first;
  }
  // All chunks for one join tick must agree on the total that the first one gave.
  if (it->second.receiver.total() != pk->chunk.total) return;
  if (it->second.receiver.accept(pk->chunk.offset, pk->chunk.piece)) send(write_join_blob_ack(me, pk->join_tick));
}

void NetClient::take_snapshot_piece(std::span<const uint8_t> d, Instant now) {
  const auto pk = parse_snapshot_piece(d);
  if (!pk) return;
  // A piece of another snapshot tick replaces the unfinished download.
  if (!download || download->tick != pk->snapshot_tick) {
    if (pk->chunk.total > kMaxSnapshotBytes) return;  // refused before anything is reserved
    SnapshotDownload dl;
    dl.total = pk->chunk.total;
    dl.data.assign(dl.total, 0);
    // Rounded up, so a shorter last piece gets a flag of its own.
    dl.pieces.assign((dl.total + PIECE_BYTES - 1) / PIECE_BYTES, 0);
    dl.last_piece = now;
    dl.digest = pk->digest;
    dl.tick = pk->snapshot_tick;
    download = std::move(dl);
    // The snapshot already contains every tick up to its own. Later frames are kept and stepped
    // once it has loaded.
    frames.erase(frames.begin(), frames.upper_bound(pk->snapshot_tick));
    contiguous_tick = pk->snapshot_tick;
  }
  SnapshotDownload& dl = *download;
  const uint64_t offset = pk->chunk.offset, len = pk->chunk.piece.size();
  // Pieces must start on a piece boundary and end inside the buffer, since the copy below checks
  // nothing.
  if (offset % PIECE_BYTES != 0 || offset + len > dl.total || offset / PIECE_BYTES >= dl.pieces.size()) return;
  std::copy(pk->chunk.piece.begin(), pk->chunk.piece.end(), dl.data.begin() + static_cast<ptrdiff_t>(offset));
  dl.pieces[offset / PIECE_BYTES] = 1;
  dl.last_piece = now;
  if (!std::all_of(dl.pieces.begin(), dl.pieces.end(), [](uint8_t f) { return f != 0; })) return;
  // The download is moved out first, so a failed load leaves none behind and snapshot_requests
  // asks for a whole new one.
  SnapshotDownload done = std::move(*download);
  download.reset();
  auto loaded = load_snapshot(*config, done.data);
  if (!loaded || state_digest(*loaded) != done.digest) {
    snapshot_failures += 1;
    frames.clear();
    last_request.reset();
    return;
  }
  snapshot_bytes += done.total;
  world = std::move(*loaded);
  phase = ClientPhase::Running;
  // Restarts the stall clock, which would otherwise count the time spent downloading.
  last_step = now;
  // Picks up the frames that arrived during the download.
  advance_contiguous();
}

// Sends the blob again at each interval until an acknowledgement sets upload_done, as UDP may lose
// any chunk.
void NetClient::upload(Instant now) {
  if (upload_done || (phase != ClientPhase::Syncing && phase != ClientPhase::Running)) return;
  if (!due(last_upload, now, kUploadEvery)) return;
  last_upload = now;
  send_upload_chunks(upload_blob, static_cast<uint8_t>(slot), session_token, socket_, server, traffic);
}

void NetClient::hello_timer(Instant now) {
  // Set by reconnect(), this holds back hellos for a while after the address has changed.
  if (quiet_until_ && now < *quiet_until_) return;
  if (!due(last_request, now, kHelloEvery)) return;
  Hello h;
  h.version = PROTOCOL_VERSION;
  h.nonce = nonce;
  h.identity = protocol_identity();
  h.net_token = net_token;
  h.cookie = session_token;
  send(write_hello(h));
  last_request = now;
}

void NetClient::snapshot_requests(Instant now) {
  const SlotToken me{static_cast<uint8_t>(slot), session_token};
  if (download) {
    // Missing pieces are asked for only after a quiet spell, while those still on their way would
    // be asked for twice.
    if (now < download->last_piece || now - download->last_piece < kPieceQuiet) return;
    if (!due(last_request, now, kMissingEvery)) return;
    // A download with a total of 0 has no pieces to name, so the snapshot is requested anew.
    if (download->total == 0) {
      send(write_slot_packet(PacketKind::SnapshotRequest, me));
    } else {
      std::vector<uint16_t> missing;
      // At most 200 missing pieces go into one request; later requests name the rest.
      for (size_t i = 0; i < download->pieces.size() && missing.size() < 200; ++i)
        if (!download->pieces[i]) missing.push_back(static_cast<uint16_t>(i));
      send(write_missing_pieces(me, download->tick, missing));
    }
  } else {
    if (!due(last_request, now, kRequestEvery)) return;
    send(write_slot_packet(PacketKind::SnapshotRequest, me));
  }
  // The input packet also carries contiguous_tick, so the host hears the frame ack while the
  // client is syncing.
  send_inputs();
  last_request = now;
}

void NetClient::send_inputs() {
  while (!pending_inputs.empty() && pending_inputs.front().tick <= acked_input_tick) pending_inputs.pop_front();
  while (pending_inputs.size() > kMaxPendingInputs) pending_inputs.pop_front();
  // Each packet repeats the newest inputs, so a lost one is covered by those that follow. With
  // ticks 5 to 16 pending, the packet holds ten inputs and starts at tick 7.
  const size_t k = std::min(pending_inputs.size(), kInputsPerPacket);
  std::vector<PlayerInput> newest;
  newest.reserve(k);
  for (size_t i = pending_inputs.size() - k; i < pending_inputs.size(); ++i) newest.push_back(pending_inputs[i].input);
  // With nothing pending the packet still goes out for its ack, with the next tick as its start.
  const uint32_t first = k ? pending_inputs[pending_inputs.size() - k].tick : next_input_tick;
  send(write_inputs({static_cast<uint8_t>(slot), session_token}, contiguous_tick, first, newest));
}

void NetClient::send_leave() {
  send(write_slot_packet(PacketKind::Leave, {static_cast<uint8_t>(slot), session_token}));
}

void NetClient::run(const PlayerInput& input, Instant now) {
  // Queued before sending so that this tick's input is in the packet. Ticks rise by one per input,
  // and predict() relies on this to work out a shot's age.
  pending_inputs.push_back({next_input_tick, input});
  next_input_tick += 1;
  send_inputs();
  if (world) step_frames(now);
}

// Times the wait for a joining player's character across ticks. Past the limit it drops the world
// and returns true, after which the caller must not touch the world.
bool NetClient::blob_wait(Instant now) {
  if (!blob_wait_since) blob_wait_since = now;
  if (later_than(*blob_wait_since, now, kBlobWaitLimit)) {
    blob_wait_since.reset();
    resyncs += 1;
    resynchronise();
    return true;
  }
  return false;
}

void NetClient::step_frames(Instant now) {
  const uint32_t backlog_now = backlog();
  max_backlog = std::max(max_backlog, backlog_now);
  if (contiguous_tick > world->tick) {
    // Catches up faster the further it is behind: a backlog of 3 steps once, 4 steps twice, 7 five
    // times, and 10 or more eight times.
    const uint32_t steps = backlog_now < 4 ? 1 : std::min<uint32_t>(backlog_now - 2, 8);
    for (uint32_t i = 0; i < steps; ++i) {
      const uint32_t t = world->tick + 1;
      const auto f = frames.find(t);
      if (f == frames.end()) break;
      // A copy, because the map entry is erased before the step uses it.
      const ReceivedFrame frame = f->second;
      if (frame.input.saved_characters != 0) {
        // The frame can be stepped only with the complete character at hand, and its mask must be
        // exactly the joiner's bit: slot 2 needs the value 4.
        const auto jb = join_blobs.find(t);
        if (jb == join_blobs.end() || !jb->second.receiver.is_complete() ||
            frame.input.saved_characters != (1u << jb->second.slot)) {
          blob_wait(now);
          return;
        }
        // Must happen before step(), which runs the tick the player joins in.
        set_pending_character(*world, jb->second.slot, jb->second.receiver.data);
        blob_wait_since.reset();
      }
      frames.erase(f);
      join_blobs.erase(join_blobs.begin(), join_blobs.upper_bound(t));
      step(*world, frame.input);
      // Inputs up to this tick are now part of the world, so prediction replays only later ones.
      acked_input_tick = frame.ack;
      ticks_stepped += 1;
      last_step = now;
      if (frame.digest) {
        hash_checks += 1;
        if (state_digest(*world) != *frame.digest) {
          desync();
          // desync() has reset the world, so the loop must not go on.
          return;
        }
      }
    }
  }
  // Stepped frames are erased, so a lowest stored tick above the contiguous one means a gap. With
  // 50 contiguous and 52 the lowest, tick 51 is missing and a new snapshot replaces the wait.
  if (later_than(last_step, now, kStallLimit) && !frames.empty() && frames.begin()->first > contiguous_tick) {
    resyncs += 1;
    resynchronise();
  }
}

void NetClient::desync() {
  desyncs += 1;
  // The hashes and the report need the world, so both come before resynchronise() drops it.
  const auto hashes = section_hashes(*world);
  send(write_desync_report({static_cast<uint8_t>(slot), session_token}, world->tick, hashes));
  resyncs += 1;
  resynchronise();
}

// Keeps the slot, session token and configuration, so syncing can start again without a new hello.
// Pending inputs and their numbering survive too.
void NetClient::resynchronise() {
  world.reset();
  download.reset();
  frames.clear();
  phase = ClientPhase::Syncing;
  last_request.reset();
  // The frame ack restarts from the next snapshot: an ack of the old world would tell the host we hold
  // frames that the (possibly older) snapshot does not cover, and the gap would stall us again.
  contiguous_tick = 0;
}

// If no new socket can be bound, the old one stays in use. The changed nonce makes late replies to
// the old one fail their checks.
void NetClient::reconnect(Instant now) {
  resynchronise();
  reconnects += 1;
  // A new address and nonce: the host hands a returning player (same net token) its old slot.
  if (auto s = UdpSocket::bind(any_for(server))) socket_ = std::move(*s);
  nonce = nonce * 0x9E3779B1u + 1u;
  session_token = 0;
  phase = ClientPhase::Connecting;
  last_heard_ = now;
  quiet_until_ = now + kReconnectQuiet;
}

namespace {

// The simulation's bow fan: arrow i of a volley turned k times by +-44.
Vec2 fan_direction(int32_t x, int32_t y, uint32_t i) {
  if (i == 0) return {x, y};
  // Odd arrows turn one way and even ones the other, in pairs: 1 and 2 turn once, 3 and 4 twice.
  const int32_t s = (i % 2 == 1) ? 44 : -44;
  const uint32_t k = (i % 2 == 1) ? (i + 1) / 2 : i / 2;
  for (uint32_t t = 0; t < k; ++t) {
    // Integer steps that cut fractions: (256, 0) turned by 44 gives (252, 44), then (240, 86).
    // Both results are computed before x and y change, as each needs the old pair.
    const int32_t nx = (252 * x - s * y) / 256;
    const int32_t ny = (252 * y + s * x) / 256;
    x = nx;
    y = ny;
  }
  return {x, y};
}

// Adds the n + 1 arrows of one shot at the place they have reached after age + 1 steps.
void predict_arrows(const TileGrid& grid, int32_t n, Vec2 start, Vec2 dir, uint8_t variant, uint32_t age,
                    std::vector<PredictedBolt>& out) {
  static constexpr int32_t kSpeeds[3] = {3157, 4096, 5120};
  // Guards the speed table, and drops arrows whose predicted life is over: age 16 is the last one
  // kept.
  if (variant > 2 || age + 1 >= static_cast<uint32_t>(kArrowLife)) return;
  for (int32_t i = 0; i <= n; ++i) {
    const Vec2 d = fan_direction(dir.x, dir.y, static_cast<uint32_t>(i));
    const int32_t vx = static_cast<int32_t>(int64_t{d.x} * kSpeeds[variant] / 256);
    const int32_t vy = static_cast<int32_t>(int64_t{d.y} * kSpeeds[variant] / 256);
    int32_t x = start.x, y = start.y;
    bool open = true;
    // Tests the tile after each step, not just at the end, so an arrow stopped by a wall does not
    // reappear behind it.
    for (uint32_t m = 0; m <= age && open; ++m) {
      x += vx;
      y += vy;
      open = x >= 0 && y >= 0 && grid.tile_at(x, y) == 0;
    }
    // Variants 0 to 2 become kinds 2 to 4, the range bolt_draw_list treats as arrows.
    if (open) out.push_back({x, y, vx, vy, static_cast<uint8_t>(variant + 2)});
  }
}

}  // namespace

// Starts from a copy of the player in the confirmed world and replays each input the host has not
// yet acknowledged. The result is compared with the previous prediction to find and smooth
// corrections.
void NetClient::predict(const PlayerInput& input) {
  previous_pos = predicted_pos;
  previous_smoothing = smoothing;
  // An old error fades by this factor each tick: 10 becomes 6, then 3.6.
  smoothing = {smoothing[0] * 0.6f, smoothing[1] * 0.6f};
  const PlayerSlot old_prediction = predicted_player;
  const uint16_t old_buttons = previous_buttons;
  if (!world || slot >= 6) {
    predicted_bolts.clear();
    return;
  }
  const World& w = *world;
  const size_t s = static_cast<size_t>(slot);
  PlayerSlot p = w.players[s];
  const uint16_t held = w.held_buttons[s];
  const bool standing = p.present && !p.downed;
  const DerivedStats stats = derive_player_stats(w.boons[s], w.gear[s], w.classes[s], p, w.heirs[s]);
  if (standing) {
    const uint32_t newest = next_input_tick == 0 ? 0 : next_input_tick - 1;
    // Starts from the buttons held in the confirmed world, so a button held since then does not
    // count as a new press. Each replayed input then becomes the base for the next.
    uint16_t buttons = held;
    std::vector<PredictedBolt> bolts;
    for (const PendingInput& in : pending_inputs) {
      if (in.tick <= acked_input_tick) continue;
      const AttackIntent shot =
          step_player(p, w.grid, in.input, static_cast<uint16_t>(in.input.buttons & ~buttons), stats);
      buttons = in.input.buttons;
      if (shot.kind != kNoAttack && stats.weapon_kind == kWeaponBow && stats.multishot >= 0)
        predict_arrows(w.grid, stats.multishot, {p.x, p.y}, {shot.dir_x, shot.dir_y}, shot.combo, newest - in.tick,
                       bolts);
    }
    predicted_pos = {p.x, p.y};
    predicted_bolts = std::move(bolts);
    predicted_player = p;
    previous_buttons = buttons;
  } else {
    predicted_pos = {p.x, p.y};
    predicted_bolts.clear();
    predicted_player = p;
    previous_buttons = held;
  }
  if (phase != ClientPhase::Running) return;
  const PredictionKey key{w.floor, static_cast<uint8_t>(w.held ? 1 : 0)};
  // A new floor, a changed held state or a player not standing moves the position for reasons
  // other than a wrong guess, so nothing is smoothed.
  if (prediction_key.state == 2 || !(prediction_key == key) || !standing) {
    smoothing = {0, 0};
    previous_smoothing = {0, 0};
  } else {
    // The old prediction plus this tick's input is where the player expected to be; any distance
    // from the replayed position is an error.
    PlayerSlot e = old_prediction;
    step_player(e, w.grid, input, static_cast<uint16_t>(input.buttons & ~old_buttons), stats);
    const int32_t dx = e.x - predicted_pos.x, dy = e.y - predicted_pos.y;
    const int32_t m = std::max(std::abs(dx), std::abs(dy));
    if (m > 0) {
      corrections += 1;
      // Rounded up to whole pixels of 256 units: 1 and 256 give 1, while 257 gives 2.
      max_correction_px = std::max<uint32_t>(max_correction_px, static_cast<uint32_t>((m + 255) / 256));
      if (m > kSnapCorrection) {
        smoothing = {0, 0};
        previous_smoothing = {0, 0};
      } else {
        // The error is old minus new, so adding the smoothing to the new position gives the old
        // place, which then fades away.
        smoothing[0] += static_cast<float>(dx);
        smoothing[1] += static_cast<float>(dy);
      }
    }
  }
  prediction_key = key;
}

// Joins the bolts of the confirmed world with the predicted arrows, whose shots are not in that
// world yet.
std::vector<BoltDraw> NetClient::bolt_draw_list(float alpha) const {
  std::vector<BoltDraw> out;
  if (!world) return out;
  const uint32_t newest = next_input_tick == 0 ? 0 : next_input_tick - 1;
  // The number of ticks by which the local player runs ahead of the confirmed world.
  const float unacked = newest > acked_input_tick ? static_cast<float>(newest - acked_input_tick) : 0.0f;
  const BoltTable& b = world->bolts;
  for (size_t i = 0; i < kBoltSlots; ++i) {
    if (b.life[i] == 0) continue;
    float x = static_cast<float>(b.prev_x[i]) + static_cast<float>(b.x[i] - b.prev_x[i]) * alpha;
    float y = static_cast<float>(b.prev_y[i]) + static_cast<float>(b.y[i] - b.prev_y[i]) * alpha;
    const bool own = b.owner[i] == slot;
    if (own && b.kind[i] >= 2 && b.kind[i] <= 4) {
      const int32_t life = b.life[i];
      const float spent = life <= 17 ? static_cast<float>(17 - life) : 0.0f;
      // The player's own arrows are drawn ahead by the unacknowledged ticks, and that lead shrinks
      // to nothing over eight ticks. At life 13 and alpha 0, four are spent and half the lead is
      // left.
      const float g = std::max(0.0f, 1.0f - (spent + alpha) * 0.125f);
      x += static_cast<float>(b.vx[i]) * unacked * g;
      y += static_cast<float>(b.vy[i]) * unacked * g;
    }
    out.push_back({x, y, static_cast<float>(b.vx[i]), static_cast<float>(b.vy[i]), b.kind[i], uint8_t{own}});
  }
  for (const PredictedBolt& pb : predicted_bolts) {
    const float vx = static_cast<float>(pb.vx), vy = static_cast<float>(pb.vy);
    // Predicted positions are those at the end of the tick, so drawing starts one velocity step
    // back and reaches them at alpha 1.
    out.push_back({static_cast<float>(pb.x) - vx + alpha * vx, static_cast<float>(pb.y) - vy + alpha * vy, vx, vy,
                   pb.kind, 1});
  }
  return out;
}

}  // namespace zun
