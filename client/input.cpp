// The local player's per-frame input and `disconnect`.
#include <algorithm>
#include <cmath>

#include "client/commands.hpp"
#include "client/input.hpp"
#include "sim/combat/weapons.hpp"
#include "sim/stats/derived.hpp"

namespace zun {

namespace {

// A finite component, else 0 (a NaN or infinity has no integer form).
double finite_or_zero(double v) { return std::isfinite(v) ? v : 0.0; }

}  // namespace

// 0.5 becomes 63.5 and then 64, and -0.5 becomes -64. The first clamp limits the result to
// -127..127, so -128 does not occur.
int8_t axis_byte(double v) {
  v = std::clamp(finite_or_zero(v), -1.0, 1.0) * 127.0;
  return int8_t(std::clamp(std::round(v), -128.0, 127.0));  // std::round: halves away from zero
}

std::pair<int8_t, int8_t> quantise_aim(double x, double y) {
  x = finite_or_zero(x);
  y = finite_or_zero(y);
  // Normalising first makes the result depend on direction alone, not on how far the stick or
  // pointer is.
  const double len = std::sqrt(x * x + y * y);
  int32_t a = 0, b = 0;
  if (len > 0.0001) {
    a = axis_byte(x / len);
    b = axis_byte(y / len);
  }
  const int32_t c = std::max(std::abs(a), std::abs(b));
  if (c == 0) return {0, 0};
  // Computes 7 * v / c rounded half away from zero; integer division truncates, so half the
  // divisor is added with v's sign. Aim (3, 4) gives bytes 76 and 102, then 1166 / 204 = 5 and
  // 1530 / 204 = 7.
  auto quant = [c](int32_t v) {
    const int32_t sign = (v > 0) - (v < 0);
    return int8_t((14 * v + sign * c) / (2 * c));
  };
  return {quant(a), quant(b)};
}

uint8_t fire_countdown(const Horde& h) {
  const World* w = h.current_world();
  if (!w) return 7;
  const size_t s = h.checked_local_slot();
  const DerivedStats d =
      derive_player_stats(w->boons[s], w->gear[s], w->classes[s], w->players[s], w->heirs[s]);
  if (d.weapon_kind == WEAPON_HAMMER || d.weapon_kind == WEAPON_BOW) return 2;
  return uint8_t(std::clamp<int64_t>(d.attack_interval, 0, 255));
}

void set_input(Horde& h, zx::Vector2 v, zx::Vector2 aim, bool fire, int64_t presses) {
  const auto [ax, ay] = quantise_aim(aim.x, aim.y);
  const int8_t mx = axis_byte(v.x), my = axis_byte(v.y);
  // Taking the maximum means a new press can extend a running countdown but not shorten it.
  if (presses & 1) h.press_countdowns[0] = std::max(h.press_countdowns[0], fire_countdown(h));
  for (size_t i = 1; i < 16; ++i)
    if (presses & (int64_t(1) << i)) h.press_countdowns[i] = std::max<uint8_t>(h.press_countdowns[i], 3);
  // Replaces the whole held state, so a released button or axis does not linger. Only fire is held
  // here; the presses live on in their countdowns.
  h.held_input = PlayerInput{};
  h.held_input.buttons = fire ? 1 : 0;
  h.held_input.move_x = mx;
  h.held_input.move_y = my;
  h.held_input.aim_x = ax;
  h.held_input.aim_y = ay;
}

void disconnect(Horde& h) {
  // Does nothing for solo play or a host, and leaves the node's game in place.
  if (NetClient* c = h.client()) c->send_leave();
}

void register_input_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("set_input", "v", "aim", "fire", "presses"), &set_input);
  zx::ClassDB::bind_method(zx::D_METHOD("disconnect"), &disconnect);
}

}  // namespace zun
