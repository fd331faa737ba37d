/*
 * Turns differences between two snapshots of world values into UI events and passes them on to
 * scripts. The physics side calls watch_ui_events, which captures a fresh watch, compares it with
 * the one stored on the node and appends the result to the node's queue; take_events later empties
 * that queue into dictionaries. The first call only stores its watch, so conditions that already
 * hold then raise no event.
 */
#include "client/events.hpp"

#include <algorithm>

#include "sim/portal/floor_flow.hpp"
#include "sim/stats/levels.hpp"

namespace zun {

UiWatch capture_ui_watch(const World& w) {
  UiWatch u;
  u.held = w.held.has_value();
  if (w.held) {
    u.held_floor = w.held->floor;
    u.hold_expiry = w.held->expiry;
  }
  u.tick = w.tick;
  u.floor = w.floor;
  u.wipes = w.wipes;
  u.checkpoints = portal_floor_choices(w);
  for (size_t i = 0; i < 6; ++i) {
    const PlayerSlot& p = w.players[i];
    u.levels[i] = level_of(p.xp);
    u.present[i] = p.present;
    u.downed[i] = p.downed;
    u.out[i] = p.out;
  }
  u.bleeding = w.wipe_deadline != 0;
  return u;
}

namespace {

// Ticks left on the hold. The comparison comes first because the subtraction is unsigned: expiry
// 100 at tick 130 would wrap to a huge count instead of giving 0.
uint32_t remaining(const UiWatch& u) { return u.hold_expiry > u.tick ? u.hold_expiry - u.tick : 0; }

}  // namespace

std::vector<UiEvent> derive_ui_events(const UiWatch& o, const UiWatch& n, const World& w) {
  std::vector<UiEvent> ev;
  auto add = [&ev](const char* kind, int64_t slot, uint64_t value) {
    ev.push_back(UiEvent{zx::String(kind), slot, int64_t(value)});
  };
  // Hold.
  if (o.held && n.held) {
    // At 30 ticks a second, 9029 ticks left is 300 whole seconds, so the warning fires on the step
    // where the count first reads 300. A hold that opens below the limit gives no warning.
    if (remaining(o) >= 9030 && remaining(n) < 9030) add("hold_warning", -1, 300);
    if (remaining(o) >= 1830 && remaining(n) < 1830) add("hold_warning", -1, 60);
  } else if (o.held && !n.held) {
    // A hold that ends with the party on its floor was used. Otherwise the tick tells sealing from
    // expiry, and a wipe reports only "wiped" below.
    if (n.floor != 0 && n.floor == o.held_floor)
      add("returned", -1, n.floor);
    else if (n.wipes == o.wipes)
      add(n.tick < o.hold_expiry ? "sealed" : "hold_expired", -1, o.held_floor);
  } else if (!o.held && n.held) {
    add("portal_opened", -1, n.held_floor);
  }
  // Floor.
  if (n.wipes > o.wipes)
    add("wiped", -1, o.floor);
  else if (o.floor == 0 && !o.held && n.floor != 0)
    add("dive_started", -1, n.floor);
  // Bleeding.
  if (n.bleeding && !o.bleeding) add("bleeding", -1, (w.wipe_deadline > w.tick ? w.wipe_deadline - w.tick : 0) / 30);
  // Players.
  const bool wiped = n.wipes != o.wipes;
  for (size_t i = 0; i < 6; ++i) {
    const int64_t s = int64_t(i);
    // A slot that changed hands skips the comparisons below, since its old and new values may
    // belong to different players.
    if (!o.present[i] && n.present[i]) {
      add("joined", s, 0);
      continue;
    }
    if (o.present[i] && !n.present[i]) {
      add("left", s, 0);
      continue;
    }
    if (wiped || !n.present[i]) continue;
    if (o.downed[i]) {
      // Getting up counts as a revival only on the same floor; being up again after a floor change
      // raises nothing.
      if (n.floor == o.floor && !n.downed[i]) add("revived", s, n.floor);
    } else if (n.downed[i]) {
      add("downed", s, n.floor);
    }
    if (!o.out[i] && n.out[i]) add("sat_out", s, n.floor);
    if (n.levels[i] > o.levels[i]) add("level_up", s, n.levels[i]);
  }
  // Checkpoints, unless the party changed.
  const bool same_party = n.present == o.present && n.downed == o.downed && n.out == o.out;
  // Zero entries are skipped and position is ignored: going from {5, 10, 0} to {10, 15, 0} reports
  // only 15.
  if (same_party)
    for (uint32_t c : n.checkpoints)
      if (c != 0 && std::find(o.checkpoints.begin(), o.checkpoints.end(), c) == o.checkpoints.end())
        add("checkpoint", -1, c);
  return ev;
}

void watch_ui_events(Horde& h, const World& w) {
  UiWatch now = capture_ui_watch(w);
  if (!h.watch) {
    h.watch = std::make_unique<UiWatch>(now);
    return;
  }
  // Without a new tick nothing is compared and the stored watch stays as it is.
  if (now.tick == h.watch->tick) return;
  std::vector<UiEvent> ev = derive_ui_events(*h.watch, now, w);
  *h.watch = now;
  if (ev.empty()) return;
  h.events.insert(h.events.end(), std::make_move_iterator(ev.begin()), std::make_move_iterator(ev.end()));
  // Drops the oldest events first: with 70 queued, the first 6 go.
  if (h.events.size() > kMaxUiEvents)
    h.events.erase(h.events.begin(), h.events.begin() + std::ptrdiff_t(h.events.size() - kMaxUiEvents));
}

namespace {

zx::Array take_events(Horde& h) {
  const int64_t local = int64_t(h.local_slot());
  // The explicit clear matters because a moved-from vector has no guaranteed contents.
  std::vector<UiEvent> queue = std::move(h.events);
  h.events.clear();
  zx::Array out;
  for (const UiEvent& e : queue) {
    zx::Dictionary d;
    d["kind"] = e.kind;
    d["slot"] = e.slot;
    d["value"] = e.value;
    d["me"] = e.slot == local;
    out.push_back(d);
  }
  return out;
}

}  // namespace

void register_event_methods() { zx::ClassDB::bind_method(zx::D_METHOD("take_events"), &take_events); }

}  // namespace zun
