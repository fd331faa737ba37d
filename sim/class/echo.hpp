#pragma once
// Skill echoes waiting to be replayed; the queue is empty between ticks.
#include <array>
#include <cstddef>
#include <cstdint>

namespace zun {

inline constexpr size_t kMaxEchoes = 32;

struct Echo {
  int32_t x = 0;
  int32_t y = 0;
  int32_t dx = 0;  // length 256
  int32_t dy = 0;
  uint8_t player = 0;
  uint8_t skill = 0;
  friend constexpr bool operator==(const Echo&, const Echo&) = default;
};

// Fixed storage so queuing an echo never allocates.
struct EchoQueue {
  std::array<Echo, kMaxEchoes> entries{};
  uint8_t count = 0;

  bool full() const { return count >= kMaxEchoes; }
  // False (and nothing kept) when the queue already holds 32.
  bool push(const Echo& e) {
    if (full()) return false;
    entries[count++] = e;
    return true;
  }
  void clear() {
    entries = {};
    count = 0;
  }
  friend bool operator==(const EchoQueue&, const EchoQueue&) = default;
};

}  // namespace zun
