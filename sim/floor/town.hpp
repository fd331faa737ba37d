#pragma once
// The town: one fixed hand-made map, the same in every game.
#include <array>
#include <cstdint>
#include <string_view>

#include "sim/flow/tile_grid.hpp"

namespace zun {

inline constexpr int32_t kTownWidth = 64;
inline constexpr int32_t kTownHeight = 44;
inline constexpr int32_t kTownSpawnX = 32, kTownSpawnY = 40;  // where arriving players stand
inline constexpr int32_t kTownExitX = 32, kTownExitY = 5;     // the way down

// Row 0 at the top; the character at column x of row y describes tile (x, y).
extern const std::array<std::string_view, kTownHeight> TOWN_MAP;

// True for the characters that block: rock, trees, water, buildings and props.
constexpr bool town_tile_blocks(char c) {
  constexpr std::string_view kBlocking = "#T~ArVCGQLHoxbhnlKFvew";
  return kBlocking.find(c) != std::string_view::npos;
}

// The town as a tile grid: 1 where the character blocks, else 0.
TileGrid town_grid();

}  // namespace zun
