/*
 * Pins the byte layout of the session packets and what their parsers do with input that is cut
 * short. Most tests write a packet, check its size or single bytes, then parse it back whole and
 * truncated. Player inputs are the building block: they travel alone in input packets and inside
 * frames, where an input equal to the one in the previous record is left out and the reader
 * carries it forward. Larger blobs travel as pieces of at most 1000 bytes, which CarryReceiver
 * puts together again in any order of arrival.
 */
#include "net/packets.hpp"

#include <gtest/gtest.h>

#include "sim/core/rng.hpp"

namespace zun {
namespace {

std::vector<uint8_t> wire(const PlayerInput& in) {
  std::vector<uint8_t> out;
  encode_wire_input(out, in);
  return out;
}

PlayerInput with(uint16_t buttons, uint16_t command = 0, int8_t ax = 0, int8_t ay = 0) {
  PlayerInput in;
  in.buttons = buttons;
  in.command = Command{command};
  in.aim_x = ax;
  in.aim_y = ay;
  return in;
}

TEST(WireInput, ButtonBytesAsTabled) {
  struct Case {
    uint16_t buttons, command;
    std::vector<uint8_t> tail;  // bytes after move x, move y and aim
  };
  // The first byte holds button bits 0 to 6 and the second bits 7 to 13; the top bit of each says
  // that more follows. 0x0080 has only bit 7, so it becomes an empty flagged byte and then 0x01. A
  // command needs the flag of the second byte, so that byte is sent even when its buttons are 0,
  // and the command follows low byte first.
  const Case cases[] = {
      {0x007F, 0, {0x7F}},
      {0x0080, 0, {0x80, 0x01}},
      {0x2000, 0, {0x80, 0x40}},                          // bit 13 survives
      {0x4001, 0, {0x01}},                                // bit 14 is lost
      {0x8001, 0, {0x81, 0x00}},                          // bit 15 takes two bytes and is lost
      {0x0001, 0x1234, {0x81, 0x80, 0x34, 0x12}},         // a command: both bytes flagged
      {0x3FFF, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const auto& c : cases) {
    const auto bytes = wire(with(c.buttons, c.command));
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 3, bytes.end()), c.tail) << c.buttons;
    ByteReader r(bytes.data(), bytes.size());
    const auto back = decode_wire_input(r);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->buttons, c.buttons & 0x3FFF);
    EXPECT_EQ(back->command.code, c.command);
    EXPECT_TRUE(r.at_end());
  }
}

TEST(WireInput, AimIsQuantised) {
  struct Case {
    int8_t x, y;
    uint8_t byte;
  };
  // The direction is scaled until its larger component is 7, then each component plus 8 fills one
  // nibble, x in the high one. (3, 1) becomes (7, 2), nibbles 15 and 10, so 0xFA; (-2, 1) gives -7
  // and 3.5, which rounds to 4, so 0x1C.
  const Case cases[] = {{0, 0, 0x88}, {3, 1, 0xFA}, {-128, 0, 0x18}, {7, -7, 0xF1}, {1, 1, 0xFF}, {-2, 1, 0x1C}};
  for (const auto& c : cases) EXPECT_EQ(wire(with(0, 0, c.x, c.y))[2], c.byte) << int(c.x) << "," << int(c.y);
  EXPECT_EQ(quantize_direction(3, 1), (std::pair<int8_t, int8_t>{7, 2}));
  // -128 is the edge case, as its magnitude does not fit an int8_t.
  EXPECT_EQ(quantize_direction(-128, 0), (std::pair<int8_t, int8_t>{-7, 0}));
  EXPECT_EQ(quantize_direction(-128, -128), (std::pair<int8_t, int8_t>{-7, -7}));
}

TEST(WireInput, EveryAimByteDecodesToTheDirectionFramesCarry) {
  int canonical = 0;
  for (int aim = 0; aim < 256; ++aim) {
    const std::vector<uint8_t> bytes = {0, 0, static_cast<uint8_t>(aim), 0};
    ByteReader r(bytes.data(), bytes.size());
    const auto in = decode_wire_input(r);
    ASSERT_TRUE(in);
    // Decoding normalises too: aim 0x98 means (1, 0) and is read as (7, 0). A nibble of 0 means
    // -8, which the encoder does not produce, and it also ends within -7 to 7.
    const auto nibbles =
        quantize_direction(static_cast<int8_t>((aim >> 4) - 8), static_cast<int8_t>((aim & 15) - 8));
    EXPECT_EQ(std::pair(in->aim_x, in->aim_y), nibbles) << aim;
    // Sent on in a frame, the input reaches the clients as the host stepped it.
    const auto again = wire(*in);
    ByteReader r2(again.data(), again.size());
    EXPECT_EQ(decode_wire_input(r2)->pack(), in->pack()) << aim;
    // Counts the bytes that encode back to themselves. The square from -7 to 7 has 15 x 15 = 225
    // pairs and its inside 13 x 13 = 169, which leaves 56 on the edge.
    canonical += again[2] == aim;
  }
  EXPECT_EQ(canonical, 57);  // 0x88 and the 56 pairs whose larger component is 7 or -7
}

TEST(WireInput, CutShortYieldsNothing) {
  // Bit 7 of the buttons and a nonzero command give the longest form: 3 bytes, 2 of buttons and 2
  // of command. Each shorter length therefore ends inside something a flag or the fixed part
  // promised.
  const auto full = wire(with(0x0081, 0x0203, 1, 2));
  ASSERT_EQ(full.size(), 7u);
  for (size_t n = 0; n < full.size(); ++n) {
    ByteReader r(full.data(), n);
    EXPECT_FALSE(decode_wire_input(r)) << n;
  }
}

NetFrame frame(uint32_t tick, uint8_t presence, uint32_t ack) {
  NetFrame f;
  f.tick = tick;
  f.input.presence = presence;
  // Only slot 2 gets an ack, so tests that check acks must encode for recipient 2.
  f.acks[2] = ack;
  return f;
}

TEST(Frames, RepeatedInputsSendOnlyTheChangeMask) {
  std::vector<NetFrame> fs = {frame(10, 0b101, 5), frame(11, 0b101, 6)};
  fs[0].input.players[0] = with(BTN_FIRE);
  fs[0].input.players[2] = with(BTN_DODGE);
  fs[1].input.players = fs[0].input.players;
  const auto bytes = encode_frames(2, fs);
  // header 3, recipient, count, first tick 4; record 1: P, C, two 4-byte inputs... ; record 2: P, C = 0,
  // ack delta 1, digest flag 0.
  const std::vector<uint8_t> tail = {0b101, 0, 1, 0};
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), tail);
  const auto p = parse_frames(bytes);
  ASSERT_TRUE(p);
  ASSERT_EQ(p->frames.size(), 2u);
  EXPECT_EQ(p->frames[1].tick, 11u);
  EXPECT_EQ(p->frames[1].ack, 6u);
  // These buttons were not in the second record; the parser took them over from the first.
  EXPECT_EQ(p->frames[1].input.players[0].buttons, BTN_FIRE);
  EXPECT_EQ(p->frames[1].input.players[2].buttons, BTN_DODGE);
}

TEST(Frames, AckDeltaWidths) {
  struct Case {
    uint32_t from, to;
    size_t ack_bytes;
  };
  // The delta is unsigned and wraps. 254 still fits one byte and 255 needs five; going back from
  // 100 to 99 wraps to a huge delta and needs five too, while UINT32_MAX to 3 is a step of 4.
  const Case cases[] = {{100, 354, 1}, {100, 355, 5}, {100, 99, 5}, {UINT32_MAX, 3, 1}};
  for (const auto& c : cases) {
    std::vector<NetFrame> fs = {frame(1, 1, c.from), frame(2, 1, c.to)};
    const auto bytes = encode_frames(2, fs);
    // Encoding the first frame alone and subtracting its size leaves the bytes of the second
    // record.
    const std::vector<NetFrame> one = {fs[0]};
    // Second record: P, C, ack, digest flag.
    EXPECT_EQ(bytes.size() - encode_frames(2, one).size(), 3 + c.ack_bytes) << c.to;
    const auto p = parse_frames(bytes);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->frames.size(), 2u);
    EXPECT_EQ(p->frames[1].ack, c.to);
  }
}

TEST(Frames, EmptyPacketAndRoundTripOfRandomFrames) {
  const auto empty = encode_frames(0, {});
  EXPECT_EQ(empty.size(), 9u);
  EXPECT_EQ(empty[8], 0);
  const auto pe = parse_frames(empty);
  ASSERT_TRUE(pe);
  EXPECT_TRUE(pe->frames.empty());

  // The fixed seed gives the same frames on each run, so a failure can be repeated.
  Rng rng{99};
  std::vector<NetFrame> fs;
  for (uint32_t t = 0; t < 40; ++t) {
    // Two acks in three follow the tick and give small deltas; the rest are random and mostly need
    // the long form.
    NetFrame f = frame(500 + t, static_cast<uint8_t>(rng.range(64)), rng.range(3) == 0 ? rng.next_u32() : 700 + t);
    if (rng.range(5) == 0) f.input.saved_characters = f.input.presence & static_cast<uint8_t>(rng.range(64));
    for (int s = 0; s < 6; ++s) {
      // Absent slots keep their default input, which is what the parsed frame must show for them
      // in the comparison below.
      if (!(f.input.presence & (1 << s))) continue;
      PlayerInput in;
      // About half the inputs repeat the previous frame, so the change mask meets both cases.
      if (rng.range(2) && !fs.empty()) {
        in = fs.back().input.players[s];
      } else {
        // Stays below bit 14, since higher bits would not survive the trip.
        in.buttons = static_cast<uint16_t>(rng.range(1 << 14));
        in.command = Command{static_cast<uint16_t>(rng.range(3) ? 0 : rng.next_u32())};
        in.move_x = static_cast<int8_t>(int(rng.range(255)) - 127);
        in.move_y = static_cast<int8_t>(int(rng.range(255)) - 127);
        // Aims that survive quantisation: one component at +-7.
        in.aim_x = 7;
        in.aim_y = static_cast<int8_t>(int(rng.range(15)) - 7);
      }
      f.input.players[s] = in;
    }
    // Ticks run from 500 to 539, so only 510 carries a digest and the other frames test its
    // absence.
    if (f.tick % 30 == 0) f.digest = rng.next_u64();
    fs.push_back(f);
  }
  const auto p = parse_frames(encode_frames(2, fs));
  ASSERT_TRUE(p);
  ASSERT_EQ(p->frames.size(), fs.size());
  for (size_t i = 0; i < fs.size(); ++i) {
    EXPECT_EQ(p->frames[i].tick, fs[i].tick);
    EXPECT_EQ(p->frames[i].input, fs[i].input) << i;
    EXPECT_EQ(p->frames[i].ack, fs[i].acks[2]);
    EXPECT_EQ(p->frames[i].digest, fs[i].digest);
  }
}

TEST(Frames, TheFirstTickIsNeededEvenWithoutRecords) {
  const auto empty = encode_frames(3, {});
  EXPECT_TRUE(parse_frames(empty));
  EXPECT_FALSE(parse_frames(std::span(empty.data(), 8)));
}

TEST(Frames, TruncationKeepsTheWholeRecordsBeforeIt) {
  std::vector<NetFrame> fs = {frame(1, 1, 1), frame(2, 1, 2), frame(3, 1, 3)};
  fs[1].input.players[0] = with(BTN_FIRE);
  const auto bytes = encode_frames(2, fs);
  // Nine bytes are the fixed part, and anything shorter yields nothing. Beyond it a cut exactly
  // between two records still reports incomplete, because fewer frames were read than the packet
  // announced.
  for (size_t n = 0; n < bytes.size(); ++n) {
    const auto p = parse_frames(std::span(bytes.data(), n));
    if (n < 9) {
      EXPECT_FALSE(p) << n;
    } else {
      ASSERT_TRUE(p) << n;
      EXPECT_LT(p->frames.size(), 3u);
      EXPECT_FALSE(p->complete);
    }
  }
}

TEST(Packets, HeaderAndForeignDatagrams) {
  const auto h = packet_header(PacketKind::Full);
  EXPECT_EQ(h, (std::vector<uint8_t>{0xB7, 0x47, 13}));
  EXPECT_EQ(packet_kind(h), 13);
  // A kind needs all three bytes, and the two leading ones must come in the right order.
  EXPECT_FALSE(packet_kind(std::vector<uint8_t>{0xB7, 0x47}));
  EXPECT_FALSE(packet_kind(std::vector<uint8_t>{0x47, 0xB7, 13}));
  EXPECT_FALSE(packet_kind(std::vector<uint8_t>(2049, 0xB7)));
}

TEST(Packets, HelloLengths) {
  Hello h;
  h.version = PROTOCOL_VERSION;
  h.nonce = 7;
  h.identity = 0x1122334455667788ull;
  h.net_token = 9;
  h.cookie = 11;
  const auto bytes = write_hello(h);
  EXPECT_EQ(bytes.size(), 29u);
  const auto back = parse_hello(bytes);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->complete);
  EXPECT_EQ(back->identity, h.identity);
  EXPECT_EQ(back->cookie, 11u);
  // Only the last byte of the cookie is missing: the hello still parses but is marked incomplete.
  const auto short28 = parse_hello(std::span(bytes.data(), 28));
  ASSERT_TRUE(short28);
  EXPECT_FALSE(short28->complete);
  // Kind 1 and a version of 18 are all there is. Five bytes are enough to learn the version of a
  // peer whose hello has another layout; four cut into the version itself.
  const std::vector<uint8_t> old = {0xB7, 0x47, 1, 18, 0};
  const auto v18 = parse_hello(old);
  ASSERT_TRUE(v18);
  EXPECT_EQ(v18->version, 18);
  EXPECT_FALSE(parse_hello(std::span(bytes.data(), 4)));
}

TEST(Packets, FixedLengthsAndRoundTrips) {
  const SlotToken who{3, 0xDEADBEEF};
  EXPECT_EQ(write_slot_packet(PacketKind::SnapshotRequest, who).size(), 8u);
  EXPECT_EQ(write_slot_packet(PacketKind::Leave, who).size(), 8u);
  EXPECT_EQ(write_join_blob_ack(who, 5).size(), 12u);
  EXPECT_EQ(write_full().size(), 3u);
  EXPECT_EQ(write_reject({2, PROTOCOL_VERSION, 1}).size(), 14u);
  EXPECT_EQ(write_challenge({1, 2}).size(), 11u);
  EXPECT_EQ(write_upload_ack(1).size(), 7u);
  std::array<uint64_t, kSectionCount> hashes{};
  for (size_t i = 0; i < hashes.size(); ++i) hashes[i] = i * 1000003;
  const auto desync = write_desync_report(who, 77, hashes);
  // 8 bytes of header, slot and token, 4 of tick and 8 for each hash: 116 means 13 sections, so a
  // change of kSectionCount changes this number.
  EXPECT_EQ(desync.size(), 116u);
  const auto d = parse_desync_report(desync);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->hashes, hashes);
  EXPECT_EQ(d->who.token, who.token);
  EXPECT_FALSE(parse_desync_report(std::span(desync.data(), 115)));

  Welcome w;
  w.slot = 4;
  w.seed = 0xABCDEF;
  w.open_field = 1;
  // Set to 0 because a missing last byte is read as 1; otherwise the 39-byte case could not be
  // told from the full one.
  w.character_wanted = 0;
  const auto wb = write_welcome(w);
  EXPECT_EQ(wb.size(), 40u);
  auto wp = parse_welcome(wb);
  ASSERT_TRUE(wp);
  EXPECT_EQ(wp->seed, w.seed);
  EXPECT_EQ(wp->character_wanted, 0);
  wp = parse_welcome(std::span(wb.data(), 39));
  ASSERT_TRUE(wp);
  EXPECT_EQ(wp->character_wanted, 1);
  auto wb2 = wb;
  wb2[8] = 2;  // only 1 counts as the open-field flag
  EXPECT_EQ(parse_welcome(wb2)->open_field, 0);
  EXPECT_FALSE(parse_welcome(std::span(wb.data(), 38)));

  const std::vector<uint16_t> idx = {1, 5, 9};
  auto mp = write_missing_pieces(who, 30, idx);
  EXPECT_EQ(mp.size(), 14u + 6u);
  mp.pop_back();  // the last index is cut short and skipped
  const auto m = parse_missing_pieces(mp);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->indexes, (std::vector<uint16_t>{1, 5}));

  const std::vector<PlayerInput> ins = {with(1), with(0x0100, 0x0010)};
  const auto ib = write_inputs(who, 4, 8, ins);
  const auto ip = parse_inputs(ib);
  ASSERT_TRUE(ip);
  EXPECT_EQ(ip->inputs.size(), 2u);
  EXPECT_EQ(ip->first_tick, 8u);
  // The second input has a command, and the cut takes its last byte, so only the first input is
  // whole.
  const auto cut = parse_inputs(std::span(ib.data(), ib.size() - 1));
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->inputs.size(), 1u);  // inputs read before the cut stand
  EXPECT_FALSE(parse_inputs(std::span(ib.data(), 16)));
}

TEST(Chunks, EmptyBlobAndCutShortPieces) {
  const auto c0 = write_character_chunk({0, 1}, 0, 0, {});
  // The 18 bytes are the fixed part alone: an empty character is still sent as one chunk, with a
  // total of 0.
  EXPECT_EQ(c0.size(), 18u);
  const auto p0 = parse_character_chunk(c0);
  ASSERT_TRUE(p0 && p0->chunk);
  EXPECT_EQ(p0->chunk->total, 0u);
  EXPECT_TRUE(p0->chunk->piece.empty());

  const std::vector<uint8_t> piece(300, 5);
  const auto sp = write_snapshot_piece(9, 42, 300, 0, piece);
  EXPECT_EQ(sp.size(), 25u + 300u);
  EXPECT_TRUE(parse_snapshot_piece(sp));
  // A piece missing its last byte is refused outright and not stored short.
  EXPECT_FALSE(parse_snapshot_piece(std::span(sp.data(), sp.size() - 1)));
  const auto jb = write_join_blob_chunk(9, 2, 300, 0, piece);
  EXPECT_EQ(jb.size(), 18u + 300u);
  const auto jp = parse_join_blob_chunk(jb);
  ASSERT_TRUE(jp);
  EXPECT_EQ(jp->joiner, 2);
  const auto cut = parse_character_chunk(std::span(c0.data(), 17));
  // One byte less than the fixed part still names the sender, so the packet parses but has no
  // chunk.
  ASSERT_TRUE(cut);
  EXPECT_FALSE(cut->chunk);
}

TEST(CarryReceiver, PiecePlacementRules) {
  EXPECT_TRUE(CarryReceiver::create(MAX_CARRY_BYTES, MAX_CARRY_BYTES));
  EXPECT_FALSE(CarryReceiver::create(MAX_CARRY_BYTES + 1, MAX_CARRY_BYTES));
  EXPECT_FALSE(CarryReceiver::create(UINT32_MAX, kMaxSnapshotBytes));
  auto empty = *CarryReceiver::create(0, MAX_CARRY_BYTES);
  // An empty blob has one empty piece, so its arrival can complete the receiver.
  EXPECT_EQ(empty.pieces.size(), 1u);
  EXPECT_TRUE(empty.accept(0, {}));

  const std::vector<uint8_t> k1000(1000, 1), k500(500, 2);
  auto one = *CarryReceiver::create(1000, MAX_CARRY_BYTES);
  EXPECT_FALSE(one.accept(1000, {}));  // zero-length piece of a non-empty blob
  EXPECT_TRUE(one.accept(0, k1000));

  // accept returns true only once the whole blob is there, so false covers both a refused piece
  // and a good one that leaves a gap. 1500 bytes mean a piece of 1000 at 0 and one of 500 at 1000.
  auto r = *CarryReceiver::create(1500, MAX_CARRY_BYTES);
  EXPECT_FALSE(r.accept(1000, k1000));  // overruns
  EXPECT_FALSE(r.accept(500, k1000));   // misaligned
  EXPECT_FALSE(r.accept(0, k500));      // short without being the last
  // A valid piece that came early: it is kept, but the first one is still missing.
  EXPECT_FALSE(r.accept(1000, k500));
  EXPECT_TRUE(r.accept(0, k1000));
  // Bytes 999 and 1000 lie on either side of the seam, which shows that both pieces landed at
  // their own offsets.
  EXPECT_EQ(r.data[999], 1);
  EXPECT_EQ(r.data[1000], 2);
}

TEST(Chunks, PiecesCoverTheBlob) {
  EXPECT_EQ(piece_count(0), 1u);
  EXPECT_EQ(piece_count(1000), 1u);
  EXPECT_EQ(piece_count(1001), 2u);
  std::vector<uint8_t> blob(2500);
  EXPECT_EQ(piece_at(blob, 0).size(), 1000u);
  EXPECT_EQ(piece_at(blob, 2000).size(), 500u);
  // The argument is a byte offset, and one past the end gives an empty piece.
  EXPECT_TRUE(piece_at(blob, 3000).empty());
}

}  // namespace
}  // namespace zun
