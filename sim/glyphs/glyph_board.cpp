/*
 * Derives what a glyph is from its seed, tier and skill, and works out what a board of placed
 * glyphs gives. Facts are recomputed on demand, so the placing rule, gem counts and bonuses read
 * sides and ids through Glyph::facts. board_skill_paths turns sockets into up to four keyed paths
 * with links; board_skills and board_gem_counts build on it, and bonuses joins the gem counts with
 * attributes and ranks. encode and decode must keep the same field order.
 */
#include "sim/glyphs/glyph_board.hpp"

#include <algorithm>

#include "sim/class/class_tables.hpp"
#include "sim/core/check.hpp"
#include "sim/core/rng.hpp"
#include "sim/core/tags.hpp"

namespace zun {
namespace {

constexpr uint64_t kGlyphTag = purpose_tag("glyph facts");

// Passive (keystone == false) or keystone skill ids of a class, school by school.
struct IdList {
  std::array<uint8_t, 24> ids{};
  uint8_t n = 0;
};
// cls counts from 1. Ids from 42 up are taken as keystones; below 42 the non-active ones are
// passives. facts() picks by position in this list, so reordering the skill tables changes what
// existing glyphs hold.
constexpr IdList class_skills(uint8_t cls, bool keystone) {
  IdList out;
  for (uint8_t school : at(kClasses, cls - 1u).schools) {
    const SchoolRow& row = at(class_rows::kSchools, school);
    for (uint8_t i = 0; i < row.skill_count; ++i) {
      const uint8_t id = at(row.skills, i);
      if (keystone ? id >= 42 : (id < 42 && !is_active(id))) at(out.ids, out.n++) = id;
    }
  }
  return out;
}

constexpr int32_t row_of(uint32_t c) { return static_cast<int32_t>(c / kBoardSide); }
constexpr int32_t col_of(uint32_t c) { return static_cast<int32_t>(c % kBoardSide); }
constexpr int32_t distance(uint32_t c) {
  const int32_t dr = row_of(c) - 4, dc = col_of(c) - 4;
  return (dr < 0 ? -dr : dr) + (dc < 0 ? -dc : dc);
}

// The neighbour of cell c toward direction d (0 up, 1 right, 2 down, 3 left), or -1 off the board.
constexpr int32_t neighbour(uint32_t c, uint32_t d) {
  // The edge tests stop a step right from the last column landing in the next row's first cell.
  const int32_t r = row_of(c), col = col_of(c), cell = static_cast<int32_t>(c);
  switch (d) {
    case 0: return r > 0 ? cell - kBoardSide : -1;
    case 1: return col < kBoardSide - 1 ? cell + 1 : -1;
    case 2: return r < kBoardSide - 1 ? cell + kBoardSide : -1;
    default: return col > 0 ? cell - 1 : -1;
  }
}

// The side a glyph of rotation r shows toward direction d.
constexpr uint8_t side_toward(uint32_t d, uint8_t r) { return static_cast<uint8_t>((d + 4u - (r & 3u)) & 3u); }

}  // namespace

GlyphFacts Glyph::facts() const {
  GlyphFacts f;
  // The order of draws is part of what a glyph is: a draw added or removed shifts those after it
  // and changes existing glyphs.
  Rng s{fold(keyed(seed(), kGlyphTag), tier())};
  f.kind = tier();
  f.colour = static_cast<uint8_t>(1 + s.next_u64() % 3);
  // The colour is drawn even when a socket's skill then overrides it, so the side draws start at
  // the same point of the stream in both cases. The bound of 50 is tested before is_active sees
  // the id.
  const bool own_skill = tier() == GLYPH_SOCKET && skill() <= 50 && is_active(skill());
  if (own_skill) f.colour = class_of_skill(skill());

  for (uint8_t& side : f.sides) {
    // Of 100 values, 60 give the glyph's own colour, 8 a blank side and 32 one of the other two
    // colours.
    const uint64_t x = s.next_u64() % 100;
    if (x < 60) {
      side = f.colour;
    } else if (x < 68) {
      side = 0;
    } else {
      const bool b = (s.next_u64() & 1) != 0;
      // b chooses between the two other colours, false for the lower: colour 2 starts at 0 and
      // finds 1, or starts at 1, skips itself and finds 3.
      const uint32_t start = !b ? 0 : (f.colour == 1 ? 2 : 1);
      side = f.colour;
      for (uint32_t i = start; i < 3; ++i)
        if (i + 1 != f.colour) {
          side = static_cast<uint8_t>(i + 1);
          break;
        }
    }
  }
  if (tier() == GLYPH_RANK || tier() == GLYPH_UNLOCK) {
    // A rank glyph has side 0 or 1 blanked. An unlock glyph has the opposite side blanked too, so
    // an odd seed clears 1 and 3.
    const uint32_t i = seed() % 2;
    f.sides[i] = 0;
    if (tier() == GLYPH_UNLOCK) f.sides[i + 2] = 0;
  }

  switch (tier()) {
    case GLYPH_STAT: {
      static constexpr uint8_t kFirst[3] = {0, 1, 3};   // Might, Agility, Arcana
      static constexpr uint8_t kSecond[3] = {2, 0, 2};  // Vigor, Might, Vigor
      const bool second = (s.next_u64() & 1) != 0;
      f.id = second ? kSecond[f.colour - 1] : kFirst[f.colour - 1];
      break;
    }
    case GLYPH_RANK:
    case GLYPH_UNLOCK: {
      const IdList list = class_skills(f.colour, tier() == GLYPH_UNLOCK);
      f.id = list.ids[s.next_u64() % list.n];
      break;
    }
    case GLYPH_GEM: f.id = static_cast<uint8_t>(s.next_u64() % 12); break;
    case GLYPH_SOCKET: f.id = own_skill ? skill() : 24; break;
    default: break;
  }
  return f;
}

int32_t GlyphBoard::find(uint32_t cell) const {
  for (size_t i = 0; i < placed.size(); ++i)
    if (placed[i].cell == cell) return static_cast<int32_t>(i);
  return -1;
}

void GlyphBoard::select(uint8_t index, uint8_t rot) {
  selected = index < bag.size() ? index : kNoGlyph;
  rotation = rot & 3;
  ++version;
}

// A free cell accepts a glyph if it touches the core or a placed glyph and no touching pair of
// sides differs in colour. A side of 0 matches any colour.
bool GlyphBoard::can_place(uint8_t core_colour, uint32_t cell, const GlyphFacts& facts, uint8_t rot) const {
  if (cell >= kBoardCells || cell == kBoardCore || find(cell) >= 0) return false;
  bool any = false;
  for (uint32_t d = 0; d < 4; ++d) {
    const int32_t n = neighbour(cell, d);
    if (n < 0) continue;
    uint8_t colour = 0;
    if (n == kBoardCore) {
      colour = core_colour;
    } else {
      const int32_t i = find(static_cast<uint32_t>(n));
      if (i < 0) continue;
      const PlacedGlyph& g = placed[static_cast<size_t>(i)];
      // Facing sides are opposite: for the neighbour on the right, d = 1, its side toward 3, left,
      // is compared.
      colour = g.glyph.facts().sides[side_toward(d + 2, g.rotation)];
    }
    any = true;
    const uint8_t mine = facts.sides[side_toward(d, rot)];
    if (colour != 0 && mine != 0 && colour != mine) return false;
  }
  return any;
}

uint8_t GlyphBoard::links(uint32_t cell) const {
  uint8_t n = 0;
  for (uint32_t d = 0; d < 4; ++d) {
    const int32_t c = neighbour(cell % kBoardCells, d);
    if (c >= 0 && occupied(static_cast<uint32_t>(c))) ++n;
  }
  return n;
}

// Breadth-first walk from the core over occupied cells, ignoring colours. An empty list counts as
// connected.
bool GlyphBoard::connected(const std::vector<PlacedGlyph>& placed) {
  std::array<uint8_t, kBoardCells> has{};
  for (const PlacedGlyph& g : placed) {
    if (g.cell >= kBoardCells) return false;  // off the board: never reachable
    has[g.cell] = 1;
  }
  std::array<uint8_t, kBoardCells> seen{};
  std::array<uint8_t, kBoardCells> queue{};
  uint32_t head = 0, tail = 0;
  queue[tail++] = kBoardCore;
  seen[kBoardCore] = 1;
  while (head < tail) {
    const uint8_t c = queue[head++];
    for (uint32_t d = 0; d < 4; ++d) {
      const int32_t n = neighbour(c, d);
      if (n < 0 || seen[static_cast<size_t>(n)] || !has[static_cast<size_t>(n)]) continue;
      // Marked when queued, not when taken out, so a cell enters once and the queue cannot outgrow
      // the board.
      seen[static_cast<size_t>(n)] = 1;
      queue[tail++] = static_cast<uint8_t>(n);
    }
  }
  for (const PlacedGlyph& g : placed)
    if (!seen[g.cell]) return false;
  return true;
}

// Sockets are ordered by distance from the centre, ties by cell, and given at most one link each;
// then each key takes the path whose socket cell it names. A key naming no socket keeps the
// default path.
std::array<SkillPath, 4> board_skill_paths(const GlyphBoard& b) {
  struct Socket {
    int32_t dist;
    uint32_t cell;
  };
  std::array<Socket, kBoardCells> sockets{};
  uint32_t n = 0;
  for (const PlacedGlyph& g : b.placed)
    if (g.glyph.tier() == GLYPH_SOCKET && g.cell < kBoardCells && n < sockets.size())
      sockets[n++] = {distance(g.cell), g.cell};
  std::stable_sort(sockets.begin(), sockets.begin() + n, [](const Socket& a, const Socket& c) {
    return a.dist != c.dist ? a.dist < c.dist : a.cell < c.cell;
  });

  // The socket on a cell, if that cell holds one.
  auto socket_at = [&](int32_t cell) -> const PlacedGlyph* {
    if (cell < 0) return nullptr;
    const int32_t i = b.find(static_cast<uint32_t>(cell));
    if (i < 0) return nullptr;
    const PlacedGlyph& g = b.placed[static_cast<size_t>(i)];
    return g.glyph.tier() == GLYPH_SOCKET ? &g : nullptr;
  };

  std::array<SkillPath, kBoardCells> list{};
  for (uint32_t i = 0; i < n; ++i) {
    const PlacedGlyph* me = socket_at(static_cast<int32_t>(sockets[i].cell));
    list[i].socket = static_cast<int32_t>(sockets[i].cell);
    for (uint32_t d = 0; d < 4 && me; ++d) {
      const int32_t nc = neighbour(sockets[i].cell, d);
      const PlacedGlyph* other = socket_at(nc);
      // Links run outward only, so two neighbouring sockets cannot link to each other. The first
      // match in the order up, right, down, left is kept.
      if (other && distance(static_cast<uint32_t>(nc)) > sockets[i].dist &&
          other->glyph.skill() != me->glyph.skill()) {
        list[i].link = nc;
        break;
      }
    }
  }

  std::array<SkillPath, 4> out{};
  std::array<bool, kBoardCells> taken{};
  for (uint32_t k = 0; k < 4; ++k)
    for (uint32_t i = 0; i < n; ++i)
      if (!taken[i] && list[i].socket == b.keys[k]) {
        // A path goes to one key only, the lowest that names its cell.
        taken[i] = true;
        out[k] = list[i];
        break;
      }
  return out;
}

BoardSkills board_skills(const GlyphBoard& b) {
  BoardSkills out;
  const auto paths = board_skill_paths(b);
  auto skill_at = [&](int32_t cell) -> uint8_t {
    if (cell < 0) return 255;
    const int32_t i = b.find(static_cast<uint32_t>(cell));
    return i < 0 ? 255 : b.placed[static_cast<size_t>(i)].glyph.skill();
  };
  for (uint32_t k = 0; k < 4; ++k) {
    out.skills[k] = skill_at(paths[k].socket);
    out.links[k] = skill_at(paths[k].link);
  }
  return out;
}

// Gems count for a keyed socket when they lie directly beside it; a gem beside two keyed sockets
// counts for both.
std::array<std::array<uint8_t, 12>, 4> board_gem_counts(const GlyphBoard& b) {
  std::array<std::array<uint8_t, 12>, 4> gems{};
  const auto paths = board_skill_paths(b);
  for (uint32_t k = 0; k < 4; ++k) {
    if (paths[k].socket < 0) continue;
    const uint32_t sc = static_cast<uint32_t>(paths[k].socket);
    const int32_t si = b.find(sc);
    if (si < 0) continue;
    const PlacedGlyph& socket = b.placed[static_cast<size_t>(si)];
    if (socket.glyph.tier() != GLYPH_SOCKET) continue;
    const GlyphFacts sf = socket.glyph.facts();
    for (uint32_t d = 0; d < 4; ++d) {
      const int32_t nc = neighbour(sc, d);
      if (nc < 0) continue;
      const int32_t gi = b.find(static_cast<uint32_t>(nc));
      if (gi < 0) continue;
      const PlacedGlyph& gem = b.placed[static_cast<size_t>(gi)];
      if (gem.glyph.tier() != GLYPH_GEM) continue;
      const GlyphFacts gf = gem.glyph.facts();
      const uint8_t mine = sf.sides[side_toward(d, socket.rotation)];
      const uint8_t theirs = gf.sides[side_toward(d + 2, gem.rotation)];
      uint8_t& count = at(gems[k], gf.id);
      // Touching sides of the same colour count the gem twice; blank or differing sides count it
      // once.
      const uint32_t add = (mine != 0 && mine == theirs) ? 2 : 1;
      count = static_cast<uint8_t>(std::min<uint32_t>(255, count + add));
    }
  }
  return gems;
}

GlyphBonuses GlyphBoard::bonuses(uint8_t cap) const {
  GlyphBonuses out;
  out.gems = board_gem_counts(*this);
  for (const PlacedGlyph& g : placed) {
    // With 3 links a stat glyph adds 3 / 2 + 2 = 3, a rank glyph adds 3 / 2 + 1 = 2, and a socket
    // sets its skill to 4 or to cap, whichever is less.
    const uint32_t c = links(g.cell);
    const GlyphFacts f = g.glyph.facts();
    switch (f.kind) {
      case GLYPH_STAT: {
        uint8_t& a = at(out.attributes, f.id);
        a = static_cast<uint8_t>(std::min<uint32_t>(255, a + c / 2 + 2));
        break;
      }
      case GLYPH_RANK: {
        uint8_t& e = at(out.ranks, f.id);
        e = static_cast<uint8_t>(std::min<uint32_t>(7, e + c / 2 + 1));
        break;
      }
      case GLYPH_UNLOCK: at(out.ranks, f.id) = 1; break;
      case GLYPH_SOCKET: at(out.ranks, f.id) = static_cast<uint8_t>(std::min<uint32_t>(cap, c + 1)); break;
      default: break;
    }
  }
  return out;
}

namespace {

void put_glyph(ByteWriter& w, Glyph g) {
  w.u32(g.seed());
  w.u8(g.tier());
  // The skill byte exists for sockets alone, and read_glyph must apply the same rule or the bytes
  // after it shift.
  if (g.tier() == GLYPH_SOCKET) w.u8(g.skill());
}

std::optional<Glyph> read_glyph(ByteReader& r) {
  const auto seed = r.read_u32();
  const auto tier = r.read_u8();
  if (!seed || !tier || *tier > GLYPH_SOCKET) return std::nullopt;
  uint8_t skill = 0;
  if (*tier == GLYPH_SOCKET) {
    const auto s = r.read_u8();
    if (!s || *s > 50 || !is_active(*s)) return std::nullopt;
    skill = *s;
  }
  return Glyph::make(*seed, *tier, skill);
}

}  // namespace

void GlyphBoard::encode(std::vector<uint8_t>& out) const {
  ByteWriter w(out);
  check(bag.size() <= kGlyphBagCap && placed.size() <= kBoardCells, "glyph board over capacity");
  w.u8(static_cast<uint8_t>(bag.size()));
  for (Glyph g : bag) put_glyph(w, g);
  w.u8(static_cast<uint8_t>(placed.size()));
  for (const PlacedGlyph& p : placed) {
    w.u8(p.cell);
    w.u8(p.rotation);
    put_glyph(w, p.glyph);
  }
  w.u8(selected);
  w.u8(rotation);
  for (uint8_t k : keys) w.u8(k);
}

// Reads in encode's order; a failed read or a rejected value drops the whole board, so no
// half-filled one is returned.
std::optional<GlyphBoard> GlyphBoard::decode(ByteReader& r) {
  GlyphBoard b;
  const auto n = r.read_u8();
  if (!n || *n > kGlyphBagCap) return std::nullopt;
  for (uint32_t i = 0; i < *n; ++i) {
    const auto g = read_glyph(r);
    if (!g) return std::nullopt;
    b.bag.push_back(*g);
  }
  const auto m = r.read_u8();
  if (!m || *m > kBoardCells) return std::nullopt;
  for (uint32_t i = 0; i < *m; ++i) {
    const auto cell = r.read_u8();
    const auto rot = r.read_u8();
    if (!cell || !rot || *cell >= kBoardCells || *rot > 3) return std::nullopt;
    const auto g = read_glyph(r);
    if (!g) return std::nullopt;
    b.placed.push_back({*g, *cell, *rot});
  }
  const auto sel = r.read_u8();
  const auto rot = r.read_u8();
  if (!sel || !rot) return std::nullopt;
  b.selected = *sel;
  b.rotation = *rot & 3;
  for (uint8_t& k : b.keys) {
    const auto v = r.read_u8();
    if (!v) return std::nullopt;
    k = *v;
  }
  return b;
}

}  // namespace zun
