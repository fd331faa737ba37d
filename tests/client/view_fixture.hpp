#pragma once
// Nodes for view tests: a solo node whose player has joined, a hosting node, and a node without a game;
// all of them are freed after the test.
#include <string>
#include <vector>

#include "standin_fixture.hpp"

namespace zun {

class ViewTest : public LinkedEngine {
 protected:
  void TearDown() override {
    for (standin::ObjectPtr o : nodes_) engine.destroy(o);
    LinkedEngine::TearDown();
  }
  // A solo game after its first frame (slot 0 joined); `node` is its node.
  World& solo(int64_t mob_count = 12) {
    node = keep(ready_node({{"mob_count", standin::Value::integer(mob_count)}}));
    engine.physics_process(node, 1.0 / 30);
    return *horde(node).solo()->world;
  }
  // The same game, which starts in the town.
  World& town() {
    World& w = solo();
    EXPECT_EQ(w.floor, 0u);
    return w;
  }
  // A town place query of the solo game: true on each tile of `inside` (its far corner, and at its middle
  // while standing), false on each of `outside`, and false for a downed player, in an open-field game and
  // on a dungeon floor. Leaves the player at the middle of the first inside tile, on the floor `floor`.
  struct Tile {
    int32_t x, y;
  };
  void expect_town_place(std::string_view method, std::vector<Tile> inside, std::vector<Tile> outside,
                         uint32_t floor = 4) {
    World& w = *horde(node).solo()->world;
    PlayerSlot& s = w.players[0];
    auto at_tile = [&](Tile t, int32_t dx, int32_t dy) {
      s.x = t.x * 4096 + dx;
      s.y = t.y * 4096 + dy;
      return call(node, method).b;
    };
    for (Tile t : inside) EXPECT_TRUE(at_tile(t, 4095, 0)) << method << " " << t.x << "," << t.y;
    for (Tile t : outside) EXPECT_FALSE(at_tile(t, 4095, 0)) << method << " " << t.x << "," << t.y;
    ASSERT_TRUE(at_tile(inside[0], 2048, 2048));
    s.downed = true;
    EXPECT_FALSE(call(node, method).b);
    s.downed = false;
    w.config.open_field = 1;
    EXPECT_FALSE(call(node, method).b);
    w.config.open_field = 0;
    w.floor = floor;
    EXPECT_FALSE(call(node, method).b);
  }
  // A node hosting a game on a loopback port, its own player in `slot` (no frame run yet).
  World& hosting(uint64_t slot) {
    host = keep(engine.create("Horde"));
    SimConfig config;
    config.mob_count = 5;
    config.width_px = config.height_px = 2048;
    std::optional<NetServer> server = NetServer::bind("127.0.0.1:0", config, nullptr);
    check(server.has_value(), "no loopback port to host on");
    horde(host).game = HostGame{std::make_unique<NetServer>(std::move(*server)), slot};
    return *horde(host).current_world_mut();
  }
  // A node that never started a game.
  standin::ObjectPtr idle() { return keep(engine.create("Horde")); }
  standin::ObjectPtr keep(standin::ObjectPtr o) {
    nodes_.push_back(o);
    return o;
  }
  static std::vector<std::string> keys(const standin::Value& d) {
    std::vector<std::string> out;
    for (const standin::Value& k : d.keys) out.push_back(k.s);
    return out;
  }

  standin::ObjectPtr node = nullptr;
  standin::ObjectPtr host = nullptr;

 private:
  std::vector<standin::ObjectPtr> nodes_;
};

}  // namespace zun
