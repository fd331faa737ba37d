/*
 * Edits the solo world for debugging and gives the views small helpers for numbers and text. The
 * edits change the world in place, so debug_rebase belongs after them: it snapshots the world as
 * it stands, and a later edit would be absent from the replay base.
 */
#include "client/views/frame.hpp"

#include <algorithm>

#include "sim/codec/snapshot.hpp"

namespace zun {

void debug_rebase(Horde& h) {
  SoloGame* s = h.solo();
  if (!s || !s->world) return;
  std::vector<uint8_t> bytes;
  bytes.reserve(s->world->mobs.x.size() * 20 + 64);
  encode_snapshot(*s->world, bytes);
  h.replay_base = std::move(bytes);
  s->log.clear();
}

void debug_put_player(World& w, int32_t x, int32_t y) {
  PlayerSlot& p = w.players[0];
  p.x = p.prev_x = x;
  p.y = p.prev_y = y;
}

void debug_clear_mobs_near(World& w, int32_t x, int32_t y, std::span<const size_t> spared) {
  constexpr int64_t kReach = 300 * kUnitsPerPixel;
  MobTable& m = w.mobs;
  for (size_t i = 0; i < m.len(); ++i) {
    if (std::find(spared.begin(), spared.end(), i) != spared.end()) continue;
    if (dist2(m.x[i], m.y[i], x, y) <= kReach * kReach) m.alive[i] = 0;
  }
}

float view_alpha() { return zx::to_f32(zx::Engine::get_singleton()->get_physics_interpolation_fraction()); }

uint32_t debug_number(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return 0;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + uint64_t(c - '0');
    // Checked after each digit, so v is at most 4294967295 before the next multiplication and the
    // 64-bit value cannot overflow, however long the text is.
    if (v > UINT32_MAX) return 0;
  }
  return uint32_t(v);
}

std::string hex16(uint64_t v) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s(16, '0');
  for (int i = 15; i >= 0; --i, v >>= 4) s[size_t(i)] = kDigits[v & 15];
  return s;
}

}  // namespace zun
