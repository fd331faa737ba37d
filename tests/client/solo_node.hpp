#pragma once
// A solo node whose player has joined, for view tests that shape its world directly and then ask the view.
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
  zx_object node = nullptr;
};

}  // namespace zun
