#pragma once
// A small UDP layer over POSIX sockets: addresses (IPv4 and IPv6), non-blocking sockets, broadcast.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zun {

struct SocketAddr {
  enum class Family : uint8_t { V4 = 0, V6 = 1 };
  Family family = Family::V4;
  std::array<uint8_t, 16> ip{};  // network order; IPv4 uses the first four bytes
  uint16_t port = 0;
  uint32_t flowinfo = 0;  // IPv6 only
  uint32_t scope_id = 0;  // IPv6 only

  static SocketAddr v4(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint16_t port);
  bool is_v4() const { return family == Family::V4; }
  // "a.b.c.d:port" or "[v6]:port".
  std::string to_string() const;
  // The IP alone, without the port.
  std::string ip_string() const;

  friend bool operator==(const SocketAddr& a, const SocketAddr& b);
};

// Every address that "host:port" or "[v6]:port" names, in the resolver's order (names go through the
// system resolver). Nothing, with the reason in `error`, when the text is malformed or the resolver fails;
// an empty list when it resolves to no IPv4 or IPv6 address.
std::optional<std::vector<SocketAddr>> resolve_addresses(std::string_view text, std::string* error = nullptr);
// The first of them, or nothing.
std::optional<SocketAddr> resolve_address(std::string_view text);

enum class RecvStatus : uint8_t { Ok, WouldBlock, Error };

struct RecvResult {
  RecvStatus status = RecvStatus::Error;
  size_t len = 0;        // bytes received (only with Ok)
  bool truncated = false;  // the datagram was larger than the buffer
  SocketAddr from{};
};

class UdpSocket {
 public:
  UdpSocket() = default;
  ~UdpSocket();
  UdpSocket(UdpSocket&& o) noexcept;
  UdpSocket& operator=(UdpSocket&& o) noexcept;
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  // Binds a non-blocking socket to the address; on failure `error` holds the system's message.
  static std::optional<UdpSocket> bind(const SocketAddr& addr, std::string* error = nullptr);
  // Binds to the first of the addresses that can be bound; the last bind error when none can, and
  // "could not resolve to any addresses" when the list is empty.
  static std::optional<UdpSocket> bind_first(const std::vector<SocketAddr>& addrs,
                                             std::string* error = nullptr);

  bool valid() const { return fd_ >= 0; }
  bool set_broadcast(bool on);
  // Sends one datagram; false on any failure (callers ignore send errors).
  bool send_to(std::span<const uint8_t> bytes, const SocketAddr& to);
  RecvResult recv_from(std::span<uint8_t> buf);
  std::optional<SocketAddr> local_addr() const;
  void close();
  // The descriptor, for tests that look at the kernel's queue; -1 when closed.
  int native_handle() const { return fd_; }

 private:
  explicit UdpSocket(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace zun
