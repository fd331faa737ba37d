/*
 * Runs a dedicated game host from the command line until it is stopped or its time is up. The
 * options fill a world configuration, a server is bound with it, and a paced loop then ticks that
 * server at a fixed period. Each tick is timed; the totals feed a status line about every five
 * seconds. A timed run leaves the loop, compares the live world with its replay and prints a
 * summary, while an untimed one never leaves it.
 */
#include "host/host.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "host/options.hpp"
#include "host/report.hpp"
#include "net/lan.hpp"
#include "net/server.hpp"
#include "sim/core/check.hpp"

namespace zun {

namespace {

// Whole seconds are cut, not rounded, so 1.9 s gives 1; a negative span gives 0 rather than a huge
// unsigned value.
uint64_t whole_seconds(Nanos d) { return d.count() < 0 ? 0 : static_cast<uint64_t>(d.count() / 1'000'000'000); }

void print(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  // Output to a pipe or file is buffered in blocks, so without the flush the lines would show up
  // late.
  std::fflush(stdout);
}

}  // namespace

int run_host(const std::vector<std::string>& args) {
  const HostOptions o = read_host_options(args);
  if (const auto error = host_options_error(o)) {
    std::fprintf(stderr, "zun-host: %s\n", error->c_str());
    // Bad options exit with 2 and a failed bind with 1, so a caller can tell them apart.
    return 2;
  }
  SimConfig config;
  config.obstacles = 40;
  config.mob_count = o.mobs;
  config.seed = o.seed;
  config.width_px = 2048;
  config.height_px = 2048;
  config.start_depth = o.start_depth;
  config.debug_boons = o.debug_boons;
  config.debug_loot = o.debug_loot;
  config.open_field = 0;

  std::string error;
  auto server = NetServer::bind(o.bind + ":" + std::to_string(o.port), config, &error);
  if (!server) {
    print_fatal(("bind: " + error).c_str());
    return 1;
  }
  if (!arg_flag(args, "--no-lan") && server->enable_lan(host_display_name()))
    print("listed on the LAN (discovery on udp " + std::to_string(LAN_PORT) + ")\n");
  char line[160];
  std::snprintf(line, sizeof line, "zun-host listening on udp %u, mobs=%llu seed=%llu\n", unsigned{o.port},
                static_cast<unsigned long long>(server->world().config.mob_count),
                static_cast<unsigned long long>(server->world().config.seed));
  print(line);

  const Instant start = Clock::now();
  Instant deadline = start;
  Instant last_status = start;
  // Per-tick samples feed only the timed run's p99, so an untimed host keeps none and cannot grow.
  const bool timed = o.seconds != 0;
  std::vector<uint32_t> samples;
  uint64_t total_us = 0, max_us = 0, ticks = 0;

  for (;;) {
    const Instant now = Clock::now();
    // The clock is read again after the sleep, so a tick never starts before its deadline.
    if (now < deadline) {
      std::this_thread::sleep_until(deadline);
      continue;
    }
    // The deadline moves by one period from its old value, not from now. After a slow tick the
    // next ones run without sleep until the schedule is met again.
    deadline += Nanos(kTickPeriodNs);
    const Instant t0 = Clock::now();
    server->tick(t0);
    const Instant t1 = Clock::now();
    const int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(t1 - t0).count();
    const uint64_t d = us < 0 ? 0 : static_cast<uint64_t>(us);
    if (timed) samples.push_back(static_cast<uint32_t>(std::min<uint64_t>(d, UINT32_MAX)));
    total_us += d;
    max_us = std::max(max_us, d);
    ticks += 1;
    if (t0 - last_status >= std::chrono::seconds(5)) {
      const World& w = server->world();
      print(status_line(whole_seconds(Clock::now() - start), w.tick, alive_mob_count(w), w.kill_count,
                        static_cast<double>(total_us) / static_cast<double>(ticks) / 1000.0,
                        static_cast<double>(max_us) / 1000.0, server->peer_stats()));
      last_status = t0;
    }
    // Tested after a tick, so even the shortest timed run has one tick and one sample.
    if (timed && whole_seconds(Clock::now() - start) >= o.seconds) break;
  }

  const auto [live, replay] = server->replay_check();
  HostSummary s;
  s.ticks = server->world().tick;
  s.live_hash = live;
  s.replay_hash = replay;
  s.dropped_inputs = server->dropped_inputs();
  s.repeated_inputs = server->repeated_inputs();
  s.avg_ms = static_cast<double>(total_us) / static_cast<double>(std::max<uint64_t>(ticks, 1)) / 1000.0;
  s.max_ms = static_cast<double>(max_us) / 1000.0;
  s.p99_ms = p99_ms(std::move(samples));
  print(summary_line(s));
  return 0;
}

}  // namespace zun
