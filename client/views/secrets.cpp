// The floor's secrets, the hits that open one, and opening one by hand in a solo game.
#include "client/views/frame.hpp"
#include "client/views/registrars.hpp"
#include "sim/secrets/secrets.hpp"

namespace zun {
namespace {

constexpr size_t kSecretInts = 9;

// One flat array, nine ints per secret: secret i starts at i * 9 with wall x and y, direction x
// and y, the stage, an open flag, room x and y, then the packed room size. Empty on floor 0 as
// well as without a world.
zx::PackedInt32Array floor_secrets(const Horde& h) {
  zx::PackedInt32Array out;
  const World* w = h.current_world();
  if (!w || w->floor == 0) return out;
  const std::vector<SecretWall>& secrets = w->floor_info.secrets;
  // The loop index also reads secret_stages, so the list must not outgrow it.
  check(secrets.size() <= kMaxSecrets, "more secrets than stage bytes");
  out.resize(int64_t(secrets.size() * kSecretInts));
  int32_t* o = out.ptrw();
  for (size_t i = 0; i < secrets.size(); ++i, o += kSecretInts) {
    const SecretWall& s = secrets[i];
    const uint8_t stage = w->secret_stages[i];
    // Width and height share the last int: a 12 by 8 room gives 12 * 256 + 8 = 3080, which splits
    // back while the height stays below 256.
    const int32_t v[kSecretInts] = {s.wall_x, s.wall_y, s.dir_x, s.dir_y, stage, stage >= kSecretOpen ? 1 : 0,
                                    s.room_x, s.room_y,
                                    sat_i32(int64_t(s.room_w) * 256 + s.room_h)};
    std::copy(v, v + kSecretInts, o);
  }
  return out;
}

int64_t secret_hits_needed(const Horde&) { return kSecretHitsNeeded; }

zx::Vector2 debug_secret(Horde& h, zx::String action) {
  World* wp = debug_world(h);
  if (!wp) return {};
  World& w = *wp;
  const std::vector<SecretWall>& secrets = w.floor_info.secrets;
  check(secrets.size() <= kMaxSecrets, "more secrets than stage bytes");
  // Picks the first secret not yet open; with none left, or none on the floor, nothing is done.
  size_t i = 0;
  while (i < secrets.size() && w.secret_stages[i] >= kSecretOpen) ++i;
  if (i == secrets.size()) return {};
  const SecretWall& s = secrets[i];
  const int64_t cx = int64_t(s.wall_x) * kUnitsPerTile + 2048;
  const int64_t cy = int64_t(s.wall_y) * kUnitsPerTile + 2048;
  const std::string action_text = action.utf8();
  const std::string_view a = action_text;
  if (a == "hit") {
    hit_secret(w, i, 0);
  } else if (a == "stand") {
    // Two tiles back from the door, against its direction.
    const int32_t x = sat_i32(cx - int64_t(s.dir_x) * 2 * kUnitsPerTile);
    const int32_t y = sat_i32(cy - int64_t(s.dir_y) * 2 * kUnitsPerTile);
    debug_put_player(w, x, y);
    debug_clear_mobs_near(w, x, y);
  } else {
    return {};
  }
  // Reached only after one of the two actions ran; the early returns above leave the world as it
  // was.
  debug_rebase(h);
  return {float(cx) / 256.0f, float(cy) / 256.0f};
}

}  // namespace

void register_secret_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("floor_secrets"), &floor_secrets);
  zx::ClassDB::bind_method(zx::D_METHOD("secret_hits_needed"), &secret_hits_needed);
  zx::ClassDB::bind_method(zx::D_METHOD("debug_secret", "action"), &debug_secret);
}

}  // namespace zun
