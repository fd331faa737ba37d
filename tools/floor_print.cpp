// Prints a generated floor as ASCII: floor_print SEED FLOOR
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sim/floor/floor_gen.hpp"
#include "sim/floor/spawn_plan.hpp"
#include "tools/floor_ascii.hpp"

// Turns a seed and a floor number, both read as decimal, into a floor plan, plans the spawns from
// that plan, and writes the two as text to stdout. A wrong argument count returns 2.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: floor_print SEED FLOOR\n");
    return 2;
  }
  const uint64_t seed = std::strtoull(argv[1], nullptr, 10);
  const uint32_t floor = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
  const zun::FloorPlan plan = zun::generate_floor(seed, floor);
  const zun::FloorSpawns spawns = zun::plan_floor_spawns(plan, 3000);
  std::fputs(zun::tools::floor_ascii(plan, &spawns).c_str(), stdout);
  return 0;
}
