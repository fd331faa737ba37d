/*
 * Wraps a nonblocking UDP socket and converts between SocketAddr and the system's address
 * structures. Text is resolved to a list of addresses, bind_first takes the first that binds, and
 * the resulting UdpSocket owns the descriptor until it is closed, destroyed or moved from. A
 * descriptor of -1 marks a closed socket, and the operations test for it before any system call.
 */
#include "net/udp.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zun {

namespace {

// Returns the size of the structure for the chosen family, which bind and sendto need along with
// the pointer. The IP bytes are already in network order and are copied as they are; port and
// flowinfo are converted, while scope_id stays in host order.
socklen_t to_sockaddr(const SocketAddr& a, sockaddr_storage& ss) {
  std::memset(&ss, 0, sizeof ss);
  if (a.is_v4()) {
    auto* s = reinterpret_cast<sockaddr_in*>(&ss);
    s->sin_family = AF_INET;
    s->sin_port = htons(a.port);
    std::memcpy(&s->sin_addr, a.ip.data(), 4);
    return sizeof(sockaddr_in);
  }
  auto* s = reinterpret_cast<sockaddr_in6*>(&ss);
  s->sin6_family = AF_INET6;
  s->sin6_port = htons(a.port);
  s->sin6_flowinfo = htonl(a.flowinfo);
  s->sin6_scope_id = a.scope_id;
  std::memcpy(&s->sin6_addr, a.ip.data(), 16);
  return sizeof(sockaddr_in6);
}

// The inverse of to_sockaddr; a family other than IPv4 or IPv6 gives nullopt.
std::optional<SocketAddr> from_sockaddr(const sockaddr_storage& ss) {
  SocketAddr a;
  if (ss.ss_family == AF_INET) {
    const auto* s = reinterpret_cast<const sockaddr_in*>(&ss);
    a.family = SocketAddr::Family::V4;
    std::memcpy(a.ip.data(), &s->sin_addr, 4);
    a.port = ntohs(s->sin_port);
    return a;
  }
  if (ss.ss_family == AF_INET6) {
    const auto* s = reinterpret_cast<const sockaddr_in6*>(&ss);
    a.family = SocketAddr::Family::V6;
    std::memcpy(a.ip.data(), &s->sin6_addr, 16);
    a.port = ntohs(s->sin6_port);
    a.flowinfo = ntohl(s->sin6_flowinfo);
    a.scope_id = s->sin6_scope_id;
    return a;
  }
  return std::nullopt;
}

}  // namespace

SocketAddr SocketAddr::v4(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint16_t port) {
  SocketAddr s;
  s.ip = {a, b, c, d};
  s.port = port;
  return s;
}

// IPv4 compares just the first four bytes, the only ones that family uses. IPv6 includes scope_id
// because the same link-local address on two interfaces means two different hosts.
bool operator==(const SocketAddr& a, const SocketAddr& b) {
  if (a.family != b.family || a.port != b.port) return false;
  if (a.is_v4()) return std::memcmp(a.ip.data(), b.ip.data(), 4) == 0;
  return a.ip == b.ip && a.flowinfo == b.flowinfo && a.scope_id == b.scope_id;
}

std::string SocketAddr::ip_string() const {
  char buf[INET6_ADDRSTRLEN] = {};
  inet_ntop(is_v4() ? AF_INET : AF_INET6, ip.data(), buf, sizeof buf);
  return buf;
}

std::string SocketAddr::to_string() const {
  // The brackets keep the colons of an IPv6 address apart from the port, as in "[::1]:80", the
  // form resolve_addresses accepts.
  std::string s = is_v4() ? ip_string() : std::string("[").append(ip_string()).append("]");
  return s.append(":").append(std::to_string(port));
}

// On failure returns nullopt and, if error is not null, the reason. A successful lookup can still
// give an empty list when no result converts, so callers must check for both.
std::optional<std::vector<SocketAddr>> resolve_addresses(std::string_view text, std::string* error) {
  auto fail = [&](const char* why) -> std::optional<std::vector<SocketAddr>> {
    if (error) *error = why;
    return std::nullopt;
  };
  std::string host, port;
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    // In "[::1]:80" close is 4, so the host is the three characters from index 1 and the port
    // starts at index 6.
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':')
      return fail("invalid socket address");
    host = std::string(text.substr(1, close - 1));
    port = std::string(text.substr(close + 2));
  } else {
    // Splits at the last colon, so an unbracketed "::1:80" gives host "::1" and port "80".
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return fail("invalid socket address");
    host = std::string(text.substr(0, colon));
    port = std::string(text.substr(colon + 1));
  }
  if (host.empty()) return fail("invalid socket address");
  // The digit and length checks run before std::stoul, which would throw on empty or non-numeric
  // text. Five digits reach at most 99999, so the range test can't overflow.
  bool numeric = !port.empty() && port.size() <= 5;
  for (char c : port) numeric = numeric && c >= '0' && c <= '9';
  if (!numeric || std::stoul(port) > 65535) return fail("invalid port value");

  addrinfo hints{};
  // Without a socket type getaddrinfo may list the same address once per type.
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_family = AF_UNSPEC;
  addrinfo* res = nullptr;
  const int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &res);
  // EAI_SYSTEM means the real cause is in errno; other codes have their own texts.
  if (rc != 0) return fail(rc == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(rc));
  std::vector<SocketAddr> out;
  for (addrinfo* ai = res; ai != nullptr; ai = ai->ai_next) {
    sockaddr_storage ss{};
    if (ai->ai_addrlen > sizeof ss) continue;
    std::memcpy(&ss, ai->ai_addr, ai->ai_addrlen);
    if (auto a = from_sockaddr(ss)) out.push_back(*a);
  }
  freeaddrinfo(res);
  return out;
}

std::optional<SocketAddr> resolve_address(std::string_view text) {
  const auto all = resolve_addresses(text);
  if (!all || all->empty()) return std::nullopt;
  return all->front();
}

UdpSocket::~UdpSocket() { close(); }

// The source gives up its descriptor, so it is closed once only.
UdpSocket::UdpSocket(UdpSocket&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }

UdpSocket& UdpSocket::operator=(UdpSocket&& o) noexcept {
  // Without this test, self-assignment would close the socket and lose its descriptor.
  if (this != &o) {
    close();
    fd_ = o.fd_;
    o.fd_ = -1;
  }
  return *this;
}

// Can be called repeatedly, since the descriptor is reset to -1. The leading :: selects the system
// call instead of this method.
void UdpSocket::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::optional<UdpSocket> UdpSocket::bind(const SocketAddr& addr, std::string* error) {
  const int fd = ::socket(addr.is_v4() ? AF_INET : AF_INET6, SOCK_DGRAM, 0);
  // Reads errno before closing, because ::close may overwrite it.
  auto fail = [&](int fd_to_close) -> std::optional<UdpSocket> {
    if (error) *error = std::strerror(errno);
    if (fd_to_close >= 0) ::close(fd_to_close);
    return std::nullopt;
  };
  if (fd < 0) return fail(-1);
  sockaddr_storage ss;
  const socklen_t len = to_sockaddr(addr, ss);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&ss), len) != 0) return fail(fd);
  // Nonblocking mode lets a receive loop end with WouldBlock once the queue is empty, instead of
  // stalling its caller.
  const int flags = fcntl(fd, F_GETFL, 0);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return fail(fd);
  return UdpSocket(fd);
}

// Each failed attempt overwrites error, so after total failure it holds the last address's reason.
// After a success it may still hold an earlier one, so test the return value.
std::optional<UdpSocket> UdpSocket::bind_first(const std::vector<SocketAddr>& addrs, std::string* error) {
  if (addrs.empty() && error) *error = "could not resolve to any addresses";
  for (const SocketAddr& a : addrs)
    if (auto s = bind(a, error)) return s;
  return std::nullopt;
}

// The system refuses sends to a broadcast address until this option is on.
bool UdpSocket::set_broadcast(bool on) {
  const int v = on ? 1 : 0;
  return fd_ >= 0 && setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &v, sizeof v) == 0;
}

bool UdpSocket::send_to(std::span<const uint8_t> bytes, const SocketAddr& to) {
  if (fd_ < 0) return false;
  sockaddr_storage ss;
  const socklen_t len = to_sockaddr(to, ss);
  // With a nonblocking socket, a full send buffer also ends in false; the datagram is not kept for
  // later.
  const ssize_t n = ::sendto(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&ss), len);
  return n == static_cast<ssize_t>(bytes.size());
}

RecvResult UdpSocket::recv_from(std::span<uint8_t> buf) {
  RecvResult r;
  if (fd_ < 0) return r;
  sockaddr_storage ss{};
  socklen_t slen = sizeof ss;
  // MSG_TRUNC makes the call report the datagram's real length, so oversize datagrams can be dropped.
  const ssize_t n = ::recvfrom(fd_, buf.data(), buf.size(), MSG_TRUNC, reinterpret_cast<sockaddr*>(&ss), &slen);
  if (n < 0) {
    r.status = (errno == EAGAIN || errno == EWOULDBLOCK) ? RecvStatus::WouldBlock : RecvStatus::Error;
    return r;
  }
  auto from = from_sockaddr(ss);
  if (!from) return r;
  r.status = RecvStatus::Ok;
  r.from = *from;
  // With a 1500-byte buffer and a 2000-byte datagram, n is 2000, truncated is true and len is
  // 1500, so len never passes the buffer. An empty datagram is Ok with len 0.
  r.truncated = static_cast<size_t>(n) > buf.size();
  r.len = r.truncated ? buf.size() : static_cast<size_t>(n);
  return r;
}

// After binding to port 0, this gives the port the system picked.
std::optional<SocketAddr> UdpSocket::local_addr() const {
  if (fd_ < 0) return std::nullopt;
  sockaddr_storage ss{};
  socklen_t slen = sizeof ss;
  if (getsockname(fd_, reinterpret_cast<sockaddr*>(&ss), &slen) != 0) return std::nullopt;
  return from_sockaddr(ss);
}

}  // namespace zun
