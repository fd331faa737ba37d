/*
 * Turns the host's counters and timings into console text. One status line joins the time, tick
 * and monster figures with a part for each connected peer, and the summary is a single line of
 * JSON behind the word HOST. The functions only build strings; the caller prints them.
 */
#include "host/report.hpp"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace zun {

namespace {

double kbit_per_s(uint64_t bytes, uint64_t packets, double s) {
  // For example, 1000 bytes in 10 packets count as 1280 bytes, which over one second is 10.24
  // kbit/s.
  const uint64_t total = bytes + 28 * packets;
  return static_cast<double>(total) * 8.0 / 1000.0 / s;
}

}  // namespace

std::string peer_status_text(const PeerStats& p) {
  // The floor keeps a peer that has just connected from causing a division by zero.
  const double s = std::max(p.seconds_connected, 0.001);
  char buf[128];
  std::snprintf(buf, sizeof buf, "slot%" PRIu64 " in %.1f out %.1f kbit/s q%" PRIu64, p.slot,
                kbit_per_s(p.bytes_in, p.packets_in, s), kbit_per_s(p.bytes_out, p.packets_out, s), p.queue_length);
  return buf;
}

std::string status_line(uint64_t seconds, uint32_t tick, uint64_t alive, uint64_t kills, double avg_ms,
                        double max_ms, const std::vector<PeerStats>& peers) {
  std::string parts;
  for (const PeerStats& p : peers) {
    if (!parts.empty()) parts += " | ";
    parts += peer_status_text(p);
  }
  if (parts.empty()) parts = "no players";
  char buf[256];
  std::snprintf(buf, sizeof buf, "t=%4" PRIu64 "s tick=%u alive=%" PRIu64 " kills=%" PRIu64
                " host_tick avg %.2f ms max %.2f ms | ", seconds, tick, alive, kills, avg_ms, max_ms);
  // The peer parts are joined as a string outside the fixed buffer, so many players cannot cut the
  // line short.
  return std::string(buf) + parts + "\n";
}

// Takes its own copy because the sort changes the order.
double p99_ms(std::vector<uint32_t> samples) {
  // Must come before the index, where size() - 1 would wrap around.
  if (samples.empty()) return 0.0;
  std::sort(samples.begin(), samples.end());
  // (n - 1) * 0.99 rounded half away from zero, in integers: (99 (n - 1) + 50) / 100.
  const uint64_t idx = (99 * (static_cast<uint64_t>(samples.size()) - 1) + 50) / 100;
  // With 100 samples the index is 9851 / 100 = 98, the second largest; with one sample it is 0.
  // Samples are microseconds.
  return samples[idx] / 1000.0;
}

std::string summary_line(const HostSummary& s) {
  char buf[512];
  std::snprintf(buf, sizeof buf,
                "HOST {\"ticks\":%u,\"live_hash\":\"%016" PRIx64 "\",\"replay_hash\":\"%016" PRIx64
                "\",\"replay_match\":%s,\"dropped_inputs\":%" PRIu64 ",\"repeated_inputs\":%" PRIu64
                ",\"avg_host_tick_ms\":%.3f,\"max_host_tick_ms\":%.3f,\"p99_host_tick_ms\":%.3f,"
                "\"cpu_p99_host_tick_ms\":0.000,\"cpu_max_host_tick_ms\":0.000}\n",
                s.ticks, s.live_hash, s.replay_hash, s.live_hash == s.replay_hash ? "true" : "false",
                s.dropped_inputs, s.repeated_inputs, s.avg_ms, s.max_ms, s.p99_ms);
  return buf;
}

}  // namespace zun
