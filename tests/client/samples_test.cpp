// The shipped sample scripts, run by the script runner as a newcomer would run them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "host/trial/host_process.hpp"

namespace zun {
namespace {

// Runs a sample (its port text replaced when asked) and returns its output lines by script line.
std::map<int, std::string> run_sample(const std::string& name, const std::string& port = {}) {
  std::ifstream in(std::string(ZUN_SAMPLES_DIR) + "/" + name);
  std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A sample that can't be opened reads as an empty string, so a wrong name or directory is
  // reported here.
  EXPECT_FALSE(script.empty()) << name;
  // Only samples that open a port pass one; the others run exactly as shipped.
  if (!port.empty())
    for (size_t at; (at = script.find("47790")) != std::string::npos;) script.replace(at, 5, port);
  // The process id keeps test programs running at the same time from overwriting each other's
  // copy.
  const std::string path = ::testing::TempDir() + "sample_" + std::to_string(::getpid()) + "_" + name;
  // The temporary stream closes at the end of this statement, so the script is fully written
  // before the runner opens it.
  std::ofstream(path) << script;
  const std::string cmd = std::string(ZUN_STANDIN_BIN) + " --descriptor " + ZUN_CLIENT_DESCRIPTOR + " " + path +
                          " 2>/dev/null";
  FILE* f = popen(cmd.c_str(), "r");
  std::map<int, std::string> lines;
  if (!f) return lines;
  char buf[1 << 16];
  std::string out;
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  // Waits for the runner to finish and takes its exit status; only after that is the script
  // removed.
  EXPECT_EQ(pclose(f), 0);
  std::remove(path.c_str());
  for (size_t start = 0; start < out.size();) {
    size_t end = out.find('\n', start);
    // The last line may lack a newline, in which case it runs to the end of the output.
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(start, end - start);
    start = end + 1;
    // Reads the number after the first colon; atoi stops at the first character that is not a
    // digit, so a line starting {"line":12, gives 12.
    const int number = std::atoi(line.c_str() + line.find(':') + 1);
    // If a script line prints more than once, the last output is kept, though each one is checked
    // below.
    lines[number] = line;
    EXPECT_NE(line.find("\"ok\":true"), std::string::npos) << name << ": " << line;
  }
  return lines;
}

// Uses find() so that a script line without output counts as false instead of throwing.
bool has(const std::map<int, std::string>& lines, int line, const std::string& text) {
  auto it = lines.find(line);
  return it != lines.end() && it->second.find(text) != std::string::npos;
}

TEST(Samples, SoloHud) {
  const auto lines = run_sample("solo_hud.zs");
  EXPECT_TRUE(has(lines, 12, "\"tick\":90")) << lines.at(12);
  EXPECT_TRUE(has(lines, 13, "\"me\":true"));
  EXPECT_TRUE(has(lines, 22, "\"match\":true")) << lines.at(22);
}

TEST(Samples, CharacterLife) {
  const auto lines = run_sample("character_life.zs");
  EXPECT_TRUE(has(lines, 7, "\"value\":true"));
  EXPECT_TRUE(has(lines, 9, "\"value\":\"hex:5a554e43"));  // "ZUNC"
  EXPECT_TRUE(has(lines, 17, "\"value\":true"));
  // The refusal is the expected result here. The call itself still succeeds, as run_sample demands
  // "ok":true in every output line, so this line carries both.
  EXPECT_TRUE(has(lines, 19, "\"ok\":false,\"why\":\"shallow\""));
  EXPECT_TRUE(has(lines, 21, "\"value\":{\"ok\":true"));
  EXPECT_TRUE(has(lines, 23, "\"valid\":true"));
  EXPECT_TRUE(has(lines, 23, "\"items\":1"));
  EXPECT_TRUE(has(lines, 21, "\"gen\":3"));  // the heir's generation, as retire_info foretold
  EXPECT_TRUE(has(lines, 23, "\"gen\":3"));
  EXPECT_TRUE(has(lines, 29, "\"value\":true"));
}

TEST(Samples, LanPair) {
  // A free port instead of the sample's own, so the test does not depend on that one being unused.
  const auto lines = run_sample("lan_pair.zs", std::to_string(trial::free_udp_port()));
  EXPECT_TRUE(has(lines, 15, "\"value\":true")) << (lines.count(15) ? lines.at(15) : "");
  // The two nodes must hold different slots, 1 and 0, in one game.
  EXPECT_TRUE(has(lines, 16, "\"slot\":1"));
  EXPECT_TRUE(has(lines, 17, "\"slot\":0"));
}

}  // namespace
}  // namespace zun
