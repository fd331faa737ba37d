#pragma once
// The host's console lines: the status line with one part per peer, and the final summary.
#include <cstdint>
#include <string>
#include <vector>

#include "net/server.hpp"

namespace zun {

inline constexpr uint64_t kTickPeriodNs = 33'333'000;

// "slot{} in {:.1} out {:.1} kbit/s q{}", every datagram charged 28 bytes on top of its payload.
std::string peer_status_text(const PeerStats& p);
std::string status_line(uint64_t seconds, uint32_t tick, uint64_t alive, uint64_t kills, double avg_ms,
                        double max_ms, const std::vector<PeerStats>& peers);
// The sample at index (n - 1) * 0.99 rounded half away from zero, in milliseconds; 0 without samples.
double p99_ms(std::vector<uint32_t> samples);

struct HostSummary {
  uint32_t ticks = 0;
  uint64_t live_hash = 0;
  uint64_t replay_hash = 0;
  uint64_t dropped_inputs = 0;
  uint64_t repeated_inputs = 0;
  double avg_ms = 0;
  double max_ms = 0;
  double p99_ms = 0;
};
std::string summary_line(const HostSummary& s);

}  // namespace zun
