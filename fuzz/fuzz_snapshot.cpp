// The snapshot loader over arbitrary bytes: nothing may crash, and whatever loads encodes to bytes that
// load again into the same world.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sim/codec/snapshot.hpp"
#include "sim/world/world.hpp"

namespace {

// The configuration the seed corpus was written with.
zun::SimConfig fuzz_config() {
  zun::SimConfig c;
  c.obstacles = 40;
  c.mob_count = 48;
  c.seed = 13;
  c.width_px = 2048;
  c.height_px = 2048;
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zun;
  const SimConfig config = fuzz_config();
  auto w = load_snapshot(config, std::span<const uint8_t>(data, size));
  if (!w) return 0;
  const std::vector<uint8_t> once = snapshot(*w);
  auto again = load_snapshot(config, once);
  if (!again || snapshot(*again) != once) __builtin_trap();
  return 0;
}
