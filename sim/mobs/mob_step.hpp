#pragma once
// The mob step: waking, targets and lures, steering along the flow field, separation, the slide move and
// the attack state machines; and the wake pass that spreads waking to whole packs.
#include <array>
#include <cstddef>
#include <cstdint>

namespace zun {

struct World;

inline constexpr uint16_t kMarkFrozen = 0x800;
inline constexpr uint32_t kWakeFlowDistance = 18;
inline constexpr size_t kMaxLures = 32;
inline constexpr uint8_t kSkeletonZone = 10;

// Melee timing, in ticks.
inline constexpr uint8_t kMeleeWindup = 6;
inline constexpr uint8_t kCooldownLanded = 24;
inline constexpr uint8_t kCooldownMissed = 12;
inline constexpr uint8_t kSpitWindup = 14;
inline constexpr uint8_t kSpitCooldown = 54;
inline constexpr uint8_t kChargeWindup = 21;
inline constexpr uint8_t kChargeTicks = 10;
inline constexpr uint8_t kChargeCooldown = 50;

struct MobTarget {
  uint64_t slot = 0;
  int32_t x = 0;
  int32_t y = 0;
  friend constexpr bool operator==(const MobTarget&, const MobTarget&) = default;
};

// The players mobs may chase: present, standing and not hidden, in slot order.
struct MobTargets {
  std::array<MobTarget, 6> list{};
  uint8_t count = 0;
};

MobTargets mob_targets(const World& w);

// Moves every living, awake mob one tick and runs its attack; new positions are written aside and swapped
// in after the last row, so every mob sees the others where they stood when the step began.
void step_mobs(World& w);

// Wakes the packs (and, for pack-less mobs, the sleepers within 48 px) of the rows woken this tick.
void wake_pass(World& w);

// Tick phases 12 and 22.
void phase_mobs(World& w);
void phase_wake(World& w);

// How the crowd push scans a run of grid slots. Every scan accepts the same neighbours; Auto takes AVX2
// where the processor has it, else SSE2 where built, else one slot at a time. Tests force each in turn.
enum class CrowdScan : uint8_t { Auto, Scalar, Sse2, Avx2 };
bool crowd_scan_available(CrowdScan s);
// Uses `s` for every later step; false (and nothing changed) when this machine or build lacks it.
bool force_crowd_scan(CrowdScan s);

}  // namespace zun
