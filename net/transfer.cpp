/*
 * Sends single datagrams with traffic counting, and splits blobs into pieces on top of that. Both
 * chunk senders pass a lambda to one splitting loop, which hands over the total and offset that go
 * into each packet. Nothing here waits or resends, so a lost piece is not noticed.
 */
#include "net/transfer.hpp"

#include "net/packets.hpp"

namespace zun {

void send_counted(UdpSocket& socket, const SocketAddr& to, std::span<const uint8_t> bytes, TrafficCounters& c) {
  if (socket.send_to(bytes, to)) {
    c.bytes_out += bytes.size();
    c.packets_out += 1;
  }
}

namespace {

// A 2500-byte blob goes out at offsets 0, 1000 and 2000, each with total 2500. The test comes
// after the write, so an empty blob still sends one packet, with total 0.
template <typename Write>
void send_pieces(std::span<const uint8_t> blob, Write write) {
  const uint32_t total = static_cast<uint32_t>(blob.size());
  uint32_t offset = 0;
  do {
    write(total, offset, piece_at(blob, offset));
    offset += PIECE_BYTES;
  } while (offset < total);
}

}  // namespace

void send_upload_chunks(std::span<const uint8_t> blob, uint8_t slot, uint32_t token, UdpSocket& socket,
                        const SocketAddr& server, TrafficCounters& c) {
  send_pieces(blob, [&](uint32_t total, uint32_t offset, std::span<const uint8_t> piece) {
    send_counted(socket, server, write_character_chunk({slot, token}, total, offset, piece), c);
  });
}

void send_join_chunks(std::span<const uint8_t> blob, uint32_t join_tick, uint8_t joiner, UdpSocket& socket,
                      const SocketAddr& to, TrafficCounters& c) {
  send_pieces(blob, [&](uint32_t total, uint32_t offset, std::span<const uint8_t> piece) {
    send_counted(socket, to, write_join_blob_chunk(join_tick, joiner, total, offset, piece), c);
  });
}

}  // namespace zun
