// The solo replay check at 3000 mobs: one call rebuilds the world from the replay base (here, without a
// base, a new world) and steps it through the whole input log. per_tick is the call's time per logged tick;
// the log holds 300 ticks of a player who walks, fires and dodges, on a dungeon floor and in the open field.
#include <benchmark/benchmark.h>

#include "bench_engine.hpp"
#include "client/input.hpp"
#include "client/views/stats.hpp"

namespace zun {
namespace {

constexpr int kLoggedTicks = 300;

void BM_VerifyReplaySolo(benchmark::State& state) {
  BenchEngine bench(state);
  if (!bench.started()) return;
  const bool arena = state.range(0) == 1;
  using standin::Value;
  standin::ObjectPtr o = bench.ready_node({{"mob_count", Value::integer(3000)},
                                           {"seed", Value::integer(4242)},
                                           {"arena", Value::boolean(arena)},
                                           {"start_depth", Value::integer(arena ? 0 : 6)}});
  if (o == nullptr) return;
  Horde& h = bench.horde(o);
  for (int f = 0; f < kLoggedTicks; ++f) {
    const float turn = float(f / 45 % 4);
    set_input(h, {turn < 2 ? 1.0f : -1.0f, turn == 1 || turn == 2 ? 1.0f : -1.0f}, {1.0f, turn - 1.5f}, true,
              f % 50 == 0 ? BTN_DODGE : 0);
    h.physics_process(1.0 / 30);
  }
  if (h.solo()->log.size() != kLoggedTicks) state.SkipWithError("the log was reset");
  for (auto _ : state) {
    zx::Dictionary d = verify_replay(h);
    if (!d["match"].as_bool()) state.SkipWithError("replay does not match");
    benchmark::DoNotOptimize(d);
  }
  state.counters["per_tick"] = benchmark::Counter(double(state.iterations()) * kLoggedTicks,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  bench.engine.destroy(o);
}
BENCHMARK(BM_VerifyReplaySolo)->ArgName("open_field")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zun
