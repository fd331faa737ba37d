#include "host/trial/trial.hpp"

#include <array>
#include <thread>

#include "net/identity.hpp"
#include "sim/character/blob.hpp"
#include "sim/tick/tick.hpp"

namespace zun::trial {

namespace {

using namespace std::chrono_literals;

// Eight headings of a closed walk; 40 inputs each.
constexpr std::array<std::array<int8_t, 2>, 8> kHeadings = {{
    {127, 0}, {90, 90}, {0, 127}, {-90, 90}, {-127, 0}, {-90, -90}, {0, -127}, {90, -90},
}};

// Between client ticks the proxy and the host's output are served at this step, so a delayed datagram
// leaves the proxy close to its due time.
constexpr auto kPumpStep = 1ms;

}  // namespace

PlayerInput scripted_input(size_t who, uint32_t n) {
  const size_t leg = (n / 40 + who) % kHeadings.size();
  PlayerInput in;
  in.move_x = kHeadings[leg][0];
  in.move_y = kHeadings[leg][1];
  const size_t aim = (leg + who) % kHeadings.size();
  in.aim_x = kHeadings[aim][0];
  in.aim_y = kHeadings[aim][1];
  if ((n + 7 * who) % 24 < 12) in.buttons = static_cast<uint16_t>(in.buttons | BTN_FIRE);
  if ((n + 11 * who) % 97 == 0) in.buttons = static_cast<uint16_t>(in.buttons | BTN_DODGE);
  return in;
}

uint32_t trial_character_kills(size_t who) { return 1000 * static_cast<uint32_t>(who + 1); }

std::vector<uint8_t> trial_character(size_t who) {
  // A new character with a bag and stash of items (a blob of several hundred bytes); its kills and gold
  // mark it as this client's.
  SimConfig c;
  c.obstacles = 40;
  c.mob_count = 10;
  c.seed = 7 + who;
  c.debug_loot = static_cast<uint8_t>(20 + 10 * (who % 5));
  c.width_px = 2048;
  c.height_px = 2048;
  World w = create(c);
  const size_t p = who % 6;
  TickInput in;
  in.presence = static_cast<uint8_t>(1u << p);
  step(w, in);
  w.players[p].kills = trial_character_kills(who);
  w.players[p].gold = 50 * static_cast<uint32_t>(who + 1);
  return character_blob(w, static_cast<uint8_t>(p));
}

std::optional<Trial> Trial::start(const Options& o, std::string* error) {
  // The clients' first hello needs the protocol identity; its fingerprint is taken before the clock runs.
  (void)protocol_identity();
  auto h = HostProcess::start({"--mobs", std::to_string(o.mobs), "--seconds", std::to_string(o.seconds),
                               "--start-depth", std::to_string(o.start_depth)},
                              error);
  if (!h) return std::nullopt;
  auto p = Proxy::open(SocketAddr::v4(127, 0, 0, 1, h->port()), o.proxy_seed);
  if (!p) {
    if (error) *error = "proxy";
    return std::nullopt;
  }
  Trial t(std::move(*p), std::move(*h));
  t.options_ = o;
  t.start_ = Clock::now();
  t.next_tick_ = t.start_;
  return t;
}

size_t Trial::add_client() {
  const size_t i = clients.size();
  clients.push_back({});
  clients[i].token = 0x7E57'0000'0000'0000ull + i + 1;
  restart(i);
  return i;
}

void Trial::kill(size_t i) { clients.at(i).net.reset(); }

void Trial::restart(size_t i) {
  TrialClient& c = clients.at(i);
  nonce_seq_ += 1;
  auto net = NetClient::connect(proxy.address(), time_pid_seed() ^ (nonce_seq_ * 0x9E3779B1u), c.token);
  if (!net) return;
  net->set_upload_character(trial_character(i));
  c.port = net->socket().local_addr()->port;
  c.net = std::move(net);
}

double Trial::elapsed(Instant now) const { return std::chrono::duration<double>(now - start_).count(); }

Instant Trial::at(double seconds) const {
  return start_ + std::chrono::duration_cast<Nanos>(std::chrono::duration<double>(seconds));
}

void Trial::tick_clients(Instant now) {
  for (size_t i = 0; i < clients.size(); ++i) {
    TrialClient& c = clients[i];
    if (!c.net) continue;
    c.net->tick(scripted_input(i, c.net->next_input_tick).pack(), now);
    if (!c.first_slot && c.net->phase == ClientPhase::Running) c.first_slot = c.net->slot;
  }
}

void Trial::pump(Instant until) {
  for (;;) {
    Instant now = Clock::now();
    proxy.poll(now);
    if (!exit_status && !host.poll()) exit_status = host.wait(0);
    if (now >= next_tick_) {
      tick_clients(now);
      // A fixed schedule like the host's: late ticks run back to back.
      next_tick_ += kTickPeriod;
      now = Clock::now();
      proxy.poll(now);
    }
    if (now >= until) return;
    std::this_thread::sleep_for(kPumpStep);
  }
}

void Trial::run_until(double seconds) { pump(at(seconds)); }

void Trial::run_for(double seconds) { pump(Clock::now() + std::chrono::duration_cast<Nanos>(std::chrono::duration<double>(seconds))); }

bool Trial::run_until(const std::function<bool()>& done, double limit) {
  const double end = now_s() + limit;
  while (!done()) {
    if (now_s() >= end) return false;
    run_for(0.01);
  }
  return true;
}

bool Trial::await_running(double limit) {
  return run_until(
      [&] {
        for (const TrialClient& c : clients)
          if (c.net && c.net->phase != ClientPhase::Running && c.net->phase != ClientPhase::HostFull) return false;
        return true;
      },
      limit);
}

bool Trial::finish() {
  const double limit = static_cast<double>(options_.seconds) + 30.0;
  while (!exit_status && elapsed(Clock::now()) < limit) run_for(0.05);
  if (!exit_status) return false;
  // The last frames are on their way: run until every client that plays has stepped to the host's last
  // tick (a client that never gets there is judged by the caller).
  const auto summary = parse_summary(host.output());
  if (!summary) return true;
  run_until(
      [&] {
        for (const TrialClient& c : clients) {
          if (!c.net || c.net->phase == ClientPhase::HostFull) continue;
          if (!c.net->world || c.net->world->tick < summary->ticks) return false;
        }
        return true;
      },
      kLastFramesLimit);
  return true;
}

}  // namespace zun::trial
