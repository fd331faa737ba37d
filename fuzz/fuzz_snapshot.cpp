// The snapshot loader over arbitrary bytes: nothing may crash, and whatever loads encodes to bytes that
// load again into the same world.
#include <cstddef>
#include <cstdint>
#include <map>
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

// Floors built once for the process, the first 64 that inputs name: building a floor costs far more than
// loading a snapshot onto it, and most inputs keep the floors of their seed or come near them.
const zun::World* built_floor(uint32_t floor) {
  static std::map<uint32_t, zun::World> floors;
  auto it = floors.find(floor);
  if (it == floors.end()) {
    if (floors.size() >= 64) return nullptr;
    it = floors.emplace(floor, zun::build(fuzz_config(), floor)).first;
  }
  return &it->second;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zun;
  static const SimConfig config = fuzz_config();
  auto w = load_snapshot(config, std::span<const uint8_t>(data, size), built_floor);
  if (!w) return 0;
  const std::vector<uint8_t> once = snapshot(*w);
  auto again = load_snapshot(config, once, built_floor);
  if (!again || snapshot(*again) != once) __builtin_trap();
  return 0;
}
