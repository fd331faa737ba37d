// The party status line and the network health, through the stand-in engine.
#include <gtest/gtest.h>

#include "sim/mobs/world_population.hpp"
#include "run_view_fixture.hpp"

namespace zun {
namespace {

using standin::Value;
using Keys = std::vector<std::string>;

// Checks the two views that feed the party display and the connection display. The tests build
// solo, hosting and client nodes, set fields directly in the world or the client, and read the
// view's answer back by key. Key lists are compared whole, so both the names and their order are
// fixed. Tests with clients must drive the nodes together until the worlds have arrived, because a
// client without a world has little to report.
class UiViews : public RunViewTest {};

TEST_F(UiViews, PartyStatusOfASoloGame) {
  EXPECT_TRUE(call(idle(), "party_status").items.empty());
  standin::ObjectPtr o = ready_node({{"mob_count", Value::integer(20)}});
  EXPECT_TRUE(call(o, "party_status").items.empty());  // nobody has joined before the first frame
  engine.physics_process(o, 1.0 / 30);
  // Only raw state is set here; `level` and `gave_up` in the answer are derived, from `xp` and
  // `out`.
  PlayerSlot& p = world(o).players[0];
  p.xp = 140;  // T(3)
  p.gold = 77;
  p.out = true;
  p.ally_revive_used = true;
  Value list = call(o, "party_status");
  ASSERT_EQ(list.type, standin::TYPE_ARRAY);
  ASSERT_EQ(list.items.size(), 1u);
  const Value& e = list.items[0];
  EXPECT_EQ(keys(e), (Keys{"slot", "me", "picking", "gave_up", "ally_revive_used", "xp", "level", "gold"}));
  EXPECT_EQ(field(e, "slot").i, 0);
  EXPECT_TRUE(field(e, "me").b);
  EXPECT_FALSE(field(e, "picking").b);
  EXPECT_TRUE(field(e, "gave_up").b);
  EXPECT_TRUE(field(e, "ally_revive_used").b);
  EXPECT_EQ(field(e, "xp").i, 140);
  EXPECT_EQ(field(e, "level").i, 3);
  EXPECT_EQ(field(e, "gold").i, 77);
  // A boon card waiting to be picked; an empty first place means no offer.
  world(o).boons[0].offer = {4, 9, 255};
  EXPECT_TRUE(field(call(o, "party_status").items[0], "picking").b);
  // The later places still hold 9 and 4, yet 255 in the first place alone decides that nothing is
  // being picked.
  world(o).boons[0].offer = {255, 9, 4};
  EXPECT_FALSE(field(call(o, "party_status").items[0], "picking").b);
}

TEST_F(UiViews, PartyStatusOfAHostWithTwoClients) {
  standin::ObjectPtr hub = hosting_node();
  const uint16_t port = server_of(hub).port();
  standin::ObjectPtr a = client_node(port, 51), b = client_node(port, 52);
  // Before its first snapshot a client shows nobody.
  EXPECT_TRUE(call(a, "party_status").items.empty());
  // Waiting for the host's count alone would not do: each client also needs its own world before
  // its list can be read below.
  ASSERT_TRUE(drive({hub, a, b}, [&] {
    const World& w = server_of(hub).world();
    return present_player_count(w) == 3 && client_of(a).world && client_of(b).world;
  }));
  // The host's slot is looked up rather than assumed to be 0, so the check holds whichever order
  // the players joined in.
  const uint64_t own = std::get<HostGame>(horde(hub).game).own_slot;
  const Value list = call(hub, "party_status");
  ASSERT_EQ(list.items.size(), 3u);
  int64_t previous = -1;
  for (const Value& e : list.items) {
    EXPECT_GT(field(e, "slot").i, previous);  // slot order
    previous = field(e, "slot").i;
    EXPECT_EQ(field(e, "me").b, uint64_t(previous) == own);
  }
  // Each client sees itself as the one marked.
  for (standin::ObjectPtr c : {a, b}) {
    std::vector<int64_t> mine;
    for (const Value& e : call(c, "party_status").items)
      if (field(e, "me").b) mine.push_back(field(e, "slot").i);
    // Comparing the whole vector proves that exactly one entry is marked, as well as that it is
    // the right one.
    EXPECT_EQ(mine, std::vector<int64_t>{int64_t(client_of(c).slot)});
  }
}

TEST_F(UiViews, NetHealthByGame) {
  EXPECT_EQ(keys(call(idle(), "net_health")), Keys{"net"});
  standin::ObjectPtr o = solo_game();
  EXPECT_EQ(keys(call(o, "net_health")), Keys{"net"});
  EXPECT_FALSE(field(call(o, "net_health"), "net").b);
  standin::ObjectPtr hub = hosting_node();
  EXPECT_EQ(keys(call(hub, "net_health")), Keys{"net"});
  standin::ObjectPtr c = client_node(server_of(hub).port(), 53);
  // This reference is used to set the counters now and to watch for the world later, so the client
  // object must stay in place throughout.
  NetClient& n = client_of(c);
  n.corrections = 4;
  n.max_correction_px = 7;
  n.contiguous_tick = 90;  // no world yet: no backlog
  Value d = call(c, "net_health");
  EXPECT_EQ(keys(d), (Keys{"net", "backlog", "corrections", "correction_px_max"}));
  EXPECT_TRUE(field(d, "net").b);
  EXPECT_EQ(field(d, "backlog").i, 0);
  EXPECT_EQ(field(d, "corrections").i, 4);
  EXPECT_EQ(field(d, "correction_px_max").type, standin::TYPE_FLOAT);
  EXPECT_EQ(field(d, "correction_px_max").f, 7.0);
  ASSERT_TRUE(drive({hub, c}, [&] { return n.world.has_value(); }));
  // The backlog is the confirmed tick less the world's, never below 0.
  n.contiguous_tick = n.world->tick + 6;
  EXPECT_EQ(field(call(c, "net_health"), "backlog").i, 6);
  // One tick behind the world would give -1, which has to come out as 0.
  n.contiguous_tick = n.world->tick - 1;
  EXPECT_EQ(field(call(c, "net_health"), "backlog").i, 0);
}

}  // namespace
}  // namespace zun
