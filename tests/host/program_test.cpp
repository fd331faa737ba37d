// The real program, run as a process.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "net/udp.hpp"

namespace zun {
namespace {

struct ProgramRun {
  std::string out;
  int status = -1;
};

// Runs the program; `streams` redirects its output (both streams by default).
ProgramRun run(const std::string& args, const std::string& streams = "2>&1") {
  ProgramRun r;
  const std::string cmd = std::string(ZUN_HOST_BIN) + " " + args + " " + streams;
  FILE* f = popen(cmd.c_str(), "r");
  if (!f) return r;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), f)) > 0) r.out.append(buf.data(), n);
  r.status = pclose(f);
  return r;
}

// A free loopback port, released again for the program to take.
uint16_t free_port() {
  auto s = UdpSocket::bind(SocketAddr::v4(127, 0, 0, 1, 0));
  return s ? s->local_addr()->port : 0;
}

TEST(HostProgram, TimedRunPrintsNoStatusAndASummary) {
  const uint16_t port = free_port();
  const ProgramRun r = run("--seconds 3 --no-lan --bind 127.0.0.1 --mobs 500 --port " + std::to_string(port));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("zun-host listening on udp " + std::to_string(port) + ", mobs=500 seed=1\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("t="), std::string::npos) << r.out;  // the first status line comes at 5 s
  EXPECT_EQ(r.out.find("listed on the LAN"), std::string::npos);
  const size_t h = r.out.find("HOST {\"ticks\":");
  ASSERT_NE(h, std::string::npos) << r.out;
  const unsigned ticks = static_cast<unsigned>(std::stoul(r.out.substr(h + 14)));
  EXPECT_GE(ticks, 85u);
  EXPECT_LE(ticks, 95u);
  EXPECT_NE(r.out.find("\"replay_match\":true"), std::string::npos) << r.out;
}

TEST(HostProgram, FailedBindIsAFatalErrorNamingItsPlace) {
  auto taken = UdpSocket::bind(SocketAddr::v4(127, 0, 0, 1, 0));
  ASSERT_TRUE(taken);
  const std::string args =
      "--seconds 1 --no-lan --bind 127.0.0.1 --port " + std::to_string(taken->local_addr()->port);
  const ProgramRun r = run(args, "2>&1 >/dev/null");  // standard error only
  ASSERT_TRUE(WIFEXITED(r.status));
  EXPECT_EQ(WEXITSTATUS(r.status), 1);
  // One line: the error, then where the program stopped.
  const std::string head = "fatal: bind: " + std::string(std::strerror(EADDRINUSE)) + " at ";
  EXPECT_EQ(r.out.rfind(head, 0), 0u) << r.out;
  EXPECT_NE(r.out.find("host.cpp:"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;
  EXPECT_TRUE(run(args, "2>/dev/null").out.empty());  // nothing on standard output
}

TEST(HostProgram, TooManyMonstersStopBeforeAnythingIsBuilt) {
  // The game port is taken, so a program that bound first would fail there with status 1.
  auto taken = UdpSocket::bind(SocketAddr::v4(127, 0, 0, 1, 0));
  ASSERT_TRUE(taken);
  const std::string port =
      " --no-lan --bind 127.0.0.1 --seconds 1 --port " + std::to_string(taken->local_addr()->port);
  for (const std::string mobs : {"1000001", "99999999999"}) {
    const std::string args = "--mobs " + mobs + port;
    const ProgramRun r = run(args, "2>&1 >/dev/null");  // standard error only
    ASSERT_TRUE(WIFEXITED(r.status)) << mobs;
    EXPECT_EQ(WEXITSTATUS(r.status), 2) << mobs;
    EXPECT_EQ(r.out, "zun-host: --mobs " + mobs + " is more than the 1000000 monsters a client accepts\n");
    EXPECT_TRUE(run(args, "2>/dev/null").out.empty());  // nothing on standard output
  }
}

}  // namespace
}  // namespace zun
