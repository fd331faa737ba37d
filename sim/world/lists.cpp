/*
 * Builds small lists in input order: slots of present players, and pack ids of mob rows.
 * pack_ids_of simply drains a PackIdSeq.
 */
#include "sim/world/lists.hpp"

#include "sim/mobs/mob_table.hpp"
#include "sim/world/world.hpp"

namespace zun {

PlayerIndexList present_player_indices(std::span<const PlayerSlot, 6> players) {
  PlayerIndexList out;
  for (uint8_t p = 0; p < 6; ++p)
    if (is_present(players[p])) out.items[out.count++] = p;
  return out;
}

std::optional<int16_t> PackIdSeq::next() {
  while (pos < rows.size()) {
    // pos advances before the test, so skipped rows are not revisited; duplicate packs are kept.
    const int16_t id = at(pack, rows[pos++]);
    if (id != kPackNone) return id;
  }
  return std::nullopt;
}

std::vector<int16_t> pack_ids_of(std::span<const uint32_t> rows, std::span<const int16_t> pack) {
  std::vector<int16_t> out;
  PackIdSeq seq{rows, pack};
  while (auto id = seq.next()) out.push_back(*id);
  return out;
}

}  // namespace zun
