/*
 * Turns a countdown into bytes and back, with the phase byte deciding the length: one byte when
 * idle or spent, seven while cursed. The reader must take the fields in the order the writer puts
 * them.
 */
#include "sim/events/countdown.hpp"

namespace zun {

void write_countdown_state(const Countdown& c, ByteWriter& out) {
  out.u8(c.phase);
  if (c.phase != kCountdownCursed) return;
  out.u32(c.deadline);
  out.u16(c.wave);
}

void write_countdown_state(const Countdown& c, std::vector<uint8_t>& out) {
  ByteWriter w(out);
  write_countdown_state(c, w);
}

std::optional<Countdown> read_countdown_state(ByteReader& r) {
  const auto phase = r.read_u8();
  if (!phase || *phase > kCountdownSpent) return std::nullopt;
  Countdown c;
  c.phase = *phase;
  if (c.phase != kCountdownCursed) return c;
  const auto deadline = r.read_u32();
  if (!deadline) return std::nullopt;
  const auto wave = r.read_u16();
  if (!wave) return std::nullopt;
  c.deadline = *deadline;
  c.wave = *wave;
  return c;
}

}  // namespace zun
