/*
 * Forwards datagrams between clients and the host while damaging the traffic on purpose. poll()
 * drains the sockets, and admit() applies blackout, corruption, loss and duplication in that
 * order. Surviving copies go through schedule() into a queue sorted by due time, which deliver()
 * empties up to the given instant. Time comes only from the caller, so a test can choose it
 * exactly.
 */
#include "host/trial/proxy.hpp"

#include <algorithm>

#include "net/packets.hpp"

namespace zun::trial {

namespace {

// Limits the reads per socket in one poll, so steady traffic cannot keep poll() from reaching
// deliver().
constexpr int kMaxReceivesPerPoll = 4096;

}  // namespace

std::optional<Proxy> Proxy::open(const SocketAddr& host, uint64_t seed) {
  auto s = UdpSocket::bind(SocketAddr::v4(127, 0, 0, 1, 0));
  if (!s) return std::nullopt;
  const auto local = s->local_addr();
  if (!local) return std::nullopt;
  Proxy p;
  p.listen_ = std::move(*s);
  p.port_ = local->port;
  p.host_ = host;
  p.buf_.resize(kRecvBufferBytes);
  p.rng_.seed(seed);
  return p;
}

// Peers are only appended, so an index stays valid. Queued datagrams hold the index because growth
// of the vector moves the elements.
std::optional<size_t> Proxy::peer_for(const SocketAddr& client) {
  for (size_t i = 0; i < peers_.size(); ++i)
    if (peers_[i].client == client) return i;
  if (peers_.size() >= kMaxClients) return std::nullopt;
  auto up = UdpSocket::bind(SocketAddr::v4(127, 0, 0, 1, 0));
  if (!up) return std::nullopt;
  peers_.push_back({client, std::move(*up), {}, {}});
  return peers_.size() - 1;
}

bool Proxy::blacked_out(uint16_t client_port, Dir d, Instant now) const {
  const auto it = blackouts_.find(client_port);
  if (it == blackouts_.end()) return false;
  return std::any_of(it->second.begin(), it->second.end(), [&](const Blackout& b) {
    return now >= b.from && now < b.to && (d == Dir::Up ? b.up : b.down);
  });
}

void Proxy::schedule(size_t peer, Dir d, const std::vector<uint8_t>& bytes, Instant now, uint64_t seq) {
  DirStats& st = stats_[static_cast<size_t>(d)];
  if (queue_.size() >= kMaxQueued) {
    st.overflow += 1;
    return;
  }
  const Impairment& imp = imp_[static_cast<size_t>(d)];
  // Both ends are capped at kMaxDelay. For 20 to 100 ms the wait is 20 ms plus a draw from 0 to 80
  // ms; a maximum not above the minimum gives the minimum without a draw.
  Nanos delay = std::min(imp.delay_min, kMaxDelay);
  const Nanos top = std::min(imp.delay_max, kMaxDelay);
  if (top > delay) delay += Nanos(std::uniform_int_distribution<int64_t>(0, (top - delay).count())(rng_));
  queue_.emplace(now + delay, Pending{now + delay, seq, peer, d, bytes});
}

void Proxy::admit(size_t peer, Dir d, std::span<const uint8_t> bytes, Instant now) {
  const size_t di = static_cast<size_t>(d);
  DirStats& st = stats_[di];
  st.received += 1;
  Peer& p = peers_[peer];
  // The window is tested at arrival, so a datagram already queued is still delivered during a
  // blackout.
  if (blacked_out(p.client.port, d, now)) {
    st.blacked += 1;
    return;
  }
  std::vector<uint8_t> data(bytes.begin(), bytes.end());
  if (d == Dir::Down) {
    const auto c = corrupters_.find(p.client.port);
    if (c != corrupters_.end() && c->second) c->second(data);
  }
  const Impairment& imp = imp_[di];
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  if (imp.loss > 0 && chance(rng_) < imp.loss) {
    st.lost += 1;
    return;
  }
  // Lost datagrams use no number, and both copies of a duplicate share one.
  const uint64_t seq = p.next_seq[di]++;
  schedule(peer, d, data, now, seq);
  if (imp.duplicate > 0 && chance(rng_) < imp.duplicate) {
    st.duplicated += 1;
    schedule(peer, d, data, now, seq);
  }
}

void Proxy::deliver(Instant now) {
  // Equal due times keep their insertion order in a multimap, so traffic without delay is not
  // reordered.
  while (!queue_.empty() && queue_.begin()->first <= now) {
    const Pending pk = std::move(queue_.begin()->second);
    queue_.erase(queue_.begin());
    Peer& p = peers_[pk.peer];
    const size_t di = static_cast<size_t>(pk.dir);
    DirStats& st = stats_[di];
    const bool sent = pk.dir == Dir::Up ? p.upstream.send_to(pk.bytes, host_) : listen_.send_to(pk.bytes, p.client);
    if (!sent) continue;
    st.delivered += 1;
    // After number 5 the mark is 6. Number 3 then gives 4 < 6 and counts as reordered, while a
    // second copy of 5 gives 6 < 6 and does not.
    if (pk.seq + 1 < p.delivered_seq[di]) st.reordered += 1;
    p.delivered_seq[di] = std::max(p.delivered_seq[di], pk.seq + 1);
  }
}

void Proxy::poll(Instant now) {
  for (int i = 0; i < kMaxReceivesPerPoll; ++i) {
    const RecvResult r = listen_.recv_from(buf_);
    if (r.status == RecvStatus::WouldBlock) break;
    if (r.status != RecvStatus::Ok || r.truncated) continue;
    if (const auto peer = peer_for(r.from)) admit(*peer, Dir::Up, std::span(buf_.data(), r.len), now);
  }
  for (size_t peer = 0; peer < peers_.size(); ++peer) {
    for (int i = 0; i < kMaxReceivesPerPoll; ++i) {
      const RecvResult r = peers_[peer].upstream.recv_from(buf_);
      if (r.status == RecvStatus::WouldBlock) break;
      // Only datagrams from the host's address go on to the client; others are dropped before any
      // counter changes.
      if (r.status != RecvStatus::Ok || r.truncated || !(r.from == host_)) continue;
      admit(peer, Dir::Down, std::span(buf_.data(), r.len), now);
    }
  }
  deliver(now);
}

}  // namespace zun::trial
