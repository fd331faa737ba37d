/*
 * Checks how the host program's command line becomes its options. Each test builds an argument
 * list with `argv`, reads it, and compares single fields. Text that is missing, malformed or out
 * of range leaves the default in place instead of stopping the read. The limit on monsters is
 * separate: the value is read as given, and `host_options_error` then judges it.
 */
#include "host/options.hpp"

#include <gtest/gtest.h>

namespace zun {
namespace {

std::vector<std::string> argv(std::initializer_list<const char*> rest) {
  // The program name takes the first place, as in a real argument list, so the options start at
  // index 1.
  std::vector<std::string> a = {"zun-host"};
  a.insert(a.end(), rest.begin(), rest.end());
  return a;
}

TEST(HostOptions, Defaults) {
  const HostOptions o = read_host_options(argv({}));
  EXPECT_EQ(o.port, 7777);
  EXPECT_EQ(o.bind, "0.0.0.0");
  EXPECT_EQ(o.mobs, 3000u);
  EXPECT_EQ(o.seed, 1u);
  EXPECT_EQ(o.start_depth, 0u);
  EXPECT_EQ(o.debug_boons, 0);
  EXPECT_EQ(o.debug_loot, 0);
  EXPECT_EQ(o.seconds, 0u);
  EXPECT_FALSE(arg_flag(argv({}), "--no-lan"));
}

// One leading plus is accepted, but the rest must be digits to the end and fit 16 bits: 65535 is
// kept, 65536 falls back to 7777.
TEST(HostOptions, PortValues) {
  struct Case {
    std::vector<std::string> args;
    uint16_t port;
  };
  const Case cases[] = {
      {argv({"--port", "70000"}), 7777}, {argv({"--port", "-1"}), 7777},     {argv({"--port"}), 7777},
      {argv({"--port", "+8000"}), 8000}, {argv({"--port", "8000x"}), 7777},  {argv({"--port", "+"}), 7777},
      {argv({"--port", "65535"}), 65535}, {argv({"--port", "65536"}), 7777}, {argv({"--port", ""}), 7777},
      {argv({"--port", "1", "--port", "2"}), 1},  // the first occurrence counts
      {argv({"--port", " 80"}), 7777},
  };
  for (const auto& c : cases) EXPECT_EQ(read_host_options(c.args).port, c.port) << c.args.back();
}

// 300 does not fit the field and gives the default 0, neither 255 nor the wrapped 44.
TEST(HostOptions, NarrowValuesAreNotClamped) {
  EXPECT_EQ(read_host_options(argv({"--debug-boons", "300"})).debug_boons, 0);
  EXPECT_EQ(read_host_options(argv({"--debug-boons", "9"})).debug_boons, 9);
  EXPECT_EQ(read_host_options(argv({"--debug-loot", "255"})).debug_loot, 255);
  EXPECT_EQ(read_host_options(argv({"--start-depth", "4294967295"})).start_depth, 4294967295u);
  EXPECT_EQ(read_host_options(argv({"--start-depth", "4294967296"})).start_depth, 0u);
  EXPECT_EQ(read_host_options(argv({"--seed", "18446744073709551615"})).seed, UINT64_MAX);
  EXPECT_EQ(read_host_options(argv({"--seed", "18446744073709551616"})).seed, 1u);
}

TEST(HostOptions, TheMonsterCountStopsAtWhatAClientAccepts) {
  const HostOptions most = read_host_options(argv({"--mobs", "1000000"}));
  EXPECT_EQ(most.mobs, 1'000'000u);
  EXPECT_EQ(host_options_error(most), std::nullopt);
  const HostOptions over = read_host_options(argv({"--mobs", "1000001"}));
  EXPECT_EQ(over.mobs, 1'000'001u);
  // The assertion also guards the dereference on the next line.
  ASSERT_TRUE(host_options_error(over));
  EXPECT_NE(host_options_error(over)->find("1000001"), std::string::npos) << *host_options_error(over);
  EXPECT_EQ(host_options_error(read_host_options(argv({}))), std::nullopt);
}

TEST(HostOptions, BindTakesAnyTextAndFlagsAnywhere) {
  EXPECT_EQ(read_host_options(argv({"--bind", "--port"})).bind, "--port");
  EXPECT_EQ(read_host_options(argv({"--bind"})).bind, "0.0.0.0");
  // `--no-lan` counts as a flag even where a value for `--seconds` was expected, and `--seconds`
  // then keeps 0.
  EXPECT_TRUE(arg_flag(argv({"--seconds", "--no-lan"}), "--no-lan"));
  EXPECT_EQ(read_host_options(argv({"--seconds", "--no-lan"})).seconds, 0u);
}

}  // namespace
}  // namespace zun
