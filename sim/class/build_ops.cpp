/*
 * Applies changes of a player's class build to the world. The glyph board is the source for the
 * skill bar, links and bonuses: refresh_build derives them from it and copies them into the class
 * build and the player slot. Learning a skill adds a glyph to the board's bag, and the scripted
 * builds write class, ranks and bar directly. Code that changes the glyphs or the board bumps its
 * version.
 */
#include "sim/class/build_ops.hpp"

#include "sim/class/skill_lists.hpp"
#include "sim/class/skill_tree.hpp"
#include "sim/stats/derived.hpp"
#include "sim/world/fx.hpp"
#include "sim/world/world.hpp"

namespace zun {

void refresh_build(World& w, uint8_t p) {
  ClassBuild& b = at(w.classes, p);
  PlayerSlot& slot = at(w.players, p);
  GlyphBoard& board = at(w.glyph_boards, p);

  const GlyphBonuses bonus = board.bonuses(GlyphBoard::level_cap(at(w.deepest, p)));
  const BoardSkills skills = board_skills(board);
  BoardYield y;
  y.gems = bonus.gems;
  y.attr_bonus = bonus.attributes;
  y.bonus_ranks = bonus.ranks;
  for (uint32_t j = 0; j < 4; ++j) {
    y.skills[j] = skills.skills[j];
    y.skills[4 + j] = skills.links[j];
  }
  apply_board_yield(b, y);

  // A skill new to its key starts on its full cooldown on a floor; in the town it is ready at once.
  for (uint32_t j = 0; j < 4; ++j) {
    // Compared before the bar is overwritten, so a skill that keeps its key also keeps its running
    // cooldown. A changed link does not touch the cooldown.
    if (skills.skills[j] != slot.bar[j]) {
      slot.bar[j] = skills.skills[j];
      slot.cooldowns[j] = w.floor != 0 ? skill_full_cooldown(skills.skills[j]) : 0;
    }
    slot.links[j] = skills.links[j];
  }
  board.version += 1;
  refresh_max_hp(w, p);
}

bool can_rank_skill(const World& w, uint8_t p, uint32_t s) {
  return can_rank_skill(at(w.classes, p), at(w.players, p).class_id, s);
}

void learn_skill(World& w, uint8_t p, uint32_t s) {
  if (!learn_into(at(w.classes, p), s)) return;
  GlyphBoard& board = at(w.glyph_boards, p);
  // With a full bag the skill is still learned and the event still sent, but no glyph is added.
  if (board.bag.size() < kGlyphBagCap) {
    board.bag.push_back(Glyph{skill_gem_glyph(w.config.seed, p, s)});
    board.version += 1;
  }
  const PlayerSlot& slot = w.players[p];
  GameEvent e;
  e.tick = w.tick;
  e.x = slot.x;
  e.y = slot.y;
  e.a = static_cast<int32_t>(s);
  e.b = 0;
  e.player = p;
  e.aux = 0;
  e.kind = FX_GEM_FOUND;
  push_event(w, e);
}

int32_t skill_power(const World& w, uint8_t p, uint32_t s) {
  return skill_power_of(at(w.classes, p), at(w.boons, p), player_stats(w, p), at(w.players, p).bar, s);
}

int32_t boon_synergy_pct(const World& w, uint8_t p, uint32_t s) { return boon_synergy(at(w.boons, p), s); }

void apply_test_builds(World& w, uint32_t n) {
  if (w.floor == 0 && w.config.open_field != 1) return;
  for (uint8_t p = 0; p < kPlayers; ++p) {
    PlayerSlot& slot = w.players[p];
    ClassBuild& b = w.classes[p];
    if (!slot.present || b.spent_points() > 3) continue;
    // Class by slot and script number; the class's first four actives, learned, on the bar and ranked once.
    const uint8_t cls = static_cast<uint8_t>(1 + (p + n) % 3);
    // Classes count from 1 and the table from 0: slot 1 with n = 4 gives class 1 + 5 % 3 = 3,
    // entry 2.
    const auto& schools = kClasses[cls - 1].schools;
    const std::vector<uint8_t> actives = class_valid_skill_ids({}, schools);
    slot.class_id = cls;
    // Raised before the loop so that the four ranks have points to draw on; a higher value is
    // kept.
    if (b.earned < 4) b.earned = 4;
    for (uint32_t j = 0; j < 4; ++j) {
      const uint8_t s = at(actives, j);
      b.learned |= uint64_t{1} << s;
      if (can_rank_skill(b, cls, s)) b.ranks[s] += 1;
      // The glyph board is not changed here, so a later refresh_build replaces this bar with the
      // board's skills.
      slot.bar[j] = s;
      slot.links[j] = kNoSkill;
      slot.cooldowns[j] = 0;
    }
    refresh_max_hp(w, p);
  }
}

}  // namespace zun
