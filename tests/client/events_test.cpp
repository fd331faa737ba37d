/*
 * Checks how two snapshots of the party, an older and a newer UiWatch, turn into a list of UI
 * events. The tests of derive_ui_events build both snapshots by hand and compare the exact list,
 * so an extra or misplaced event fails just as a missing one does. The queue test goes one step
 * up: watch_ui_events keeps the last snapshot in the Horde and appends what it derives to the
 * Horde's queue. The view tests finish the path, with take_events handing the queue over as keyed
 * values and emptying it.
 */
#include "client/events.hpp"

#include <gtest/gtest.h>

#include "sim/stats/levels.hpp"
#include "standin_fixture.hpp"
#include "view_fixture.hpp"

namespace zun {
namespace {

struct Ev {
  const char* kind;
  int64_t slot;
  int64_t value;
};

// The size check is an ASSERT because the loop indexes got by want's length. A mismatch leaves
// this helper only; the calling test goes on.
void expect_events(const std::vector<UiEvent>& got, std::vector<Ev> want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].kind.utf8(), want[i].kind) << i;
    EXPECT_EQ(got[i].slot, want[i].slot) << i;
    EXPECT_EQ(got[i].value, want[i].value) << i;
  }
}

// Fills all six slots at level 1, so a test changes just the fields it is about.
UiWatch party(uint32_t tick, uint32_t floor) {
  UiWatch u;
  u.tick = tick;
  u.floor = floor;
  for (int i = 0; i < 6; ++i) u.present[size_t(i)] = true, u.levels[size_t(i)] = 1;
  return u;
}

// What counts for a hold is expiry minus tick, so the tests choose that pair to land on either
// side of a threshold.
UiWatch holding(uint32_t tick, uint32_t floor, uint32_t held_floor, uint32_t expiry) {
  UiWatch u = party(tick, floor);
  u.held = true;
  u.held_floor = held_floor;
  u.hold_expiry = expiry;
  return u;
}

// The events hold engine Strings: the engine runs (linked in) for every test here.
class UiEvents : public LinkedEngine {
 protected:
  World w;
};

TEST_F(UiEvents, HoldWarningsAtTheirThresholds) {
  // Thirty ticks make a second and the remainder is rounded down: 10000 - 971 = 9029 ticks is 300
  // whole seconds, while 9030 is still 301.
  expect_events(derive_ui_events(holding(0, 0, 5, 10000), holding(971, 0, 5, 10000), w),
                {{"hold_warning", -1, 300}});
  expect_events(derive_ui_events(holding(0, 0, 5, 9030), holding(1, 0, 5, 9030), w), {{"hold_warning", -1, 300}});
  // 9029 falling to 9028 stays within second 300, so the warning is not repeated.
  expect_events(derive_ui_events(holding(1, 0, 5, 9030), holding(2, 0, 5, 9030), w), {});
  // One long step, from 9500 ticks left to 1000, passes both thresholds and gives both warnings,
  // the larger first.
  expect_events(derive_ui_events(holding(500, 0, 5, 10000), holding(9000, 0, 5, 10000), w),
                {{"hold_warning", -1, 300}, {"hold_warning", -1, 60}});
  // The one-minute warning: remaining 1830 falling to 1829 crosses it, 1831 to 1830 does not.
  expect_events(derive_ui_events(holding(0, 0, 5, 1830), holding(1, 0, 5, 1830), w),
                {{"hold_warning", -1, 60}});
  expect_events(derive_ui_events(holding(0, 0, 5, 1831), holding(1, 0, 5, 1831), w), {});
}

TEST_F(UiEvents, HoldEnds) {
  // Once the hold is gone, the new snapshot tells why: standing on the held floor means returned,
  // elsewhere before the expiry means sealed, and elsewhere with the expiry tick reached means
  // hold_expired.
  expect_events(derive_ui_events(holding(10, 0, 7, 500), party(11, 7), w), {{"returned", -1, 7}});
  expect_events(derive_ui_events(holding(10, 0, 7, 500), party(11, 0), w), {{"sealed", -1, 7}});
  expect_events(derive_ui_events(holding(499, 0, 7, 500), party(500, 0), w), {{"hold_expired", -1, 7}});
  // A wipe takes the place of the lost hold's event, and carries the floor the party was on (3),
  // not the held one (7).
  UiWatch wiped = party(11, 0);
  wiped.wipes = 1;
  expect_events(derive_ui_events(holding(10, 3, 7, 500), wiped, w), {{"wiped", -1, 3}});
  expect_events(derive_ui_events(party(10, 0), holding(11, 0, 7, 9999), w), {{"portal_opened", -1, 7}});
}

TEST_F(UiEvents, FloorEvents) {
  expect_events(derive_ui_events(party(1, 0), party(2, 3), w), {{"dive_started", -1, 3}});
  // With a hold open in both snapshots, the same move from floor 0 to 3 is not a dive.
  expect_events(derive_ui_events(holding(1, 0, 5, 99999), holding(2, 3, 5, 99999), w), {});
}

TEST_F(UiEvents, AWipeSuppressesPerPlayerEventsButNotJoins) {
  // Without the wipe, slot 0's level and slot 1's fall would each give an event.
  UiWatch o = party(1, 12), n = party(2, 0);
  n.wipes = 1;
  n.levels[0] = 9;
  n.downed[1] = true;
  o.present[5] = false;
  expect_events(derive_ui_events(o, n, w), {{"wiped", -1, 12}, {"joined", 5, 0}});
}

TEST_F(UiEvents, PlayerEventsInSlotOrder) {
  // The value depends on the kind: the floor (4) for revived, downed and sat_out, the new level
  // for level_up, 0 for joined and left.
  UiWatch o = party(1, 4), n = party(2, 4);
  o.present[0] = false;
  n.levels[0] = 5;      // joined only
  o.downed[1] = true;   // revived
  n.downed[2] = true;   // downed
  n.out[3] = true;      // sat out
  n.levels[4] = 2;      // level up
  n.present[5] = false;  // left
  expect_events(derive_ui_events(o, n, w), {{"joined", 0, 0},
                                            {"revived", 1, 4},
                                            {"downed", 2, 4},
                                            {"sat_out", 3, 4},
                                            {"level_up", 4, 2},
                                            {"left", 5, 0}});
}

TEST_F(UiEvents, ARevivalIsOnlyReportedOnTheSameFloor) {
  UiWatch o = party(1, 4), n = party(2, 4);
  o.downed[1] = true;
  expect_events(derive_ui_events(o, n, w), {{"revived", 1, 4}});
  n.floor = 5;  // got up by the floor change
  expect_events(derive_ui_events(o, n, w), {});
}

TEST_F(UiEvents, BleedingCountsWholeSeconds) {
  // The deadline is read from the world, not from a snapshot: (400 - 100) / 30 = 10, and 299 ticks
  // round down to 9.
  w.tick = 100;
  UiWatch o = party(99, 2), n = party(100, 2);
  n.bleeding = true;
  w.wipe_deadline = 400;
  expect_events(derive_ui_events(o, n, w), {{"bleeding", -1, 10}});
  w.wipe_deadline = 399;
  expect_events(derive_ui_events(o, n, w), {{"bleeding", -1, 9}});
}

TEST_F(UiEvents, CheckpointsOnlyWhileThePartyStaysTheSame) {
  UiWatch o = party(1, 0), n = party(2, 0);
  o.checkpoints = {3, 0, 0};
  // A checkpoint is reported by its new value, 8; the unchanged 3 gives nothing.
  n.checkpoints = {3, 8, 0};
  expect_events(derive_ui_events(o, n, w), {{"checkpoint", -1, 8}});
  o.present[2] = false;
  expect_events(derive_ui_events(o, n, w), {{"joined", 2, 0}});
  o.present[2] = true;
  o.downed[3] = true;  // got up: the party changed
  expect_events(derive_ui_events(o, n, w), {{"revived", 3, 0}});
  o.downed[3] = false;
  n.out[4] = true;  // sat out: the party changed
  expect_events(derive_ui_events(o, n, w), {{"sat_out", 4, 0}});
}

class UiEventQueue : public LinkedEngine {};

TEST_F(UiEventQueue, KeepsTheNewest64AndSkipsTicksThatSteppedNothing) {
  Horde h;
  World w;
  w.tick = 1;
  watch_ui_events(h, w);  // first watch: nothing derived
  EXPECT_TRUE(h.events.empty());
  // Of the 70 events the oldest six, from ticks 2 to 4, are dropped. The players start absent, so
  // they join on even ticks and leave on odd ones.
  for (int i = 0; i < 35; ++i) {
    w.tick += 1;
    w.players[0].present = !w.players[0].present;  // joined / left: one event a tick
    w.players[1].present = !w.players[1].present;
    watch_ui_events(h, w);
  }
  EXPECT_EQ(h.events.size(), 64u);  // 70 made
  EXPECT_EQ(h.events.front().slot, 0);
  EXPECT_EQ(h.events.front().kind.utf8(), "left");  // the 7th event made: tick 5's first
  const size_t before = h.events.size();
  w.players[2].present = true;
  watch_ui_events(h, w);  // same tick: no events, watch kept
  EXPECT_EQ(h.events.size(), before);
}

// Through the engine: the whole queue in order, each event with its keys, and `me` against the node's own
// slot (2 here, so slot 0 is not "me"); the queue is empty after.
class UiEventViews : public ViewTest {};

TEST_F(UiEventViews, TakeEventsDrainsTheQueue) {
  hosting(2);
  horde(host).events = {
      {zx::String("downed"), 2, 7}, {zx::String("wiped"), -1, 12}, {zx::String("joined"), 0, 0}};
  const standin::Value got = call(host, "take_events");
  ASSERT_EQ(got.type, standin::TYPE_ARRAY);
  const struct {
    const char* kind;
    int64_t slot, value;
    bool me;
  } want[] = {{"downed", 2, 7, true}, {"wiped", -1, 12, false}, {"joined", 0, 0, false}};
  ASSERT_EQ(got.items.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    const standin::Value& d = got.items[i];
    EXPECT_EQ(keys(d), (std::vector<std::string>{"kind", "slot", "value", "me"})) << i;
    EXPECT_EQ(d.find("kind")->s, want[i].kind) << i;
    EXPECT_EQ(d.find("slot")->i, want[i].slot) << i;
    EXPECT_EQ(d.find("value")->i, want[i].value) << i;
    EXPECT_EQ(d.find("me")->b, want[i].me) << i;
  }
  EXPECT_TRUE(horde(host).events.empty());
  EXPECT_TRUE(call(host, "take_events").items.empty());
}

// A level gained after the first frame is an event, except in arena mode, which never watches.
TEST_F(UiEventViews, ArenaModeMakesNoEvents) {
  for (const bool arena : {false, true}) {
    standin::ObjectPtr o = keep(
        ready_node({{"mob_count", standin::Value::integer(0)}, {"arena", standin::Value::boolean(arena)}}));
    // The first frame stores the snapshot that the second is compared with.
    engine.physics_process(o, 1.0 / 30);
    EXPECT_EQ(horde(o).watch != nullptr, !arena);
    World& w = *horde(o).solo()->world;
    // Lands exactly on the next level's threshold, so the second frame finds the level one higher.
    w.players[0].xp = xp_threshold(level_of(w.players[0].xp) + 1);
    engine.physics_process(o, 1.0 / 30);
    const standin::Value got = call(o, "take_events");
    if (arena) {
      EXPECT_TRUE(got.items.empty());
      EXPECT_EQ(horde(o).watch, nullptr);
    } else {
      ASSERT_EQ(got.items.size(), 1u);
      EXPECT_EQ(got.items[0].find("kind")->s, "level_up");
      EXPECT_TRUE(got.items[0].find("me")->b);
    }
  }
}

}  // namespace
}  // namespace zun
