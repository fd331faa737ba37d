#pragma once
// The world countdown of a floor's cursed chest, and its byte form in the snapshot.
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/core/bytes.hpp"

namespace zun {

inline constexpr uint8_t kCountdownIdle = 0;
inline constexpr uint8_t kCountdownCursed = 1;
inline constexpr uint8_t kCountdownSpent = 2;

struct Countdown {
  uint32_t deadline = 0;  // meaningful while cursed
  uint16_t wave = 0;      // meaningful while cursed
  uint8_t phase = kCountdownIdle;
  friend constexpr bool operator==(const Countdown&, const Countdown&) = default;
};

// The phase byte; while cursed also the deadline (u32) and the wave (u16), little-endian.
void write_countdown_state(const Countdown& c, ByteWriter& out);
void write_countdown_state(const Countdown& c, std::vector<uint8_t>& out);
// Nothing on a phase above 2 or a cut-short cursed record. Idle and spent read back with deadline and
// wave 0.
std::optional<Countdown> read_countdown_state(ByteReader& r);

}  // namespace zun
