// Plays the benchmarks' fight for a fixed number of ticks, for instruction counts and for comparing
// builds digest by digest.
//   step_profile [--mobs N] [--ticks N] [--digests] [--digest-loop N] [floor|field]
// The measured ticks run inside measured_ticks(), so `valgrind --tool=callgrind
// --toggle-collect=measured_ticks` counts them alone. --digests prints the state digest after every
// tick and the digest of the last world loaded back from its snapshot. --digest-loop N then takes N
// digests of the last world inside measured_digests().
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "sim/codec/snapshot.hpp"
#include "sim/tick/tick.hpp"
#include "tools/fight_world.hpp"

namespace {

using namespace zun;

[[gnu::noinline]] void measured_ticks(World& w, uint32_t first, uint32_t count, bool digests) {
  for (uint32_t k = 0; k < count; ++k) {
    tools::heal_party(w);
    step(w, tools::fight_input(first + k));
    if (digests) std::printf("%6u %016" PRIx64 "\n", w.tick, state_digest(w));
  }
}

// Digests of the world after the fight, for the digest's own counts.
[[gnu::noinline]] uint64_t measured_digests(const World& w, uint32_t count) {
  uint64_t fold = 0;
  for (uint32_t k = 0; k < count; ++k) fold ^= state_digest(w) + k;
  return fold;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t mobs = 3000;
  uint32_t ticks = 60, digest_loop = 0;
  bool digests = false, field = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if ((a == "--mobs" || a == "--ticks" || a == "--digest-loop") && i + 1 < argc) {
      const unsigned long v = std::strtoul(argv[++i], nullptr, 10);
      if (a == "--mobs") mobs = v;
      else if (a == "--ticks") ticks = static_cast<uint32_t>(v);
      else digest_loop = static_cast<uint32_t>(v);
    } else if (a == "--digests") {
      digests = true;
    } else if (a == "field" || a == "floor") {
      field = a == "field";
    } else {
      std::fprintf(stderr, "usage: step_profile [--mobs N] [--ticks N] [--digests] [--digest-loop N] [floor|field]\n");
      return 2;
    }
  }
  World w = tools::fighting_world(mobs, field);
  measured_ticks(w, tools::kFightWarmTicks + 1, ticks, digests);
  if (digests) {
    const auto loaded = load_snapshot(w.config, snapshot(w));
    std::printf("loaded %016" PRIx64 "\n", loaded ? state_digest(*loaded) : 0);
  }
  if (digest_loop != 0) std::printf("digests %016" PRIx64 "\n", measured_digests(w, digest_loop));
  return 0;
}
