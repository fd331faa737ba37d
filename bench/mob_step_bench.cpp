// The world step on a dungeon floor with every one of the default 3000 mob rows alive, awake and chasing a
// party of four that walks in a slow square. The party is healed before every tick so the horde never
// runs out of targets.
#include <benchmark/benchmark.h>

#include "sim/mobs/world_population.hpp"
#include "sim/tick/tick.hpp"
#include "sim/world/world.hpp"

namespace zun {
namespace {

World horde_floor(uint32_t depth) {
  SimConfig c;
  c.obstacles = 40;
  c.mob_count = 3000;
  c.seed = 12345;
  c.width_px = 2048;
  c.height_px = 2048;
  c.start_depth = depth;
  World w = create(c);
  // Fill the rows the floor's plan left empty, next to living mobs, so all 3000 take part.
  std::vector<uint32_t> living;
  for (uint32_t i = 0; i < w.mobs.len(); ++i)
    if (w.mobs.alive[i]) living.push_back(i);
  for (uint32_t i = 0, k = 0; i < w.mobs.len() && !living.empty(); ++i) {
    if (w.mobs.alive[i]) continue;
    const uint32_t j = living[k++ % living.size()];
    spawn_mob(w, i, w.mobs.x[j], w.mobs.y[j], w.mobs.kind[j], depth);
  }
  for (auto& a : w.mobs.awake) a = 1;
  return w;
}

TickInput party_input(uint32_t t) {
  static constexpr int8_t kMoves[4][2] = {{100, 0}, {0, 100}, {-100, 0}, {0, -100}};
  TickInput in;
  in.presence = 0x0F;
  for (int p = 0; p < 4; ++p) {
    const auto& m = kMoves[(t / 45 + static_cast<uint32_t>(p)) % 4];
    in.players[static_cast<size_t>(p)].move_x = m[0];
    in.players[static_cast<size_t>(p)].move_y = m[1];
  }
  return in;
}

void heal_party(World& w) {
  for (PlayerSlot& s : w.players) {
    if (!s.present) continue;
    s.downed = false;
    s.hp = s.max_hp;
  }
}

void BM_StepHordeFloor(benchmark::State& state) {
  World w = horde_floor(static_cast<uint32_t>(state.range(0)));
  uint32_t t = 0;
  step(w, party_input(t++));  // the joins
  for (int i = 0; i < 30; ++i) {  // let the horde start moving
    heal_party(w);
    step(w, party_input(t++));
  }
  for (auto _ : state) {
    heal_party(w);
    step(w, party_input(t++));
    benchmark::DoNotOptimize(w.mobs.x.data());
  }
  state.counters["alive"] = static_cast<double>(alive_mob_count(w));
  uint64_t awake = 0;
  for (uint32_t i = 0; i < w.mobs.len(); ++i) awake += w.mobs.alive[i] && w.mobs.awake[i];
  state.counters["awake"] = static_cast<double>(awake);
}
BENCHMARK(BM_StepHordeFloor)->Arg(1)->Arg(6)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zun
