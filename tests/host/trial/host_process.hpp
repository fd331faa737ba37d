#pragma once
// The real host program run as a child process on loopback, its standard output read without blocking.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zun::trial {

class HostProcess {
 public:
  // Starts the program on a free loopback port with --no-lan and waits for its "listening" line; a port
  // taken in the meantime by another test is retried with a new one. Nothing when it never listens.
  static std::optional<HostProcess> start(const std::vector<std::string>& extra_args, std::string* error);
  HostProcess(HostProcess&& o) noexcept;
  HostProcess& operator=(HostProcess&&) = delete;
  HostProcess(const HostProcess&) = delete;
  ~HostProcess();

  uint16_t port() const { return port_; }
  // Reads what the program printed so far; true while it still runs.
  bool poll();
  // Waits (bounded) for the program to end on its own; its exit status, or nothing on timeout.
  std::optional<int> wait(int timeout_ms);
  const std::string& output() const { return out_; }

 private:
  HostProcess() = default;
  void stop();

  pid_t pid_ = -1;
  int fd_ = -1;
  uint16_t port_ = 0;
  std::optional<int> status_;
  std::string out_;
};

// A free loopback UDP port, released again for the program to take.
uint16_t free_udp_port();

// The fields of the program's summary line.
struct HostSummaryLine {
  std::string json;
  uint64_t ticks = 0;
  uint64_t live_hash = 0;
  uint64_t replay_hash = 0;
  bool replay_match = false;
  uint64_t dropped_inputs = 0;
  uint64_t repeated_inputs = 0;
  double avg_ms = 0;
  double max_ms = 0;
  double p99_ms = 0;
};

// A small strict reader of one flat JSON object of numbers, strings and booleans: balanced braces, quoted
// keys, no blanks, every key of the summary present. Nothing when the line is not such an object.
std::optional<HostSummaryLine> parse_summary(const std::string& output);

// One peer part of a status line: "slot{} in {} out {} kbit/s q{}".
struct PeerRate {
  unsigned slot = 0;
  double in_kbit = 0;
  double out_kbit = 0;
};
// The peer parts of every status line, in order.
std::vector<std::vector<PeerRate>> parse_status_lines(const std::string& output);

}  // namespace zun::trial
