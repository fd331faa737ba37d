#pragma once
// Nodes for the run-view tests beside the shared view fixture: a solo game on a chosen floor, a hosting node
// with its own slot reserved, and LAN clients joined to it over loopback and driven until a condition holds.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/client.hpp"
#include "net/server.hpp"
#include "view_fixture.hpp"

namespace zun {

class RunViewTest : public ViewTest {
 protected:
  // A solo node whose player has joined (one physics frame), started on `depth` (an open field with `arena`).
  standin::ObjectPtr solo_game(int64_t mobs = 40, int64_t depth = 0, int64_t seed = 7, bool arena = false) {
    standin::ObjectPtr o = ready_node({{"mob_count", standin::Value::integer(mobs)},
                              {"start_depth", standin::Value::integer(depth)},
                              {"seed", standin::Value::integer(seed)},
                              {"arena", standin::Value::boolean(arena)}});
    engine.physics_process(o, 1.0 / 30);
    return o;
  }
  World& world(standin::ObjectPtr o) { return *horde(o).current_world_mut(); }

  static SimConfig lan_config(uint64_t mobs) {
    SimConfig c;
    c.obstacles = 40;
    c.mob_count = mobs;
    c.seed = 11;
    c.width_px = c.height_px = 2048;
    c.start_depth = 1;
    return c;
  }
  // A hosting node on a loopback port the system picks, the first free slot reserved for its own player.
  standin::ObjectPtr hosting_node(uint64_t mobs = 30) {
    std::string error;
    std::optional<NetServer> server = NetServer::bind("127.0.0.1:0", lan_config(mobs), &error);
    EXPECT_TRUE(server) << error;
    auto owned = std::make_unique<NetServer>(std::move(*server));
    const uint64_t slot = owned->reserve_local_slot();
    standin::ObjectPtr o = new_node();
    horde(o).game = HostGame{std::move(owned), slot};
    return o;
  }
  NetServer& server_of(standin::ObjectPtr host_node) { return *std::get<HostGame>(horde(host_node).game).server; }
  // A client node joining the host's port; it has no world until it is driven.
  standin::ObjectPtr client_node(uint16_t port, uint32_t nonce) {
    std::optional<NetClient> c = NetClient::connect("127.0.0.1:" + std::to_string(port), nonce, nonce * 3ull + 1);
    EXPECT_TRUE(c);
    c->set_upload_character({});
    standin::ObjectPtr o = new_node();
    horde(o).game = ClientGame{std::make_unique<NetClient>(std::move(*c))};
    return o;
  }
  NetClient& client_of(standin::ObjectPtr o) { return *horde(o).client(); }
  // Physics frames of every node in turn until `done` holds; false when five seconds pass first.
  bool drive(const std::vector<standin::ObjectPtr>& nodes, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      for (standin::ObjectPtr o : nodes) engine.physics_process(o, 1.0 / 30);
    }
    return true;
  }

  static const standin::Value& field(const standin::Value& d, std::string_view key) {
    const standin::Value* v = d.find(key);
    EXPECT_NE(v, nullptr) << key;
    static const standin::Value kNil;
    return v ? *v : kNil;
  }
};

}  // namespace zun
