// The party's status line and the health of the network link.
#include "client/views/frame.hpp"
#include "client/views/registrars.hpp"
#include "sim/stats/levels.hpp"

namespace zun {
namespace {

// Absent players are skipped, so an entry's index is not its slot number; readers must use the
// "slot" key. Without a world the array is empty.
zx::Array party_status(const Horde& h) {
  zx::Array out;
  const GameView v = game_view(h);
  if (!v.world) return out;
  const World& w = *v.world;
  for (size_t p = 0; p < kPlayers; ++p) {
    const PlayerSlot& s = w.players[p];
    if (!s.present) continue;
    zx::Dictionary d;
    d["slot"] = p;
    // Compares with the view's own slot, so the entry for the local player is true.
    d["me"] = p == v.slot;
    d["picking"] = w.boons[p].offer_open();
    d["gave_up"] = s.out;
    d["ally_revive_used"] = s.ally_revive_used;
    d["xp"] = s.xp;
    d["level"] = level_of(s.xp);
    d["gold"] = s.gold;
    out.push_back(d);
  }
  return out;
}

// Without a network client the dictionary holds only "net" set to false, so a reader must test
// that key before it asks for the others.
zx::Dictionary net_health(const Horde& h) {
  zx::Dictionary d;
  const NetClient* c = h.client();
  d["net"] = c != nullptr;
  if (!c) return d;
  d["backlog"] = c->backlog();
  d["corrections"] = c->corrections;
  d["correction_px_max"] = double(c->max_correction_px);
  return d;
}

}  // namespace

void register_ui_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("party_status"), &party_status);
  zx::ClassDB::bind_method(zx::D_METHOD("net_health"), &net_health);
}

}  // namespace zun
