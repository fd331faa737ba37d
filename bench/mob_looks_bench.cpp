// The drawn frame's buffer fill over every mob slot of a floor: a spread of the thirteen kinds, most of them
// awake and walking, some asleep, winding up, charging, elite or recoiling, a few dead, four players
// standing. Reported per mob slot.
#include <benchmark/benchmark.h>

#include "bench_engine.hpp"
#include "client/mob_looks.hpp"

namespace zun {
namespace {

World drawn_floor(size_t n) {
  SimConfig c;
  c.obstacles = 40;
  c.mob_count = 0;
  c.seed = 777;
  c.width_px = 2048;
  c.height_px = 2048;
  c.start_depth = 3;
  World w = create(c);
  w.mobs = MobTable::with_len(n);
  w.hit_flash.assign(n, 0);
  w.tick = 5000;
  uint64_t r = 0x9E3779B97F4A7C15ull;
  auto next = [&r](uint32_t range) {
    r = r * 6364136223846793005ull + 1442695040888963407ull;
    return uint32_t((r >> 33) % range);
  };
  for (size_t i = 0; i < n; ++i) {
    const uint32_t roll = next(100);
    w.mobs.alive[i] = roll >= 5;
    w.mobs.awake[i] = roll >= 15;
    w.mobs.kind[i] = uint8_t(next(13));
    w.mobs.windup[i] = roll < 25 ? uint8_t(next(20) + 1) : 0;
    w.mobs.charge[i] = roll >= 97;
    w.mobs.elite[i] = roll % 11 == 0;
    w.hit_flash[i] = roll % 7 == 0 ? 3 : 0;
    w.mobs.prev_x[i] = int32_t(next(2048 * 256));
    w.mobs.prev_y[i] = int32_t(next(2048 * 256));
    w.mobs.x[i] = w.mobs.prev_x[i] + int32_t(next(512)) - 256;
    w.mobs.y[i] = w.mobs.prev_y[i] + int32_t(next(512)) - 256;
  }
  for (size_t p = 0; p < 4; ++p) {
    PlayerSlot& s = w.players[p];
    s.present = true;
    s.prev_x = s.x = int32_t(400 + 400 * p) * 256;
    s.prev_y = s.y = 1024 * 256;
  }
  return w;
}

void BM_FillMobLooks(benchmark::State& state) {
  BenchEngine bench(state);  // the buffer is an engine value
  if (!bench.started()) return;
  const size_t n = size_t(state.range(0));
  const World w = drawn_floor(n);
  MobLookState looks;
  zx::PackedFloat32Array buffer;
  buffer.resize(int64_t(16 * n));
  float alpha = 0.0f;
  for (auto _ : state) {
    fill_mob_looks(looks, w, alpha, 1.0f / 60.0f, 12.0f, false, buffer);
    benchmark::DoNotOptimize(buffer.ptr());
    benchmark::ClobberMemory();
    alpha = alpha >= 0.9f ? 0.0f : alpha + 0.1f;
  }
  state.counters["per_slot"] =
      benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FillMobLooks)->Arg(3000)->Arg(30000);

}  // namespace
}  // namespace zun
