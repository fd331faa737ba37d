// Every game-packet parser over arbitrary bytes: nothing may crash or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <span>

#include "net/packets.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zun;
  const std::span<const uint8_t> d(data, size);
  (void)packet_kind(d);
  (void)parse_frames(d);
  (void)parse_hello(d);
  (void)parse_slot_token(d);
  (void)parse_inputs(d);
  (void)parse_missing_pieces(d);
  (void)parse_desync_report(d);
  if (auto c = parse_character_chunk(d); c && c->chunk) {
    if (auto r = CarryReceiver::create(c->chunk->total, MAX_CARRY_BYTES)) r->accept(c->chunk->offset, c->chunk->piece);
  }
  (void)parse_join_blob_ack(d);
  (void)parse_welcome(d);
  (void)parse_snapshot_piece(d);
  (void)parse_reject_reason(d);
  (void)parse_challenge(d);
  (void)parse_upload_ack(d);
  (void)parse_join_blob_chunk(d);
  // The same bytes behind a valid header of every kind, so the body parsers see them too.
  for (uint8_t kind = 1; kind <= 17; ++kind) {
    std::vector<uint8_t> p = {0xB7, 0x47, kind};
    p.insert(p.end(), data, data + std::min<size_t>(size, 2045));
    (void)parse_frames(p);
    (void)parse_inputs(p);
    (void)parse_missing_pieces(p);
    (void)parse_welcome(p);
    (void)parse_hello(p);
    (void)parse_snapshot_piece(p);
    (void)parse_join_blob_chunk(p);
    (void)parse_character_chunk(p);
  }
  return 0;
}
