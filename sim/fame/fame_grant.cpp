#include "sim/fame/fame_grant.hpp"

#include "sim/fame/fame.hpp"

namespace zun {

FameGrant apply_fame_grant(World& w, uint8_t p, uint32_t amount, uint8_t reason) {
  FameGrant g;
  if (p >= kPlayers || amount == 0 || !w.players[p].present) return g;
  const PlayerSlot& pl = w.players[p];
  const uint8_t old_rank = fame_rank(w.fame[p]);
  w.fame[p] = fame_after_grant(w.fame[p], amount);
  const uint8_t new_rank = fame_rank(w.fame[p]);
  // The event's first value is the amount granted, also when the cap swallowed part of it; its bits
  // read back as the u32 amount.
  w.events.push(GameEvent{w.tick, pl.x, pl.y, static_cast<int32_t>(amount), reason, p, 0, FX_FAME_GAIN});
  g.applied = true;
  if (new_rank != old_rank) {
    w.events.push(GameEvent{w.tick, pl.x, pl.y, new_rank, fame_unlock_code(old_rank, new_rank), p, 0, FX_FAME_RANK});
    g.rank_changed = true;
  }
  return g;
}

}  // namespace zun
