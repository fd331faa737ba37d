#include "sim/portal/portal_seams.hpp"

#include "sim/world/world.hpp"

namespace zun::portal_seam {

void collect_floor_loot(World& w) {
  for (GroundSlot& g : w.loot.ground.slots) {
    if (g.free() || g.owner >= kPlayers) continue;
    const PlayerSlot& s = w.players[g.owner];
    PlayerLoot& pl = w.loot.of(g.owner);
    if (!s.present || s.out || pl.bag.full()) continue;
    pl.bag.push_back(g.item);
    w.loot.bump();
    g = GroundSlot{};
  }
  w.loot.ground.clear();
  w.loot.stock_counter += 1;
}

void settle_held_loot(World& w) {
  if (!w.loot.held) return;
  const GroundLoot held = *w.loot.held;
  w.loot.held.reset();
  for (uint8_t p = 0; p < kPlayers; ++p) {
    if (!w.players[p].present) continue;
    PlayerLoot& pl = w.loot.of(p);
    for (const GroundSlot& g : held.slots) {
      if (g.owner != p) continue;
      if (!pl.bag.full())
        pl.bag.push_back(g.item);
      else if (!pl.stash.full())
        pl.stash.push_back(g.item);
      else
        w.players[p].gold = sat_add_u32(w.players[p].gold, g.item.sell_value());
      w.loot.bump();
    }
  }
}

void regroup_minions(World&) {}
void reopen_secrets(World&) {}
void step_chest(World&) {}

}  // namespace zun::portal_seam
