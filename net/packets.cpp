#include "net/packets.hpp"

#include <algorithm>
#include <cstdlib>

namespace zun {

std::vector<uint8_t> packet_header(PacketKind kind) {
  std::vector<uint8_t> out;
  out.reserve(256);
  ByteWriter w(out);
  w.u16(PACKET_MAGIC);
  w.u8(static_cast<uint8_t>(kind));
  return out;
}

std::optional<uint8_t> packet_kind(std::span<const uint8_t> d) {
  if (d.size() < 3 || d.size() > kRecvBufferBytes) return std::nullopt;
  if (static_cast<uint16_t>(d[0] | (d[1] << 8)) != PACKET_MAGIC) return std::nullopt;
  return d[2];
}

namespace {

// A reader positioned after the header of a datagram of the given kind.
std::optional<ByteReader> body(std::span<const uint8_t> d, PacketKind kind) {
  const auto k = packet_kind(d);
  if (!k || *k != static_cast<uint8_t>(kind)) return std::nullopt;
  return ByteReader(d.data(), d.size(), 3);
}

int8_t quantize_component(int c, int m) {
  const int sign = c > 0 ? 1 : (c < 0 ? -1 : 0);
  return static_cast<int8_t>((14 * c + sign * m) / (2 * m));
}

}  // namespace

std::pair<int8_t, int8_t> quantize_direction(int8_t x, int8_t y) {
  const int m = std::max(std::abs(int{x}), std::abs(int{y}));
  if (m == 0) return {0, 0};
  return {quantize_component(x, m), quantize_component(y, m)};
}

void encode_wire_input(std::vector<uint8_t>& out, const PlayerInput& in) {
  ByteWriter w(out);
  w.i8(in.move_x);
  w.i8(in.move_y);
  const auto [qx, qy] = quantize_direction(in.aim_x, in.aim_y);
  w.u8(static_cast<uint8_t>(((qx + 8) << 4) | (qy + 8)));
  const uint16_t b = in.buttons;
  const uint16_t c = in.command.code;
  if (c != 0) {
    w.u8(static_cast<uint8_t>((b & 0x7F) | 0x80));
    w.u8(static_cast<uint8_t>(((b >> 7) & 0x7F) | 0x80));
    w.u16(c);
  } else if ((b & 0xBFFF) >= 128) {
    w.u8(static_cast<uint8_t>((b & 0x7F) | 0x80));
    w.u8(static_cast<uint8_t>((b >> 7) & 0x7F));
  } else {
    w.u8(static_cast<uint8_t>(b & 0x7F));
  }
}

std::optional<PlayerInput> decode_wire_input(ByteReader& r) {
  if (!r.has(4)) return std::nullopt;
  PlayerInput in;
  in.move_x = *r.read_i8();
  in.move_y = *r.read_i8();
  const uint8_t aim = *r.read_u8();
  const uint8_t b0 = *r.read_u8();
  uint32_t v = b0;
  if (b0 & 0x80) {
    const auto b1 = r.read_u8();
    if (!b1) return std::nullopt;
    v = (b0 & 0x7Fu) | (uint32_t{*b1} << 7);
  }
  if (v & 0x4000) {
    const auto c = r.read_u16();
    if (!c) return std::nullopt;
    in.command.code = *c;
  }
  in.buttons = static_cast<uint16_t>(v & 0xBFFF);
  // Frames carry the aim through the quantisation again, so the host must step what its clients will be
  // sent: the quantised direction of the nibbles, which is the nibbles themselves for a well-formed byte.
  const auto [qx, qy] =
      quantize_direction(static_cast<int8_t>((aim >> 4) - 8), static_cast<int8_t>((aim & 0x0F) - 8));
  in.aim_x = qx;
  in.aim_y = qy;
  return in;
}

void write_chunk(std::vector<uint8_t>& out, uint32_t total, uint32_t offset, std::span<const uint8_t> piece) {
  ByteWriter w(out);
  w.u32(total);
  w.u32(offset);
  w.u16(static_cast<uint16_t>(piece.size()));
  w.bytes(piece);
}

std::optional<Chunk> read_chunk(ByteReader& r) {
  if (!r.has(10)) return std::nullopt;
  const uint64_t start = r.pos;
  Chunk c;
  c.total = *r.read_u32();
  c.offset = *r.read_u32();
  const uint16_t len = *r.read_u16();
  const auto piece = r.read_span(len);
  if (!piece) {
    r.pos = start;
    return std::nullopt;
  }
  c.piece = *piece;
  return c;
}

uint32_t piece_count(uint64_t total) {
  const uint64_t n = (total + PIECE_BYTES - 1) / PIECE_BYTES;
  return static_cast<uint32_t>(std::max<uint64_t>(1, std::min<uint64_t>(n, UINT32_MAX)));
}

std::span<const uint8_t> piece_at(std::span<const uint8_t> blob, uint32_t offset) {
  if (offset >= blob.size()) return {};
  return blob.subspan(offset, std::min<size_t>(PIECE_BYTES, blob.size() - offset));
}

std::vector<uint8_t> encode_frames(uint8_t recipient, std::span<const NetFrame> frames) {
  std::vector<uint8_t> out = packet_header(PacketKind::Frames);
  ByteWriter w(out);
  const size_t n = std::min<size_t>(frames.size(), 255);
  w.u8(recipient);
  w.u8(static_cast<uint8_t>(n));
  w.u32(n ? frames[0].tick : 0);
  const size_t who = recipient < 6 ? recipient : 0;
  for (size_t i = 0; i < n; ++i) {
    const NetFrame& f = frames[i];
    const uint8_t presence = f.input.presence & 0x3F;
    const bool joins = f.input.saved_characters != 0;
    w.u8(static_cast<uint8_t>(presence | (joins ? 0x80 : 0)));
    if (joins) w.u8(f.input.saved_characters);
    uint8_t change = presence;
    if (i > 0) {
      const NetFrame& prev = frames[i - 1];
      change = 0;
      for (int p = 0; p < 6; ++p) {
        if (!(presence & (1 << p))) continue;
        const bool was_present = prev.input.presence & (1 << p);
        if (!was_present || prev.input.players[p].pack() != f.input.players[p].pack())
          change = static_cast<uint8_t>(change | (1 << p));
      }
    }
    w.u8(change);
    for (int p = 0; p < 6; ++p)
      if (change & (1 << p)) encode_wire_input(out, f.input.players[p]);
    const uint32_t ack = f.acks[who];
    if (i == 0) {
      w.u32(ack);
    } else {
      const uint32_t d = ack - frames[i - 1].acks[who];
      if (d < 255) {
        w.u8(static_cast<uint8_t>(d));
      } else {
        w.u8(255);
        w.u32(ack);
      }
    }
    if (f.digest) {
      w.u8(1);
      w.u64(*f.digest);
    } else {
      w.u8(0);
    }
  }
  return out;
}

std::optional<FramesPacket> parse_frames(std::span<const uint8_t> d) {
  auto r = body(d, PacketKind::Frames);
  if (!r) return std::nullopt;
  // The first tick must be there even when no record follows.
  if (!r->has(6)) return std::nullopt;
  FramesPacket out;
  out.recipient = *r->read_u8();
  const uint8_t count = *r->read_u8();
  const uint32_t first = *r->read_u32();
  if (count == 0) return out;
  out.frames.reserve(count);
  ReceivedFrame prev;
  for (uint32_t i = 0; i < count; ++i) {
    ReceivedFrame f;
    f.tick = first + i;
    const auto p = r->read_u8();
    if (!p) break;
    f.input.presence = *p & 0x7F;
    if (*p & 0x80) {
      const auto j = r->read_u8();
      if (!j) break;
      f.input.saved_characters = *j;
    }
    const auto change = r->read_u8();
    if (!change) break;
    bool cut = false;
    for (int s = 0; s < 6 && !cut; ++s) {
      if (*change & (1 << s)) {
        const auto in = decode_wire_input(*r);
        if (!in) cut = true;
        else f.input.players[s] = *in;
      } else if (i > 0 && (f.input.presence & (1 << s))) {
        f.input.players[s] = prev.input.players[s];
      }
    }
    if (cut) break;
    for (int s = 0; s < 6; ++s)
      if (!(f.input.presence & (1 << s))) f.input.players[s] = PlayerInput{};
    if (i == 0) {
      const auto a = r->read_u32();
      if (!a) break;
      f.ack = *a;
    } else {
      const auto b = r->read_u8();
      if (!b) break;
      if (*b < 255) {
        f.ack = prev.ack + *b;
      } else {
        const auto a = r->read_u32();
        if (!a) break;
        f.ack = *a;
      }
    }
    const auto flag = r->read_u8();
    if (!flag) break;
    if (*flag == 1) {
      const auto dg = r->read_u64();
      if (!dg) break;
      f.digest = *dg;
    }
    out.frames.push_back(f);
    prev = f;
  }
  out.complete = out.frames.size() == count;
  return out;
}

std::vector<uint8_t> write_hello(const Hello& h) {
  auto out = packet_header(PacketKind::Hello);
  ByteWriter w(out);
  w.u16(h.version);
  w.u32(h.nonce);
  w.u64(h.identity);
  w.u64(h.net_token);
  w.u32(h.cookie);
  return out;
}

std::optional<Hello> parse_hello(std::span<const uint8_t> d) {
  auto r = body(d, PacketKind::Hello);
  if (!r) return std::nullopt;
  Hello h;
  const auto v = r->read_u16();
  if (!v) return std::nullopt;
  h.version = *v;
  if (!r->has(12)) return h;
  h.has_identity = true;
  h.nonce = *r->read_u32();
  h.identity = *r->read_u64();
  if (!r->has(12)) return h;
  h.complete = true;
  h.net_token = *r->read_u64();
  h.cookie = *r->read_u32();
  return h;
}

namespace {

void put_slot_token(ByteWriter& w, SlotToken st) {
  w.u8(st.slot);
  w.u32(st.token);
}

std::optional<SlotToken> read_slot_token(ByteReader& r) {
  if (!r.has(5)) return std::nullopt;
  SlotToken st;
  st.slot = *r.read_u8();
  st.token = *r.read_u32();
  return st;
}

// A client packet of `kind` with its slot and token read.
std::optional<std::pair<ByteReader, SlotToken>> slot_body(std::span<const uint8_t> d, PacketKind kind) {
  auto r = body(d, kind);
  if (!r) return std::nullopt;
  const auto st = read_slot_token(*r);
  if (!st) return std::nullopt;
  return std::pair{*r, *st};
}

}  // namespace

std::vector<uint8_t> write_slot_packet(PacketKind kind, SlotToken st) {
  auto out = packet_header(kind);
  ByteWriter w(out);
  put_slot_token(w, st);
  return out;
}

std::optional<SlotToken> parse_slot_token(std::span<const uint8_t> d) {
  if (d.size() < 8 || !packet_kind(d)) return std::nullopt;
  ByteReader r(d.data(), d.size(), 3);
  return read_slot_token(r);
}

std::vector<uint8_t> write_inputs(SlotToken who, uint32_t frame_ack, uint32_t first_tick,
                                  std::span<const PlayerInput> inputs) {
  auto out = write_slot_packet(PacketKind::Inputs, who);
  ByteWriter w(out);
  const size_t n = std::min<size_t>(inputs.size(), 255);
  w.u32(frame_ack);
  w.u32(first_tick);
  w.u8(static_cast<uint8_t>(n));
  for (size_t i = 0; i < n; ++i) encode_wire_input(out, inputs[i]);
  return out;
}

std::optional<InputsPacket> parse_inputs(std::span<const uint8_t> d) {
  auto sb = slot_body(d, PacketKind::Inputs);
  if (!sb) return std::nullopt;
  auto& [r, who] = *sb;
  if (!r.has(9)) return std::nullopt;
  InputsPacket p;
  p.who = who;
  p.frame_ack = *r.read_u32();
  p.first_tick = *r.read_u32();
  const uint8_t n = *r.read_u8();
  p.inputs.reserve(n);
  for (uint8_t i = 0; i < n; ++i) {
    auto in = decode_wire_input(r);
    if (!in) break;
    p.inputs.push_back(*in);
  }
  return p;
}

std::vector<uint8_t> write_missing_pieces(SlotToken who, uint32_t snapshot_tick, std::span<const uint16_t> idx) {
  auto out = write_slot_packet(PacketKind::MissingPieces, who);
  ByteWriter w(out);
  const size_t n = std::min<size_t>(idx.size(), UINT16_MAX);
  w.u32(snapshot_tick);
  w.u16(static_cast<uint16_t>(n));
  for (size_t i = 0; i < n; ++i) w.u16(idx[i]);
  return out;
}

std::optional<MissingPiecesPacket> parse_missing_pieces(std::span<const uint8_t> d) {
  auto sb = slot_body(d, PacketKind::MissingPieces);
  if (!sb) return std::nullopt;
  auto& [r, who] = *sb;
  if (!r.has(6)) return std::nullopt;
  MissingPiecesPacket p;
  p.who = who;
  p.snapshot_tick = *r.read_u32();
  const uint16_t n = *r.read_u16();
  // Only the indexes actually present are read; the count is not trusted for sizing.
  p.indexes.reserve(std::min<uint64_t>(n, r.remaining() / 2));
  for (uint16_t i = 0; i < n; ++i) {
    auto v = r.read_u16();
    if (!v) break;
    p.indexes.push_back(*v);
  }
  return p;
}

std::vector<uint8_t> write_desync_report(SlotToken who, uint32_t tick,
                                         const std::array<uint64_t, kSectionCount>& hashes) {
  auto out = write_slot_packet(PacketKind::DesyncReport, who);
  ByteWriter w(out);
  w.u32(tick);
  for (uint64_t h : hashes) w.u64(h);
  return out;
}

std::optional<DesyncReportPacket> parse_desync_report(std::span<const uint8_t> d) {
  auto sb = slot_body(d, PacketKind::DesyncReport);
  if (!sb) return std::nullopt;
  auto& [r, who] = *sb;
  if (!r.has(4 + 8 * kSectionCount)) return std::nullopt;
  DesyncReportPacket p;
  p.who = who;
  p.tick = *r.read_u32();
  for (auto& h : p.hashes) h = *r.read_u64();
  return p;
}

std::vector<uint8_t> write_character_chunk(SlotToken who, uint32_t total, uint32_t offset,
                                           std::span<const uint8_t> piece) {
  auto out = write_slot_packet(PacketKind::CharacterChunk, who);
  write_chunk(out, total, offset, piece);
  return out;
}

std::optional<CharacterChunkPacket> parse_character_chunk(std::span<const uint8_t> d) {
  auto sb = slot_body(d, PacketKind::CharacterChunk);
  if (!sb) return std::nullopt;
  auto& [r, who] = *sb;
  return CharacterChunkPacket{who, read_chunk(r)};
}

std::vector<uint8_t> write_join_blob_ack(SlotToken who, uint32_t join_tick) {
  auto out = write_slot_packet(PacketKind::JoinBlobAck, who);
  ByteWriter(out).u32(join_tick);
  return out;
}

std::optional<JoinBlobAckPacket> parse_join_blob_ack(std::span<const uint8_t> d) {
  auto sb = slot_body(d, PacketKind::JoinBlobAck);
  if (!sb) return std::nullopt;
  auto& [r, who] = *sb;
  const auto t = r.read_u32();
  if (!t) return std::nullopt;
  return JoinBlobAckPacket{who, *t};
}

std::vector<uint8_t> write_welcome(const Welcome& v) {
  auto out = packet_header(PacketKind::Welcome);
  ByteWriter w(out);
  w.u8(v.slot);
  w.u32(v.nonce);
  w.u8(v.open_field);
  w.u32(v.width_px);
  w.u32(v.height_px);
  w.u32(v.mob_count);
  w.u32(v.obstacles);
  w.u64(v.seed);
  w.u32(v.start_depth);
  w.u8(v.debug_boons);
  w.u8(v.debug_loot);
  w.u8(v.character_wanted);
  return out;
}

std::optional<Welcome> parse_welcome(std::span<const uint8_t> d) {
  auto r = body(d, PacketKind::Welcome);
  if (!r || !r->has(36)) return std::nullopt;
  Welcome v;
  v.slot = *r->read_u8();
  v.nonce = *r->read_u32();
  v.open_field = *r->read_u8() == 1 ? 1 : 0;
  v.width_px = *r->read_u32();
  v.height_px = *r->read_u32();
  v.mob_count = *r->read_u32();
  v.obstacles = *r->read_u32();
  v.seed = *r->read_u64();
  v.start_depth = *r->read_u32();
  v.debug_boons = *r->read_u8();
  v.debug_loot = *r->read_u8();
  // A 39-byte welcome from an older sender means a character is wanted.
  const auto wanted = r->read_u8();
  v.character_wanted = wanted ? *wanted : 1;
  return v;
}

std::vector<uint8_t> write_snapshot_piece(uint32_t snapshot_tick, uint64_t digest, uint32_t total,
                                          uint32_t offset, std::span<const uint8_t> piece) {
  auto out = packet_header(PacketKind::SnapshotPiece);
  ByteWriter w(out);
  w.u32(snapshot_tick);
  w.u64(digest);
  write_chunk(out, total, offset, piece);
  return out;
}

std::optional<SnapshotPiecePacket> parse_snapshot_piece(std::span<const uint8_t> d) {
  auto r = body(d, PacketKind::SnapshotPiece);
  if (!r || !r->has(12)) return std::nullopt;
  SnapshotPiecePacket p;
  p.snapshot_tick = *r->read_u32();
  p.digest = *r->read_u64();
  const auto c = read_chunk(*r);
  if (!c) return std::nullopt;
  p.chunk = *c;
  return p;
}

std::vector<uint8_t> write_full() { return packet_header(PacketKind::Full); }

std::vector<uint8_t> write_reject(const RejectPacket& v) {
  auto out = packet_header(PacketKind::Reject);
  ByteWriter w(out);
  w.u8(v.reason);
  w.u16(v.version);
  w.u64(v.identity);
  return out;
}

std::optional<uint8_t> parse_reject_reason(std::span<const uint8_t> d) {
  auto r = body(d, PacketKind::Reject);
  if (!r) return std::nullopt;
  return r->read_u8();
}

std::vector<uint8_t> write_challenge(const ChallengePacket& c) {
  auto out = packet_header(PacketKind::Challenge);
  ByteWriter w(out);
  w.u32(c.nonce);
  w.u32(c.cookie);
  return out;
}

std::optional<ChallengePacket> parse_challenge(std::span<const uint8_t> d) {
  auto r = body(d, PacketKind::Challenge);
  if (!r || !r->has(8)) return std::nullopt;
  ChallengePacket c;
  c.nonce = *r->read_u32();
  c.cookie = *r->read_u32();
  return c;
}

std::vector<uint8_t> write_upload_ack(uint32_t nonce) {
  auto out = packet_header(PacketKind::UploadAck);
  ByteWriter(out).u32(nonce);
  return out;
}

std::optional<uint32_t> parse_upload_ack(std::span<const uint8_t> d) {
  auto r = body(d, PacketKind::UploadAck);
  if (!r) return std::nullopt;
  return r->read_u32();
}

std::vector<uint8_t> write_join_blob_chunk(uint32_t join_tick, uint8_t joiner, uint32_t total, uint32_t offset,
                                           std::span<const uint8_t> piece) {
  auto out = packet_header(PacketKind::JoinBlobChunk);
  ByteWriter w(out);
  w.u32(join_tick);
  w.u8(joiner);
  write_chunk(out, total, offset, piece);
  return out;
}

std::optional<JoinBlobChunkPacket> parse_join_blob_chunk(std::span<const uint8_t> d) {
  auto r = body(d, PacketKind::JoinBlobChunk);
  if (!r || !r->has(5)) return std::nullopt;
  JoinBlobChunkPacket p;
  p.join_tick = *r->read_u32();
  p.joiner = *r->read_u8();
  const auto c = read_chunk(*r);
  if (!c) return std::nullopt;
  p.chunk = *c;
  return p;
}

std::optional<CarryReceiver> CarryReceiver::create(uint32_t total, uint32_t limit) {
  if (total > limit) return std::nullopt;
  CarryReceiver c;
  c.data.assign(total, 0);
  c.pieces.assign(piece_count(total), 0);
  return c;
}

bool CarryReceiver::accept(uint32_t offset, std::span<const uint8_t> piece) {
  const uint64_t t = data.size();
  const uint64_t end = uint64_t{offset} + piece.size();
  const bool aligned = offset % PIECE_BYTES == 0;
  const bool fits = end <= t;
  const bool whole = piece.size() == PIECE_BYTES || end == t;
  const bool empty_ok = !piece.empty() || t == 0;
  if (aligned && fits && whole && empty_ok) {
    std::copy(piece.begin(), piece.end(), data.begin() + offset);
    pieces[offset / PIECE_BYTES] = 1;
  }
  return is_complete();
}

bool CarryReceiver::is_complete() const {
  return std::all_of(pieces.begin(), pieces.end(), [](uint8_t f) { return f != 0; });
}

}  // namespace zun
