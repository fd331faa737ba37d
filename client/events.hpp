#pragma once
// UI events: world values watched tick by tick, turned into events on each crossing; `take_events` drains
// the queue (at most the newest 64).
#include <array>
#include <cstdint>
#include <vector>

#include "client/horde.hpp"

namespace zun {

struct UiWatch {
  bool held = false;
  uint32_t held_floor = 0;
  uint32_t hold_expiry = 0;
  uint32_t tick = 0;
  uint32_t floor = 0;
  uint32_t wipes = 0;
  std::array<uint32_t, 3> checkpoints{};
  std::array<uint32_t, 6> levels{};
  std::array<bool, 6> present{}, downed{}, out{};
  bool bleeding = false;
};

inline constexpr size_t kMaxUiEvents = 64;

UiWatch capture_ui_watch(const World& w);
// The events between two watches, in their fixed order; `w` is the world of `now`.
std::vector<UiEvent> derive_ui_events(const UiWatch& before, const UiWatch& now, const World& w);
// The physics driver's last step: compare with the stored watch, queue what changed.
void watch_ui_events(Horde& h, const World& w);

}  // namespace zun
