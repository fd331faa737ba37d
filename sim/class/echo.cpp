#include "sim/class/echo.hpp"

#include <algorithm>

#include "sim/class/cast.hpp"
#include "sim/class/class_tables.hpp"
#include "sim/class/zone.hpp"
#include "sim/core/check.hpp"
#include "sim/gear/gear_stats.hpp"
#include "sim/world/world.hpp"

namespace zun {

namespace {
constexpr uint8_t kLinkLimit = 50;  // link entries above this are empty
}

void queue_echo(World& w, uint8_t p, uint8_t s, int32_t x, int32_t y, int32_t dx, int32_t dy) {
  // A replayed echo never queues another.
  if (p >= kPlayers || w.echo_power != 0) return;
  const PlayerSlot& pl = w.players[p];
  const auto slot = std::find(pl.bar.begin(), pl.bar.end(), s);
  if (slot == pl.bar.end()) return;
  const size_t i = static_cast<size_t>(slot - pl.bar.begin());
  uint8_t echoed = s;
  if (pl.links[i] <= kLinkLimit)
    echoed = pl.links[i];  // a link is echoed instead, with or without Echo gems
  else if (w.classes[p].gems[i][kGemEcho] == 0)
    return;
  w.echoes.push(Echo{x, y, dx, dy, p, echoed});  // a full queue drops it
}

void echo_cast(World& w, Zone& z, int32_t x, int32_t y) {
  // Three impacts a zone at most; a zone made during a replay (255) never.
  if (z.echoes > 2) return;
  z.echoes += 1;
  Vec2 d = normalize256(z.vx, z.vy);
  if (d == Vec2{0, 0}) d = aim_of(w, z.owner);
  queue_echo(w, z.owner, z.skill, x, y, d.x, d.y);
}

void replay_echoes(World& w) {
  if (w.echoes.count == 0) return;
  // The replay walks its own copy: casts made meanwhile cannot change it (nor do they queue, see above).
  const EchoQueue taken = w.echoes;
  w.echoes.clear();
  for (uint8_t k = 0; k < taken.count; ++k) {
    const Echo& e = taken.entries[k];
    if (e.player >= kPlayers || !w.players[e.player].standing()) continue;
    w.echo_power = has_power(w.gear[e.player], POWER_PRISM) ? kPrismEchoPower : kEchoPower;
    cast_skill(w, e.player, e.skill, CastAt{e.x, e.y, e.dx, e.dy});
    w.echo_power = 0;
  }
}

void phase_echo_replay(World& w, uint8_t) { replay_echoes(w); }

int32_t echo_scaled(const World& w, int32_t v) {
  if (w.echo_power == 0) return v;
  return sat_i32(std::max<int64_t>(1, int64_t{v} * w.echo_power / 100));
}

}  // namespace zun
