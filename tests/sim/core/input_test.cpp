/*
 * Pins the bit layout of player input and of the commands carried inside it. PlayerInput packs
 * into one 64-bit word, with its 16-bit Command holding a sequence number, a group and an argument
 * byte. Build commands travel as such a Command in groups 9 to 11: encode_build_command fits kind
 * and arguments into group and byte, and decode_build_command recovers them or reports BUILD_NONE.
 */
#include "sim/core/input.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace zun {
namespace {

TEST(PlayerInput, PacksLittleEndianInFieldOrder) {
  PlayerInput in;
  in.buttons = 0x1234;
  in.command = Command{0xABCD};
  in.move_x = -1;
  in.move_y = 127;
  in.aim_x = -7;
  in.aim_y = 7;
  // Read from the low end: buttons 1234, command ABCD, then one byte each for FF (-1), 7F (127),
  // F9 (-7) and 07. A negative byte must not sign-extend into the fields above it.
  EXPECT_EQ(in.pack(), 0x07F97FFFABCD1234ull);
  EXPECT_EQ(PlayerInput::unpack(in.pack()), in);
}

TEST(PlayerInput, RoundTripsEveryByteValue) {
  for (int v = -128; v < 128; ++v) {
    PlayerInput in;
    in.buttons = static_cast<uint16_t>(v * 257);
    in.command = Command{static_cast<uint16_t>(v * 131)};
    in.move_x = static_cast<int8_t>(v);
    // -v - 1 stays within int8_t over the whole loop: -128 gives 127, where a plain -v would give
    // 128.
    in.move_y = static_cast<int8_t>(-v - 1);
    in.aim_x = static_cast<int8_t>(v / 19);
    in.aim_y = static_cast<int8_t>(-(v / 19));
    EXPECT_EQ(PlayerInput::unpack(in.pack()), in) << v;
  }
}

TEST(TickInput, SoloFillsSlotZero) {
  PlayerInput in;
  in.buttons = BTN_FIRE;
  const TickInput t = TickInput::solo(in);
  EXPECT_EQ(t.players[0], in);
  for (int p = 1; p < 6; ++p) EXPECT_EQ(t.players[p], PlayerInput{});
  EXPECT_EQ(t.presence, 1);
  EXPECT_EQ(t.saved_characters, 0);
}

TEST(Command, Fields) {
  const Command c = Command::make(5, 11, 200);
  EXPECT_EQ(c.seq(), 5);
  EXPECT_EQ(c.group(), 11);
  EXPECT_EQ(c.arg(), 200);
  EXPECT_EQ(c.code, 5 | (11 << 4) | (200 << 8));
}

TEST(BuildCommand, SequenceWrapsIntoOneToFifteen) {
  struct Case {
    uint32_t seq;
    uint8_t sent;
  };
  // Zero is not sent, since the decoder reads sequence 0 as no command. The results fit a cut to
  // the low byte before the wrap: 257 acts as 1, where counting by fifteens from the full number
  // would give 2.
  const Case cases[] = {{0, 1}, {1, 1}, {15, 15}, {16, 1}, {17, 2}, {256, 1}, {257, 1}, {UINT32_MAX, 15}};
  for (const auto& c : cases) EXPECT_EQ(encode_build_command(BUILD_RESET, 0, 0, c.seq).seq(), c.sent) << c.seq;
}

// Every (kind, arguments) pair within the arguments' ranges decodes back to itself.
TEST(BuildCommand, RoundTripsEveryInRangeArgument) {
  struct Args {
    uint8_t kind, a, b;
  };
  std::vector<Args> all;
  for (int a = 0; a < 64; ++a) all.push_back({BUILD_LEARN, uint8_t(a), 0});
  for (int a = 0; a < 64; ++a)
    for (int b = 0; b < 3; ++b) all.push_back({BUILD_RUNE, uint8_t(a), uint8_t(b)});
  // Each a owns 53 codes starting at 40, b from 0 to 51 plus one for 255. The highest is 40 + 3 *
  // 53 + 52 = 251, so all of them fit the byte.
  for (int a = 0; a < 4; ++a) {
    for (int b = 0; b < 52; ++b) all.push_back({BUILD_LINK, uint8_t(a), uint8_t(b)});
    all.push_back({BUILD_LINK, uint8_t(a), 255});
  }
  for (uint8_t s : kActiveSkills) all.push_back({BUILD_WEAPON_LINK, s, 0});
  all.push_back({BUILD_WEAPON_LINK, 255, 0});
  // b has six bits, and 63 is taken to carry 255, so ordinary values stop at 62.
  for (int a = 0; a < 4; ++a) {
    for (int b = 0; b < 63; ++b) all.push_back({BUILD_BIND, uint8_t(a), uint8_t(b)});
    all.push_back({BUILD_BIND, uint8_t(a), 255});
  }
  all.push_back({BUILD_RESET, 0, 0});
  for (int a = 0; a < 4; ++a) all.push_back({BUILD_ATTR, uint8_t(a), 0});
  all.push_back({BUILD_REROLL, 0, 0});
  for (int a = 0; a < 8; ++a) all.push_back({BUILD_FILTER, uint8_t(a), 0});

  // Both tables are indexed by the numeric value of the kind. A new kind needs an entry in each,
  // or the lookup runs past the end.
  const bool uses_a[9] = {true, true, true, true, true, false, true, false, true};
  const bool uses_b[9] = {false, true, true, false, true, false, false, false, false};
  uint32_t seq = 1;
  for (const auto& c : all) {
    const Command cmd = encode_build_command(c.kind, c.a, c.b, seq);
    const BuildCommand d = decode_build_command(cmd.code);
    EXPECT_EQ(d.kind, c.kind) << int(c.kind) << " " << int(c.a) << " " << int(c.b);
    EXPECT_EQ(d.seq, cmd.seq());
    if (uses_a[c.kind]) {
      EXPECT_EQ(d.a, c.a) << int(c.kind);
    }
    if (uses_b[c.kind]) {
      EXPECT_EQ(d.b, c.b) << int(c.kind);
    }
    ++seq;
  }
}

TEST(BuildCommand, ArgumentBytesAsTabled) {
  struct Case {
    uint8_t kind, a, b, group, arg;
  };
  // Group 9 is shared: learning uses 0 to 63 and a rune adds 64 * (rune + 1), so a rune of 3 would
  // need 5 + 256 = 261, more than a byte holds. In group 11 the weapon links jump from 15 to 20,
  // and attribute codes such as 18 lie in that gap.
  const Case cases[] = {
      {BUILD_LEARN, 70, 0, 9, 63},           // clamped to 63
      {BUILD_RUNE, 5, 2, 9, (5 | 128) + 64},  // 197
      {BUILD_RUNE, 5, 3, 9, 5 + 64},          // a rune of 3 is sent as rune 0
      {BUILD_LINK, 2, 255, 11, 40 + 106 + 52},
      {BUILD_LINK, 1, 99, 11, 40 + 53 + 51},
      {BUILD_WEAPON_LINK, 0, 0, 11, 2},
      {BUILD_WEAPON_LINK, 26, 0, 11, 20},  // 15th active skill: n = 14 jumps to 20
      {BUILD_WEAPON_LINK, 25, 0, 11, 15},
      {BUILD_WEAPON_LINK, 38, 0, 11, 27},
      {BUILD_WEAPON_LINK, 1, 0, 11, 28},  // a passive is no active skill
      {BUILD_BIND, 3, 255, 10, 63 | 192},
      {BUILD_RESET, 0, 0, 11, 0},
      {BUILD_ATTR, 6, 0, 11, 18},
      {BUILD_REROLL, 0, 0, 11, 1},
      {BUILD_FILTER, 9, 0, 11, 39},
  };
  for (const auto& c : cases) {
    const Command cmd = encode_build_command(c.kind, c.a, c.b, 3);
    EXPECT_EQ(cmd.group(), c.group) << int(c.kind);
    EXPECT_EQ(cmd.arg(), c.arg) << int(c.kind) << " " << int(c.a);
  }
  EXPECT_EQ(decode_build_command(encode_build_command(BUILD_RUNE, 5, 3, 1).code).b, 0);
}

TEST(BuildCommand, NonBuildCommandsDecodeToNone) {
  for (int g = 0; g < 16; ++g) {
    for (int d = 0; d < 256; ++d) {
      EXPECT_EQ(decode_build_command(Command::make(0, uint8_t(g), uint8_t(d)).code).kind, BUILD_NONE);
      const uint8_t k = decode_build_command(Command::make(1, uint8_t(g), uint8_t(d)).code).kind;
      if (g < 9 || g > 11) {
        EXPECT_EQ(k, BUILD_NONE) << g;
      }
    }
  }
  // These three codes lie between the last weapon link, 28, and the filters, which end at 39, and
  // belong to no kind.
  for (uint8_t d : {29, 30, 31})
    EXPECT_EQ(decode_build_command(Command::make(4, 11, d).code).kind, BUILD_NONE) << int(d);
  // Code 28 is still a weapon link, with 255 for no active skill; encoding a passive produces the
  // same code.
  const BuildCommand none_skill = decode_build_command(Command::make(4, 11, 28).code);
  EXPECT_EQ(none_skill.kind, BUILD_WEAPON_LINK);
  EXPECT_EQ(none_skill.a, 255);
}

}  // namespace
}  // namespace zun
