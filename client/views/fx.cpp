// Effects and projectiles to draw, and the crowd pressure around the local player.
#include "client/views/frame.hpp"
#include "client/views/registrars.hpp"
#include "sim/boons/abilities.hpp"

namespace zun {
namespace {

constexpr float kPerPixel = 1.0f / 256.0f;

// Effect kinds whose a and b are positions or offsets in world units.
constexpr bool scaled_like_positions(uint8_t kind) {
  switch (kind) {
    case FX_LIGHTNING: case FX_STING: case FX_SPARK: case FX_DODGE: case FX_BEAM: case FX_FLAME:
    case FX_FISH_CAST: case FX_SKILL_CONE: case FX_SKILL_LINE: case FX_BLINK: case FX_SKILL_BOLT:
    case FX_FIRE_HOP: case FX_ICE_HOP: case FX_CHARGE: case FX_SPIT:
      return true;
    default:
      return false;
  }
}

float mine(bool own) { return own ? 1.0f : 0.0f; }

// Both measures are the node's, taken after the last physics frame; the radius is fixed by the measure.
int64_t pressure(const Horde& h, double) { return h.last_pressure.count; }

zx::Dictionary threat(const Horde& h, double) {
  const Pressure& p = h.last_pressure;
  zx::Dictionary d;
  d["dir"] = zx::Vector2(p.dir_x, p.dir_y);
  d["strength"] = p.strength;
  d["count"] = p.count;
  d["windups"] = p.touching;
  return d;
}

zx::PackedFloat32Array effects(const Horde& h, int32_t max_age) {
  const GameView v = game_view(h);
  zx::PackedFloat32Array out;
  if (!v.world) return out;
  const World& w = *v.world;
  const EventRing& ring = w.events;
  // Sized for the whole ring, then cut to what the walk wrote: one allocation.
  out.resize(int64_t(ring.size() * 7));
  float* f = out.ptrw();
  size_t n = 0;
  for (size_t i = ring.size(); i-- > 0;) {
    const GameEvent& e = ring[i];
    const uint32_t age = w.tick > e.tick ? w.tick - e.tick : 0;
    if (static_cast<int32_t>(age) > max_age) break;
    const float ab_scale = scaled_like_positions(e.kind) ? kPerPixel : 1.0f;
    f[n++] = float(e.kind);
    f[n++] = float(age);
    f[n++] = float(e.x) * kPerPixel;
    f[n++] = float(e.y) * kPerPixel;
    f[n++] = float(e.a) * ab_scale;
    f[n++] = float(e.b) * ab_scale;
    f[n++] = e.player == v.slot ? 1.0f : e.player == kNoPlayer ? 0.5f : 0.0f;
  }
  out.resize(int64_t(n));
  return out;
}

// One bolt as drawn: its head between the last two ticks, its velocity, kind and owner flag (world units).
struct BoltHead {
  float x, y, vx, vy;
  uint8_t kind;
  bool own;
};

// Calls `f` with every bolt to draw, in slot order: a client draws its session's list (which leads the
// local player's young bolts and adds its predicted ones), the other games the world's table.
template <class F>
void for_each_bolt(const Horde& h, F&& f) {
  const GameView v = game_view(h);
  if (!v.world) return;
  const float alpha = view_alpha();
  if (const NetClient* c = h.client()) {
    for (const BoltDraw& b : c->bolt_draw_list(alpha)) f(BoltHead{b.x, b.y, b.vx, b.vy, b.kind, b.own != 0});
    return;
  }
  const BoltTable& t = v.world->bolts;
  for (size_t i = 0; i < kBoltSlots; ++i) {
    if (t.life[i] == 0) continue;
    f(BoltHead{lerp_units(t.prev_x[i], t.x[i], alpha), lerp_units(t.prev_y[i], t.y[i], alpha), float(t.vx[i]),
               float(t.vy[i]), t.kind[i], t.owner[i] == v.slot});
  }
}

zx::PackedVector2Array bolts(const Horde& h) {
  zx::PackedVector2Array out;
  for_each_bolt(h, [&](const BoltHead& b) { out.push_back(zx::Vector2(b.x / 256.0f, b.y / 256.0f)); });
  return out;
}

zx::PackedFloat32Array bolt_trails(const Horde& h) {
  zx::PackedFloat32Array out;
  for_each_bolt(h, [&](const BoltHead& b) {
    for (float x : {b.x / 256.0f, b.y / 256.0f, (b.x - b.vx) / 256.0f, (b.y - b.vy) / 256.0f, mine(b.own),
                    float(b.kind)})
      out.push_back(x);
  });
  return out;
}

zx::PackedFloat32Array bees(const Horde& h) {
  const GameView v = game_view(h);
  zx::PackedFloat32Array out;
  if (!v.world) return out;
  const float alpha = view_alpha();
  for (size_t p = 0; p < kPlayers; ++p) {
    const BoonState& bs = v.world->boons[p];
    for (size_t j = 0; j < kBeeCount; ++j) {
      const Bee& b = bs.bees[j];
      if (b.active == 0) continue;
      const BeeScratch& prev = bs.ability_scratch[j];
      for (float x : {lerp_units(prev.x, b.x, alpha) / 256.0f, lerp_units(prev.y, b.y, alpha) / 256.0f,
                      float(b.vx) / 256.0f, float(b.vy) / 256.0f, mine(p == v.slot)})
        out.push_back(x);
    }
  }
  return out;
}

// The fairy's distance from its player at tick u: 20 px, swinging out by up to 12L + 50 px every 120 ticks.
int64_t fairy_radius(uint32_t u, int64_t level) {
  const int64_t v = u % 120;
  const int64_t tri = v < 60 ? v : 120 - v;
  return 5120 + 256 * (tri * (12 * level + 50) / 60);
}

// One axis of a fairy: the orbit offset and the player's position, each between the last two ticks.
float fairy_axis(int64_t now, int64_t before, int32_t prev_pos, int32_t pos, float alpha) {
  return (float(now - before) * alpha + (float(before) + lerp_units(prev_pos, pos, alpha))) / 256.0f;
}

zx::PackedFloat32Array fairies(const Horde& h) {
  const GameView v = game_view(h);
  zx::PackedFloat32Array out;
  if (!v.world) return out;
  const World& w = *v.world;
  const float alpha = view_alpha();
  const uint32_t t = w.tick;
  for (size_t p = 0; p < kPlayers; ++p) {
    const int64_t level = w.boons[p].levels[kBoonFairy];
    const PlayerSlot& s = w.players[p];
    if (level == 0 || !s.present) continue;
    const size_t k = (uint64_t{t} + 8 * p) % 64;
    const int64_t r_now = fairy_radius(t, level), r_before = fairy_radius(t - 1u, level);
    // Arithmetic shifts: the offsets round down, also below zero.
    const int64_t ox = (kSine64[(k + 16) % 64] * r_now) >> 8, oy = (kSine64[k] * r_now) >> 8;
    const int64_t qx = (kSine64[(k + 15) % 64] * r_before) >> 8,
                  qy = (kSine64[(k + 63) % 64] * r_before) >> 8;
    for (float x : {fairy_axis(ox, qx, s.prev_x, s.x, alpha), fairy_axis(oy, qy, s.prev_y, s.y, alpha),
                    mine(p == v.slot)})
      out.push_back(x);
  }
  return out;
}

}  // namespace

void register_fx_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("pressure", "radius_px"), &pressure);
  zx::ClassDB::bind_method(zx::D_METHOD("effects", "max_age"), &effects);
  zx::ClassDB::bind_method(zx::D_METHOD("bolt_trails"), &bolt_trails);
  zx::ClassDB::bind_method(zx::D_METHOD("threat", "radius_px"), &threat);
  zx::ClassDB::bind_method(zx::D_METHOD("bolts"), &bolts);
  zx::ClassDB::bind_method(zx::D_METHOD("bees"), &bees);
  zx::ClassDB::bind_method(zx::D_METHOD("fairies"), &fairies);
}

}  // namespace zun
