#pragma once
// Sending datagrams with traffic counts, and whole blobs in 1000-byte pieces.
#include <cstdint>
#include <span>

#include "net/udp.hpp"

namespace zun {

struct TrafficCounters {
  uint64_t bytes_out = 0;
  uint64_t packets_out = 0;
  uint64_t bytes_in = 0;
  uint64_t packets_in = 0;
};

// One datagram; a success is counted, a failure changes nothing and is not reported.
void send_counted(UdpSocket& socket, const SocketAddr& to, std::span<const uint8_t> bytes, TrafficCounters& c);

// A client's character blob as CharacterChunk packets, piece by piece from offset 0.
void send_upload_chunks(std::span<const uint8_t> blob, uint8_t slot, uint32_t token, UdpSocket& socket,
                        const SocketAddr& server, TrafficCounters& c);
// A joiner's blob as JoinBlobChunk packets to one recipient.
void send_join_chunks(std::span<const uint8_t> blob, uint32_t join_tick, uint8_t joiner, UdpSocket& socket,
                      const SocketAddr& to, TrafficCounters& c);

}  // namespace zun
