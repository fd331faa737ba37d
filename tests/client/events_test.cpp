#include <gtest/gtest.h>

#include "client/events.hpp"
#include "standin_fixture.hpp"

namespace zun {
namespace {

struct Ev {
  const char* kind;
  int64_t slot;
  int64_t value;
};

void expect_events(const std::vector<UiEvent>& got, std::vector<Ev> want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].kind.utf8(), want[i].kind) << i;
    EXPECT_EQ(got[i].slot, want[i].slot) << i;
    EXPECT_EQ(got[i].value, want[i].value) << i;
  }
}

UiWatch party(uint32_t tick, uint32_t floor) {
  UiWatch u;
  u.tick = tick;
  u.floor = floor;
  for (int i = 0; i < 6; ++i) u.present[size_t(i)] = true, u.levels[size_t(i)] = 1;
  return u;
}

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
  expect_events(derive_ui_events(holding(0, 0, 5, 10000), holding(971, 0, 5, 10000), w),
                {{"hold_warning", -1, 300}});
  expect_events(derive_ui_events(holding(0, 0, 5, 9030), holding(1, 0, 5, 9030), w), {{"hold_warning", -1, 300}});
  expect_events(derive_ui_events(holding(1, 0, 5, 9030), holding(2, 0, 5, 9030), w), {});
  expect_events(derive_ui_events(holding(500, 0, 5, 10000), holding(9000, 0, 5, 10000), w),
                {{"hold_warning", -1, 300}, {"hold_warning", -1, 60}});
}

TEST_F(UiEvents, HoldEnds) {
  expect_events(derive_ui_events(holding(10, 0, 7, 500), party(11, 7), w), {{"returned", -1, 7}});
  expect_events(derive_ui_events(holding(10, 0, 7, 500), party(11, 0), w), {{"sealed", -1, 7}});
  expect_events(derive_ui_events(holding(499, 0, 7, 500), party(500, 0), w), {{"hold_expired", -1, 7}});
  UiWatch wiped = party(11, 0);
  wiped.wipes = 1;
  expect_events(derive_ui_events(holding(10, 3, 7, 500), wiped, w), {{"wiped", -1, 3}});
  expect_events(derive_ui_events(party(10, 0), holding(11, 0, 7, 9999), w), {{"portal_opened", -1, 7}});
}

TEST_F(UiEvents, FloorEvents) {
  expect_events(derive_ui_events(party(1, 0), party(2, 3), w), {{"dive_started", -1, 3}});
  expect_events(derive_ui_events(holding(1, 0, 5, 99999), holding(2, 3, 5, 99999), w), {});
}

TEST_F(UiEvents, AWipeSuppressesPerPlayerEventsButNotJoins) {
  UiWatch o = party(1, 12), n = party(2, 0);
  n.wipes = 1;
  n.levels[0] = 9;
  n.downed[1] = true;
  o.present[5] = false;
  expect_events(derive_ui_events(o, n, w), {{"wiped", -1, 12}, {"joined", 5, 0}});
}

TEST_F(UiEvents, PlayerEventsInSlotOrder) {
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

TEST_F(UiEvents, BleedingCountsWholeSeconds) {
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
  n.checkpoints = {3, 8, 0};
  expect_events(derive_ui_events(o, n, w), {{"checkpoint", -1, 8}});
  o.present[2] = false;
  expect_events(derive_ui_events(o, n, w), {{"joined", 2, 0}});
}

class UiEventQueue : public LinkedEngine {};

TEST_F(UiEventQueue, KeepsTheNewest64AndSkipsTicksThatSteppedNothing) {
  Horde h;
  World w;
  w.tick = 1;
  watch_ui_events(h, w);  // first watch: nothing derived
  EXPECT_TRUE(h.events.empty());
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

}  // namespace
}  // namespace zun
