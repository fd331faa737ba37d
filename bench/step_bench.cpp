// The world step with six fighting players at 3000, 10,000 and 30,000 mobs, on a dungeon floor and in
// the open field. Every mob row is alive and awake; the party holds fire, casts its skills, dodges and
// walks a slow square, and is healed before every tick so the horde never runs out of targets.
// per_mob is the step's time per mob row per tick.
#include <benchmark/benchmark.h>

#include "sim/tick/tick.hpp"
#include "tools/fight_world.hpp"

namespace zun {
namespace {

using tools::fight_input;
using tools::fighting_world;
using tools::heal_party;
using tools::kFightWarmTicks;

// The measured stretch: the same two seconds of the fight, from the horde closing in, played again
// and again, so the figures do not depend on how many iterations the library picks.
constexpr uint32_t kWindowTicks = 60;

void run_step(benchmark::State& state, bool open_field) {
  const uint64_t mobs = static_cast<uint64_t>(state.range(0));
  const World start = fighting_world(mobs, open_field);
  const uint32_t t = kFightWarmTicks + 1;
  World w = start;
  uint32_t k = 0;
  for (auto _ : state) {
    if (k == kWindowTicks) {
      state.PauseTiming();
      w = start;
      k = 0;
      state.ResumeTiming();
    }
    heal_party(w);
    step(w, fight_input(t + k++));
    benchmark::DoNotOptimize(w.mobs.x.data());
  }
  state.counters["per_mob"] = benchmark::Counter(static_cast<double>(mobs),
                                                 benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["alive"] = static_cast<double>(alive_mob_count(w));
}

void BM_StepFloor(benchmark::State& state) { run_step(state, false); }
void BM_StepOpenField(benchmark::State& state) { run_step(state, true); }

BENCHMARK(BM_StepFloor)->Arg(3000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_StepOpenField)->Arg(3000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMicrosecond)->Repetitions(3);

}  // namespace
}  // namespace zun
