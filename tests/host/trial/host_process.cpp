/*
 * Runs the host program as a child process and turns its printed text into values the tests can
 * check. start() spawns the child with a pipe on its output and polls until the listening line
 * appears. From then on poll() does the reading and reaping, and wait() repeats it up to a
 * deadline. Output gathers in one growing string, which parse_summary() and parse_status_lines()
 * read as plain text without touching the process. A stored exit status means the child has been
 * reaped, and its process id must not be signalled or waited for again.
 */
#include "host/trial/host_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <map>
#include <thread>

#include "net/udp.hpp"

extern char** environ;

namespace zun::trial {

namespace {

using namespace std::chrono_literals;

constexpr const char* kListening = "zun-host listening on udp ";

}  // namespace

// Binding to port 0 lets the system pick a free port. Another process can take it before the child
// binds, which is why start() retries. The result is 0 when the bind fails.
uint16_t free_udp_port() {
  auto s = UdpSocket::bind(SocketAddr::v4(127, 0, 0, 1, 0));
  return s ? s->local_addr()->port : 0;
}

HostProcess::HostProcess(HostProcess&& o) noexcept
    : pid_(o.pid_), fd_(o.fd_), port_(o.port_), status_(o.status_), out_(std::move(o.out_)) {
  // The source gives up the child and the pipe, otherwise its destructor would kill the process
  // and close the descriptor that the new object now owns.
  o.pid_ = -1;
  o.fd_ = -1;
}

HostProcess::~HostProcess() { stop(); }

void HostProcess::stop() {
  // With a status stored the child is already reaped and the system may have given its id to
  // another process, so no signal is sent.
  if (pid_ > 0 && !status_) {
    // Only the child this object started, by its id.
    kill(pid_, SIGKILL);
    int st = 0;
    // SIGKILL cannot be caught or ignored, so this blocking wait ends, and it leaves no zombie
    // behind.
    waitpid(pid_, &st, 0);
  }
  pid_ = -1;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

std::optional<HostProcess> HostProcess::start(const std::vector<std::string>& extra_args, std::string* error) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    const uint16_t port = free_udp_port();
    std::vector<std::string> args = {ZUN_HOST_BIN, "--bind", "127.0.0.1", "--no-lan", "--port", std::to_string(port)};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change or go away before the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int fds[2];
    // Close-on-exec keeps both original pipe ends out of the child. The duplicates made on
    // descriptors 1 and 2 do not inherit the flag and stay open there.
    if (pipe2(fds, O_CLOEXEC) != 0) break;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
    HostProcess h;
    const int rc = posix_spawn(&h.pid_, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent must drop its write end, or reading the pipe would never report end of file after
    // the child is gone.
    close(fds[1]);
    if (rc != 0) {
      close(fds[0]);
      // A failed spawn leaves the id unspecified, so it is reset before the destructor of h can
      // signal it.
      h.pid_ = -1;
      if (error) *error = "spawn failed";
      return std::nullopt;
    }
    h.fd_ = fds[0];
    // The read loop in poll() runs until nothing is left, so on a blocking pipe it would hang
    // while the child is quiet.
    fcntl(h.fd_, F_SETFL, fcntl(h.fd_, F_GETFL, 0) | O_NONBLOCK);
    h.port_ = port;
    const auto limit = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < limit) {
      // The result is kept until the output has been searched, because a child that has just ended
      // may still have left the awaited line.
      const bool running = h.poll();
      if (h.out_.find(kListening) != std::string::npos) return h;
      if (!running) break;
      std::this_thread::sleep_for(2ms);
    }
    if (error) *error = h.out_;
    // Leaving the loop body destroys h, which stops the child before the next attempt picks
    // another port.
    if (h.out_.find("bind") == std::string::npos) return std::nullopt;  // only a lost port race is retried
  }
  return std::nullopt;
}

bool HostProcess::poll() {
  char buf[4096];
  for (;;) {
    // Zero means end of file and -1 means nothing to read now or no pipe; both end the loop.
    const ssize_t n = fd_ >= 0 ? read(fd_, buf, sizeof buf) : -1;
    if (n > 0) {
      out_.append(buf, static_cast<size_t>(n));
      continue;
    }
    break;
  }
  if (status_) return false;
  int st = 0;
  // With WNOHANG the call returns 0 while the child still runs, so only a finished child matches
  // its own id.
  if (pid_ > 0 && waitpid(pid_, &st, WNOHANG) == pid_) {
    // Death by a signal is reported the way a shell does it: SIGKILL, number 9, gives 128 + 9 =
    // 137.
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    // Whatever it wrote last is still in the pipe.
    for (;;) {
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) break;
      out_.append(buf, static_cast<size_t>(n));
    }
    return false;
  }
  return pid_ > 0;
}

std::optional<int> HostProcess::wait(int timeout_ms) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // poll() runs before the deadline is checked, so a timeout of 0 still makes one full check and
  // can return a status.
  while (poll()) {
    if (std::chrono::steady_clock::now() >= limit) return std::nullopt;
    std::this_thread::sleep_for(5ms);
  }
  return status_;
}

namespace {

// Reads one flat JSON object; keys map to their value's text (strings keep their quotes).
std::optional<std::map<std::string, std::string>> flat_object(const std::string& s) {
  std::map<std::string, std::string> out;
  size_t i = 0;
  // The cursor i is shared by the helpers and the loop below. Past the end this is simply false,
  // so truncated text falls into the refusals.
  auto at = [&](char c) { return i < s.size() && s[i] == c; };
  auto string_token = [&]() -> std::optional<std::string> {
    if (!at('"')) return std::nullopt;
    const size_t end = s.find('"', i + 1);
    if (end == std::string::npos) return std::nullopt;
    std::string v = s.substr(i + 1, end - i - 1);
    // Escapes are refused, so the first quote found is sure to be the closing one.
    if (v.find('\\') != std::string::npos) return std::nullopt;
    i = end + 1;
    return v;
  };
  if (!at('{')) return std::nullopt;
  ++i;
  // An empty object passes here and is refused later by the key count in parse_summary().
  if (at('}')) return i + 1 == s.size() ? std::optional(out) : std::nullopt;
  for (;;) {
    const auto key = string_token();
    if (!key || !at(':')) return std::nullopt;
    ++i;
    std::string value;
    if (at('"')) {
      const auto v = string_token();
      if (!v) return std::nullopt;
      // The quotes stay on so that the checks below can tell the string "true" from the bare word
      // true.
      value = "\"" + *v + "\"";
    } else if (s.compare(i, 4, "true") == 0 || s.compare(i, 5, "false") == 0) {
      value = s[i] == 't' ? "true" : "false";
      i += value.size();
    } else {
      // A number is an optional minus, at least one digit and an optional fraction with at least
      // one digit. Exponents are not read: in 1e5 the cursor stops at the e, which is neither a
      // comma nor the closing brace.
      const size_t start = i;
      if (at('-')) ++i;
      size_t digits = 0;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
      if (at('.')) {
        ++i;
        size_t frac = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++frac;
        if (frac == 0) return std::nullopt;
      }
      if (digits == 0) return std::nullopt;
      value = s.substr(start, i - start);
    }
    if (!out.emplace(*key, value).second) return std::nullopt;  // a key twice
    if (at(',')) {
      ++i;
      continue;
    }
    // The brace must be the last character, so trailing text is refused.
    if (at('}') && i + 1 == s.size()) return out;
    return std::nullopt;
  }
}

// A quoted string of 16 lower-case hexadecimal digits.
bool is_hex16(const std::string& v) {
  // 18 is the 16 digits plus the two quotes.
  if (v.size() != 18 || v.front() != '"' || v.back() != '"') return false;
  for (size_t i = 1; i < 17; ++i)
    if (!((v[i] >= '0' && v[i] <= '9') || (v[i] >= 'a' && v[i] <= 'f'))) return false;
  return true;
}

// Relies on flat_object(), whose values are quoted strings, true, false or checked numbers; ruling
// out the first three leaves a number.
bool is_number(const std::string& v) { return !v.empty() && v.front() != '"' && v != "true" && v != "false"; }

}  // namespace

std::optional<HostSummaryLine> parse_summary(const std::string& output) {
  // The last summary in the output wins. The newline in the pattern ties the match to a line
  // start; the next line handles a summary at the very start of the output, where no newline
  // precedes it.
  size_t at = output.rfind("\nHOST ");
  at = at == std::string::npos ? (output.rfind("HOST ", 0) == 0 ? 0 : std::string::npos) : at + 1;
  if (at == std::string::npos) return std::nullopt;
  const size_t begin = at + 5, end = output.find('\n', begin);
  if (end == std::string::npos) return std::nullopt;  // the line is complete only with its newline
  HostSummaryLine out;
  out.json = output.substr(begin, end - begin);
  const auto obj = flat_object(out.json);
  if (!obj) return std::nullopt;
  static const char* const kKeys[] = {"ticks",           "live_hash",        "replay_hash",
                                      "replay_match",    "dropped_inputs",   "repeated_inputs",
                                      "avg_host_tick_ms", "max_host_tick_ms", "p99_host_tick_ms",
                                      "cpu_p99_host_tick_ms", "cpu_max_host_tick_ms"};
  // Equal size together with every key present means there are no extra keys either.
  if (obj->size() != std::size(kKeys)) return std::nullopt;
  for (const char* k : kKeys)
    if (!obj->count(k)) return std::nullopt;
  const auto& o = *obj;
  if (!is_hex16(o.at("live_hash")) || !is_hex16(o.at("replay_hash"))) return std::nullopt;
  const std::string& match = o.at("replay_match");
  if (match != "true" && match != "false") return std::nullopt;
  for (const char* k : kKeys) {
    const std::string key = k;
    if (key != "live_hash" && key != "replay_hash" && key != "replay_match" && !is_number(o.at(k))) return std::nullopt;
  }
  out.ticks = std::stoull(o.at("ticks"));
  // Skips the opening quote and takes the 16 digits, which is_hex16() has already checked.
  out.live_hash = std::stoull(o.at("live_hash").substr(1, 16), nullptr, 16);
  out.replay_hash = std::stoull(o.at("replay_hash").substr(1, 16), nullptr, 16);
  out.replay_match = match == "true";
  out.dropped_inputs = std::stoull(o.at("dropped_inputs"));
  out.repeated_inputs = std::stoull(o.at("repeated_inputs"));
  out.avg_ms = std::stod(o.at("avg_host_tick_ms"));
  out.max_ms = std::stod(o.at("max_host_tick_ms"));
  out.p99_ms = std::stod(o.at("p99_host_tick_ms"));
  return out;
}

std::vector<std::vector<PeerRate>> parse_status_lines(const std::string& output) {
  std::vector<std::vector<PeerRate>> lines;
  size_t pos = 0;
  while (pos < output.size()) {
    const size_t end = output.find('\n', pos);
    const std::string line = output.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? output.size() : end + 1;
    if (line.rfind("t=", 0) != 0) continue;
    std::vector<PeerRate> peers;
    // Text before the first separator holds the tick figures and is skipped; each later part runs
    // up to the next separator or the line end.
    size_t p = line.find(" | ");
    while (p != std::string::npos) {
      const size_t q = line.find(" | ", p + 3);
      const std::string part = line.substr(p + 3, q == std::string::npos ? std::string::npos : q - p - 3);
      PeerRate r;
      char tail[8] = {};
      // Four conversions are needed, so a part cut off before its unit is dropped, as is "no
      // players". The width 7 leaves room for the terminator in tail.
      if (std::sscanf(part.c_str(), "slot%u in %lf out %lf kbit/%7s", &r.slot, &r.in_kbit, &r.out_kbit, tail) == 4)
        peers.push_back(r);
      p = q;
    }
    lines.push_back(std::move(peers));
  }
  return lines;
}

}  // namespace zun::trial
