#include "net/lan.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "net/identity.hpp"
#include "net/packets.hpp"
#include "net/utf8.hpp"
#include "sim/core/bytes.hpp"
#include "sim/world/world.hpp"

namespace zun {

namespace {

constexpr char kQueryMagic[4] = {'Z', 'U', 'N', 'Q'};
constexpr char kAnnounceMagic[4] = {'Z', 'U', 'N', 'A'};
constexpr auto kExpiry = std::chrono::seconds(3) + std::chrono::milliseconds(500);

bool has_magic(std::span<const uint8_t> d, const char (&magic)[4]) {
  return d.size() >= 4 && std::memcmp(d.data(), magic, 4) == 0;
}

std::optional<std::string> env_name(const char* var) {
  const char* v = std::getenv(var);
  if (v == nullptr || *v == '\0' || !is_valid_utf8(v)) return std::nullopt;
  return std::string(v);
}

}  // namespace

std::string host_display_name() {
  if (auto n = env_name("COMPUTERNAME")) return *n;
  if (auto n = env_name("HOSTNAME")) return *n;
  return "Host";
}

void encode_announce(const LanAnnounce& a, std::vector<uint8_t>& out) {
  out.assign(std::begin(kAnnounceMagic), std::end(kAnnounceMagic));
  ByteWriter w(out);
  w.u16(a.version);
  w.u64(a.identity);
  w.u16(a.game_port);
  w.u8(a.players);
  w.u8(a.max_players);
  w.u16(a.depth);
  // Never cut the name inside a character.
  size_t n = std::min(a.name.size(), kLanNameBytes);
  while (n > 0 && n < a.name.size() && (static_cast<uint8_t>(a.name[n]) & 0xC0) == 0x80) --n;
  w.u8(static_cast<uint8_t>(n));
  w.bytes(std::span(reinterpret_cast<const uint8_t*>(a.name.data()), n));
}

std::optional<LanAnnounce> decode_announce(std::span<const uint8_t> d) {
  if (d.size() < 21 || !has_magic(d, kAnnounceMagic)) return std::nullopt;
  const size_t n = d[20];
  if (d.size() < 21 + n) return std::nullopt;
  ByteReader r(d.data(), d.size(), 4);
  LanAnnounce a;
  a.version = *r.read_u16();
  a.identity = *r.read_u64();
  a.game_port = *r.read_u16();
  a.players = *r.read_u8();
  a.max_players = *r.read_u8();
  a.depth = *r.read_u16();
  a.name = utf8_lossy(std::string_view(reinterpret_cast<const char*>(d.data() + 21), n));
  return a;
}

bool LanGame::is_compatible() const {
  return announce.version == PROTOCOL_VERSION && announce.identity == protocol_identity();
}

std::optional<LanResponder> LanResponder::open(std::string host_name, uint16_t port, std::string* error) {
  auto s = UdpSocket::bind(SocketAddr::v4(0, 0, 0, 0, port), error);
  if (!s) return std::nullopt;
  LanResponder r;
  r.name_ = std::move(host_name);
  r.announce_.reserve(64);
  r.socket_ = std::move(*s);
  return r;
}

void LanResponder::poll(uint16_t game_port, const World& world) {
  uint8_t players = 0;
  for (const auto& p : world.players) players = static_cast<uint8_t>(players + (p.present ? 1 : 0));
  poll(game_port, players, world.floor);
}

void LanResponder::poll(uint16_t game_port, uint8_t players, uint32_t floor) {
  uint8_t buf[64];
  for (int i = 0; i < 16; ++i) {
    const RecvResult r = socket_.recv_from(buf);
    if (r.status == RecvStatus::WouldBlock) return;
    if (r.status == RecvStatus::Error) continue;
    if (!has_magic(std::span(buf, r.len), kQueryMagic)) continue;
    LanAnnounce a;
    a.name = name_;
    a.identity = protocol_identity();
    a.game_port = game_port;
    a.depth = static_cast<uint16_t>(std::min<uint32_t>(floor, 65535));
    a.version = PROTOCOL_VERSION;
    a.players = players;
    a.max_players = kLanMaxPlayers;
    encode_announce(a, announce_);
    socket_.send_to(announce_, r.from);
  }
}

std::vector<SocketAddr> LanBrowser::targets_for(const std::vector<SocketAddr>& local, uint16_t port) {
  std::vector<SocketAddr> t = {SocketAddr::v4(255, 255, 255, 255, port), SocketAddr::v4(127, 0, 0, 1, port)};
  for (const SocketAddr& l : local) {
    if (!l.is_v4()) continue;
    const uint8_t a = l.ip[0], b = l.ip[1], c = l.ip[2];
    std::optional<SocketAddr> derived;
    if (a == 127) {
      derived = SocketAddr::v4(a, b, c, l.ip[3], port);
    } else if (a == 10 || a == 100 || (a == 169 && b == 254) || (a == 172 && b >= 16 && b <= 31) ||
               (a == 192 && b == 168)) {
      derived = SocketAddr::v4(a, b, c, 255, port);
    }
    if (derived && std::find(t.begin(), t.end(), *derived) == t.end()) t.push_back(*derived);
  }
  return t;
}

std::optional<LanBrowser> LanBrowser::open(const std::vector<SocketAddr>& local, uint16_t port,
                                           std::string* error) {
  auto s = UdpSocket::bind(SocketAddr::v4(0, 0, 0, 0, 0), error);
  if (!s) return std::nullopt;
  if (!s->set_broadcast(true)) {
    if (error) *error = "cannot enable broadcast";
    return std::nullopt;
  }
  LanBrowser b;
  b.targets = targets_for(local, port);
  b.local_ = local;
  b.socket_ = std::move(*s);
  return b;
}

bool LanBrowser::poll(Instant now) {
  if (!last_query_ || (now >= *last_query_ && now - *last_query_ >= std::chrono::seconds(1))) {
    last_query_ = now;
    std::vector<uint8_t> q(kQueryMagic, kQueryMagic + 4);
    ByteWriter(q).u16(PROTOCOL_VERSION);
    for (const SocketAddr& t : targets) socket_.send_to(q, t);
  }
  bool changed = false;
  uint8_t buf[128];
  for (int i = 0; i < kLanMaxReceivesPerPoll; ++i) {
    const RecvResult r = socket_.recv_from(buf);
    if (r.status == RecvStatus::WouldBlock) break;
    if (r.status == RecvStatus::Error || r.truncated) continue;
    const auto a = decode_announce(std::span(buf, r.len));
    if (!a) continue;
    SocketAddr addr = r.from;
    if (addr.is_v4()) {
      for (const SocketAddr& l : local_) {
        if (l.is_v4() && std::memcmp(l.ip.data(), addr.ip.data(), 4) == 0) {
          addr = SocketAddr::v4(127, 0, 0, 1, 0);
          break;
        }
      }
    } else {
      addr.flowinfo = 0;
      addr.scope_id = 0;
    }
    addr.port = a->game_port;
    auto it = std::find_if(games_.begin(), games_.end(), [&](const LanGame& g) { return g.address == addr; });
    if (it == games_.end()) {
      if (games_.size() >= kLanMaxGames) continue;
      games_.push_back(LanGame{*a, now, addr});
      changed = true;
    } else {
      if (!(it->announce == *a)) changed = true;
      it->announce = *a;
      it->last_seen = now;
    }
  }
  const size_t before = games_.size();
  expire(now);
  return changed || games_.size() < before;
}

void LanBrowser::expire(Instant now) {
  std::erase_if(games_, [&](const LanGame& g) { return g.last_seen <= now && now - g.last_seen >= kExpiry; });
}

}  // namespace zun
