#include "sim/glyphs/glyph_board.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "sim/core/rng.hpp"

namespace zun {
namespace {

// The first glyph of a tier whose facts pass a test (seeds tried in order).
Glyph find_glyph(uint8_t tier, const std::function<bool(const GlyphFacts&)>& ok, uint8_t skill = 0) {
  for (uint32_t seed = 1; seed < 2000000; ++seed) {
    const Glyph g = Glyph::make(seed, tier, skill);
    if (ok(g.facts())) return g;
  }
  ADD_FAILURE() << "no glyph found";
  return {};
}

bool in(uint8_t v, std::initializer_list<uint8_t> set) {
  for (uint8_t s : set)
    if (s == v) return true;
  return false;
}

TEST(GlyphFacts, FollowTierRules) {
  for (uint32_t seed = 0; seed < 400; ++seed) {
    for (uint8_t tier = 0; tier <= 4; ++tier) {
      const GlyphFacts f = Glyph::make(seed, tier, 24).facts();
      EXPECT_EQ(f, Glyph::make(seed, tier, 24).facts());
      EXPECT_EQ(f.kind, tier);
      ASSERT_GE(f.colour, 1);
      ASSERT_LE(f.colour, 3);
      for (uint8_t s : f.sides) EXPECT_LE(s, 3);
      const uint32_t i = seed % 2;
      switch (tier) {
        case 0: {
          const std::initializer_list<uint8_t> w = {0, 2}, r = {1, 0}, z = {3, 2};
          EXPECT_TRUE(in(f.id, f.colour == 1 ? w : f.colour == 2 ? r : z));
          break;
        }
        case 1: {
          EXPECT_EQ(f.sides[i], 0);
          // Passives below 42 of the colour's class.
          const std::initializer_list<uint8_t> w = {1, 3, 5, 7, 9, 11}, r = {13, 15, 17, 19, 21, 23},
                                               z = {27, 31, 33, 35, 37, 39, 40, 41};
          EXPECT_TRUE(in(f.id, f.colour == 1 ? w : f.colour == 2 ? r : z)) << int(f.id);
          break;
        }
        case 2: {
          EXPECT_EQ(f.sides[i], 0);
          EXPECT_EQ(f.sides[i + 2], 0);
          EXPECT_GE(f.id, 42 + 3 * (f.colour - 1));
          EXPECT_LE(f.id, 44 + 3 * (f.colour - 1));
          break;
        }
        case 3: EXPECT_LT(f.id, 12); break;
        case 4:
          EXPECT_EQ(f.colour, 3);  // Fire Bolt is a Wizard skill
          EXPECT_EQ(f.id, 24);
          break;
      }
    }
  }
}

TEST(GlyphFacts, SocketColourIsItsSkillsClass) {
  struct Case {
    uint8_t skill, colour, id;
  };
  // Whirlwind (Warrior), Vanish (Rogue), Raise Dead (Wizard); a passive or out-of-range skill falls back to
  // Fire Bolt's id and keeps its drawn colour.
  for (Case c : {Case{0, 1, 0}, Case{12, 2, 12}, Case{36, 3, 36}, Case{38, 3, 38}}) {
    for (uint32_t seed = 0; seed < 50; ++seed) {
      const GlyphFacts f = Glyph::make(seed, GLYPH_SOCKET, c.skill).facts();
      EXPECT_EQ(f.colour, c.colour);
      EXPECT_EQ(f.id, c.id);
    }
  }
  for (uint8_t skill : {1, 51, 200}) EXPECT_EQ(Glyph::make(7, GLYPH_SOCKET, skill).facts().id, 24);
}

TEST(GlyphFacts, ColoursAndSidesFollowTheirOdds) {
  // The first draw gives the colour, the next the sides: over many seeds the colours are even and the
  // sides split 60 / 8 / 32 between own colour, blank and another colour.
  std::array<int, 4> colours{};
  std::array<int, 4> sides{};
  for (uint32_t seed = 0; seed < 3000; ++seed) {
    const GlyphFacts f = Glyph::make(seed, GLYPH_GEM).facts();
    ++colours[f.colour];
    for (uint8_t s : f.sides) ++sides[s == 0 ? 0 : (s == f.colour ? 1 : 2)];
  }
  EXPECT_GT(colours[1], 800);
  EXPECT_GT(colours[2], 800);
  EXPECT_GT(colours[3], 800);
  // About 60 % own colour, 8 % blank, 32 % another colour.
  const int total = 3000 * 4;
  EXPECT_NEAR(sides[1] * 100 / total, 60, 3);
  EXPECT_NEAR(sides[0] * 100 / total, 8, 2);
  EXPECT_NEAR(sides[2] * 100 / total, 32, 3);
}

GlyphBoard with(std::initializer_list<PlacedGlyph> placed) {
  GlyphBoard b;
  b.placed = placed;
  return b;
}

TEST(GlyphBoard, CoreAcceptsAnySideAndLoneCellsAreRefused) {
  GlyphBoard b;
  for (uint32_t seed = 0; seed < 30; ++seed) {
    const GlyphFacts f = Glyph::make(seed, GLYPH_STAT).facts();
    for (uint8_t r = 0; r < 4; ++r)
      for (uint32_t cell : {31u, 41u, 49u, 39u}) EXPECT_TRUE(b.can_place(0, cell, f, r));
    EXPECT_FALSE(b.can_place(0, 42, f, 0));
    EXPECT_FALSE(b.can_place(0, 0, f, 0));
    EXPECT_FALSE(b.can_place(0, 40, f, 0));
    EXPECT_FALSE(b.can_place(0, 81, f, 0));
  }
  // A non-zero core colour is matched like any side.
  const Glyph red_left = find_glyph(GLYPH_STAT, [](const GlyphFacts& f) { return f.sides[3] == 1; });
  const Glyph blue_left = find_glyph(GLYPH_STAT, [](const GlyphFacts& f) { return f.sides[3] == 2; });
  EXPECT_TRUE(b.can_place(1, 41, red_left.facts(), 0));
  EXPECT_FALSE(b.can_place(1, 41, blue_left.facts(), 0));
}

TEST(GlyphBoard, TouchingSidesMustMatchUnlessBlankAndRotationTurnsClockwise) {
  // A at cell 41 shows colour 1 to the right (toward cell 42).
  const Glyph a = find_glyph(GLYPH_STAT, [](const GlyphFacts& f) { return f.sides[1] == 1; });
  const GlyphBoard b = with({{a, 41, 0}});
  // B at 42 shows side (3 - r) mod 4 toward A: side 3 at rotation 0, side 2 at rotation 1.
  const Glyph clash = find_glyph(GLYPH_STAT, [](const GlyphFacts& f) {
    return f.sides[3] == 2 && f.sides[2] == 1 && f.sides[0] == 2;
  });
  EXPECT_FALSE(b.can_place(0, 42, clash.facts(), 0));
  EXPECT_TRUE(b.can_place(0, 42, clash.facts(), 1));
  EXPECT_FALSE(b.can_place(0, 42, clash.facts(), 3));  // would show side 0
  const Glyph blank = find_glyph(GLYPH_STAT, [](const GlyphFacts& f) { return f.sides[3] == 0; });
  EXPECT_TRUE(b.can_place(0, 42, blank.facts(), 0));
  // A rotated by one shows its side 0 to the right.
  const Glyph up_blue = find_glyph(GLYPH_STAT, [](const GlyphFacts& f) { return f.sides[0] == 2 && f.sides[1] == 1; });
  const Glyph left_red = find_glyph(GLYPH_STAT, [](const GlyphFacts& f) { return f.sides[3] == 1; });
  EXPECT_TRUE(with({{up_blue, 41, 0}}).can_place(0, 42, left_red.facts(), 0));
  EXPECT_FALSE(with({{up_blue, 41, 1}}).can_place(0, 42, left_red.facts(), 0));
  // An occupied cell is refused.
  EXPECT_FALSE(b.can_place(0, 41, blank.facts(), 0));
}

TEST(GlyphBoard, NeighboursStayInsideTheSquare) {
  // Cell 36 (row 4, column 0) has no left neighbour: cell 35 is the end of row 3.
  const Glyph g = Glyph::make(3, GLYPH_STAT);
  const GlyphBoard b = with({{g, 35, 0}});
  EXPECT_FALSE(b.can_place(0, 36, g.facts(), 0));
  EXPECT_EQ(b.links(36), 0);
  EXPECT_EQ(with({{g, 45, 0}}).links(44), 0);  // row 4, column 8: cell 45 starts the next row
  EXPECT_EQ(with({{g, 45, 0}}).links(36), 1);  // but lies right below cell 36
}

TEST(GlyphBoard, ConnectedWalksFromTheCore) {
  const Glyph g = Glyph::make(1, GLYPH_STAT);
  EXPECT_TRUE(GlyphBoard::connected({}));
  EXPECT_TRUE(GlyphBoard::connected({{g, 41, 0}, {g, 42, 0}, {g, 33, 0}}));
  EXPECT_FALSE(GlyphBoard::connected({{g, 42, 0}, {g, 33, 0}}));  // 41 taken: the bridge is gone
  EXPECT_TRUE(GlyphBoard::connected({{g, 41, 0}, {g, 42, 0}}));   // 33 taken: a leaf
  EXPECT_FALSE(GlyphBoard::connected({{g, 41, 0}, {g, 43, 0}}));
}

TEST(GlyphBoard, LevelCap) {
  EXPECT_EQ(GlyphBoard::level_cap(0), 2);
  EXPECT_EQ(GlyphBoard::level_cap(3), 2);
  EXPECT_EQ(GlyphBoard::level_cap(4), 3);
  EXPECT_EQ(GlyphBoard::level_cap(11), 4);
  EXPECT_EQ(GlyphBoard::level_cap(12), 5);
  EXPECT_EQ(GlyphBoard::level_cap(UINT32_MAX), 5);
}

TEST(GlyphBonuses, RanksStatsUnlocksAndSockets) {
  const Glyph rank = find_glyph(GLYPH_RANK, [](const GlyphFacts&) { return true; });
  const uint8_t skill = rank.facts().id;
  const Glyph stat = find_glyph(GLYPH_STAT, [](const GlyphFacts& f) { return f.id == 2; });
  // A rank glyph at 41 with the core and three glyphs around it: 4 links, 4 / 2 + 1 = 3 ranks.
  GlyphBoard b = with({{rank, 41, 0}, {stat, 32, 0}, {stat, 42, 0}, {stat, 50, 0}});
  GlyphBonuses bo = b.bonuses(2);
  EXPECT_EQ(bo.ranks[skill], 3);
  // Stat glyphs: 32 and 50 have one link (1 / 2 + 2 = 2 each), 42 one link: 6 Vigor in all.
  EXPECT_EQ(bo.attributes[2], 6);

  // Three rank glyphs of one skill stop at 7.
  std::vector<Glyph> same;
  for (uint32_t seed = 1; same.size() < 3; ++seed) {
    const Glyph g = Glyph::make(seed, GLYPH_RANK);
    if (g.facts().id == skill) same.push_back(g);
  }
  b = with({{same[0], 41, 0}, {same[1], 39, 0}, {same[2], 31, 0}, {stat, 49, 0}, {stat, 32, 0}, {stat, 30, 0},
            {stat, 42, 0}, {stat, 50, 0}, {stat, 48, 0}, {stat, 38, 0}, {stat, 22, 0}});
  EXPECT_EQ(b.bonuses(2).ranks[skill], 7);

  // An unlock sets its keystone to 1; a socket sets min(cap, links + 1), replacing the entry.
  const Glyph unlock = find_glyph(GLYPH_UNLOCK, [](const GlyphFacts&) { return true; });
  const Glyph socket = Glyph::make(9, GLYPH_SOCKET, 0);
  b = with({{unlock, 41, 0}, {socket, 39, 0}});
  bo = b.bonuses(GlyphBoard::level_cap(0));
  EXPECT_EQ(bo.ranks[unlock.facts().id], 1);
  EXPECT_EQ(bo.ranks[0], 2);
  b = with({{socket, 39, 0}, {stat, 38, 0}, {stat, 30, 0}, {stat, 48, 0}});
  EXPECT_EQ(b.bonuses(GlyphBoard::level_cap(0)).ranks[0], 2);
  EXPECT_EQ(b.bonuses(GlyphBoard::level_cap(12)).ranks[0], 5);
  EXPECT_EQ(b.bonuses(GlyphBoard::level_cap(4)).ranks[0], 3);
}

TEST(GlyphPaths, SocketsLinkOutwardToOtherSkills) {
  const Glyph whirl = Glyph::make(5, GLYPH_SOCKET, 0);
  const Glyph rage = Glyph::make(6, GLYPH_SOCKET, 2);
  const Glyph whirl2 = Glyph::make(7, GLYPH_SOCKET, 0);
  GlyphBoard b = with({{rage, 42, 0}, {whirl, 41, 0}, {whirl2, 39, 0}});
  b.keys = {41, 42, 39, 255};
  auto paths = board_skill_paths(b);
  EXPECT_EQ(paths[0], (SkillPath{41, 42}));
  EXPECT_EQ(paths[1], (SkillPath{42, -1}));  // 41 is nearer the core
  EXPECT_EQ(paths[2], (SkillPath{39, -1}));
  EXPECT_EQ(paths[3], (SkillPath{-1, -1}));
  const BoardSkills s = board_skills(b);
  EXPECT_EQ(s.skills, (std::array<uint8_t, 4>{0, 2, 0, 255}));
  EXPECT_EQ(s.links, (std::array<uint8_t, 4>{2, 255, 255, 255}));

  // The same skill never links; a key naming a cell twice is served once.
  b = with({{whirl, 41, 0}, {whirl2, 42, 0}});
  b.keys = {41, 41, 255, 255};
  paths = board_skill_paths(b);
  EXPECT_EQ(paths[0], (SkillPath{41, -1}));
  EXPECT_EQ(paths[1], (SkillPath{-1, -1}));
  // A key on a cell without a socket finds nothing.
  b.keys = {42, 40, 7, 255};
  EXPECT_EQ(board_skill_paths(b)[0], (SkillPath{42, -1}));
  EXPECT_EQ(board_skill_paths(b)[1], (SkillPath{-1, -1}));
}

TEST(GlyphGems, CountOneOrTwoByTheTouchingSides) {
  const Glyph socket = find_glyph(GLYPH_SOCKET, [](const GlyphFacts& f) { return f.sides[1] != 0; }, 24);
  const GlyphFacts sf = socket.facts();
  // Socket at 41, rotation 0: its side 1 faces the gem at 42, whose side 3 faces back.
  const Glyph match = find_glyph(GLYPH_GEM, [&](const GlyphFacts& f) { return sf.sides[1] != 0 && f.sides[3] == sf.sides[1]; });
  const Glyph other = find_glyph(GLYPH_GEM, [&](const GlyphFacts& f) { return f.sides[3] != sf.sides[1]; });
  GlyphBoard b = with({{socket, 41, 0}, {match, 42, 0}, {other, 32, 0}});
  b.keys = {255, 41, 255, 255};
  const auto gems = board_gem_counts(b);
  std::array<uint8_t, 12> expect{};
  expect[match.facts().id] += 2;
  // The gem above: socket side 0 against the gem's side 2.
  const uint8_t up = sf.sides[0];
  expect[other.facts().id] += (up != 0 && up == other.facts().sides[2]) ? 2 : 1;
  EXPECT_EQ(gems[1], expect);
  EXPECT_EQ(gems[0], (std::array<uint8_t, 12>{}));
  EXPECT_EQ(b.bonuses(2).gems, gems);
}

GlyphBoard sample_board() {
  GlyphBoard b;
  b.bag = {Glyph::make(0xdeadbeef, GLYPH_STAT), Glyph::make(7, GLYPH_SOCKET, 36), Glyph::make(9, GLYPH_GEM)};
  b.placed = {{Glyph::make(1, GLYPH_SOCKET, 24), 41, 1}, {Glyph::make(2, GLYPH_RANK), 42, 3},
              {Glyph::make(3, GLYPH_UNLOCK), 31, 2}};
  b.keys = {41, 255, 7, 200};
  b.selected = 2;
  b.rotation = 3;
  b.version = 17;
  return b;
}

TEST(GlyphCodec, RoundTripsAndStartsTheVersionAtZero) {
  const GlyphBoard b = sample_board();
  std::vector<uint8_t> bytes;
  b.encode(bytes);
  // 1 + (5 + 6 + 5) + 1 + (8 + 7 + 7) + 1 + 1 + 4
  EXPECT_EQ(bytes.size(), 46u);
  EXPECT_EQ(bytes[0], 3);
  EXPECT_EQ(bytes[1], 0xef);  // little-endian seed
  ByteReader r(bytes);
  auto d = GlyphBoard::decode(r);
  ASSERT_TRUE(d);
  EXPECT_EQ(r.pos, bytes.size());
  GlyphBoard expect = b;
  expect.version = 0;
  EXPECT_EQ(*d, expect);

  GlyphBoard empty;
  bytes.clear();
  empty.encode(bytes);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0, 255, 0, 255, 255, 255, 255}));
}

TEST(GlyphCodec, EveryTruncationIsRejected) {
  std::vector<uint8_t> bytes;
  sample_board().encode(bytes);
  for (size_t n = 0; n < bytes.size(); ++n) {
    ByteReader r(bytes.data(), n);
    EXPECT_FALSE(GlyphBoard::decode(r)) << n;
  }
}

TEST(GlyphCodec, BadFieldsAreRejected) {
  std::vector<uint8_t> good;
  sample_board().encode(good);
  // Offsets: bag count 0; bag tiers at 5, 10 (socket skill 11), 16; placed count 17; first placed cell 18,
  // rotation 19, tier 24, skill 25; selected 40, rotation 41.
  struct Case {
    size_t at;
    uint8_t value;
    bool ok;
  };
  const Case cases[] = {
      {0, 33, false}, {5, 5, false},  {11, 51, false}, {11, 1, false},  {11, 38, true}, {17, 82, false},
      {18, 81, false}, {18, 80, true}, {19, 4, false},  {24, 5, false},  {25, 50, false}, {25, 23, false},
      {40, 250, true}, {41, 7, true},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    bytes[c.at] = c.value;
    ByteReader r(bytes);
    auto d = GlyphBoard::decode(r);
    EXPECT_EQ(d.has_value(), c.ok) << c.at << " " << int(c.value);
    if (c.at == 41 && d) {
      EXPECT_EQ(d->rotation, 3);
    }
  }
}

TEST(GlyphCodec, SurvivesArbitraryBytes) {
  Rng rng{99};
  for (int i = 0; i < 3000; ++i) {
    std::vector<uint8_t> bytes(rng.range(120));
    for (uint8_t& x : bytes) x = static_cast<uint8_t>(rng.next_u32());
    if (!bytes.empty() && (i & 1)) bytes[0] &= 31;
    ByteReader r(bytes);
    if (auto d = GlyphBoard::decode(r)) {
      EXPECT_LE(d->bag.size(), 32u);
      EXPECT_LE(d->placed.size(), 81u);
      // Whatever decodes can be asked anything.
      (void)d->bonuses(5);
      (void)board_skills(*d);
      (void)GlyphBoard::connected(d->placed);
    }
  }
}

}  // namespace
}  // namespace zun
