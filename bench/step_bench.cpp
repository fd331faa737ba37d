// The world step with six fighting players at 3000, 10,000 and 30,000 mobs, on a dungeon floor and in
// the open field. Every mob row is alive and awake; the party holds fire, casts its skills, dodges and
// walks a slow square, and is healed before every tick so the horde never runs out of targets.
// per_mob is the step's time per mob row per tick.
#include <benchmark/benchmark.h>

#include <vector>

#include "sim/class/build_ops.hpp"
#include "sim/combat/weapons.hpp"
#include "sim/gear/gear.hpp"
#include "sim/mobs/world_population.hpp"
#include "sim/world/world.hpp"

namespace zun {
namespace {

SimConfig bench_config(uint64_t mobs, bool open_field) {
  SimConfig c;
  c.obstacles = 40;
  c.mob_count = mobs;
  c.seed = 4242;
  c.width_px = 2048;
  c.height_px = 2048;
  c.start_depth = open_field ? 0 : 6;
  c.open_field = open_field ? 1 : 0;
  return c;
}

TickInput party_input(uint32_t t) {
  static constexpr int8_t kMoves[4][2] = {{90, 0}, {0, 90}, {-90, 0}, {0, -90}};
  TickInput in;
  in.presence = 0x3F;
  for (uint32_t p = 0; p < kPlayers; ++p) {
    PlayerInput& pi = in.players[p];
    const auto& m = kMoves[(t / 45 + p) % 4];
    pi.move_x = m[0];
    pi.move_y = m[1];
    pi.aim_x = static_cast<int8_t>(static_cast<int32_t>((t / 9 + 3 * p) % 15) - 7);
    pi.aim_y = static_cast<int8_t>(static_cast<int32_t>((t / 13 + 5 * p) % 15) - 7);
    uint16_t b = t % 40 >= 4 ? BTN_FIRE : 0;
    if (t % 5 == p % 5) b |= static_cast<uint16_t>(BTN_SKILL_1 << ((t / 5 + p) % 4));
    if ((t + 17 * p) % 120 == 0) b |= BTN_DODGE;
    pi.buttons = b;
  }
  return in;
}

void heal_party(World& w) {
  for (PlayerSlot& s : w.players) {
    if (!s.present) continue;
    s.downed = false;
    s.out = false;
    s.hp = s.max_hp;
  }
}

// Fills every dead row with a fresh awake mob next to a living one.
void refill(World& w) {
  std::vector<uint32_t> living;
  for (uint32_t i = 0; i < w.mobs.len(); ++i)
    if (w.mobs.alive[i]) living.push_back(i);
  for (uint32_t i = 0, k = 0; i < w.mobs.len() && !living.empty(); ++i) {
    if (w.mobs.alive[i]) continue;
    const uint32_t j = living[k++ % living.size()];
    spawn_mob(w, i, w.mobs.x[j], w.mobs.y[j], w.mobs.kind[j], w.floor);
  }
  for (auto& a : w.mobs.awake) a = 1;
}

// A world whose every row holds a living, awake mob, with the party joined, armed with one weapon class
// each and given its scripted builds.
World fighting_world(uint64_t mobs, bool open_field) {
  World w = create(bench_config(mobs, open_field));
  refill(w);
  step(w, party_input(0));  // the joins
  for (uint8_t p = 0; p < kPlayers; ++p) equip_weapon_class(w, p, static_cast<uint8_t>((p + 1) % kWeaponCount));
  apply_test_builds(w, 0);
  return w;
}

// The measured stretch: the same two seconds of the fight, from the horde closing in, played again
// and again, so the figures do not depend on how many iterations the library picks.
constexpr uint32_t kWarmTicks = 90;
constexpr uint32_t kWindowTicks = 60;

void run_step(benchmark::State& state, bool open_field) {
  const uint64_t mobs = static_cast<uint64_t>(state.range(0));
  World start = fighting_world(mobs, open_field);
  uint32_t t = 1;
  for (; t <= kWarmTicks; ++t) {
    heal_party(start);
    step(start, party_input(t));
  }
  refill(start);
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
    step(w, party_input(t + k++));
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
