#pragma once
// The glyph board: a 9 x 9 grid around a fixed core. A glyph is only a seed, a tier and (for sockets) a
// skill; its colours and effect are recomputed from those by `Glyph::facts`, so nothing derived is kept.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/core/bytes.hpp"

namespace zun {

inline constexpr uint8_t kGlyphBagCap = 32;
inline constexpr uint8_t kBoardSide = 9;
inline constexpr uint8_t kBoardCells = 81;
inline constexpr uint8_t kBoardCore = 40;
inline constexpr uint8_t kNoGlyph = 255;  // no selection, no key

enum GlyphTier : uint8_t {
  GLYPH_STAT = 0,
  GLYPH_RANK = 1,
  GLYPH_UNLOCK = 2,
  GLYPH_GEM = 3,
  GLYPH_SOCKET = 4,
};

struct GlyphFacts {
  uint8_t colour = 0;  // 1..3: Warrior, Rogue, Wizard
  uint8_t kind = 0;    // equals the tier
  uint8_t id = 0;      // attribute, skill or gem kind
  std::array<uint8_t, 4> sides{};  // 0 blank, else 1..3
  friend constexpr bool operator==(const GlyphFacts&, const GlyphFacts&) = default;
};

// Bits 0-31 seed, 32-39 tier, 40-47 skill id (sockets only).
struct Glyph {
  uint64_t bits = 0;

  static constexpr Glyph make(uint32_t seed, uint8_t tier, uint8_t skill = 0) {
    return {static_cast<uint64_t>(seed) | static_cast<uint64_t>(tier) << 32 | static_cast<uint64_t>(skill) << 40};
  }
  constexpr uint32_t seed() const { return static_cast<uint32_t>(bits); }
  constexpr uint8_t tier() const { return static_cast<uint8_t>(bits >> 32); }
  constexpr uint8_t skill() const { return static_cast<uint8_t>(bits >> 40); }
  GlyphFacts facts() const;
  friend constexpr bool operator==(Glyph, Glyph) = default;
};

struct PlacedGlyph {
  Glyph glyph{};
  uint8_t cell = 0;      // 0..80
  uint8_t rotation = 0;  // 0..3
  friend constexpr bool operator==(const PlacedGlyph&, const PlacedGlyph&) = default;
};

// What the board adds to a class build.
struct GlyphBonuses {
  std::array<std::array<uint8_t, 12>, 4> gems{};  // per key, per gem kind
  std::array<uint8_t, 4> attributes{};            // Might, Agility, Vigor, Arcana
  std::array<uint8_t, 51> ranks{};                // per skill id
  friend constexpr bool operator==(const GlyphBonuses&, const GlyphBonuses&) = default;
};

// Per key: the socket cell and the cell of the socket it links to; -1 for none.
struct SkillPath {
  int32_t socket = -1;
  int32_t link = -1;
  friend constexpr bool operator==(SkillPath, SkillPath) = default;
};

// Per key: the socket's skill and the linked socket's skill; 255 for none.
struct BoardSkills {
  std::array<uint8_t, 4> skills{255, 255, 255, 255};
  std::array<uint8_t, 4> links{255, 255, 255, 255};
  friend constexpr bool operator==(const BoardSkills&, const BoardSkills&) = default;
};

struct GlyphBoard {
  std::vector<Glyph> bag;           // at most 32
  std::vector<PlacedGlyph> placed;  // in placement order
  std::array<uint8_t, 4> keys{kNoGlyph, kNoGlyph, kNoGlyph, kNoGlyph};
  uint32_t version = 0;  // +1 on every bag or selection change; not encoded
  uint8_t selected = kNoGlyph;
  uint8_t rotation = 0;

  // The bag's room is reserved up front, so a glyph found mid-fight never allocates.
  static GlyphBoard make() {
    GlyphBoard b;
    b.bag.reserve(kGlyphBagCap);
    return b;
  }
  // 2..5 from the deepest floor reached.
  static constexpr uint8_t level_cap(uint32_t deepest) {
    return static_cast<uint8_t>(2 + (deepest / 4 < 3 ? deepest / 4 : 3));
  }

  // Index into `placed` of the glyph on a cell, or -1.
  int32_t find(uint32_t cell) const;
  bool occupied(uint32_t cell) const { return cell == kBoardCore || find(cell) >= 0; }
  void select(uint8_t index, uint8_t rot);
  bool can_place(uint8_t core_colour, uint32_t cell, const GlyphFacts& facts, uint8_t rot) const;
  uint8_t links(uint32_t cell) const;
  static bool connected(const std::vector<PlacedGlyph>& placed);
  GlyphBonuses bonuses(uint8_t cap) const;

  void encode(std::vector<uint8_t>& out) const;
  static std::optional<GlyphBoard> decode(ByteReader& r);

  friend bool operator==(const GlyphBoard&, const GlyphBoard&) = default;
};

std::array<SkillPath, 4> board_skill_paths(const GlyphBoard& b);
BoardSkills board_skills(const GlyphBoard& b);
std::array<std::array<uint8_t, 12>, 4> board_gem_counts(const GlyphBoard& b);

}  // namespace zun
