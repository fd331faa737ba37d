/*
 * Carries held quests from pick to payment: reported deeds raise progress on dungeon floors, while
 * turn-ins and new picks happen on the board's tiles in town. Offers are not kept anywhere; a pick
 * rolls them again from world state and takes the chosen slot. A dive also depends on its clock,
 * which is set on leaving town, runs down once per step_quest_board call and must be above zero
 * for a descent to count.
 */
#include "sim/class/build_ops.hpp"
#include "sim/quest/quest_board.hpp"

#include "sim/core/check.hpp"
#include "sim/core/fixed.hpp"
#include "sim/fame/fame.hpp"
#include "sim/fame/fame_grant.hpp"
#include "sim/quest/quest_offers.hpp"

namespace zun {
namespace {

void push_player_event(World& w, uint8_t p, uint8_t kind, int32_t a, int32_t b) {
  const PlayerSlot& s = at(w.players, p);
  push_event(w, GameEvent{w.tick, s.x, s.y, a, b, p, 0, kind});
}

// A boon offer on screen, or the short wait after a reroll, holds back the board's picks.
bool boon_offer_busy(const BoonState& b) { return b.offer_open() || b.offer_timer > 0; }


// A finished dive is skipped even with clock left, so it cannot expire before it is turned in. One
// that runs out loses its progress and rests at clock 0, which advance_player_quests refuses to
// count until the next departure from town.
void step_dive_clocks(World& w, uint8_t p) {
  for (Quest& q : w.quests[p]) {
    if (q.kind != QUEST_DIVE || q.progress >= q.target || q.clock <= 0) continue;
    if (--q.clock == 0) {
      q.progress = 0;
      push_player_event(w, p, FX_QUEST_STEP, QUEST_DIVE, -1);
    }
  }
}

}  // namespace

bool is_quest_board_tile(int32_t tx, int32_t ty) { return tx >= 24 && tx <= 29 && ty >= 21 && ty <= 22; }

bool at_quest_board(const World& w, uint8_t p) {
  const PlayerSlot& s = at(w.players, p);
  return w.floor == 0 && !w.config.open_field && s.present && !s.downed &&
         is_quest_board_tile(tile_of(s.x), tile_of(s.y));
}

QuestOffers quest_offers(const World& w, uint8_t p) {
  return roll_quest_offers(w.config.seed, p, at(w.quest_board_seq, p), w.loot.stock_counter,
                           at(w.deepest, p), at(w.quests, p));
}

void advance_player_quests(World& w, uint8_t p, uint8_t kind, uint8_t arg) {
  const PlayerSlot& s = at(w.players, p);
  if (!s.present || s.out) return;
  for (Quest& q : w.quests[p]) {
    if (q.kind != kind || q.progress >= q.target) continue;
    if (kind == QUEST_SLAY && arg != q.param) continue;
    if (kind == QUEST_DIVE && q.clock == 0) continue;
    // The progress test above stops a finished quest from counting on, so this event fires once,
    // on the step that reaches the target.
    if (++q.progress == q.target) push_player_event(w, p, FX_QUEST_STEP, kind, 1);
  }
}

void advance_quests(World& w, uint8_t kind, uint8_t arg) {
  if (w.config.open_field || w.floor == 0) return;
  for (uint8_t p = 0; p < kPlayers; ++p)
    if (!w.quests[p].empty()) advance_player_quests(w, p, kind, arg);
}

void quest_floor_change(World& w, uint32_t from, uint32_t to) {
  if (from == 0 && to >= 1) {
    for (QuestList& list : w.quests)
      for (Quest& q : list)
        if (q.kind == QUEST_DIVE && q.progress < q.target) {
          q.progress = 0;
          // The clock covers the whole run: a target of 3 floors gives 3 * 4500 = 13500 ticks.
          q.clock = static_cast<int32_t>(q.target) * kDiveTicksPerFloor;
        }
  } else if (from >= 1 && to == from + 1) {
    // Only a descent of exactly one floor counts; going from 3 to 5 matches no branch and changes
    // nothing.
    for (uint8_t p = 0; p < kPlayers; ++p) advance_player_quests(w, p, QUEST_DIVE, 0);
  } else if (from >= 1 && to == 0) {
    for (QuestList& list : w.quests)
      for (Quest& q : list)
        if (q.kind == QUEST_DIVE && q.progress < q.target) {
          q.progress = 0;
          q.clock = 0;
        }
  }
}

void step_quest_board(World& w) {
  for (uint8_t p = 0; p < kPlayers; ++p) {
    const PlayerSlot& s = w.players[p];
    if (!s.present) continue;
    QuestList& list = w.quests[p];
    if (!list.empty() && w.floor != 0) {
      step_dive_clocks(w, p);
      continue;
    }
    // Below this line the floor is 0, since players with and without quests have both left the
    // loop on other floors.
    if (list.empty() && (w.pressed_buttons[p] == 0 || w.floor != 0)) continue;
    if (w.config.open_field || s.downed || !is_quest_board_tile(tile_of(s.x), tile_of(s.y))) continue;

    // Turn-ins run before picks, so a finished quest frees its place and its kind for an offer
    // picked in the same tick.
    for (uint32_t i = 0; i < list.size();) {
      if (!list[i].finished()) {
        ++i;
        continue;
      }
      // Copied because erase moves the later entries down; i stays put so the entry that moved in
      // is tested next.
      const Quest q = list[i];
      list.erase(i);
      const uint32_t gold = q.payout_gold();
      w.players[p].gold = sat_add_u32(w.players[p].gold, gold);
      push_player_event(w, p, FX_QUEST_DONE, q.kind, static_cast<int32_t>(gold));
      grant_fame(w, p, q.fame, kFameReasonQuest);
    }

    const uint16_t pressed = w.pressed_buttons[p];
    const int32_t index = (pressed & BTN_PICK_1) ? 0 : (pressed & BTN_PICK_2) ? 1 : (pressed & BTN_PICK_3) ? 2 : -1;
    if (index < 0 || boon_offer_busy(w.boons[p])) continue;
    if (list.full()) {
      push_player_event(w, p, FX_QUEST_REFUSE, 0, index);
      continue;
    }
    const Quest offer = quest_offers(w, p).offers[static_cast<size_t>(index)];
    if (offer.empty_offer()) continue;
    list.push(offer);
    // The counter feeds the offer roll, so taking a quest gives this player a fresh board.
    ++w.quest_board_seq[p];
    push_player_event(w, p, FX_QUEST_TAKE, offer.kind, index);
  }
}

void abandon_quest(World& w, uint8_t p, uint8_t index) { at(w.quests, p).erase(index); }

}  // namespace zun
