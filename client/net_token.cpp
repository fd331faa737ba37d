/*
 * Gives the client a 64-bit token that outlives the process, stored as hexadecimal text. The
 * directory yields a file path, the file is read whole and parsed, and a value that parses is
 * returned as it stands. Any other outcome falls back to the process seed with bit 0 set, which is
 * then written for the next run. File errors are not reported: the caller gets a token either way.
 */
#include "client/net_token.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "binding/object.hpp"
#include "net/client.hpp"
#include "net/utf8.hpp"

namespace zun {

uint64_t process_seed() {
  static std::once_flag once;
  static uint64_t seed = 0;
  std::call_once(once, [] {
    const uint64_t hi = time_pid_seed();
    const uint32_t lo = time_pid_seed();
    // Rotates the second sample left by 7 bits, so two equal samples do not simply repeat in both
    // halves: 0x80000001 becomes 0x000000C0.
    seed = hi << 32 | uint32_t(lo << 7 | lo >> 25);
  });
  return seed;
}

std::optional<uint64_t> parse_net_token(std::string_view text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // White space alone or a lone "+" ends here as no token, not as 0.
  if (text.empty()) return std::nullopt;
  uint64_t v = 0;
  for (char c : text) {
    unsigned d;
    if (c >= '0' && c <= '9') d = unsigned(c - '0');
    else if (c >= 'a' && c <= 'f') d = unsigned(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') d = unsigned(c - 'A' + 10);
    else return std::nullopt;
    // Tests the value, not the digit count, so extra leading zeros still parse.
    if (v >> 60) return std::nullopt;  // another digit would leave 64 bits
    v = v << 4 | d;
  }
  return v;
}

namespace {

// The whole file, or nothing when it cannot be opened or read (a directory, a permission, an I/O error).
std::optional<std::string> read_whole(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buf[4096];
  for (;;) {
    // A read may return fewer bytes than asked, so only 0 ends the file; an interrupted call is
    // repeated.
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      text.append(buf, size_t(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      ::close(fd);
      return std::nullopt;
    }
  }
  ::close(fd);
  return text;
}

}  // namespace

std::optional<std::string> net_token_path(const std::string& dir) {
  if (dir.empty()) return std::nullopt;
  return dir + "/net_token";
}

uint64_t read_or_make_net_token(const std::string& dir) {
  // The seed is fixed per process, so repeated calls agree even when nothing could be saved.
  const uint64_t fallback = process_seed() | 1;
  const std::optional<std::string> path = net_token_path(dir);
  if (!path) return fallback;
  if (std::optional<std::string> text = read_whole(*path); text && is_valid_utf8(*text))
    if (std::optional<uint64_t> v = parse_net_token(*text)) return *v;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(fallback));
  // A new file is its owner's alone; an existing one keeps its mode.
  const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd >= 0) {
    // Leaves out the terminator that snprintf put in the 17th byte.
    const ssize_t n = ::write(fd, hex, 16);
    (void)n;
    ::close(fd);
  }
  return fallback;
}

uint64_t read_or_make_net_token() {
  return read_or_make_net_token(zx::OS::get_singleton()->get_user_data_dir().utf8());
}

}  // namespace zun
