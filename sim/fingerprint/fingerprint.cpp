#include "sim/fingerprint/fingerprint.hpp"

#include <array>
#include <bit>

#include "sim/class/build_ops.hpp"
#include "sim/codec/snapshot.hpp"
#include "sim/core/fixed.hpp"
#include "sim/gear/gear.hpp"
#include "sim/items/item_tables.hpp"
#include "sim/portal/floor_flow.hpp"
#include "sim/tick/tick.hpp"
#include "sim/world/world.hpp"

namespace zun {

namespace {

// The scripts. They are part of the build's identity: any change here changes the fingerprint, so every
// build that plays with another must keep them as they are.
constexpr uint32_t kScriptTicks = 240;
constexpr uint32_t kGearTick = 40;        // after this step the first three players get their weapons
constexpr uint32_t kSecondJoins = 20;     // player 1 from here on
constexpr uint32_t kThirdFrom = 30;       // player 2 in [30, 180)
constexpr uint32_t kThirdUntil = 180;
constexpr uint32_t kDirectionTicks = 16;  // ticks per entry of the direction table
constexpr uint64_t kFoldStart = 0x243f6a8885a308d3ull;

struct ScriptedRun {
  SimConfig config{};
  uint32_t first_floor = 0;  // 0: stay where the configuration starts
  std::array<uint8_t, 3> weapons{};  // weapon class per player 0..2; fists leave the slot empty
};

constexpr std::array<ScriptedRun, 3> kRuns = {{
    // A dungeon floor entered from the town.
    {{24, 90, 0x51ed0001ull, 2048, 2048, 0, 0, 0, 0}, 4, {kWeaponSword, kWeaponBow, kWeaponFists}},
    // A deeper start with boons and debug loot.
    {{40, 140, 0x51ed0002ull, 2560, 2560, 12, 2, 6, 0}, 0, {kWeaponHammer, kWeaponDagger, kWeaponSpear}},
    // The open field.
    {{16, 160, 0x51ed0003ull, 2048, 2048, 2, 0, 0, 1}, 0, {kWeaponSpear, kWeaponFists, kWeaponBow}},
}};

constexpr uint16_t kButtonsOf(uint32_t d, uint32_t p) {
  uint16_t b = 0;
  const uint32_t t = d + 5 * p;
  if (t % 3 == 0) b |= BTN_FIRE;
  if (t % 17 == 5) b |= BTN_SKILL_1;
  if (t % 23 == 11) b |= BTN_SKILL_2;
  if (t % 31 == 7) b |= BTN_SKILL_3;
  if (t % 37 == 19) b |= BTN_SKILL_4;
  if (t % 41 == 3) b |= BTN_DODGE;
  if (t % 53 == 29) b |= BTN_INTERACT;
  return b;
}

bool scripted_present(uint32_t d, uint32_t p) {
  if (p == 0) return true;
  if (p == 1) return d >= kSecondJoins;
  if (p == 2) return d >= kThirdFrom && d < kThirdUntil;
  return false;
}

TickInput scripted_input(uint32_t d) {
  TickInput t;
  for (uint32_t p = 0; p < 3; ++p) {
    if (!scripted_present(d, p)) continue;
    t.presence = static_cast<uint8_t>(t.presence | (1u << p));
    PlayerInput& in = t.players[p];
    in.buttons = kButtonsOf(d, p);
    const Vec2 mv = kDirections[(d / kDirectionTicks + 3 * p) % kDirections.size()];
    const Vec2 aim = kDirections[(d / kDirectionTicks + 3 * p + 2) % kDirections.size()];
    in.move_x = static_cast<int8_t>(mv.x * 127 / 256);
    in.move_y = static_cast<int8_t>(mv.y * 127 / 256);
    in.aim_x = static_cast<int8_t>(aim.x * 7 / 256);
    in.aim_y = static_cast<int8_t>(aim.y * 7 / 256);
    // Every so often a build command: learn an active skill or raise an attribute.
    const uint32_t k = d + 11 * p;
    if (k % 29 == 13) {
      const uint32_t n = k / 29;
      in.command = n % 2 == 0 ? encode_build_command(BUILD_LEARN, kActiveSkills[n % kActiveSkills.size()], 0, n + 1)
                              : encode_build_command(BUILD_ATTR, static_cast<uint8_t>(n % 4), 0, n + 1);
    }
  }
  return t;
}

uint64_t play(const ScriptedRun& run, uint32_t variant, const std::vector<TickInput>& inputs) {
  World w = create(run.config);
  if (run.first_floor != 0) enter_floor(w, run.first_floor);
  for (uint32_t d = 0; d < inputs.size(); ++d) {
    step(w, inputs[d]);
    apply_test_builds(w, variant);
    if (d == kGearTick)
      for (uint8_t p = 0; p < 3; ++p)
        if (w.players[p].present) equip_weapon_class(w, p, run.weapons[p]);
  }
  return state_digest(w);
}

}  // namespace

void fingerprint_inputs(uint32_t first, uint32_t count, std::vector<TickInput>& out) {
  for (uint32_t i = 0; i < count; ++i) out.push_back(scripted_input(first + i));
}

std::vector<uint64_t> fingerprint_run_digests() {
  std::vector<TickInput> inputs;
  fingerprint_inputs(0, kScriptTicks, inputs);
  std::vector<uint64_t> digests;
  for (uint32_t r = 0; r < kRuns.size(); ++r) digests.push_back(play(kRuns[r], r, inputs));
  return digests;
}

uint64_t fold_fingerprint(std::span<const uint64_t> digests) {
  uint64_t h = kFoldStart;
  for (size_t i = 0; i < digests.size(); ++i) {
    h = std::rotl(h, 23) ^ digests[i];
    h ^= std::rotl(h, 41) ^ std::rotr(h, 7);
  }
  return h;
}

uint64_t sim_fingerprint() {
  // A function-local static: the first caller computes, concurrent first callers wait for it.
  static const uint64_t value = [] {
    const std::vector<uint64_t> d = fingerprint_run_digests();
    return fold_fingerprint(d);
  }();
  return value;
}

}  // namespace zun
