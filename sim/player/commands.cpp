/*
 * Carries out the players' one-shot commands and then their boon picks. A command goes by family
 * and group to a handler, which runs once take_sequence has accepted its number; both families
 * share one last number per slot. The link and bind handlers keep a skill in one place at most
 * among the bar, the links and the weapon link. Commands run before picks, so a reroll changes the
 * cards that a button pressed on the same tick chooses from.
 */
#include "sim/player/commands.hpp"

#include <algorithm>

#include "sim/class/class_tables.hpp"
#include "sim/class/build_ops.hpp"
#include "sim/class/skill_tree.hpp"
#include "sim/glyphs/glyph_world.hpp"
#include "sim/loot/loot.hpp"
#include "sim/boons/boon_ops.hpp"
#include "sim/class/build_ops.hpp"
#include "sim/combat/weapons.hpp"
#include "sim/quest/quest_board.hpp"

namespace zun {

namespace {

constexpr uint8_t kSkillIdLimit = 50;
constexpr uint8_t kGlyphBagLimit = 32;
constexpr uint8_t kGroupAbandonQuest = 5;

bool open_field_world(const World& w) { return w.config.open_field == 1; }
// An open-field world counts as field even on floor 0, which bars build resets there and makes new
// binds start on cooldown.
bool in_field(const World& w) { return w.floor != 0 || open_field_world(w); }
bool has_class(const PlayerSlot& s) { return s.class_id != 0; }

void push_learn(World& w, uint8_t p, int32_t a) {
  const PlayerSlot& s = w.players[p];
  push_event(w, GameEvent{w.tick, s.x, s.y, a, 0, p, 0, FX_LEARN});
}

bool on_bar(const PlayerSlot& s, uint8_t skill) { return std::find(s.bar.begin(), s.bar.end(), skill) != s.bar.end(); }

// A skill the player may put on a link or bind: a ranked active skill.
bool usable_skill(const World& w, uint8_t p, uint8_t skill) {
  // The range test comes first, so a raw command byte above the limit does not reach the two
  // lookups.
  return skill <= kSkillIdLimit && is_active(skill) && w.classes[p].has_rank(skill);
}

void learn(World& w, uint8_t p, uint8_t skill) {
  PlayerSlot& s = w.players[p];
  if (skill >= kSkillCount || !can_rank_skill(w, p, skill)) return;
  // The reset stands before the bar is filled, so whatever it clears in the slot cannot take away
  // the new skill's place.
  if (s.class_id == 0 || s.class_id > 3) s.reset_class();
  uint8_t& rank = w.classes[p].ranks[skill];
  // Read before the rank goes up: later ranks leave the bar as the player arranged it.
  const bool first = rank == 0;
  rank = static_cast<uint8_t>(rank + 1);
  if (first && is_active(skill)) {
    // A first rank goes onto the first empty bar slot, if there is one.
    for (size_t i = 0; i < 4; ++i) {
      if (s.bar[i] != kNoSkill) continue;
      s.bar[i] = skill;
      s.cooldowns[i] = 0;
      break;
    }
  }
  refresh_max_hp(w, p);
  push_learn(w, p, skill);
}

void link(World& w, uint8_t p, uint8_t slot, uint8_t skill) {
  PlayerSlot& s = w.players[p];
  if (slot > 3 || !has_class(s)) return;
  if (skill == kNoSkill) {
    s.links[slot] = kNoSkill;
    return;
  }
  // A skill in use elsewhere is refused rather than moved, unlike in bind. The command's number is
  // spent all the same, so another try needs a new one.
  if (!usable_skill(w, p, skill) || on_bar(s, skill) || s.weapon_link == skill) return;
  for (size_t j = 0; j < 4; ++j)
    if (j != slot && s.links[j] == skill) return;
  s.links[slot] = skill;
}

void weapon_link(World& w, uint8_t p, uint8_t skill) {
  PlayerSlot& s = w.players[p];
  if (!has_class(s)) return;
  if (skill == kNoSkill) {
    s.weapon_link = kNoSkill;
    return;
  }
  // The same rule from the weapon's side: a skill on the bar or on one of the four links has to be
  // taken off there first.
  if (!usable_skill(w, p, skill) || on_bar(s, skill)) return;
  if (std::find(s.links.begin(), s.links.end(), skill) != s.links.end()) return;
  s.weapon_link = skill;
}

void bind(World& w, uint8_t p, uint8_t slot, uint8_t skill) {
  PlayerSlot& s = w.players[p];
  if (slot > 3 || !has_class(s)) return;
  if (skill == kNoSkill) {
    s.bar[slot] = kNoSkill;
    s.cooldowns[slot] = 0;
    return;
  }
  if (!usable_skill(w, p, skill)) return;
  // The bar wins over links: binding pulls the skill out of any link before it is placed.
  for (uint8_t& l : s.links)
    if (l == skill) l = kNoSkill;
  if (s.weapon_link == skill) s.weapon_link = kNoSkill;
  const auto it = std::find(s.bar.begin(), s.bar.end(), skill);
  if (it != s.bar.end()) {
    const size_t j = static_cast<size_t>(it - s.bar.begin());
    // A skill already on the bar trades places, and its cooldown travels with it. With skills 5
    // and 9 in slots 0 and 1 and cooldowns 0 and 40, binding 9 to slot 0 gives 9 and 5 with 40 and
    // 0. Binding it to its own slot changes nothing.
    std::swap(s.bar[slot], s.bar[j]);
    std::swap(s.cooldowns[slot], s.cooldowns[j]);
    return;
  }
  s.bar[slot] = skill;
  // A skill bound on a floor starts on its full cooldown, so rebinding is no way to skip one.
  s.cooldowns[slot] = in_field(w) ? skill_full_cooldown(skill) : 0;
}

void reset_build(World& w, uint8_t p) {
  PlayerSlot& s = w.players[p];
  ClassBuild& b = w.classes[p];
  if (in_field(w)) return;
  // Without a class or any attribute points there is nothing to reset, so the board is left alone
  // and no event is sent.
  if (s.class_id == 0 && std::all_of(b.attrs.begin(), b.attrs.end(), [](uint8_t a) { return a == 0; })) return;
  b.attrs = {};
  b.ranks = {};
  b.runes = {};
  s.reset_class();
  // The placed glyphs return to the bag in board order while it has room; the rest are lost.
  GlyphBoard& g = w.glyph_boards[p];
  // With 30 glyphs in the bag and 4 on the board, the first two go back.
  for (const PlacedGlyph& pg : g.placed)
    if (g.bag.size() < kGlyphBagLimit) g.bag.push_back(pg.glyph);
  g.placed.clear();
  g.keys = {kNoGlyph, kNoGlyph, kNoGlyph, kNoGlyph};
  g.selected = kNoGlyph;
  ++g.version;
  // Both refreshes run after everything is cleared, so they work from the emptied build and board.
  refresh_build(w, p);
  refresh_max_hp(w, p);
  // learn sends the skill id in this field; a reset sends 255.
  push_learn(w, p, 255);
}

void reroll(World& w, uint8_t p) {
  const PlayerSlot& s = w.players[p];
  BoonState& b = w.boons[p];
  // The reroll is charged only for a standing player with an open offer, so a late or mistaken
  // command costs none.
  if (!s.standing() || !b.offer_open() || b.rerolls == 0) return;
  b.rerolls -= 1;
  b.offer_timer = kOfferPickTimer;
  roll_boon_offer(w, p);
}

void second_family(World& w, uint8_t p, Command c) {
  const uint8_t g = c.group();
  if (g < 1 || g > kGroupAbandonQuest) return;  // not handled: the sequence stays free
  // From here the number is spent, even if the handler then refuses the command.
  if (!take_sequence(w, p, c.seq())) return;
  if (g == kGroupAbandonQuest) {
    abandon_quest(w, p, c.arg());
    return;
  }
  apply_glyph_command(w, p, g, c.arg());  // needs a class
}

void first_family(World& w, uint8_t p, Command c) {
  const uint8_t g = c.group();
  if (g == 0) return;
  // These three groups have their own layout: kind, arguments and sequence come from
  // decode_build_command and not from the plain accessors.
  if (g >= 9 && g <= 11) {
    const BuildCommand b = decode_build_command(c.code);
    if (b.kind == BUILD_NONE) return;  // malformed: the sequence stays free
    if (!take_sequence(w, p, b.seq)) return;
    apply_build_command(w, p, b);
    return;
  }
  if (!take_sequence(w, p, c.seq())) return;
  apply_loot_command(w, p, g, c.arg());
}

}  // namespace

bool take_sequence(World& w, uint8_t p, uint8_t seq) {
  uint8_t& last = w.loot.of(p).last_command;
  // Only the last accepted number is remembered: of 3, 3, 4, 3 the second is dropped and the final
  // 3 passes again. Zero never passes.
  if (seq == 0 || seq == last) return false;
  last = seq;
  return true;
}

void apply_build_command(World& w, uint8_t p, const BuildCommand& c) {
  switch (c.kind) {
    case BUILD_LEARN:
      // The other build handlers check for a class, standing or town themselves; learning is tied
      // to presence here.
      if (w.players[p].present) learn(w, p, c.a);
      break;
    case BUILD_LINK: link(w, p, c.a, c.b); break;
    case BUILD_WEAPON_LINK: weapon_link(w, p, c.a); break;
    case BUILD_BIND: bind(w, p, c.a, c.b); break;
    case BUILD_RESET: reset_build(w, p); break;
    case BUILD_REROLL: reroll(w, p); break;
    case BUILD_FILTER:
      w.loot.of(p).loot_filter = std::min<uint8_t>(c.a, 4);
      w.loot.bump();
      break;
    default: break;  // runes and attributes are taken from the board now: nothing to do
  }
}

void pick_boon_card(World& w, uint8_t p) {
  BoonState& b = at(w.boons, p);
  // The timer runs down before the checks, so it also falls for players who are down or have no
  // offer.
  b.offer_timer = b.offer_timer > 0 ? static_cast<uint8_t>(b.offer_timer - 1) : 0;
  if (!at(w.players, p).standing() || !b.offer_open()) return;
  const uint16_t pressed = w.pressed_buttons[p];
  int card = -1;
  // With several pick buttons pressed at once the lowest card wins.
  if (pressed & BTN_PICK_1) card = 0;
  else if (pressed & BTN_PICK_2) card = 1;
  else if (pressed & BTN_PICK_3) card = 2;
  if (card < 0) return;

  const uint8_t v = b.offer[static_cast<size_t>(card)];
  if (v >= kEvolutionCard && v < kEvolutionCard + kEvolutionCount) {
    const uint8_t e = static_cast<uint8_t>(v - kEvolutionCard);
    b.offer_timer = kOfferPickTimer;
    // Evolutions are kept as bits: card kEvolutionCard + 2 gives e = 2 and sets bit value 4.
    // Taking one twice changes nothing.
    b.evolutions = static_cast<uint8_t>(b.evolutions | (1u << e));
    b.offer = {kNoCard, kNoCard, kNoCard};
    refresh_max_hp(w, p);
    const PlayerSlot& s = w.players[p];
    push_event(w, GameEvent{w.tick, s.x, s.y, e, 0, p, 0, FX_EVOLVE});
  } else if (v < kBoonCount) {
    b.offer_timer = kOfferPickTimer;
    // Levels stop at 5; a pick at that level still uses up the offer.
    b.levels[v] = std::min<uint8_t>(static_cast<uint8_t>(b.levels[v] + 1), 5);
    b.offer = {kNoCard, kNoCard, kNoCard};
    refresh_max_hp(w, p);
  } else {
    return;
  }
  // One banked offer opens straight after a successful pick. The old cards are cleared by then,
  // and an empty card returned above without touching the bank.
  if (b.banked > 0) {
    b.banked -= 1;
    roll_boon_offer(w, p);
  }
}

// ---- Phases 4 and 5 -------------------------------------------------------------------------------

void phase_commands(World& w, const TickInput& input) {
  for (uint8_t p = 0; p < kPlayers; ++p) {
    if (!w.players[p].present) continue;
    const PlayerInput& in = input.players[p];
    if (in.second_family())
      second_family(w, p, in.command);
    else
      first_family(w, p, in.command);
  }
}

void phase_boon_picks(World& w, const TickInput&) {
  for (uint8_t p = 0; p < kPlayers; ++p) pick_boon_card(w, p);
}

}  // namespace zun
