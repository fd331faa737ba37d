/*
 * Checks how held controls and menu commands become the input word that goes out on a frame.
 * set_input() stores the held state and arms a countdown per button, the queue functions fill one
 * command slot with a code and a repeat count, and input_word() packs both and counts them down.
 * Reading a word therefore changes the Horde, so the tests call it once per simulated frame. The
 * remaining cases pin the number forms underneath: aim and move bytes, sequence numbers and
 * list-coded indexes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "client/commands.hpp"
#include "client/input.hpp"
#include "standin_fixture.hpp"

namespace zun {
namespace {

// A node holds engine values: the engine runs (linked in) for these tests.
class Input : public LinkedEngine {};
class CommandSlotTest : public LinkedEngine {};

// The larger component is scaled to 7 and the other keeps its proportion: (-3, 1) gives 1 x 7 / 3
// = 2.33, so 2. A tiny vector counts as no aim, and a non-finite component as 0 while the other
// still counts.
TEST_F(Input, AimBytesAreQuantisedDirections) {
  struct Case {
    double x, y;
    int ax, ay;
  } cases[] = {
      {1, 0, 7, 0},   {0, -1, 0, -7},   {1, 1, 7, 7},     {1, 0.5, 7, 4},
      {0, 0, 0, 0},   {0.00005, 0, 0, 0}, {-3, 1, -7, 2},  {0.3, -0.1, 7, -2},
      {NAN, 1, 0, 7}, {INFINITY, 1, 0, 7},
  };
  for (const Case& c : cases) {
    auto [ax, ay] = quantise_aim(c.x, c.y);
    EXPECT_EQ(ax, c.ax) << c.x << "," << c.y;
    EXPECT_EQ(ay, c.ay) << c.x << "," << c.y;
  }
}

// 0.5 x 127 = 63.5 goes to 64 and -63.5 to -64. Minus infinity gives 0 and is not clamped to -127.
TEST_F(Input, MoveBytesClampRoundHalfAwayAndIgnoreNonFinite) {
  EXPECT_EQ(axis_byte(0.5), 64);
  EXPECT_EQ(axis_byte(-2), -127);
  EXPECT_EQ(axis_byte(1), 127);
  EXPECT_EQ(axis_byte(-0.5), -64);
  EXPECT_EQ(axis_byte(NAN), 0);
  EXPECT_EQ(axis_byte(-INFINITY), 0);
}

TEST_F(Input, PressCountdownsAreArmedAndNeverShortened) {
  Horde h;
  set_input(h, {1, 1}, {1, 0}, true, BTN_FIRE | BTN_DODGE);
  EXPECT_EQ(h.press_countdowns[0], 7);  // no world
  EXPECT_EQ(h.press_countdowns[7], 3);
  // Dodge is left out of the held buttons and goes out through its countdown alone; fire is in
  // both.
  EXPECT_EQ(h.held_input.buttons, 1);
  EXPECT_EQ(h.held_input.move_x, 127);
  EXPECT_EQ(h.held_input.aim_x, 7);
  // Two frames, then dodge again: 3 -> 1 -> back to 3, so bit 7 goes out on five frames in a row.
  int sent = 0;
  for (int f = 0; f < 2; ++f) sent += (PlayerInput::unpack(h.input_word()).buttons >> 7) & 1;
  set_input(h, {}, {}, false, BTN_DODGE);
  for (int f = 0; f < 6; ++f) sent += (PlayerInput::unpack(h.input_word()).buttons >> 7) & 1;
  EXPECT_EQ(sent, 5);
  // Bits above 15 are ignored.
  set_input(h, {}, {}, false, int64_t(1) << 16);
  // Eight words have been read since fire was armed with 7, so its countdown has run out as well.
  for (uint8_t c : h.press_countdowns) EXPECT_EQ(c, 0);
}

// Sequences run from 1 to 15 and skip 0, so 15 is followed by 1. The seeds fit a remainder by 15:
// 500 leaves 5 and 900 leaves 0.
TEST_F(CommandSlotTest, SequenceSeedsFromTheSubSecondClock) {
  CommandSlot a;
  EXPECT_EQ(next_sequence(a, 5), 6);  // 500 ns into the second: seed 5
  EXPECT_EQ(next_sequence(a), 7);
  a.last_seq = 15;
  EXPECT_EQ(next_sequence(a), 1);
  CommandSlot b;
  EXPECT_EQ(next_sequence(b, 9), 1);  // 900 ns: seed 0
  CommandSlot c;
  EXPECT_EQ(next_sequence(c, -1), 1);  // before 1970
}

uint16_t queued(void (*write)(Horde&)) {
  Horde h;
  // A fixed last sequence keeps the clock seed out of the code. The parameter is a plain function
  // pointer, so the lambdas passed in cannot capture.
  h.command.last_seq = 2;  // next sequence 3
  write(h);
  EXPECT_EQ(h.command.repeats, 4);
  return h.command.code;
}

TEST_F(CommandSlotTest, WritersEncodeGroupArgumentAndFamily) {
  // The argument fills the high byte, the group bits 4 to 7 and the sequence the low four bits:
  // group 2 with argument 7 is 0x0723.
  auto code = [](uint8_t group, uint8_t arg) { return uint16_t(arg << 8 | group << 4 | 3); };
  EXPECT_EQ(queued([](Horde& h) { queue_loot_command(h, loot_action(kLootEquip, 127, 1)); }), code(1, 0xFF));
  EXPECT_EQ(queued([](Horde& h) { queue_loot_command(h, loot_action(kLootUnequip, 7)); }), code(2, 7));
  EXPECT_EQ(queued([](Horde& h) { queue_loot_command(h, loot_action(kLootCraft, 0xCA, 2)); }), code(7, 0xCA));
  EXPECT_EQ(queued([](Horde& h) { queue_loot_command(h, loot_action(kLootEquipBag, 5, 0)); }), code(12, 5));
  EXPECT_EQ(queued([](Horde& h) { queue_loot_command(h, loot_action(kLootDepositAll)); }), code(15, 0));
  EXPECT_EQ(queued([](Horde& h) { queue_glyph_command(h, uint32_t(kGlyphSwapKeys) | 1u << 8 | 2u << 16); }),
            code(4, 0x06));
  EXPECT_EQ(queued([](Horde& h) { queue_glyph_command(h, uint32_t(kGlyphSelect) | 255u << 8 | 1u << 16); }),
            code(1, 0xFF));
  EXPECT_EQ(queued([](Horde& h) { queue_quest_abandon(h, 2); }), code(5, 2));
  // The loot filter is the build encoding's group 11, argument 0x20 | level.
  EXPECT_EQ(queued([](Horde& h) { queue_loot_filter(h, 9); }), code(11, 0x27));
  // Levels are clamped to 0..7 first: 9 becomes 7, hence 0x27, and -4 becomes 0.
  EXPECT_EQ(queued([](Horde& h) { queue_loot_filter(h, -4); }), code(11, 0x20));
  Horde h;
  queue_glyph_command(h, kGlyphPlace | 3u << 8);
  EXPECT_EQ(h.command.second_family, 1);
  queue_quest_abandon(h, 3);  // refused: the slot keeps the glyph command
  EXPECT_EQ(h.command.second_family, 1);
  EXPECT_EQ((h.command.code >> 4) & 15, 2);
}

// The high bits name the list and the low bits hold the index: stash 0x00, worn 0x40, bag 0xC0, so
// bag 10 is 0xC0 + 10 = 0xCA. List names are case-sensitive, and an index outside its list gives
// no value.
TEST_F(CommandSlotTest, ListCodedIndexes) {
  EXPECT_EQ(list_coded_index("stash", 63), 63);
  EXPECT_EQ(list_coded_index("bag", 10), 0xCA);  // the bag form the command decoder reads
  EXPECT_EQ(list_coded_index("worn", 3), 0x43);
  EXPECT_EQ(list_coded_index("bag", 64), std::nullopt);
  EXPECT_EQ(list_coded_index("worn", 8), std::nullopt);
  EXPECT_EQ(list_coded_index("stash", -1), std::nullopt);
  EXPECT_EQ(list_coded_index("Bag", 1), std::nullopt);
}

TEST_F(CommandSlotTest, RepeatsGoOutOnFourFramesAndRunDownWithoutAGame) {
  Horde h;
  queue_command(h, 3, 9, true);
  const uint16_t code = h.command.code;
  for (int f = 0; f < 4; ++f) {
    PlayerInput in = PlayerInput::unpack(h.input_word());
    EXPECT_EQ(in.command.code, code);
    EXPECT_TRUE(in.second_family());
  }
  // On the fifth frame both the code and the family flag must be gone, or the flag would go out
  // with no command.
  PlayerInput after = PlayerInput::unpack(h.input_word());
  EXPECT_EQ(after.command.code, 0);
  EXPECT_FALSE(after.second_family());
  // A newer command replaces the older one's remaining repeats.
  queue_command(h, 3, 1, false);
  // One of the older command's four repeats is used here. The newer one still gets its full four,
  // and six reads would show a fifth.
  h.input_word();
  queue_command(h, 4, 2, false);
  int with_group_4 = 0;
  for (int f = 0; f < 6; ++f) with_group_4 += PlayerInput::unpack(h.input_word()).command.group() == 4;
  EXPECT_EQ(with_group_4, 4);
}

}  // namespace
}  // namespace zun
