/*
 * Packs character-build commands into the 16-bit command word and reads them back. Group 9 holds
 * learn and rune, group 10 bind, and group 11 splits its argument byte into ranges for the
 * remaining kinds. Both functions hard-code the same ranges, so one must change with the other.
 */
#include "sim/core/input.hpp"

#include <algorithm>

namespace zun {

namespace {

uint8_t active_skill_position(uint8_t skill) {
  for (uint8_t n = 0; n < kActiveSkills.size(); ++n)
    if (kActiveSkills[n] == skill) return n;
  return 255;
}

}  // namespace

Command encode_build_command(uint8_t kind, uint8_t a, uint8_t b, uint32_t seq) {
  uint8_t group = 11;
  int arg = 0;
  switch (kind) {
    case BUILD_LEARN:
      group = 9;
      arg = std::min<int>(a, 63);
      break;
    case BUILD_RUNE:
      group = 9;
      // Learn owns 0..63, so runes start at 64: a = 5, b = 2 gives 133 + 64 = 197, and the decoder
      // takes the extra 1 off b again.
      arg = (std::min<int>(a, 63) | ((b % 3) << 6)) + 64;
      break;
    case BUILD_LINK:
      // Each a owns 53 values, the last meaning b = 255: a = 1 with b = 255 gives 40 + 53 + 52 =
      // 145.
      arg = 40 + 53 * (a & 3) + (b == 255 ? 52 : std::min<int>(b, 51));
      break;
    case BUILD_WEAPON_LINK: {
      const uint8_t n = active_skill_position(a);
      // Positions from 14 on jump over 16..19, which hold the attributes; 28 marks a skill that is
      // not in the table.
      arg = n == 255 ? 28 : 2 + n + (n >= 14 ? 4 : 0);
      break;
    }
    case BUILD_BIND:
      group = 10;
      arg = std::min<int>(b, 63) | ((a & 3) << 6);
      break;
    case BUILD_RESET:
      arg = 0;
      break;
    case BUILD_ATTR:
      arg = 16 + (a & 3);
      break;
    case BUILD_REROLL:
      arg = 1;
      break;
    case BUILD_FILTER:
      arg = 32 + std::min<int>(a, 7);
      break;
    default:
      // The zero word has sequence 0, which decodes to BUILD_NONE.
      return Command{};
  }
  return Command::make(command_seq(seq), group, static_cast<uint8_t>(arg));
}

BuildCommand decode_build_command(uint16_t code) {
  const Command cmd{code};
  BuildCommand out;
  out.seq = cmd.seq();
  if (out.seq == 0) return out;
  const uint8_t d = cmd.arg();
  switch (cmd.group()) {
    case 9:
      if (d < 64) {
        out.kind = BUILD_LEARN;
        out.a = d;
      } else {
        out.kind = BUILD_RUNE;
        out.a = d & 63;
        out.b = static_cast<uint8_t>((d >> 6) - 1);
      }
      break;
    case 10:
      out.kind = BUILD_BIND;
      out.a = d >> 6;
      // A b of 63 or more was packed as 63 and reads back as 255.
      out.b = (d & 63) == 63 ? 255 : (d & 63);
      break;
    case 11:
      if (d == 0) {
        out.kind = BUILD_RESET;
      } else if (d == 1) {
        out.kind = BUILD_REROLL;
      } else if (d < 16 || (d >= 20 && d < 29)) {
        const int n = d < 16 ? d - 2 : d - 6;
        out.kind = BUILD_WEAPON_LINK;
        out.a = n < static_cast<int>(kActiveSkills.size()) ? kActiveSkills[n] : 255;
      } else if (d < 20) {
        out.kind = BUILD_ATTR;
        out.a = d - 16;
      } else if (d >= 32 && d < 40) {
        out.kind = BUILD_FILTER;
        out.a = d - 32;
      } else if (d >= 40) {
        const int t = d - 40;
        out.kind = BUILD_LINK;
        out.a = static_cast<uint8_t>(t / 53);
        out.b = t % 53 == 52 ? 255 : static_cast<uint8_t>(t % 53);
      }
      break;
    default:
      break;
  }
  return out;
}

}  // namespace zun
