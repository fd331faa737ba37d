// Loading onto floors built beforehand gives the world a fresh build would.
#include <gtest/gtest.h>

#include <map>

#include "sim/codec/games.hpp"
#include "sim/codec/snapshot.hpp"
#include "sim/portal/floor_flow.hpp"
#include "sim/tick/tick.hpp"
#include "sim/world/world.hpp"

namespace zun {
namespace {

using testgames::config_of;

TEST(SnapshotBuiltFloors, LoadOntoBuiltFloorsAsOntoFreshOnes) {
  // A town snapshot that holds floor 3, and a snapshot of floor 3 itself.
  World on3 = create(config_of(21, 3, 120));
  TickInput in;
  in.presence = 1;
  for (int i = 0; i < 20; ++i) step(on3, in);
  World town = on3;
  portal_to_town(town);
  ASSERT_TRUE(town.held);
  const SimConfig& config = on3.config;
  std::map<uint32_t, World> floors;
  for (uint32_t f : {0u, 3u}) floors.emplace(f, build(config, f));
  std::vector<uint32_t> asked;
  const BuiltFloors built = [&](uint32_t f) -> const World* {
    asked.push_back(f);
    const auto it = floors.find(f);
    return it == floors.end() ? nullptr : &it->second;
  };
  for (const World* w : {&on3, &town}) {
    const std::vector<uint8_t> bytes = snapshot(*w);
    asked.clear();
    const auto fresh = load_snapshot(config, bytes);
    const auto onto = load_snapshot(config, bytes, built);
    ASSERT_TRUE(fresh && onto);
    EXPECT_EQ(snapshot(*onto), bytes);
    EXPECT_EQ(state_digest(*onto), state_digest(*fresh));
    EXPECT_EQ(onto->grid.tiles, fresh->grid.tiles);
    // The held floor's pack count and the floor itself both came from the built worlds.
    const std::vector<uint32_t> floors_asked =
        w->held ? std::vector<uint32_t>{3, 0} : std::vector<uint32_t>{3};
    EXPECT_EQ(asked, floors_asked);
  }
  // A built world of another configuration is not taken.
  SimConfig other = config;
  other.seed += 1;
  const World foreign = build(other, 3);
  const auto onto = load_snapshot(config, snapshot(on3), [&](uint32_t) { return &foreign; });
  ASSERT_TRUE(onto);
  EXPECT_EQ(onto->grid.tiles, on3.grid.tiles);
}

}  // namespace
}  // namespace zun
