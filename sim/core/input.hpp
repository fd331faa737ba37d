#pragma once
// Per-tick input records and the one-shot command word.
#include <array>
#include <cstdint>

namespace zun {

enum Button : uint16_t {
  BTN_FIRE = 1,
  BTN_REVIVE_HERE = 2,
  BTN_REVIVE_ENTRANCE = 4,
  BTN_TO_TOWN = 8,
  BTN_PICK_1 = 16,
  BTN_PICK_2 = 32,
  BTN_PICK_3 = 64,
  BTN_DODGE = 128,
  BTN_INTERACT = 256,
  BTN_SKILL_1 = 512,
  BTN_SKILL_2 = 1024,
  BTN_SKILL_3 = 2048,
  BTN_SKILL_4 = 4096,
};
// Marks the input's command as one of the second family (glyph and quest commands).
inline constexpr uint16_t kSecondFamilyBit = 8192;

// A one-shot action: sequence in bits 0-3 (0 = none), group in bits 4-7, argument in bits 8-15.
struct Command {
  uint16_t code = 0;

  constexpr uint8_t seq() const { return static_cast<uint8_t>(code & 15); }
  constexpr uint8_t group() const { return static_cast<uint8_t>((code >> 4) & 15); }
  constexpr uint8_t arg() const { return static_cast<uint8_t>(code >> 8); }
  static constexpr Command make(uint8_t seq, uint8_t group, uint8_t arg) {
    return {static_cast<uint16_t>((seq & 15) | ((group & 15) << 4) | (arg << 8))};
  }
  friend constexpr bool operator==(Command, Command) = default;
};

struct PlayerInput {
  uint16_t buttons = 0;
  Command command{};
  int8_t move_x = 0;
  int8_t move_y = 0;
  int8_t aim_x = 0;
  int8_t aim_y = 0;

  // Little-endian packing into one word: buttons, command, move x, move y, aim x, aim y.
  constexpr uint64_t pack() const {
    return static_cast<uint64_t>(buttons) | static_cast<uint64_t>(command.code) << 16 |
           static_cast<uint64_t>(static_cast<uint8_t>(move_x)) << 32 |
           static_cast<uint64_t>(static_cast<uint8_t>(move_y)) << 40 |
           static_cast<uint64_t>(static_cast<uint8_t>(aim_x)) << 48 |
           static_cast<uint64_t>(static_cast<uint8_t>(aim_y)) << 56;
  }
  static constexpr PlayerInput unpack(uint64_t w) {
    PlayerInput in;
    in.buttons = static_cast<uint16_t>(w);
    in.command.code = static_cast<uint16_t>(w >> 16);
    in.move_x = static_cast<int8_t>(static_cast<uint8_t>(w >> 32));
    in.move_y = static_cast<int8_t>(static_cast<uint8_t>(w >> 40));
    in.aim_x = static_cast<int8_t>(static_cast<uint8_t>(w >> 48));
    in.aim_y = static_cast<int8_t>(static_cast<uint8_t>(w >> 56));
    return in;
  }
  constexpr bool second_family() const { return (buttons & kSecondFamilyBit) != 0; }
  friend constexpr bool operator==(const PlayerInput&, const PlayerInput&) = default;
};

struct TickInput {
  std::array<PlayerInput, 6> players{};
  uint8_t presence = 0;          // bit p: slot p is in the game this tick
  uint8_t saved_characters = 0;  // bit p: the joiner of slot p brings its pending character

  static constexpr TickInput solo(PlayerInput input) {
    TickInput t;
    t.players[0] = input;
    t.presence = 1;
    return t;
  }
  friend constexpr bool operator==(const TickInput&, const TickInput&) = default;
};

// Character-build commands (first family, groups 9-11).
enum BuildKind : uint8_t {
  BUILD_LEARN = 0,
  BUILD_RUNE = 1,
  BUILD_LINK = 2,
  BUILD_WEAPON_LINK = 3,
  BUILD_BIND = 4,
  BUILD_RESET = 5,
  BUILD_ATTR = 6,
  BUILD_REROLL = 7,
  BUILD_FILTER = 8,
  BUILD_NONE = 255,
};

struct BuildCommand {
  uint8_t seq = 0;
  uint8_t kind = BUILD_NONE;
  uint8_t a = 0;  // arguments a kind does not use are 0
  uint8_t b = 0;
  friend constexpr bool operator==(const BuildCommand&, const BuildCommand&) = default;
};

// The 22 active skills in id order.
inline constexpr std::array<uint8_t, 22> kActiveSkills = {0,  2,  4,  6,  8,  10, 12, 14, 16, 18, 20,
                                                          22, 24, 25, 26, 28, 29, 30, 32, 34, 36, 38};

// The sequence number a sender puts on its seq-th command: always 1..15.
constexpr uint8_t command_seq(uint32_t seq) {
  return static_cast<uint8_t>(((seq - 1u) % 256u % 15u) + 1u);
}

Command encode_build_command(uint8_t kind, uint8_t a, uint8_t b, uint32_t seq);
BuildCommand decode_build_command(uint16_t cmd);

}  // namespace zun
