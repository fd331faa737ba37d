#pragma once
// Nodes for the run-view tests: a solo game shaped directly, a hosting node and LAN clients over loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/client.hpp"
#include "net/server.hpp"
#include "standin_fixture.hpp"

namespace zun {

class ViewTest : public LinkedEngine {
 protected:
  void TearDown() override {
    for (zx_object o : nodes_) engine.destroy(o);
    LinkedEngine::TearDown();
  }
  // A node without a game; freed with the test.
  zx_object blank() { return nodes_.emplace_back(engine.create("Horde")); }
  // A node made ready with the given settings; freed with the test.
  zx_object started(std::initializer_list<std::pair<const char*, standin::Value>> props) {
    return nodes_.emplace_back(ready_node(props));
  }
  // A solo node whose player has joined (one physics frame).
  zx_object solo(int64_t mobs = 40, int64_t depth = 0, int64_t seed = 7, bool arena = false) {
    zx_object o = started({{"mob_count", standin::Value::integer(mobs)},
                              {"start_depth", standin::Value::integer(depth)},
                              {"seed", standin::Value::integer(seed)},
                              {"arena", standin::Value::boolean(arena)}});
    engine.physics_process(o, 1.0 / 30);
    return o;
  }
  World& world(zx_object o) { return *horde(o).current_world_mut(); }

  static SimConfig lan_config(uint64_t mobs = 30) {
    SimConfig c;
    c.obstacles = 40;
    c.mob_count = mobs;
    c.seed = 11;
    c.width_px = c.height_px = 2048;
    c.start_depth = 1;
    return c;
  }
  // A hosting node on a loopback port the system picks, with the slot of its own player reserved.
  zx_object hosting_node(uint64_t mobs = 30) {
    std::string error;
    std::optional<NetServer> server = NetServer::bind("127.0.0.1:0", lan_config(mobs), &error);
    EXPECT_TRUE(server) << error;
    auto owned = std::make_unique<NetServer>(std::move(*server));
    const uint64_t slot = owned->reserve_local_slot();
    zx_object o = blank();
    horde(o).game = HostGame{std::move(owned), slot};
    return o;
  }
  NetServer& server_of(zx_object host) { return *std::get<HostGame>(horde(host).game).server; }
  // A client node joining the host's port; it has no world until it is driven.
  zx_object client_node(uint16_t port, uint32_t nonce) {
    std::optional<NetClient> c = NetClient::connect("127.0.0.1:" + std::to_string(port), nonce, nonce * 3ull + 1);
    EXPECT_TRUE(c);
    c->set_upload_character({});
    zx_object o = blank();
    horde(o).game = ClientGame{std::make_unique<NetClient>(std::move(*c))};
    return o;
  }
  NetClient& client_of(zx_object o) { return *horde(o).client(); }
  // Physics frames of every node in turn until `done` holds; false when five seconds pass first.
  bool drive(const std::vector<zx_object>& nodes, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      for (zx_object o : nodes) engine.physics_process(o, 1.0 / 30);
    }
    return true;
  }

  static std::vector<std::string> keys(const standin::Value& d) {
    std::vector<std::string> out;
    for (const standin::Value& k : d.keys) out.push_back(k.s);
    return out;
  }
  static const standin::Value& field(const standin::Value& d, std::string_view key) {
    const standin::Value* v = d.find(key);
    EXPECT_NE(v, nullptr) << key;
    static const standin::Value kNil;
    return v ? *v : kNil;
  }

 private:
  std::vector<zx_object> nodes_;
};

}  // namespace zun
