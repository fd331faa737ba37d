// The real program, run as a process.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "net/udp.hpp"

namespace zun {
namespace {

struct ProgramRun {
  std::string out;
  int status = -1;
};

ProgramRun run(const std::string& args) {
  ProgramRun r;
  const std::string cmd = std::string(ZUN_HOST_BIN) + " " + args + " 2>&1";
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

TEST(HostProgram, FailedBindIsFatal) {
  auto taken = UdpSocket::bind(SocketAddr::v4(127, 0, 0, 1, 0));
  ASSERT_TRUE(taken);
  const ProgramRun r = run("--seconds 1 --no-lan --bind 127.0.0.1 --port " + std::to_string(taken->local_addr()->port));
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("bind"), std::string::npos);
  EXPECT_EQ(r.out.find("listening"), std::string::npos);
}

}  // namespace
}  // namespace zun
