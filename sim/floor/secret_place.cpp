#include "sim/floor/floor_gen.hpp"
#include "sim/floor/secret_wall.hpp"

namespace zun {

// The hook the floor generator calls once every room has its role. The secrets module replaces this
// body with the real placement; until then no floor hides a secret.
std::vector<SecretWall> generate_secrets(uint64_t /*key*/, uint32_t /*floor*/, const TileGrid& /*grid*/,
                                         const std::vector<Room>& /*rooms*/, int32_t /*start_x*/,
                                         int32_t /*start_y*/, bool /*shrine_floor*/) {
  return {};
}

}  // namespace zun
