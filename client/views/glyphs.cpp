// The glyph board: its change counter, the board to draw, and the actions that select, place, take and swap.
#include <array>

#include "client/commands.hpp"
#include "client/views/class_text.hpp"
#include "client/views/frame.hpp"
#include "client/views/registrars.hpp"
#include "sim/class/class_tables.hpp"
#include "sim/glyphs/glyph_world.hpp"
#include "sim/stats/levels.hpp"

namespace zun {
namespace {

// The core's side colour wherever the view needs one: blank, touching anything.
constexpr uint8_t kCoreColour = 0;
// Below this deepest floor the level cap still rises.
constexpr uint32_t kLastCapFloor = 12;
constexpr int kKeys = 4;

// By face kind (the glyph's tier).
constexpr std::array<const char*, 5> kFaceNames = {"attr", "passive", "keystone", "mod", "skill"};

zx::PackedInt32Array sides_of(const GlyphFacts& f, uint8_t rot) {
  zx::PackedInt32Array out;
  out.resize(4);
  // Seen from the board, direction d shows the glyph's own side d - rot.
  for (uint8_t d = 0; d < 4; ++d) out.ptrw()[d] = f.sides[(d + 4u - (rot & 3u)) & 3u];
  return out;
}

// The five face keys, after the keys each entry has of its own.
void add_face(zx::Dictionary& d, const GlyphFacts& f) {
  d["face"] = at(kFaceNames, f.kind);
  switch (f.kind) {
    case GLYPH_STAT:
      d["name"] = at(kAttributes, f.id).name;
      d["text"] = attribute_text(f.id);
      break;
    case GLYPH_GEM:
      d["name"] = at(kGems, f.id).name;
      d["text"] = kGems[f.id].text;
      break;
    default:
      d["name"] = at(kSkills, f.id).name;
      d["text"] = kSkills[f.id].text;
      break;
  }
  d["face_id"] = int64_t(f.id);
  d["class"] = int64_t(f.colour);
}

int64_t glyph_seed(const Glyph& g) { return int64_t(g.seed() & 0x7FFFFFFFu); }

int64_t glyph_version(const Horde& h) {
  const GameView v = game_view(h);
  if (!v.world) return -1;
  const PlayerSlot& s = at(v.world->players, v.slot);
  return int64_t{at(v.world->glyph_boards, v.slot).version} * 1000 + int64_t{level_of(s.xp)} +
         int64_t{s.class_id} * 100;
}

zx::Dictionary socket_dict(const World& w, size_t p, int k, const SkillPath& path,
                           const BoardSkills& skills) {
  const bool exists = path.socket >= 0 && path.socket < kBoardCells;
  const ClassBuild& b = at(w.classes, p);
  auto skill_of = [exists](uint8_t id) { return exists && id < kSkillCount ? int64_t(id) : int64_t(-1); };
  const int64_t skill = skill_of(skills.skills[size_t(k)]);
  zx::Array mods;
  if (exists)
    for (uint8_t g = 0; g < kGemKinds; ++g) {
      const uint8_t count = b.gems[size_t(k)][g];
      if (count == 0) continue;
      zx::Dictionary m;
      m["id"] = int64_t(g);
      m["name"] = kGems[g].name;
      m["text"] = kGems[g].text;
      m["w"] = int64_t(count);
      mods.push_back(m);
    }
  zx::Dictionary d;
  d["slot"] = int64_t(k);
  d["cell"] = exists ? int64_t(path.socket) : int64_t(-1);
  d["skill"] = skill;
  d["level"] = skill < 0 ? int64_t(0) : int64_t(b.effective_rank(uint32_t(skill)));
  d["link"] = skill_of(skills.links[size_t(k)]);
  d["mods"] = mods;
  return d;
}

zx::Dictionary glyph_board(const Horde& h) {
  const GameView v = game_view(h);
  if (!v.world) return {};
  const World& w = *v.world;
  const PlayerSlot& s = at(w.players, v.slot);
  const GlyphBoard& board = at(w.glyph_boards, v.slot);
  const bool has_kit = s.class_id != 0;
  const bool selected = board.selected < board.bag.size();
  const uint32_t deepest = at(w.deepest, v.slot);
  const uint8_t cap = GlyphBoard::level_cap(deepest);

  zx::Array cells;
  for (const PlacedGlyph& g : board.placed) {
    const GlyphFacts f = g.glyph.facts();
    zx::Dictionary d;
    d["cell"] = int64_t(g.cell);
    d["rot"] = int64_t(g.rotation);
    d["sides"] = sides_of(f, g.rotation);
    d["rarity"] = int64_t(g.glyph.tier());
    d["seed"] = glyph_seed(g.glyph);
    d["links"] = int64_t(board.links(g.cell));
    add_face(d, f);
    cells.push_back(d);
  }
  zx::Array bag;
  for (const Glyph& g : board.bag) {
    const GlyphFacts f = g.facts();
    zx::Dictionary d;
    d["sides"] = sides_of(f, 0);
    d["rarity"] = int64_t(g.tier());
    d["seed"] = glyph_seed(g);
    add_face(d, f);
    bag.push_back(d);
  }

  // Only the placement rule; the capacity and the single keystone are the place command's to refuse.
  zx::PackedByteArray fits;
  fits.resize(kBoardCells);
  if (selected && has_kit) {
    const GlyphFacts f = board.bag[board.selected].facts();
    if (f.colour != 0)
      for (uint8_t c = 0; c < kBoardCells; ++c)
        fits.ptrw()[c] = board.can_place(kCoreColour, c, f, board.rotation);
  }

  const std::array<SkillPath, 4> paths = board_skill_paths(board);
  const BoardSkills skills = board_skills(board);
  zx::Array sockets;
  for (int k = 0; k < kKeys; ++k) sockets.push_back(socket_dict(w, v.slot, k, paths[size_t(k)], skills));

  zx::Dictionary d;
  d["core"] = int64_t(kCoreColour);
  d["has_kit"] = has_kit;
  d["size"] = int64_t(kBoardSide);
  d["core_cell"] = int64_t(kBoardCore);
  d["capacity"] = int64_t(glyph_capacity(s.xp, at(w.fame, v.slot)));
  d["placed"] = int64_t(board.placed.size());
  d["town"] = w.floor == 0 && w.config.open_field == 0;
  d["sel"] = selected ? int64_t(board.selected) : int64_t(-1);
  d["sel_rot"] = int64_t(board.rotation);
  d["cells"] = cells;
  d["bag"] = bag;
  d["fits"] = fits;
  d["skills"] = sockets;
  d["level_cap"] = int64_t(cap);
  d["cap_floor"] = deepest < kLastCapFloor ? int64_t(4 * cap - 4) : int64_t(0);
  return d;
}

// ---- actions: ranges tested on the whole engine integer, so negative values are out of range ----

uint32_t glyph_word(GlyphAction kind, uint8_t a, uint8_t b = 0) {
  return uint32_t(kind) | uint32_t(a) << 8 | uint32_t(b) << 16;
}

void glyph_select(Horde& h, int64_t idx, int64_t rot) {
  // An index no bag can hold selects nothing.
  const uint8_t index = uint64_t(idx) < kGlyphBagCap ? uint8_t(idx) : kNoGlyph;
  queue_glyph_command(h, glyph_word(kGlyphSelect, index, uint8_t(uint64_t(rot) & 3)));
}

void glyph_place(Horde& h, int64_t cell) {
  if (uint64_t(cell) < kBoardCells) queue_glyph_command(h, glyph_word(kGlyphPlace, uint8_t(cell)));
}

void glyph_take(Horde& h, int64_t cell) {
  if (uint64_t(cell) < kBoardCells) queue_glyph_command(h, glyph_word(kGlyphTake, uint8_t(cell)));
}

void glyph_swap_keys(Horde& h, int64_t a, int64_t b) {
  if (uint64_t(a) < kKeys && uint64_t(b) < kKeys && a != b)
    queue_glyph_command(h, glyph_word(kGlyphSwapKeys, uint8_t(a), uint8_t(b)));
}

// Changes the solo world without a new replay base: a later replay check reports the difference.
void debug_starter_glyphs(Horde& h) {
  if (World* w = debug_world(h)) setup_glyph_board(*w, 0, 3);
}

}  // namespace

void register_glyph_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("glyph_version"), &glyph_version);
  zx::ClassDB::bind_method(zx::D_METHOD("glyph_board"), &glyph_board);
  zx::ClassDB::bind_method(zx::D_METHOD("glyph_select", "idx", "rot"), &glyph_select);
  zx::ClassDB::bind_method(zx::D_METHOD("glyph_place", "cell"), &glyph_place);
  zx::ClassDB::bind_method(zx::D_METHOD("debug_starter_glyphs"), &debug_starter_glyphs);
  zx::ClassDB::bind_method(zx::D_METHOD("glyph_swap_keys", "a", "b"), &glyph_swap_keys);
  zx::ClassDB::bind_method(zx::D_METHOD("glyph_take", "cell"), &glyph_take);
}

}  // namespace zun
