/*
 * Builds the column-per-field table with its columns all at one length, which must stay so: len()
 * reads only the alive column, and the same row number indexes the rest.
 */
#include "sim/mobs/mob_table.hpp"

namespace zun {

MobTable MobTable::with_len(size_t n) {
  MobTable t;
  t.x.assign(n, 0);
  t.y.assign(n, 0);
  t.prev_x.assign(n, 0);
  t.prev_y.assign(n, 0);
  t.hp.assign(n, 0);
  t.kind.assign(n, 0);
  t.alive.assign(n, 0);
  t.awake.assign(n, 0);
  t.side_step.assign(n, 0);
  // Zero would count as already due in the respawn pass.
  t.respawn_tick.assign(n, kNoRespawn);
  t.cooldown.assign(n, 0);
  t.windup.assign(n, 0);
  t.dot_ticks.assign(n, 0);
  t.dot_owner.assign(n, 0);
  t.dot_source.assign(n, 0);
  t.chill.assign(n, 0);
  t.marks.assign(n, 0);
  t.mark_ticks.assign(n, 0);
  t.mark_owner.assign(n, 0);
  t.reaction_cooldown.assign(n, 0);
  t.pack.assign(n, kPackNone);
  t.elite.assign(n, 0);
  t.charge.assign(n, 0);
  t.charge_dx.assign(n, 0);
  t.charge_dy.assign(n, 0);
  return t;
}

}  // namespace zun
