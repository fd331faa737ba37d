/*
 * Drives one game session from the host's side. Each call to tick drains the socket, turns what
 * the peers sent into one combined input, steps the world and sends the confirmed frames out
 * again. A client gets a slot through a Hello with a valid cookie, uploads its character, and
 * receives world data once it has asked for a snapshot. The packet handlers mostly just update the
 * peer's slot, while frames, join blobs and snapshot pieces go out at the end of the tick. Replay
 * log, join log and checkpoint are kept in step so that replay_check can rebuild the current
 * world.
 */
#include "net/server.hpp"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "net/identity.hpp"
#include "net/siphash.hpp"
#include "sim/codec/digest.hpp"
#include "sim/codec/snapshot.hpp"
#include "sim/core/check.hpp"
#include "sim/tick/tick.hpp"

namespace zun {

// Queues an index once: a repeat is ignored while the first is still waiting. The flag list grows
// to the highest index seen, so callers should keep indexes small.
void PieceQueue::push(uint64_t i) {
  if (contains(i)) return;
  if (i >= queued_.size()) queued_.resize(i + 1);
  queued_[i] = true;
  order_.push_back(i);
}

// The queue must not be empty. Clearing the flag lets the same index be queued again later, which
// a piece lost on the way needs.
uint64_t PieceQueue::pop() {
  const uint64_t i = order_.front();
  order_.pop_front();
  queued_[i] = false;
  return i;
}

void PieceQueue::clear() {
  order_.clear();
  queued_.clear();
}

std::array<uint64_t, 2> os_random_key() {
  std::array<uint64_t, 2> key{};
  auto* p = reinterpret_cast<uint8_t*>(key.data());
  size_t got = 0;
  // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop goes on
  // until the whole key is filled.
  while (got < sizeof key) {
    const ssize_t n = getrandom(p + got, sizeof key - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      fatal("no random source for the join cookie key");
    }
    got += static_cast<size_t>(n);
  }
  return key;
}

// Resolving and binding report failure through `error` and yield nothing. The cookie key is drawn
// anew here, so cookies handed out by an earlier server do not carry over.
std::optional<NetServer> NetServer::bind(const std::string& address, const SimConfig& config, std::string* error) {
  const auto addrs = resolve_addresses(address, error);
  if (!addrs) return std::nullopt;
  auto sock = UdpSocket::bind_first(*addrs, error);
  if (!sock) return std::nullopt;
  (void)protocol_identity();  // the fingerprint runs before the first packet arrives
  NetServer s;
  s.socket_ = std::move(*sock);
  s.cookie_key_ = os_random_key();
  s.world_ = create(config);
  s.recv_buf_.resize(kRecvBufferBytes);
  return s;
}

// Yields 0 when the socket's local address cannot be read.
uint16_t NetServer::port() const {
  const auto a = socket_.local_addr();
  return a ? a->port : 0;
}

// Keyed hash over the sender's address and nonce. The host can recompute it from the next Hello
// and so stores nothing for a sender that has not echoed it. The leading family tag keeps IPv4 and
// IPv6 messages apart; they take 18 and 38 bytes, within the reserve. Setting the low bit means
// the result is never 0, so a Hello with the default cookie 0 always gets a challenge.
uint32_t NetServer::join_cookie(const SocketAddr& from, uint32_t nonce) const {
  std::vector<uint8_t> m;
  m.reserve(48);
  ByteWriter w(m);
  w.u64(from.is_v4() ? 0 : 1);
  if (from.is_v4()) {
    w.bytes(std::span(from.ip.data(), 4));
    w.u16(from.port);
  } else {
    w.bytes(std::span(from.ip.data(), 16));
    w.u16(from.port);
    w.u32(from.flowinfo);
    w.u32(from.scope_id);
  }
  w.u32(nonce);
  return static_cast<uint32_t>(siphash13(cookie_key_[0], cookie_key_[1], m)) | 1u;
}

// The local player's slot has no entry in peers_ and would look free, hence the explicit skip.
std::optional<size_t> NetServer::next_free_slot() const {
  for (size_t s = 0; s < peers_.size(); ++s) {
    if (local_ && local_->first == s) continue;
    if (!peers_[s]) return s;
  }
  return std::nullopt;
}

// Takes the lowest empty slot. With all slots occupied `slot` stays 0, and the reset below removes
// the peer that held it.
uint64_t NetServer::reserve_local_slot() {
  size_t slot = 0;
  for (size_t s = 0; s < peers_.size(); ++s) {
    if (!peers_[s]) {
      slot = s;
      break;
    }
  }
  peers_[slot].reset();
  local_ = std::pair<uint64_t, PlayerInput>{slot, PlayerInput{}};
  return slot;
}

// The input stays in force for every following tick until it is replaced.
void NetServer::set_local_input(const PlayerInput& in) {
  if (local_) local_->second = in;
}

// The blob waits in blobs_ until the join step of tick uses it. An empty one stands for no saved
// character.
void NetServer::set_local_character(std::vector<uint8_t> blob) {
  if (!local_) return;
  auto& entry = blobs_[local_->first];
  if (blob.empty()) entry.reset();
  else entry = std::move(blob);
}

// The previous responder goes before the new one opens on the same port. If opening fails, none is
// left.
bool NetServer::enable_lan(std::string host_name) {
  lan_.reset();
  lan_ = LanResponder::open(std::move(host_name), LAN_PORT);
  return lan_.has_value();
}

void NetServer::send_reject(const SocketAddr& to, uint8_t reason) {
  socket_.send_to(write_reject({reason, PROTOCOL_VERSION, protocol_identity()}), to);
}

void NetServer::send_to_peer(PeerSlot& p, std::span<const uint8_t> bytes) {
  send_counted(socket_, p.address, bytes, p.traffic);
}

namespace {

// Clamped to zero, so a timestamp later than `now` counts as no silence at all.
Nanos since(Instant now, Instant then) { return then > now ? Nanos{0} : now - then; }

// The echoed cookie doubles as the session token. window_min starts at the maximum so that the
// first queue length measured replaces it.
PeerSlot fresh_peer(const SocketAddr& from, const Hello& h, uint32_t cookie, Instant now) {
  PeerSlot p;
  p.last_heard = now;
  p.connected_at = now;
  p.address = from;
  p.net_token = h.net_token;
  p.window_min = UINT64_MAX;
  p.nonce = h.nonce;
  p.session_token = cookie;
  return p;
}

}  // namespace

// Checks run from the most general to the most specific: version, then identity, then
// completeness, so a cut-short Hello from another build can still be told why it is refused. Up to
// the cookie check nothing is stored.
void NetServer::admit(const Hello& h, size_t len, const SocketAddr& from, Instant now) {
  if (h.version != PROTOCOL_VERSION) {
    send_reject(from, 1);
    return;
  }
  if (!h.has_identity) return;
  if (h.identity != protocol_identity()) {
    send_reject(from, 2);
    return;
  }
  if (!h.complete) return;
  const uint32_t expected = join_cookie(from, h.nonce);
  if (h.cookie != expected) {
    socket_.send_to(write_challenge({h.nonce, expected}), from);
    return;
  }
  std::optional<size_t> s_slot, t_slot;
  // s_slot is the peer already at this address; t_slot is a peer at another address with the same
  // non-zero net token, meaning the same client may have moved.
  for (size_t s = 0; s < peers_.size(); ++s) {
    if (peers_[s] && peers_[s]->address == from) {
      s_slot = s;
      break;
    }
  }
  if (h.net_token != 0) {
    for (size_t s = 0; s < peers_.size(); ++s) {
      const auto& p = peers_[s];
      // A peer heard from within the last second and not away keeps its slot, even if someone else
      // presents its token.
      if (p && p->net_token == h.net_token && !(p->address == from) &&
          (p->away || since(now, p->last_heard) > std::chrono::seconds(1))) {
        t_slot = s;
        break;
      }
    }
  }
  // Moves an existing slot to the new address but keeps its character flag and traffic counters.
  // The input ticks go back to 0 because handle_inputs ignores any tick not above
  // last_queued_tick, and a restarted client may count from a lower one. With synced off, no
  // frames flow until the client requests a snapshot.
  auto take_over = [&](size_t s) {
    PeerSlot& p = *peers_[s];
    p.address = from;
    p.nonce = h.nonce;
    p.session_token = expected;
    p.away = false;
    p.synced = false;
    p.input_queue.clear();
    p.last_queued_tick = 0;
    p.last_consumed_tick = 0;
    p.frame_ack = 0;
    p.snapshot_bytes.reset();
    p.pending_pieces.clear();
    reconnects_ += 1;
  };
  size_t chosen;
  // Same address and same nonce is a repeated Hello, for instance after a lost Welcome: the slot
  // is left as it is and the Welcome is sent again.
  if (s_slot && peers_[*s_slot]->nonce == h.nonce) {
    chosen = *s_slot;
  } else if (s_slot) {
    // A new nonce from a known address is a new session there. The old entry is dropped first,
    // then the slot found by token is preferred over a fresh peer.
    peers_[*s_slot].reset();
    if (t_slot) {
      take_over(*t_slot);
      chosen = *t_slot;
    } else {
      peers_[*s_slot] = fresh_peer(from, h, expected, now);
      chosen = *s_slot;
    }
  } else if (t_slot) {
    take_over(*t_slot);
    chosen = *t_slot;
  } else if (auto free = next_free_slot()) {
    peers_[*free] = fresh_peer(from, h, expected, now);
    chosen = *free;
  } else {
    socket_.send_to(write_full(), from);
    return;
  }
  PeerSlot& p = *peers_[chosen];
  // handle_datagram returns before its own bookkeeping for a Hello, so it is counted here.
  p.last_heard = now;
  p.traffic.bytes_in += len;
  p.traffic.packets_in += 1;
  const SimConfig& c = world_.config;
  Welcome wel;
  wel.slot = static_cast<uint8_t>(chosen);
  wel.nonce = h.nonce;
  wel.open_field = c.open_field == 1 ? 1 : 0;
  wel.width_px = c.width_px;
  wel.height_px = c.height_px;
  wel.mob_count = static_cast<uint32_t>(c.mob_count);
  wel.obstacles = static_cast<uint32_t>(c.obstacles);
  wel.seed = c.seed;
  wel.start_depth = c.start_depth;
  wel.debug_boons = c.debug_boons;
  wel.debug_loot = c.debug_loot;
  // A slot taken over with its character already uploaded need not upload it again. The Welcome
  // holds no token, since the client already knows the cookie it echoed.
  wel.character_wanted = p.has_character ? 0 : 1;
  send_to_peer(p, write_welcome(wel));
}

void NetServer::handle_datagram(std::span<const uint8_t> d, const SocketAddr& from, Instant now) {
  const auto kind = packet_kind(d);
  if (!kind) return;
  if (*kind == static_cast<uint8_t>(PacketKind::Hello)) {
    if (auto h = parse_hello(d)) admit(*h, d.size(), from, now);
    return;
  }
  const auto st = parse_slot_token(d);
  if (!st || st->slot >= 6) return;
  auto& slot = peers_[st->slot];
  // Address and token must both match before the peer counts as heard. An away peer is ignored
  // here too: it has to come back through a Hello.
  if (!slot || !(slot->address == from) || slot->session_token != st->token || slot->away) return;
  slot->last_heard = now;
  slot->traffic.bytes_in += d.size();
  slot->traffic.packets_in += 1;
  handle_peer_packet(*kind, d, *slot, st->slot, now);
}

void NetServer::handle_peer_packet(uint8_t kind, std::span<const uint8_t> d, PeerSlot& p, uint8_t slot, Instant) {
  switch (static_cast<PacketKind>(kind)) {
    case PacketKind::Inputs:
      handle_inputs(d, p);
      break;
    case PacketKind::SnapshotRequest:
      handle_snapshot_request(p);
      break;
    case PacketKind::MissingPieces:
      handle_missing_pieces(d, p);
      break;
    case PacketKind::Leave:
      // `p` refers to the entry being reset, so nothing may touch it afterwards; handle_datagram
      // makes this call its last step.
      peers_[slot].reset();
      break;
    case PacketKind::DesyncReport:
      handle_desync(d, slot);
      break;
    case PacketKind::CharacterChunk:
      handle_character_chunk(d, p, slot);
      break;
    case PacketKind::JoinBlobAck:
      handle_join_blob_ack(d, p);
      break;
    default:
      break;  // counted, then ignored
  }
}

void NetServer::handle_inputs(std::span<const uint8_t> d, PeerSlot& p) {
  const auto pk = parse_inputs(d);
  if (!pk) return;
  // Taking the maximum keeps a late, reordered datagram from moving the ack back. Before a sync
  // the ack is ignored, as handle_snapshot_request sets the starting point.
  if (p.synced) p.frame_ack = std::max(p.frame_ack, pk->frame_ack);
  for (size_t i = 0; i < pk->inputs.size(); ++i) {
    const uint32_t t = pk->first_tick + static_cast<uint32_t>(i);
    // Packets may overlap, and only ticks not yet queued are taken. With last_queued_tick 10, a
    // packet holding ticks 8 to 12 adds 11 and 12. A tick that was skipped over is not accepted
    // later.
    if (t > p.last_queued_tick) {
      p.last_queued_tick = t;
      queue_input(p, {t, pk->inputs[i]});
    }
  }
}

namespace {

// Merges a dropped input into the one that follows it: buttons are OR-ed, and the newer input keeps its
// own command unless it has none. Folding each dropped input into the next, oldest first, gives the
// consumed input every dropped button and the newest non-zero command.
void absorb(PlayerInput& next, const PlayerInput& dropped) {
  next.buttons = static_cast<uint16_t>(next.buttons | dropped.buttons);
  if (next.command.code == 0) next.command.code = dropped.command.code;
}

// Drops the oldest waiting input into the next one.
void drop_oldest(std::deque<PendingInput>& q) {
  const PlayerInput dropped = q.front().input;
  q.pop_front();
  absorb(q.front().input, dropped);
}

}  // namespace

void NetServer::queue_input(PeerSlot& p, const PendingInput& in) {
  p.input_queue.push_back(in);
  if (p.input_queue.size() <= kMaxQueuedInputs) return;
  drop_oldest(p.input_queue);
  dropped_inputs_ += 1;
}

void NetServer::handle_desync(std::span<const uint8_t> d, uint8_t slot) {
  // Magic, kind, slot and token take 8 bytes and the tick 4, so the read below cannot come up
  // empty. The hashes after them may be cut short; just those present are compared.
  if (d.size() < 12) return;
  ByteReader r(d.data(), d.size(), 8);
  const uint32_t tick = *r.read_u32();
  std::array<uint64_t, kSectionCount> got{};
  size_t count = 0;
  while (count < kSectionCount) {
    const auto h = r.read_u64();
    if (!h) break;
    got[count++] = *h;
  }
  const auto rec = std::find_if(hash_history_.begin(), hash_history_.end(),
                                [&](const SectionHashRecord& s) { return s.tick == tick; });
  // Without a stored record for that tick, because it had no digest or is too old, there is
  // nothing to compare with.
  if (rec == hash_history_.end()) return;
  DesyncRecord out;
  out.slot = slot;
  out.tick = tick;
  std::string names;
  for (size_t i = 0; i < count; ++i) {
    if (got[i] == rec->hashes[i]) continue;
    out.sections.emplace_back(SNAPSHOT_SECTIONS[i]);
    if (!names.empty()) names += ", ";
    names += SNAPSHOT_SECTIONS[i];
  }
  // A line is printed only for a tick newer than the slot's last printed one; repeated reports
  // still enter the log.
  if (tick > at(desync_line_tick_, slot)) {
    desync_line_tick_[slot] = tick;
    std::printf("DESYNC slot %u tick %u: %s\n", static_cast<unsigned>(slot), tick, names.c_str());
    std::fflush(stdout);
  }
  desync_log_.push_back(std::move(out));
  if (desync_log_.size() > kMaxDesyncRecords) desync_log_.pop_front();
}

void NetServer::handle_snapshot_request(PeerSlot& p) {
  const uint32_t t = world_.tick;
  // A recent snapshot is reused: one taken at tick 100 still serves a request at 130, while at 131
  // a new one is made.
  if (!p.snapshot_bytes || t - p.snapshot_tick >= 31) {
    p.snapshot_bytes = snapshot(world_);
    p.snapshot_digest = word_hash64(*p.snapshot_bytes);
    p.snapshot_tick = t;
  }
  // Frames then start right after the snapshot, even if the peer had acknowledged later ones.
  p.frame_ack = p.snapshot_tick;
  p.synced_snapshot_tick = p.snapshot_tick;
  // A reused snapshot can predate joins the peer already stepped and acknowledged: it needs those blobs
  // again, or it waits for them until it resynchronises once more.
  std::erase_if(p.acked_join_ticks, [&](uint32_t j) { return j > p.snapshot_tick; });
  p.synced = true;
  p.pending_pieces.clear();
  // Rounded up: 2500 bytes give 3 pieces, the last one of 500 bytes.
  const uint64_t n = (p.snapshot_bytes->size() + PIECE_BYTES - 1) / PIECE_BYTES;
  for (uint64_t i = 0; i < n; ++i) p.pending_pieces.push(i);
}

void NetServer::handle_missing_pieces(std::span<const uint8_t> d, PeerSlot& p) {
  const auto pk = parse_missing_pieces(d);
  if (!pk || !p.snapshot_bytes || p.snapshot_tick != pk->snapshot_tick) return;
  // Indexes are not checked against the snapshot's size here; send_peer_share skips those past its
  // end.
  for (uint16_t i : pk->indexes) p.pending_pieces.push(i);
}

void NetServer::handle_character_chunk(std::span<const uint8_t> d, PeerSlot& p, uint8_t slot) {
  if (p.has_character) {
    // The earlier ack may have been lost, so each further chunk is answered with another.
    send_to_peer(p, write_upload_ack(p.nonce));
    return;
  }
  const auto pk = parse_character_chunk(d);
  if (!pk || !pk->chunk) return;
  const Chunk& c = *pk->chunk;
  if (c.total > MAX_CARRY_BYTES) return;
  // The first chunk fixes the total, and chunks announcing a different one are ignored.
  if (!p.upload) p.upload = CarryReceiver::create(c.total, MAX_CARRY_BYTES);
  if (!p.upload || p.upload->total() != c.total) return;
  if (!p.upload->accept(c.offset, c.piece)) return;
  std::vector<uint8_t> blob = std::move(p.upload->data);
  p.upload.reset();
  // From here on tick counts the peer as present. If the blob was empty, the player joins without
  // a saved character.
  p.has_character = true;
  if (blob.empty()) blobs_[slot].reset();
  else blobs_[slot] = std::move(blob);
  send_to_peer(p, write_upload_ack(p.nonce));
}

void NetServer::handle_join_blob_ack(std::span<const uint8_t> d, PeerSlot& p) {
  const auto pk = parse_join_blob_ack(d);
  if (!pk) return;
  // Only a join the host may still send is worth remembering; the ticks of recent joins rise.
  const auto j = std::lower_bound(recent_joins_.begin(), recent_joins_.end(), pk->join_tick,
                                  [](const PendingJoin& r, uint32_t t) { return r.tick < t; });
  if (j != recent_joins_.end() && j->tick == pk->join_tick) p.acked_join_ticks.insert(pk->join_tick);
}

// Picks the input for this tick and trims queued delay. The shortest queue seen over 30 ticks,
// less one, is surplus and becomes drain credit: a minimum of 4 gives 3 extra inputs to fold away,
// one per tick.
PlayerInput NetServer::take_input(PeerSlot& p, uint32_t& consumed) {
  const uint64_t n = p.input_queue.size();
  p.window_min = std::min(p.window_min, n);
  p.window_ticks += 1;
  if (p.window_ticks >= 30) {
    p.drain_credit = p.window_min == 0 ? 0 : p.window_min - 1;
    p.window_min = UINT64_MAX;
    p.window_ticks = 0;
  }
  uint64_t drop = 0;
  if (n > 8) {
    // A burst is cut at once: with 11 waiting, 3 are folded into the fourth, that one is consumed
    // and 7 remain.
    drop = n - 8;
  } else if (p.drain_credit != 0 && n >= 2) {
    p.drain_credit -= 1;
    drop = 1;
  } else if (n == 0) {
    // With nothing waiting, the last input is repeated and the reported tick stays where it was.
    repeated_inputs_ += 1;
    consumed = p.last_consumed_tick;
    return p.last_input;
  }
  dropped_inputs_ += drop;
  for (uint64_t i = 0; i < drop; ++i) drop_oldest(p.input_queue);
  const PendingInput next = p.input_queue.front();
  p.input_queue.pop_front();
  p.last_input = next.input;
  p.last_consumed_tick = next.tick;
  consumed = next.tick;
  return next.input;
}

// Sends the inclusive range, or nothing if either end lies outside the history. frames_ holds
// consecutive ticks, so a tick's position is its distance from the oldest.
void NetServer::send_frames(PeerSlot& p, uint8_t slot, uint32_t from, uint32_t to) {
  if (frames_.empty() || from > to) return;
  const uint32_t oldest = frames_.front().tick;
  if (from < oldest || to > frames_.back().tick) return;
  const auto first = frames_.begin() + (from - oldest);
  const std::vector<NetFrame> run(first, first + (to - from + 1));
  send_to_peer(p, encode_frames(slot, run));
}

void NetServer::send_peer_share(PeerSlot& p, uint8_t slot) {
  const uint32_t t = world_.tick;
  const uint32_t oldest = frames_.empty() ? t : frames_.front().tick;
  const uint32_t oldest_join = recent_joins_.empty() ? t : recent_joins_.front().tick;
  p.acked_join_ticks.erase(p.acked_join_ticks.begin(), p.acked_join_ticks.lower_bound(oldest_join));
  for (const PendingJoin& j : recent_joins_) {
    // Joins up to the snapshot's tick are already part of it. Later ones go out every 6 ticks
    // until acknowledged or forgotten: a join at tick 200 is sent at 200, 206, 212.
    if (j.tick <= p.synced_snapshot_tick || (t - j.tick) % 6 != 0) continue;
    if (p.acked_join_ticks.count(j.tick)) continue;
    send_join_chunks(j.blob, j.tick, j.slot, socket_, p.address, p.traffic);
  }
  if (p.snapshot_bytes) {
    const auto& bytes = *p.snapshot_bytes;
    // At most 12 indexes per tick, which spreads a large snapshot over several ticks. An index
    // past the end uses up a turn as well.
    for (int k = 0; k < 12 && !p.pending_pieces.empty(); ++k) {
      const uint64_t i = p.pending_pieces.pop();
      if (i * PIECE_BYTES >= bytes.size()) continue;
      const uint32_t offset = static_cast<uint32_t>(i * PIECE_BYTES);
      send_to_peer(p, write_snapshot_piece(p.snapshot_tick, p.snapshot_digest, static_cast<uint32_t>(bytes.size()),
                                           offset, piece_at(bytes, offset)));
    }
  }
  if (p.frame_ack >= t) return;
  // The newest four ticks are resent until acknowledged, so a single lost datagram is covered by
  // the next. At tick 100 with ack 90 this sends 97 to 100, with ack 98 only 99 and 100.
  const uint32_t back4 = t >= 4 ? t - 4 : 0;
  send_frames(p, slot, std::max(std::max(p.frame_ack, back4) + 1, oldest), t);
  if (p.frame_ack == p.previous_ack) {
    p.stall_count += 1;
  } else {
    p.previous_ack = p.frame_ack;
    p.stall_count = 0;
  }
  const uint32_t start = std::max(p.frame_ack + 1, oldest);
  // Fills the older gap once the ack has stood still, at stall counts 3, 7, 11 and so on, with up
  // to 12 frames. At tick 100 with ack 80 that is 81 to 92.
  if (start <= back4 && p.stall_count >= 3 && p.stall_count % 4 == 3)
    send_frames(p, slot, start, std::min(start + 11, back4));
}

// Advances the world by exactly one tick. Receiving comes first so that fresh inputs count at
// once, and sending last so that the new frame is included.
void NetServer::tick(Instant now) {
  // 1. Receive.
  for (int i = 0; i < kMaxReceivesPerTick; ++i) {
    const RecvResult r = socket_.recv_from(recv_buf_);
    if (r.status == RecvStatus::WouldBlock) break;
    if (r.status == RecvStatus::Error || r.truncated) continue;
    handle_datagram(std::span(recv_buf_.data(), r.len), r.from, now);
  }
  // 2. LAN.
  if (lan_) lan_->poll(port(), world_);
  // 3. Expire.
  for (auto& slot : peers_) {
    if (!slot) continue;
    const Nanos silence = since(now, slot->last_heard);
    // A peer without a net token could not be recognised on its return, so it goes after 5
    // seconds; the others keep their slot for up to 65.
    if (silence > std::chrono::seconds(65) || (silence > std::chrono::seconds(5) && slot->net_token == 0)) {
      slot.reset();
    } else if (silence > std::chrono::seconds(5) && !slot->away) {
      slot->away = true;
      slot->synced = false;
      slot->input_queue.clear();
      // The away player stays in the world: with an empty queue take_input repeats this neutral
      // input rather than the last keys held.
      slot->last_input = PlayerInput{};
      slot->snapshot_bytes.reset();
      slot->pending_pieces.clear();
    }
  }
  // 4. Assemble.
  TickInput input;
  std::array<uint32_t, 6> acks{};
  if (local_) {
    const auto s = static_cast<size_t>(local_->first);
    input.presence = static_cast<uint8_t>(input.presence | (1u << s));
    at(input.players, s) = local_->second;
  }
  for (size_t s = 0; s < peers_.size(); ++s) {
    if (!peers_[s] || !peers_[s]->has_character) continue;
    input.presence = static_cast<uint8_t>(input.presence | (1u << s));
    input.players[s] = take_input(*peers_[s], acks[s]);
  }
  // 5. Join: at most one a tick.
  std::optional<std::pair<uint8_t, std::vector<uint8_t>>> joined;
  for (size_t s = 0; s < 6; ++s) {
    if (!(input.presence & (1u << s)) || !blobs_[s]) continue;
    if (world_.players[s].present) {
      // The player is already in the world, so the blob has no use any more.
      blobs_[s].reset();
    } else if (!joined) {
      std::vector<uint8_t> blob = std::move(*blobs_[s]);
      blobs_[s].reset();
      // The character has to be in place before step runs, and the flag in the input marks this
      // join as one that comes with a blob.
      set_pending_character(world_, s, blob);
      input.saved_characters = static_cast<uint8_t>(input.saved_characters | (1u << s));
      joined = std::pair{static_cast<uint8_t>(s), std::move(blob)};
    } else {
      // A second joiner waits with its blob kept. If slots 1 and 3 are both ready, 1 joins now and
      // 3 on a later tick; the input just taken for 3 is discarded.
      input.presence = static_cast<uint8_t>(input.presence & ~(1u << s));
      input.players[s] = PlayerInput{};
    }
  }
  // 6. Step.
  step(world_, input);
  const uint32_t t = world_.tick;
  // 7. Log.
  replay_log_.push_back(input);
  if (joined) {
    // The index is the position of the input pushed above, which replay_check matches. The blob is
    // copied here and moved on the next line, so the order matters.
    join_log_.push_back({replay_log_.size() - 1, joined->first, joined->second});
    recent_joins_.push_back({std::move(joined->second), t, joined->first});
  }
  // 8. Forget old joins.
  while (!recent_joins_.empty() && uint64_t{recent_joins_.front().tick} + kRecentJoinTicks <= t)
    recent_joins_.pop_front();
  // 9. Checkpoint.
  if (t % kCheckpointTicks == 0) {
    // The snapshot already contains all logged ticks. Both logs are emptied together because join
    // indexes count positions in the replay log.
    checkpoint_ = snapshot(world_);
    replay_log_.clear();
    join_log_.clear();
  }
  // 10. Digest.
  NetFrame frame;
  if (t % kDigestTicks == 0) {
    frame.digest = state_digest(world_);
    // Kept for the same ticks that carry a digest, so a desync report for one of them can be
    // broken down by section.
    hash_history_.push_back({t, section_hashes(world_)});
    if (hash_history_.size() > kHashHistory) hash_history_.pop_front();
  }
  // 11. Record.
  frame.acks = acks;
  frame.tick = t;
  frame.input = input;
  frames_.push_back(frame);
  if (frames_.size() > kFrameHistory) frames_.pop_front();
  // 12. Send.
  for (size_t s = 0; s < peers_.size(); ++s)
    if (peers_[s] && peers_[s]->synced) send_peer_share(*peers_[s], static_cast<uint8_t>(s));
}

// Replays the logged inputs from the last checkpoint, or from a new world if there is none yet.
// Returns the live digest first and the replayed one second; they differ if stepping was not
// reproducible.
std::pair<uint64_t, uint64_t> NetServer::replay_check() const {
  const SimConfig& config = world_.config;
  World base;
  if (checkpoint_) {
    auto loaded = load_snapshot(config, *checkpoint_);
    if (!loaded) fatal("own checkpoint loads");
    base = std::move(*loaded);
  } else {
    base = create(config);
  }
  size_t j = 0;
  for (size_t i = 0; i < replay_log_.size(); ++i) {
    // As in tick, the character is set before the step it belongs to. Log indexes rise, so one
    // cursor is enough.
    for (; j < join_log_.size() && join_log_[j].index == i; ++j)
      if (join_log_[j].slot < 6) set_pending_character(base, join_log_[j].slot, join_log_[j].blob);
    step(base, replay_log_[i]);
  }
  return {state_digest(world_), state_digest(base)};
}

// Away peers are listed too, while the local player has no peer entry and does not appear.
std::vector<PeerStats> NetServer::peer_stats(Instant now) const {
  std::vector<PeerStats> out;
  for (size_t s = 0; s < peers_.size(); ++s) {
    if (!peers_[s]) continue;
    const PeerSlot& p = *peers_[s];
    PeerStats st;
    st.address = p.address;
    st.slot = s;
    st.seconds_connected = std::chrono::duration<double>(since(now, p.connected_at)).count();
    st.bytes_in = p.traffic.bytes_in;
    st.bytes_out = p.traffic.bytes_out;
    st.packets_in = p.traffic.packets_in;
    st.packets_out = p.traffic.packets_out;
    st.queue_length = p.input_queue.size();
    st.away = p.away ? 1 : 0;
    out.push_back(st);
  }
  return out;
}

}  // namespace zun
