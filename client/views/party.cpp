// The party on the map: where the players are, and which way the nearest monster lies.
#include <cmath>

#include "client/views/frame.hpp"
#include "client/views/registrars.hpp"
#include "sim/boons/boon_table.hpp"

namespace zun {
namespace {

constexpr double kReviveTicks = 90.0;

zx::Vector2 drawn_at(const PlayerSlot& s, float alpha) { return lerp_px(s.prev_x, s.prev_y, s.x, s.y, alpha); }

// A client draws its own player where it predicts it, smoothed, from the previous prediction step to the
// current one.
zx::Vector2 predicted_at(const NetClient& c, float alpha) {
  const auto axis = [alpha](int32_t p, int32_t p0, float o, float o0) {
    return ((float(int64_t(p) - int64_t(p0)) + o - o0) * alpha + float(p0) + o0) / 256.0f;
  };
  return {axis(c.predicted_pos.x, c.previous_pos.x, c.smoothing[0], c.previous_smoothing[0]),
          axis(c.predicted_pos.y, c.previous_pos.y, c.smoothing[1], c.previous_smoothing[1])};
}

zx::Vector2 local_position(const Horde& h, const World& w, float alpha) {
  if (const NetClient* c = h.client()) return predicted_at(*c, alpha);
  return drawn_at(w.players[h.checked_local_slot()], alpha);
}

// The squared search radius in units: R = range x 256 truncated toward zero (NaN counts as 0, a range
// beyond 64 bits saturates), then R x R. Squares are taken in 128 bits, so no distance on the map and no
// radius wraps.
u128 squared_reach(float range_px) {
  const float r = std::fabs(range_px * 256.0f);
  if (std::isnan(r)) return 0;
  const uint64_t reach = r >= 9223372036854775808.0f ? uint64_t(INT64_MAX) : uint64_t(r);
  return u128(reach) * reach;
}

zx::Vector2 nearest_mob_direction(const Horde& h, float range_px) {
  const GameView v = game_view(h);
  if (!v.world) return {};
  const u128 limit = squared_reach(range_px);
  const PlayerSlot& s = v.world->players[v.slot];
  const MobTable& m = v.world->mobs;
  u128 best = limit;
  int64_t bx = 0, by = 0;
  for (size_t i = 0; i < m.len(); ++i) {
    if (m.alive[i] == 0) continue;
    const int64_t dx = int64_t(m.x[i]) - s.x, dy = int64_t(m.y[i]) - s.y;
    const uint64_t ax = uint64_t(dx < 0 ? -dx : dx), ay = uint64_t(dy < 0 ? -dy : dy);
    const u128 d = u128(ax) * ax + u128(ay) * ay;
    // A mob winding up an attack counts as four times nearer.
    const u128 weighted = m.windup[i] != 0 ? d / 16 : d;
    if (d < limit && weighted < best) {
      best = weighted;
      bx = dx;
      by = dy;
    }
  }
  if (bx == 0 && by == 0) return {};
  const float fx = float(bx), fy = float(by);
  const float len = std::sqrt(fx * fx + fy * fy);
  return {fx / len, fy / len};
}

zx::Array party(const Horde& h) {
  zx::Array out;
  const World* w = h.current_world();
  if (!w) return out;
  const float alpha = view_alpha();
  const uint64_t local = h.local_slot();
  for (size_t i = 0; i < kPlayers; ++i) {
    const PlayerSlot& s = w->players[i];
    if (!s.present) continue;
    zx::Dictionary d;
    d["slot"] = i;
    d["me"] = i == local;
    d["pos"] = i == local ? local_position(h, *w, alpha) : drawn_at(s, alpha);
    d["hp"] = s.hp;
    d["max_hp"] = s.max_hp;
    d["downed"] = s.downed;
    d["out"] = s.out;
    d["safe"] = w->tick < w->revive_guard[i];
    d["revive"] = double(s.revive_ticks) / kReviveTicks;
    d["kills"] = s.kills;
    d["aim"] = zx::Vector2(float(s.aim_x), float(s.aim_y));
    d["bees"] = w->boons[i].levels[kBoonBees];
    out.push_back(d);
  }
  return out;
}

zx::Vector2 player_position(const Horde& h) {
  if (const NetClient* c = h.client()) return predicted_at(*c, view_alpha());
  const World* w = h.current_world();
  return w ? local_position(h, *w, view_alpha()) : zx::Vector2();
}

zx::PackedVector2Array other_players(const Horde& h) {
  zx::PackedVector2Array out;
  const World* w = h.current_world();
  if (!w) return out;
  const float alpha = view_alpha();
  const uint64_t local = h.local_slot();
  for (size_t i = 0; i < kPlayers; ++i) {
    const PlayerSlot& s = w->players[i];
    if (s.present && i != local && !s.downed) out.push_back(drawn_at(s, alpha));
  }
  return out;
}

}  // namespace

void register_party_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("nearest_mob_direction", "range_px"), &nearest_mob_direction);
  zx::ClassDB::bind_method(zx::D_METHOD("party"), &party);
  zx::ClassDB::bind_method(zx::D_METHOD("player_position"), &player_position);
  zx::ClassDB::bind_method(zx::D_METHOD("other_players"), &other_players);
}

}  // namespace zun
