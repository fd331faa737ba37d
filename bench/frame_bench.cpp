// One frame as a game runs it, through the stand-in engine: one physics frame, one drawn frame and the views
// a HUD reads every frame, at 3000 and 30,000 mobs. bridge_us is the frame less the world step, the
// extension's own cost.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench_engine.hpp"

namespace zun {
namespace {

using standin::Value;

void BM_Frame(benchmark::State& state) {
  BenchEngine bench(state);
  if (!bench.started()) return;
  standin::Engine& engine = bench.engine;
  standin::ObjectPtr o =
      bench.ready_node({{"mob_count", Value::integer(state.range(0))}, {"start_depth", Value::integer(3)}});
  if (o == nullptr) return;
  Horde& h = bench.horde(o);
  const std::vector<Value> no_args;
  const std::vector<Value> age = {Value::integer(30)};
  const std::vector<Value> radius = {Value::real(220.0)};
  uint64_t step_total = 0, frames = 0;
  double wall_us = 0;
  int f = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    engine.call(o, "set_input", {Value::vector2(f % 120 < 60 ? 0.8f : -0.8f, 0.3f), Value::vector2(1, 0),
                                 Value::boolean(true), Value::integer(0)});
    engine.physics_process(o, 1.0 / 30);
    engine.set_interpolation_fraction(0.5);
    engine.process(o, 1.0 / 60);
    for (const char* view : {"stats", "party", "bolts", "floor_info", "mob_marks", "boss_info", "party_status"})
      benchmark::DoNotOptimize(engine.call(o, view, no_args));
    benchmark::DoNotOptimize(engine.call(o, "effects", age));
    benchmark::DoNotOptimize(engine.call(o, "threat", radius));
    wall_us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    step_total += h.step_us;
    ++frames;
    ++f;
  }
  const double step_us = frames ? double(step_total) / double(frames) : 0.0;
  const double frame_us = frames ? wall_us / double(frames) : 0.0;
  state.counters["frame_us"] = frame_us;
  state.counters["step_us"] = step_us;
  state.counters["bridge_us"] = frame_us - step_us;
  engine.destroy(o);
}
BENCHMARK(BM_Frame)->Arg(3000)->Arg(30000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zun
