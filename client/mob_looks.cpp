/*
 * Fills the multimesh instance buffer for a drawn frame, 16 floats per mob slot: a 2D transform, a
 * colour and four custom values. It first works out what all slots share, such as the standing
 * players' positions, the boss's move and the scale of each look, then makes one pass over the
 * slots. Positions are blended between the last two ticks by alpha. Walk phase and facing carry
 * over between frames in MobLookState, so the same state must be passed in each time.
 */
#include "client/mob_looks.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "client/views/frame.hpp"
#include "sim/bosses/boss.hpp"
#include "sim/core/check.hpp"

namespace zun {

namespace {

struct LookRow {
  float cell;    // atlas cell size, px
  float row;     // atlas y offset, px
  float size;    // size factor
  float stride;  // px per walk cycle; 0 for the kinds with their own motion
  bool faces;    // turns towards the nearest player
};

// The index is the look kind. A row with stride 0 needs its own motion branch in the slot loop, as
// 5, 7 and 11 have, because the walking branch divides by the stride.
constexpr std::array<LookRow, 13> kLookTable = {{
    {16, 0, 0.8f, 15, true},
    {20, 16, 0.8f, 16, true},
    {16, 36, 0.8f, 24, true},
    {28, 52, 0.8f, 20, true},
    {12, 80, 0.8f, 9, true},
    {16, 92, 0.8f, 0, true},  // floats
    {20, 108, 0.8f, 14, true},
    {16, 128, 0.8625f, 0, false},  // hops
    {16, 144, 0.8f, 12, true},
    {20, 160, 0.8f, 22, true},
    {48, 180, 0.8f, 26, true},
    {48, 228, 0.8f, 0, true},  // hops
    {48, 276, 0.8f, 30, true},
}};

// Picked by slot index modulo 7, so a mob keeps its shade from frame to frame.
constexpr std::array<float, 7> kTints = {1.0f, 0.94f, 0.98f, 0.91f, 1.0f, 0.96f, 0.93f};

constexpr float kPi = 3.14159265358979f;
// Poses are column numbers in the atlas row: 0 to 3 are the moving poses, followed by these two.
constexpr float kPoseAction = 4.0f;
constexpr float kPoseAsleep = 5.0f;

// The float helpers below give exactly what the library's floor, trunc and round give, without a library
// call per mob slot.

// floor(v) as an unsigned 32-bit value, saturating; NaN gives 0. For v > 0 the conversion's truncation is
// the floor.
uint32_t floor_u32(float v) {
  // Written as a negated comparison so that NaN lands here too. Both range tests are needed
  // because converting an out-of-range float to an integer is undefined.
  if (!(v > 0.0f)) return 0;
  if (v >= 4294967296.0f) return UINT32_MAX;
  return static_cast<uint32_t>(v);
}

constexpr float kIntegral = 8388608.0f;  // 2^23: every float at least this large is a whole number

float trunc_f(float v) {
  if (!(std::fabs(v) < kIntegral)) return v;  // whole, infinite or NaN
  // Below 2^23 the value fits an int32_t. copysign keeps the sign of a zero result, so -0.3 gives
  // -0.0.
  return std::copysign(static_cast<float>(static_cast<int32_t>(v)), v);
}

// Halves away from zero.
float round_f(float v) {
  // Works from the fraction that truncation leaves: 2.5 gives 3 and -2.5 gives -3.
  const float t = trunc_f(v);
  const float frac = v - t;  // exact
  if (frac >= 0.5f) return t + 1.0f;
  if (frac <= -0.5f) return t - 1.0f;
  return t;
}

float pixels(int32_t prev, int32_t cur, float alpha) { return lerp_units(prev, cur, alpha) / 256.0f; }

// Any change in slot count restarts all slots. Phases start spread over 0 to 6/7 and facings
// alternate, so the mobs do not step in unison.
void refit(MobLookState& looks, size_t n) {
  if (looks.phase.size() == n) return;
  looks.phase.assign(n, 0.0f);
  looks.facing.assign(n, 0.0f);
  for (size_t i = 0; i < n; ++i) {
    looks.phase[i] = static_cast<float>(i % 7) / 7.0f;
    looks.facing[i] = i % 2 == 0 ? 1.0f : -1.0f;
  }
}

}  // namespace

void fill_mob_looks(MobLookState& looks, const World& w, float alpha, float delta, float size_px,
                    bool debug_kinds, zx::PackedFloat32Array& buffer) {
  const MobTable& mt = w.mobs;
  const size_t n = mt.x.size();
  refit(looks, n);
  if (n == 0) return;
  // The loop below reads these columns through raw pointers without bounds checks, so their
  // lengths are verified once here.
  check(mt.y.size() >= n && mt.prev_x.size() >= n && mt.prev_y.size() >= n && mt.kind.size() >= n &&
            mt.alive.size() >= n && mt.awake.size() >= n && mt.windup.size() >= n && mt.charge.size() >= n &&
            mt.elite.size() >= n,
        "mob table column shorter than the slot count");
  check(uint64_t(buffer.size()) / 16 >= n, "instance buffer shorter than 16 floats a slot");
  float* const out = buffer.ptrw();

  // Standing players, interpolated.
  std::array<float, 6> point_x{}, point_y{};
  size_t points = 0;
  for (const PlayerSlot& p : w.players) {
    if (!p.present || p.downed) continue;
    point_x[points] = pixels(p.prev_x, p.x, alpha);
    point_y[points] = pixels(p.prev_y, p.y, alpha);
    ++points;
  }

  // Without a living boss this is n, which no slot index reaches, so the boss test in the loop
  // fails for each slot.
  const size_t boss_row = boss_alive(w) ? size_t(w.floor_info.objective.boss_row()) : n;
  const float boss_factor = w.floor_info.objective.boss_tier() == 2 ? 1.4f : 1.15f;
  // A move number above 13 is treated as no move.
  const uint8_t move = w.boss.move <= 13 ? w.boss.move : 0;
  const float t = static_cast<float>(w.boss.move_tick);
  const float boss_glow = std::min(t / 10.0f, 1.0f) * 0.3f;
  // The leap runs over 34 ticks. Halfway through, the eased progress is 0.5 and the lift peaks at
  // 46 px.
  const float leap_p = std::clamp((t + alpha) / 34.0f, 0.0f, 1.0f);
  const float leap_ease = leap_p * leap_p * (3.0f - 2.0f * leap_p);
  const float leap_s = std::sin(kPi * leap_p);
  const float leap_lift = 46.0f * leap_s;
  const float leap_h = 1.0f - 0.1f * leap_s;
  const float leap_w = 1.0f + 0.15f * leap_s;
  const float leap_tx = static_cast<float>(w.boss.aim_x) / 256.0f;
  const float leap_ty = static_cast<float>(w.boss.aim_y) / 256.0f;

  // The drawn moment lies between the previous tick and the current one: at tick 100 with alpha
  // 0.25 the clock reads 99.25.
  const uint32_t tick_before = w.tick - 1u;
  const float clock = static_cast<float>(tick_before) + alpha;
  const float frame_ticks = delta * 30.0f;

  // Each look kind's quad scale before the glow, the elite or boss factor and the motion.
  std::array<float, kLookTable.size()> look_scale;
  // With size_px 12, a 48 px cell at size 0.8 gets scale 3.2.
  for (size_t h = 0; h < kLookTable.size(); ++h) look_scale[h] = kLookTable[h].size * kLookTable[h].cell / size_px;

  // The columns as plain pointers, read once: the stores below are floats and the compiler would otherwise
  // reload them.
  const int32_t* const xs = mt.x.data();
  const int32_t* const ys = mt.y.data();
  const int32_t* const prev_xs = mt.prev_x.data();
  const int32_t* const prev_ys = mt.prev_y.data();
  const uint8_t* const kinds = mt.kind.data();
  const uint8_t* const alive = mt.alive.data();
  const uint8_t* const awake = mt.awake.data();
  const uint8_t* const windups = mt.windup.data();
  const uint8_t* const charges = mt.charge.data();
  const uint8_t* const elites = mt.elite.data();
  const uint8_t* const recoil = w.hit_flash.data();
  const size_t recoils = w.hit_flash.size();
  float* const phase = looks.phase.data();
  float* const facing = looks.facing.data();

  for (size_t i = 0; i < n; ++i) {
    float* const f = out + 16 * i;
    // A zero transform collapses the quad, so the colour and custom values left over from earlier
    // do not show.
    if (alive[i] == 0) {
      std::fill(f, f + 8, 0.0f);
      continue;
    }
    const uint8_t kind = kinds[i];
    // Kinds past the table use its last row; the debug setting cycles through all 13 looks by
    // slot.
    const size_t h = debug_kinds ? i % 13 : std::min<size_t>(kind, 12);
    const LookRow& look = kLookTable[h];
    float x = pixels(prev_xs[i], xs[i], alpha);
    float y = pixels(prev_ys[i], ys[i], alpha);
    const bool boss = i == boss_row;
    // The flash column may be shorter than the mob table, and slots beyond it get no recoil. A
    // value of 4 gives 1.0, or 0.3 for the boss.
    float m = i < recoils ? static_cast<float>(recoil[i]) * 0.25f : 0.0f;
    if (boss) m *= 0.3f;
    const uint8_t windup = windups[i];
    const bool charging = charges[i] != 0;

    float glow, scale;
    if (boss && move != 0) {
      glow = boss_glow;
      scale = boss_factor;
    } else {
      if (charging) {
        glow = 1.0f;
      } else if (windup == 0) {
        glow = 0.0f;
      } else {
        // Glow rises as the windup value falls: for kind 8, 15 gives 0 and 1 gives full glow. This
        // tests the real kind, not the look, so debug looks keep the timing.
        const float span = kind == 8 ? 14.0f : kind == 9 ? 21.0f : 6.0f;
        glow = std::clamp(1.0f - static_cast<float>(windup - 1) / span, 0.0f, 1.0f);
      }
      scale = boss ? boss_factor : elites[i] != 0 ? 1.3f : 1.0f;
    }

    const bool asleep = awake[i] == 0;
    float pose = 0.0f, lift = 0.0f, sx = 1.0f, sy = 1.0f;
    if (asleep) {
      pose = kPoseAsleep;
    } else {
      if (look.faces && points > 0) {
        // The first of equally near points wins. Selects rather than branches: which is nearer is random.
        size_t best = 0;
        float best_d2 = (point_x[0] - x) * (point_x[0] - x) + (point_y[0] - y) * (point_y[0] - y);
        for (size_t k = 1; k < points; ++k) {
          const float ddx = point_x[k] - x, ddy = point_y[k] - y;
          const float d2 = ddx * ddx + ddy * ddy;
          best = d2 < best_d2 ? k : best;
          best_d2 = std::min(best_d2, d2);
        }
        const float dx = point_x[best] - x;
        // Within 3 px the old facing stays, so a mob almost straight above or below its target
        // does not flicker.
        if (std::fabs(dx) > 3.0f) facing[i] = dx > 0.0f ? 1.0f : -1.0f;
      }
      // Slides from the mob's own position to the aim point; at the peak it is 0.9 wide and 1.15
      // tall.
      if (boss && move == BOSS_MOVE_LEAP) {
        x += (leap_tx - x) * leap_ease;
        y += (leap_ty - y) * leap_ease;
        pose = kPoseAction;
        sx = leap_h;
        sy = leap_w;
        lift = leap_lift;
      } else if (windup != 0 || charging || (boss && move != 0)) {
        pose = kPoseAction;
      } else if (h == 5) {
        // The slot index shifts the wave so that neighbours bob apart, between 0.5 and 3.5 px up.
        const float fi = static_cast<float>(i);
        lift = 2.0f + 1.5f * std::sin(0.9f * fi + 0.21f * clock);
        pose = static_cast<float>(floor_u32(0.37f * fi + 0.3f * clock) % 4);
      } else if (h == 7 || h == 11) {
        // A 24-tick cycle, offset by 5 ticks per slot: 10 ticks in the air, then 14 on the ground.
        const uint32_t step = static_cast<uint32_t>(5u * static_cast<uint32_t>(i) + tick_before);
        float v = static_cast<float>(step % 24) + alpha;
        // With alpha 1 the last step reaches 24.0, which must wrap to the start of the hop.
        if (!(v >= 0.0f && v < 24.0f)) v = std::fmod(v, 24.0f);
        if (v < 10.0f) {
          const float s = std::sin(kPi * v / 10.0f);
          lift = 6.0f * s;
          sx = 1.0f - 0.12f * s;
          sy = 1.0f + 0.16f * s;
        } else {
          const float vl = v - 10.0f;
          // The landing squash fades out over 4 ticks; the wobble reaches zero at 14, where the
          // next hop begins.
          const float k = std::max(1.0f - 0.25f * vl, 0.0f);
          const float wobble = 0.03f * std::sin(0.9f * vl) * (1.0f - vl / 14.0f);
          sx = 1.0f + 0.22f * k + wobble;
          sy = 1.0f - 0.2f * k - wobble;
        }
      } else {
        // Widened to 64 bits because the difference of two int32_t positions can overflow.
        const float a = static_cast<float>(int64_t(xs[i]) - int64_t(prev_xs[i])) / 256.0f;
        const float b = static_cast<float>(int64_t(ys[i]) - int64_t(prev_ys[i])) / 256.0f;
        const float speed = std::sqrt(a * a + b * b);
        // A step of 24 px or more in one tick does not advance the walk.
        if (speed < 24.0f) {
          // Adds the share of a cycle covered this frame: 3 px a tick over half a tick with stride
          // 15 adds 0.1. Keeping only the fraction below holds the phase under 1.
          const float v = speed * frame_ticks / look.stride + phase[i];
          phase[i] = v - trunc_f(v);
        }
        pose = static_cast<float>(floor_u32(phase[i] * 4.0f) % 4);
      }
    }

    const float size = scale * look_scale[h];
    const float g = 1.0f + 0.18f * glow;
    const float tint = kTints[i % 7] * (asleep ? 0.5f : 1.0f);
    // Recoil widens the quad here and flattens it in f[5]; a facing of -1 mirrors it.
    f[0] = sx * (g + 0.3f * m) * size * facing[i];
    f[1] = 0.0f;
    f[2] = 0.0f;
    f[3] = x;
    f[4] = 0.0f;
    f[5] = sy * (g - 0.22f * m) * size;
    f[6] = 0.0f;
    f[7] = y - lift;
    f[8] = tint;
    f[9] = tint;
    f[10] = tint;
    f[11] = asleep ? 0.6f : 0.0f;
    f[12] = pose * look.cell;
    f[13] = look.row;
    f[14] = look.cell;
    // Packs two values into one float: glow as a whole number from 0 to 15 and recoil as the
    // fraction. Glow 1 with recoil 0.5 gives 15.5, and the 0.99 cap stops recoil from spilling
    // into the glow.
    f[15] = round_f(15.0f * glow) + std::min(m, 0.99f);
  }
}

}  // namespace zun
