#pragma once
// A solo node whose player has joined, for view tests that shape its world directly and then ask the view.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/world/world.hpp"
#include "standin_fixture.hpp"

namespace zun {

class SoloNode : public LinkedEngine {
 protected:
  void SetUp() override {
    LinkedEngine::SetUp();
    node = ready_node({{"mob_count", standin::Value::integer(0)}});
    engine.physics_process(node, 1.0 / 30);
  }
  void TearDown() override {
    engine.destroy(node);
    LinkedEngine::TearDown();
  }
  World& world() { return *horde(node).solo()->world; }
  standin::Value ask(std::string_view method, const std::vector<standin::Value>& args = {}) {
    return call(node, method, args);
  }
  // The i-th key of a Dictionary value, as text.
  static std::vector<std::string> keys_of(const standin::Value& d) {
    std::vector<std::string> out;
    for (const standin::Value& k : d.keys) out.push_back(k.s);
    return out;
  }
  // What an action should queue: the command group and argument byte.
  struct Queued {
    uint8_t group;
    uint8_t arg;
  };
  // Calls an action while a command of the other family is still being sent: a refused call leaves that
  // command as it was, an accepted one replaces it with the next sequence number and four repeats.
  void expect_action(const char* method, const std::vector<int64_t>& args, std::optional<Queued> want,
                     bool second_family) {
    CommandSlot& cmd = horde(node).command;
    cmd = CommandSlot{0x2A15, uint8_t(second_family ? 0 : 1), 2, 7};
    std::vector<standin::Value> values;
    for (int64_t a : args) values.push_back(standin::Value::integer(a));
    ask(method, values);
    std::string what = method;
    if (!args.empty()) what.append(" ").append(std::to_string(args[0]));
    if (!want) {
      EXPECT_EQ(cmd.code, 0x2A15) << what;
      EXPECT_EQ(cmd.repeats, 2) << what;
      EXPECT_EQ(cmd.last_seq, 7) << what;
      return;
    }
    EXPECT_EQ(cmd.code, want->arg << 8 | want->group << 4 | 8) << what;
    EXPECT_EQ(cmd.second_family, second_family ? 1 : 0) << what;
    EXPECT_EQ(cmd.repeats, 4) << what;
    EXPECT_EQ(cmd.last_seq, 8) << what;
  }
  standin::ObjectPtr node = nullptr;
};

}  // namespace zun
