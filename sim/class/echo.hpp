#pragma once
// Skill echoes: weaker second casts queued during the tick and replayed three times a tick; the queue is
// empty between ticks.
#include <array>
#include <cstddef>
#include <cstdint>

namespace zun {

struct World;
struct Zone;

inline constexpr int32_t kEchoPower = 40;
inline constexpr int32_t kPrismEchoPower = 60;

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

// Queues the echo of player p's skill s at (x, y) along (dx, dy) when the first bar slot holding s has a
// link (the link is echoed) or an Echo gem (s is echoed). Nothing during a replay, so echoes never chain.
// A weapon strike's echo needs no gem and goes straight into `World::echoes`.
void queue_echo(World& w, uint8_t p, uint8_t s, int32_t x, int32_t y, int32_t dx, int32_t dy);
// A zone's impact at (x, y): the first three impacts of a zone echo; a zone made during a replay never.
void echo_cast(World& w, Zone& z, int32_t x, int32_t y);
// Casts every queued echo at 40 % power (60 % with Prism); entries of absent or downed players drop.
void replay_echoes(World& w);
// Tick phases 9, 11 and 19 (round 1, 2 or 3): the same replay each time.
void phase_echo_replay(World& w, uint8_t round);

// A number marked echo-scaled: max(1, v x power / 100) during a replay, else v.
int32_t echo_scaled(const World& w, int32_t v);

}  // namespace zun
