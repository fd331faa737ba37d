#pragma once
// Small list builders over the world's records. Each keeps the order of its input.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sim/core/check.hpp"

namespace zun {

struct PlayerSlot;

// At most six slot indices; fixed storage so per-tick callers never allocate.
struct PlayerIndexList {
  std::array<uint8_t, 6> items{};
  uint8_t count = 0;
  size_t size() const { return count; }
  bool empty() const { return count == 0; }
  uint8_t operator[](size_t i) const {
    check(i < count, "player list index out of range");
    return items[i];
  }
  const uint8_t* begin() const { return items.data(); }
  const uint8_t* end() const { return items.data() + count; }
};

// The slot indices of the present players.
PlayerIndexList present_player_indices(std::span<const PlayerSlot, 6> players);

// The pack of each listed mob row, leaving out rows in no pack (-1).
std::vector<int16_t> pack_ids_of(std::span<const uint32_t> rows, std::span<const int16_t> pack);

// The same as a lazy sequence: the next listed row's pack that is not -1.
struct PackIdSeq {
  std::span<const uint32_t> rows;
  std::span<const int16_t> pack;
  size_t pos = 0;
  std::optional<int16_t> next();
};

}  // namespace zun
