#pragma once
// One network trial: the real host program, the impairment proxy in front of it, and headless clients
// with scripted inputs, all driven from one loop at the host's pace.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/trial/host_process.hpp"
#include "host/trial/proxy.hpp"
#include "net/client.hpp"

namespace zun::trial {

// Sanitizer builds run the same trials with a lighter world.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

inline constexpr Nanos kTickPeriod{33'333'000};

// The scripted input of client `who` for its input number `n`: walking a closed octagon (so players stay
// near the start), aiming ahead, firing in bursts and dodging now and then.
PlayerInput scripted_input(size_t who, uint32_t n);

// The saved character client `who` brings, and the kill count that marks it.
std::vector<uint8_t> trial_character(size_t who);
uint32_t trial_character_kills(size_t who);

struct TrialClient {
  std::optional<NetClient> net;
  uint64_t token = 0;
  uint16_t port = 0;  // its local port: the proxy knows it by this
  std::optional<uint64_t> first_slot;
};

class Trial {
 public:
  struct Options {
    uint64_t mobs = 300;
    uint64_t seconds = 20;  // the host's --seconds
    uint64_t proxy_seed = 1;
    uint32_t start_depth = 1;  // a dungeon floor, so the players meet monsters
  };

  // Host and proxy; nothing (and the reason) when the program never listens.
  static std::optional<Trial> start(const Options& o, std::string* error);

  // A client connected through the proxy with its own net token; its index.
  size_t add_client();
  // Drops the client as a crash would (nothing is sent); `restart` connects again with the same token.
  void kill(size_t i);
  void restart(size_t i);

  // Seconds since the host began listening.
  double elapsed(Instant now) const;
  Instant at(double seconds) const;
  // Ticks every client at the host's pace until `seconds` after the start, polling proxy and host between
  // ticks.
  void run_until(double seconds);
  void run_for(double seconds);
  // Runs until `done` holds, for at most `limit` seconds; whether it came to hold.
  bool run_until(const std::function<bool()>& done, double limit);
  // Runs until every client that was not refused is running (at most `limit` seconds).
  bool await_running(double limit);
  double now_s() const { return elapsed(Clock::now()); }
  // Runs until the host has printed its summary and ended, then until the clients have stepped the last
  // frames (at most kLastFramesLimit seconds). False when the host did not end in time.
  bool finish();
  static constexpr double kLastFramesLimit = 10.0;

  Proxy proxy;
  HostProcess host;
  std::vector<TrialClient> clients;
  std::optional<int> exit_status;

 private:
  Trial(Proxy p, HostProcess h) : proxy(std::move(p)), host(std::move(h)) {}
  void tick_clients(Instant now);
  void pump(Instant until);

  Options options_{};
  Instant start_{};
  Instant next_tick_{};
  uint32_t nonce_seq_ = 0;
};

}  // namespace zun::trial
