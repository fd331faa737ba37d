#pragma once
// Running the extension through the stand-in engine: linked into the test program (so a test can reach a
// node's own state) or loaded through its descriptor as the engine loads it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/horde.hpp"
#include "sim/character/blob.hpp"
#include "sim/tick/tick.hpp"
#include "standin/engine.hpp"

#include "client/entry.hpp"

namespace zun {

// A Dictionary's keys in their order.
inline std::vector<std::string> keys_of(const standin::Value& d) {
  std::vector<std::string> out;
  for (const standin::Value& k : d.keys) out.push_back(k.s);
  return out;
}

class LinkedEngine : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(engine.start_linked(&zun_extension_entry)) << engine.load_error(); }
  void TearDown() override {
    // A handle a test freed itself may have been taken by a later object: only nodes are freed here.
    for (standin::ObjectPtr o : nodes_)
      if (engine.alive(o) && engine.class_of(o) == "Horde") engine.destroy(o);
    engine.unload();
  }
  Horde& horde(standin::ObjectPtr o) { return *static_cast<Horde*>(static_cast<zx::Wrapped*>(engine.instance_of(o))); }
  // A new node, freed when the test ends.
  standin::ObjectPtr new_node() {
    standin::ObjectPtr o = engine.create("Horde");
    nodes_.push_back(o);
    return o;
  }
  // A new node with the given start settings, made ready.
  standin::ObjectPtr ready_node(std::initializer_list<std::pair<const char*, standin::Value>> props = {}) {
    standin::ObjectPtr o = new_node();
    for (const auto& [name, v] : props) EXPECT_TRUE(engine.set(o, name, v).ok()) << name;
    engine.ready(o);
    return o;
  }
  standin::Value call(standin::ObjectPtr o, std::string_view m, const std::vector<standin::Value>& args = {}) {
    standin::CallResult r = engine.call(o, m, args);
    EXPECT_TRUE(r.ok()) << m;
    return r.value;
  }
  standin::Engine engine;

 private:
  std::vector<standin::ObjectPtr> nodes_;
};

// The linked extension with a user data directory of the test's own (its reconnect tokens), removed after.
class UserDirEngine : public LinkedEngine {
 protected:
  void SetUp() override {
    LinkedEngine::SetUp();
    dir_ = std::filesystem::temp_directory_path() /
           ("zun_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    engine.set_user_data_dir(dir_.string());
  }
  void TearDown() override {
    LinkedEngine::TearDown();
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
};

// A saved character told apart from others by its gold.
inline std::vector<uint8_t> character_with_gold(uint32_t gold) {
  SimConfig c;
  c.mob_count = 5;
  c.width_px = c.height_px = 2048;
  World w = create(c);
  step(w, TickInput::solo({}));
  w.players[0].gold = gold;
  return character_blob(w, 0);
}

class LoadedEngine : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(engine.start(ZUN_CLIENT_DESCRIPTOR)) << engine.load_error(); }
  void TearDown() override { engine.unload(); }
  standin::Engine engine;
};

}  // namespace zun
