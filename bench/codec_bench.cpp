// Snapshot encode, load and digest on a played floor at 3000 and 30,000 mobs.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "sim/codec/snapshot.hpp"
#include "sim/tick/tick.hpp"
#include "sim/world/world.hpp"
#include "tools/fight_world.hpp"

namespace zun {
namespace {

SimConfig bench_config(int64_t mobs) {
  SimConfig c;
  c.obstacles = 40;
  c.mob_count = static_cast<uint64_t>(mobs);
  c.seed = 5;
  c.width_px = 4096;
  c.height_px = 4096;
  c.start_depth = 3;
  return c;
}

// A floor with four players that has run for a while, so rows hold targets, status and packs.
const World& played(int64_t mobs) {
  static World w3 = [] { return World{}; }();
  static World w30 = [] { return World{}; }();
  World& w = mobs <= 3000 ? w3 : w30;
  if (w.mobs.len() != static_cast<size_t>(mobs)) {
    w = create(bench_config(mobs));
    TickInput in;
    in.presence = 0b1111;
    for (int i = 0; i < 4; ++i) in.players[i].move_x = static_cast<int8_t>(40 * i - 60);
    for (int t = 0; t < 120; ++t) step(w, in);
  }
  return w;
}

void BM_Encode(benchmark::State& state) {
  const World& w = played(state.range(0));
  std::vector<uint8_t> buf;
  for (auto _ : state) {
    buf.clear();
    encode_snapshot(w, buf);
    benchmark::DoNotOptimize(buf.data());
  }
  state.counters["bytes"] = static_cast<double>(buf.size());
}

void BM_Load(benchmark::State& state) {
  const World& w = played(state.range(0));
  const std::vector<uint8_t> bytes = snapshot(w);
  for (auto _ : state) {
    auto loaded = load_snapshot(w.config, bytes);
    benchmark::DoNotOptimize(loaded);
  }
}

void BM_Digest(benchmark::State& state) {
  const World& w = played(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(state_digest(w));
}

// The digest of a fight where every row is alive, beside a plain copy of the same snapshot bytes: the
// hash is one serial multiply chain, so the ratio of the two shows what the encoding adds.
const World& fighting(int64_t mobs) {
  static World w3 = [] { return tools::fighting_world(3000, false); }();
  static World w30 = [] { return tools::fighting_world(30000, false); }();
  return mobs <= 3000 ? w3 : w30;
}

void BM_DigestFight(benchmark::State& state) {
  const World& w = fighting(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(state_digest(w));
  state.counters["bytes"] = static_cast<double>(snapshot(w).size());
}

void BM_MemcpyFight(benchmark::State& state) {
  const std::vector<uint8_t> bytes = snapshot(fighting(state.range(0)));
  std::vector<uint8_t> copy(bytes.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

BENCHMARK(BM_Encode)->Arg(3000)->Arg(30000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Load)->Arg(3000)->Arg(30000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Digest)->Arg(3000)->Arg(30000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DigestFight)->Arg(3000)->Arg(30000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyFight)->Arg(3000)->Arg(30000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zun
