/*
 * Turns player actions into a 16-bit code in the node's single command slot. The loot, glyph and
 * quest writers choose a group and argument byte and pass through queue_command, while build
 * actions get their code from the simulation's encoder. Both paths draw on one sequence counter,
 * and a new command overwrites whatever the slot still holds.
 */
#include "client/commands.hpp"

#include <algorithm>
#include <chrono>

namespace zun {

uint8_t next_sequence(CommandSlot& slot, std::optional<int64_t> clock_100ns) {
  uint32_t s = slot.last_seq;
  // Zero marks a counter not yet seeded; results stay in 1..15, so it never recurs. A sub-second
  // part of 1234567 units gives 123456700 % 15 = 10, hence 11 first.
  if (s == 0) {
    int64_t units = clock_100ns ? *clock_100ns
                                : std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10000000>>>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count();
    s = units < 0 ? 0 : uint32_t((units % 10000000) * 100 % 15);
  }
  const uint8_t next = uint8_t(s % 15 + 1);
  slot.last_seq = next;
  return next;
}

void queue_command(Horde& h, uint8_t group, uint8_t arg, bool second_family) {
  const uint8_t seq = next_sequence(h.command);
  // Group 12, argument 0x85 and sequence 3 pack to 0x85C3.
  h.command.code = uint16_t(arg << 8 | (group & 15) << 4 | seq);
  h.command.second_family = second_family ? 1 : 0;
  h.command.repeats = 4;
}

void queue_loot_command(Horde& h, uint32_t action) {
  const uint8_t k = uint8_t(action), p = uint8_t(action >> 8), r = uint8_t(action >> 16);
  // Bit 7 carries the flag, so index 5 with flag 1 becomes 0x85.
  const uint8_t equip_arg = uint8_t((p & 0x7F) | (r & 1) << 7);
  switch (k) {
    case kLootUnequip: return queue_command(h, 2, p, false);
    case kLootSalvage: return queue_command(h, 3, p, false);
    case kLootSalvageBag: return queue_command(h, 4, p, false);
    // Modes 0, 1 and 2 map to groups 5, 6 and 7; larger modes count as 2.
    case kLootCraft: return queue_command(h, uint8_t(5 + std::min<uint8_t>(r, 2)), p, false);
    case kLootFavourite: return queue_command(h, 8, p, false);
    case kLootEquipBag: return queue_command(h, 12, equip_arg, false);
    case kLootDeposit: return queue_command(h, 13, p, false);
    case kLootWithdraw: return queue_command(h, 14, p, false);
    case kLootDepositAll: return queue_command(h, 15, 0, false);
    // Unknown kinds also land here and are sent as equip.
    default: return queue_command(h, 1, equip_arg, false);
  }
}

std::optional<uint8_t> list_coded_index(std::string_view list, int64_t idx) {
  if (list == "stash" && idx >= 0 && idx <= 63) return uint8_t(idx);
  if (list == "bag" && idx >= 0 && idx <= 63) return uint8_t(0xC0 | idx);
  if (list == "worn" && idx >= 0 && idx <= 7) return uint8_t(0x40 | idx);
  return std::nullopt;
}

void queue_glyph_command(Horde& h, uint32_t action) {
  const uint8_t k = uint8_t(action), p = uint8_t(action >> 8), r = uint8_t(action >> 16);
  switch (k) {
    // Ordinary selections reach at most 0x7F, so 0xFF stays distinct.
    case kGlyphSelect: return queue_command(h, 1, p == 255 ? 0xFF : uint8_t((p & 31) << 2 | (r & 3)), true);
    case kGlyphPlace: return queue_command(h, 2, p, true);
    case kGlyphTake: return queue_command(h, 3, p, true);
    case kGlyphSwapKeys: return queue_command(h, 4, uint8_t((p & 3) << 2 | (r & 3)), true);
    default: return;
  }
}

void queue_quest_abandon(Horde& h, int64_t idx) {
  if (idx >= 0 && idx <= 2) queue_command(h, 5, uint8_t(idx), true);
}

void queue_build_command(Horde& h, uint8_t kind, uint8_t a, uint8_t b) {
  const uint8_t seq = next_sequence(h.command);
  h.command.code = encode_build_command(kind, a, b, seq).code;
  h.command.second_family = 0;
  h.command.repeats = 4;
}

void queue_loot_filter(Horde& h, int64_t min) {
  // Clamping precedes the narrowing, so 256 becomes 7 rather than wrapping to 0.
  queue_build_command(h, 8, uint8_t(std::clamp<int64_t>(min, 0, 7)), 0);
}

}  // namespace zun
