#pragma once
// Scripted and randomly driven games for the snapshot tests: worlds in the town, on dungeon floors, on a
// held floor and in an open field, and a seeded input driver.
#include <cstdint>

#include "sim/core/input.hpp"
#include "sim/core/rng.hpp"
#include "sim/world/world.hpp"

namespace zun::testgames {

inline SimConfig config_of(uint64_t seed, uint32_t start_depth, uint64_t rows = 300, uint8_t open_field = 0) {
  SimConfig c;
  c.obstacles = 40;
  c.mob_count = rows;
  c.seed = seed;
  c.width_px = 2048;
  c.height_px = 2048;
  c.start_depth = start_depth;
  c.open_field = open_field;
  return c;
}

// Random inputs for the players of `presence`: stick, aim, fire, dodge, skills, pick-ups and, now and
// then, a build command or a second-family command.
class Driver {
 public:
  explicit Driver(uint64_t seed, uint8_t presence) : rng_{seed}, presence_(presence) {}

  TickInput next() {
    TickInput in;
    in.presence = presence_;
    for (uint8_t p = 0; p < 6; ++p) {
      if ((presence_ >> p & 1) == 0) continue;
      PlayerInput& pi = in.players[p];
      pi.move_x = static_cast<int8_t>(static_cast<int32_t>(rng_.range(255)) - 127);
      pi.move_y = static_cast<int8_t>(static_cast<int32_t>(rng_.range(255)) - 127);
      pi.aim_x = static_cast<int8_t>(static_cast<int32_t>(rng_.range(255)) - 127);
      pi.aim_y = static_cast<int8_t>(static_cast<int32_t>(rng_.range(255)) - 127);
      const uint32_t r = rng_.range(100);
      if (r < 50) pi.buttons |= BTN_FIRE;
      if (r % 7 == 0) pi.buttons |= BTN_DODGE;
      if (r % 11 == 0) pi.buttons |= static_cast<uint16_t>(BTN_SKILL_1 << rng_.range(4));
      if (r % 13 == 0) pi.buttons |= BTN_INTERACT;
      if (r % 17 == 0) pi.buttons |= static_cast<uint16_t>(BTN_PICK_1 << rng_.range(3));
      if (r % 19 == 0) pi.buttons |= BTN_REVIVE_HERE;
      if (rng_.range(40) == 0) {
        ++seq_[p];
        // Draws into locals first: the order of evaluation of call arguments is unspecified.
        const uint8_t kind = static_cast<uint8_t>(rng_.range(9));
        const uint8_t a = static_cast<uint8_t>(rng_.range(52));
        const uint8_t b = static_cast<uint8_t>(rng_.range(4));
        pi.command = encode_build_command(kind, a, b, seq_[p]);
      } else if (rng_.range(60) == 0) {
        ++seq_[p];
        pi.buttons |= kSecondFamilyBit;
        const uint8_t group = static_cast<uint8_t>(1 + rng_.range(5));
        const uint8_t arg = static_cast<uint8_t>(rng_.range(256));
        pi.command = Command::make(command_seq(seq_[p]), group, arg);
      }
    }
    return in;
  }

  void set_presence(uint8_t presence) { presence_ = presence; }
  uint8_t presence() const { return presence_; }

 private:
  Rng rng_;
  uint8_t presence_;
  std::array<uint32_t, 6> seq_{};
};

}  // namespace zun::testgames
