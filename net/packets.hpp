#pragma once
// The game protocol's datagrams: header, wire input, frame records, chunks, and one writer and one
// parser per packet kind. Parsers take any bytes: a malformed datagram parses to nothing.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sim/core/bytes.hpp"
#include "sim/core/input.hpp"

namespace zun {

inline constexpr uint16_t PACKET_MAGIC = 0x47B7;
inline constexpr uint16_t PROTOCOL_VERSION = 19;
inline constexpr size_t kRecvBufferBytes = 2048;
inline constexpr uint32_t PIECE_BYTES = 1000;
inline constexpr uint32_t MAX_CARRY_BYTES = 32768;
inline constexpr size_t kSectionCount = 13;
// A snapshot's size is not bounded by its format; a download announcing more than this is refused before
// anything is reserved. Far above any real world (a snapshot is a few hundred bytes per thousand mobs).
inline constexpr uint32_t kMaxSnapshotBytes = 64u << 20;

enum class PacketKind : uint8_t {
  Hello = 1,
  Inputs = 2,
  SnapshotRequest = 3,
  MissingPieces = 4,
  Leave = 5,
  DesyncReport = 6,
  CharacterChunk = 7,
  JoinBlobAck = 8,
  Welcome = 10,
  Frames = 11,
  SnapshotPiece = 12,
  Full = 13,
  Reject = 14,
  Challenge = 15,
  UploadAck = 16,
  JoinBlobChunk = 17,
};

// A new buffer holding the magic and the kind byte; senders append the fields after it.
std::vector<uint8_t> packet_header(PacketKind kind);
// The kind of a datagram that carries the magic, or nothing (too short, foreign magic).
std::optional<uint8_t> packet_kind(std::span<const uint8_t> datagram);

// Aim quantisation: 7c/m rounded half away from zero, m the larger magnitude.
std::pair<int8_t, int8_t> quantize_direction(int8_t x, int8_t y);
void encode_wire_input(std::vector<uint8_t>& out, const PlayerInput& in);
std::optional<PlayerInput> decode_wire_input(ByteReader& r);

// One piece of a blob: total length, offset (a multiple of 1000) and the piece bytes.
struct Chunk {
  uint32_t total = 0;
  uint32_t offset = 0;
  std::span<const uint8_t> piece;
};
void write_chunk(std::vector<uint8_t>& out, uint32_t total, uint32_t offset, std::span<const uint8_t> piece);
std::optional<Chunk> read_chunk(ByteReader& r);
// The piece of `blob` that starts at offset (1000-byte pieces, the last one ends at the total).
std::span<const uint8_t> piece_at(std::span<const uint8_t> blob, uint32_t offset);
uint32_t piece_count(uint64_t total);

// One confirmed host tick.
struct NetFrame {
  std::optional<uint64_t> digest;
  std::array<uint32_t, 6> acks{};
  uint32_t tick = 0;
  TickInput input{};
};

// A frame as one recipient decodes it.
struct ReceivedFrame {
  uint32_t tick = 0;
  TickInput input{};
  uint32_t ack = 0;
  std::optional<uint64_t> digest;
};

// Frames of consecutive ticks for one recipient: recipient slot, count, first tick and the records.
std::vector<uint8_t> encode_frames(uint8_t recipient, std::span<const NetFrame> frames);
struct FramesPacket {
  uint8_t recipient = 0;
  std::vector<ReceivedFrame> frames;  // the records read before any cut-short one
  bool complete = true;               // every record announced was read
};
std::optional<FramesPacket> parse_frames(std::span<const uint8_t> datagram);

// ---- client to host ----

struct Hello {
  uint16_t version = 0;
  bool has_identity = false;  // at least 17 bytes: nonce and identity were read
  bool complete = false;      // all 29 bytes were there
  uint32_t nonce = 0;
  uint64_t identity = 0;
  uint64_t net_token = 0;
  uint32_t cookie = 0;
};
std::vector<uint8_t> write_hello(const Hello& h);
std::optional<Hello> parse_hello(std::span<const uint8_t> datagram);

// The five bytes every slot-addressed client packet begins with.
struct SlotToken {
  uint8_t slot = 0;
  uint32_t token = 0;
};
std::vector<uint8_t> write_slot_packet(PacketKind kind, SlotToken st);
std::optional<SlotToken> parse_slot_token(std::span<const uint8_t> datagram);

struct InputsPacket {
  SlotToken who;
  uint32_t frame_ack = 0;
  uint32_t first_tick = 0;
  std::vector<PlayerInput> inputs;  // the inputs read before any cut-short one
};
std::vector<uint8_t> write_inputs(SlotToken who, uint32_t frame_ack, uint32_t first_tick,
                                  std::span<const PlayerInput> inputs);
std::optional<InputsPacket> parse_inputs(std::span<const uint8_t> datagram);

struct MissingPiecesPacket {
  SlotToken who;
  uint32_t snapshot_tick = 0;
  std::vector<uint16_t> indexes;  // those wholly present
};
std::vector<uint8_t> write_missing_pieces(SlotToken who, uint32_t snapshot_tick, std::span<const uint16_t> idx);
std::optional<MissingPiecesPacket> parse_missing_pieces(std::span<const uint8_t> datagram);

struct DesyncReportPacket {
  SlotToken who;
  uint32_t tick = 0;
  std::array<uint64_t, kSectionCount> hashes{};
};
std::vector<uint8_t> write_desync_report(SlotToken who, uint32_t tick,
                                         const std::array<uint64_t, kSectionCount>& hashes);
std::optional<DesyncReportPacket> parse_desync_report(std::span<const uint8_t> datagram);

struct CharacterChunkPacket {
  SlotToken who;
  std::optional<Chunk> chunk;  // nothing when the chunk is cut short
};
std::vector<uint8_t> write_character_chunk(SlotToken who, uint32_t total, uint32_t offset,
                                           std::span<const uint8_t> piece);
std::optional<CharacterChunkPacket> parse_character_chunk(std::span<const uint8_t> datagram);

struct JoinBlobAckPacket {
  SlotToken who;
  uint32_t join_tick = 0;
};
std::vector<uint8_t> write_join_blob_ack(SlotToken who, uint32_t join_tick);
std::optional<JoinBlobAckPacket> parse_join_blob_ack(std::span<const uint8_t> datagram);

// ---- host to client ----

struct Welcome {
  uint8_t slot = 0;
  uint32_t nonce = 0;
  uint8_t open_field = 0;
  uint32_t width_px = 0;
  uint32_t height_px = 0;
  uint32_t mob_count = 0;
  uint32_t obstacles = 0;
  uint64_t seed = 0;
  uint32_t start_depth = 0;
  uint8_t debug_boons = 0;
  uint8_t debug_loot = 0;
  uint8_t character_wanted = 1;
};
std::vector<uint8_t> write_welcome(const Welcome& w);
std::optional<Welcome> parse_welcome(std::span<const uint8_t> datagram);

struct SnapshotPiecePacket {
  uint32_t snapshot_tick = 0;
  uint64_t digest = 0;
  Chunk chunk;
};
std::vector<uint8_t> write_snapshot_piece(uint32_t snapshot_tick, uint64_t digest, uint32_t total,
                                          uint32_t offset, std::span<const uint8_t> piece);
std::optional<SnapshotPiecePacket> parse_snapshot_piece(std::span<const uint8_t> datagram);

std::vector<uint8_t> write_full();

struct RejectPacket {
  uint8_t reason = 0;  // 1 other protocol version, 2 other protocol identity
  uint16_t version = PROTOCOL_VERSION;
  uint64_t identity = 0;
};
std::vector<uint8_t> write_reject(const RejectPacket& r);
// The client reads only the reason.
std::optional<uint8_t> parse_reject_reason(std::span<const uint8_t> datagram);

struct ChallengePacket {
  uint32_t nonce = 0;
  uint32_t cookie = 0;
};
std::vector<uint8_t> write_challenge(const ChallengePacket& c);
std::optional<ChallengePacket> parse_challenge(std::span<const uint8_t> datagram);

std::vector<uint8_t> write_upload_ack(uint32_t nonce);
std::optional<uint32_t> parse_upload_ack(std::span<const uint8_t> datagram);

struct JoinBlobChunkPacket {
  uint32_t join_tick = 0;
  uint8_t joiner = 0;
  Chunk chunk;
};
std::vector<uint8_t> write_join_blob_chunk(uint32_t join_tick, uint8_t joiner, uint32_t total, uint32_t offset,
                                           std::span<const uint8_t> piece);
std::optional<JoinBlobChunkPacket> parse_join_blob_chunk(std::span<const uint8_t> datagram);

// Reassembly of one blob sent in pieces.
struct CarryReceiver {
  std::vector<uint8_t> data;
  std::vector<uint8_t> pieces;  // one flag per piece

  // A receiver for a blob of `total` bytes, or nothing when the total is above `limit`.
  static std::optional<CarryReceiver> create(uint32_t total, uint32_t limit);
  uint32_t total() const { return static_cast<uint32_t>(data.size()); }
  // Places the piece when it fits the blob's grid; true when every piece is in.
  bool accept(uint32_t offset, std::span<const uint8_t> piece);
  bool is_complete() const;
};

}  // namespace zun
