/*
 * Applies a player's glyph actions to the World, moving glyphs between bag, board and keys. A
 * player's command enters through `apply_glyph_command`; placing needs an earlier select, because
 * `place_glyph` takes the glyph from the board's stored selection and rotation. Each successful
 * place, take or key swap ends in `refresh_build`, so the class build follows the board. Refusals
 * are decided before anything is changed.
 */
#include "sim/class/build_ops.hpp"
#include "sim/glyphs/glyph_world.hpp"

#include "sim/class/class_tables.hpp"
#include "sim/core/check.hpp"
#include "sim/core/fixed.hpp"
#include "sim/core/rng.hpp"
#include "sim/core/tags.hpp"
#include "sim/stats/levels.hpp"

namespace zun {
namespace {

constexpr uint64_t kBoardTag = purpose_tag("glyph starter board");
constexpr uint32_t kFullBagGold = 40;

void push_player_fx(World& w, uint8_t p, uint8_t kind, int32_t a) {
  const PlayerSlot& s = w.players[p];
  push_event(w, GameEvent{w.tick, s.x, s.y, a, 0, p, 0, kind});
}

// Marks a skill learned; written against both shapes of the class build so the stand-in still builds.
template <typename Build>
void mark_learned(Build& b, uint8_t skill) {
  if constexpr (requires { b.learned; }) b.learned |= uint64_t{1} << skill;
}

}  // namespace

void give_glyph(World& w, uint8_t p, Glyph g) {
  GlyphBoard& b = at(w.glyph_boards, p);
  // A full bag pays gold and returns early, so neither `version` nor the found event fires.
  if (b.bag.size() >= kGlyphBagCap) {
    w.players[p].gold = sat_add_u32(w.players[p].gold, kFullBagGold);
    return;
  }
  b.bag.push_back(g);
  ++b.version;
  push_player_fx(w, p, FX_GLYPH_FOUND, g.tier());
}

bool place_glyph(World& w, uint8_t p, uint8_t cell) {
  GlyphBoard& b = at(w.glyph_boards, p);
  // Also covers "nothing selected": `kNoGlyph` is 255 and the bag holds at most 32.
  if (b.selected >= b.bag.size()) return false;
  if (b.placed.size() >= glyph_capacity(w.players[p].xp, w.fame[p])) return false;
  const Glyph g = b.bag[b.selected];
  // A board holds at most one unlock glyph, so a second is refused wherever it would go.
  if (g.tier() == GLYPH_UNLOCK)
    for (const PlacedGlyph& pg : b.placed)
      if (pg.glyph.tier() == GLYPH_UNLOCK) return false;
  if (!b.can_place(0, cell, g.facts(), b.rotation)) return false;
  b.bag.erase(b.bag.begin() + b.selected);
  b.placed.push_back({g, cell, b.rotation});
  // The erase shifted later glyphs down, so the old index would now name a different one.
  b.selected = kNoGlyph;
  ++b.version;
  refresh_build(w, p);
  push_player_fx(w, p, FX_LEARN, 255);
  return true;
}

bool take_glyph(World& w, uint8_t p, uint8_t cell) {
  GlyphBoard& b = at(w.glyph_boards, p);
  const int32_t i = b.find(cell);
  if (i < 0 || b.bag.size() >= kGlyphBagCap) return false;
  // The removal is tried on a copy, so a glyph that holds others to the board can be refused
  // without undoing anything.
  std::vector<PlacedGlyph> rest = b.placed;
  rest.erase(rest.begin() + i);
  if (!GlyphBoard::connected(rest)) return false;
  b.bag.push_back(b.placed[static_cast<size_t>(i)].glyph);
  b.placed = std::move(rest);
  // A key must not keep naming a cell that is now empty.
  for (uint8_t& k : b.keys)
    if (k == cell) k = kNoGlyph;
  ++b.version;
  refresh_build(w, p);
  return true;
}

void swap_glyph_keys(World& w, uint8_t p, uint8_t a, uint8_t c) {
  a &= 3;
  c &= 3;
  if (a == c) return;
  GlyphBoard& b = at(w.glyph_boards, p);
  const auto paths = board_skill_paths(b);
  // The swap acts on the sockets the paths currently give each key, not on the stored keys, which
  // may differ.
  for (size_t k = 0; k < 4; ++k)
    b.keys[k] = paths[k].socket >= 0 && paths[k].socket < kBoardCells ? static_cast<uint8_t>(paths[k].socket) : kNoGlyph;
  std::swap(b.keys[a], b.keys[c]);
  refresh_build(w, p);
}

void apply_glyph_command(World& w, uint8_t p, uint8_t group, uint8_t arg) {
  if (at(w.players, p).class_id == 0) return;
  switch (group) {
    case 1:
      // Bits 2-7 are the bag index and bits 0-1 the rotation: 22 selects glyph 5 with rotation 2.
      // 255 would read as index 63, beyond any bag, so it is free to mean "deselect".
      if (arg == 255) w.glyph_boards[p].select(kNoGlyph, 0);
      else w.glyph_boards[p].select(static_cast<uint8_t>((arg >> 2) & 63), arg & 3);
      break;
    case 2: place_glyph(w, p, arg); break;
    case 3: take_glyph(w, p, arg); break;
    case 4: swap_glyph_keys(w, p, (arg >> 2) & 3, arg & 3); break;
    default: break;
  }
}

void setup_glyph_board(World& w, uint8_t p, uint32_t n) {
  GlyphBoard& b = at(w.glyph_boards, p);
  Rng s{fold(keyed(w.config.seed, kBoardTag), p)};
  std::array<uint8_t, 4> skills{};
  size_t count = 0;
  for (uint8_t id : w.players[p].bar)
    if (id <= 50) skills[count++] = id;
  // With no usable skill on the bar, three draws pick among first-tier actives. Repeats are
  // dropped, leaving one to three skills.
  if (count == 0) {
    std::array<uint8_t, kSkillCount> cands{};
    uint32_t nc = 0;
    for (uint8_t id = 0; id < kSkillCount; ++id)
      if (is_active(id) && is_first_tier(id)) cands[nc++] = id;
    for (int i = 0; i < 3; ++i) {
      const uint8_t id = cands[s.next_u64() % nc];
      bool have = false;
      for (size_t j = 0; j < count; ++j) have = have || skills[j] == id;
      if (!have) skills[count++] = id;
    }
  }
  // Old sockets go first, so a repeated setup replaces them; other glyphs stay and may block a
  // starter cell below.
  std::erase_if(b.placed, [](const PlacedGlyph& g) { return g.glyph.tier() == GLYPH_SOCKET; });
  // The four neighbours of core cell 40: one cell either way, and one row of 9 either way.
  static constexpr uint8_t kCells[4] = {39, 41, 31, 49};
  for (size_t i = 0; i < count; ++i) {
    if (b.find(kCells[i]) >= 0) continue;
    b.placed.push_back({Glyph::make(static_cast<uint32_t>(s.next_u64()), GLYPH_SOCKET, skills[i]), kCells[i],
                        static_cast<uint8_t>(i)});
    b.keys[i] = kCells[i];
    mark_learned(w.classes[p], skills[i]);
  }
  for (uint32_t i = 0; i < n; ++i) give_glyph(w, p, Glyph::make(static_cast<uint32_t>(s.next_u64()), GLYPH_GEM));
  refresh_build(w, p);
}

}  // namespace zun
