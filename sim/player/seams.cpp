#include "sim/player/seams.hpp"

#include "sim/world/world.hpp"

namespace zun {

AttackIntent update_attack(PlayerSlot& s, const PlayerInput& input, const DerivedStats&) {
  if (input.aim_x != 0 || input.aim_y != 0) {
    s.aim_x = input.aim_x;
    s.aim_y = input.aim_y;
  }
  return AttackIntent{};
}

}  // namespace zun
