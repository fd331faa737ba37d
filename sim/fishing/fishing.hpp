#pragma once
// Fishing in the town's water: cast, bite after a keyed wait, land or lose the catch. The catch roll is
// a pure function of the seed and the cast, so every peer lands the same fish.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sim/items/item.hpp"

namespace zun {

struct World;

inline constexpr uint8_t kFishIdle = 0;
inline constexpr uint8_t kFishWaiting = 1;
inline constexpr uint8_t kFishBite = 2;
inline constexpr uint16_t kBiteWindow = 27;  // ticks after the bite in which the catch can be landed

// One player's line. All zero while idle.
struct FishingLine {
  uint32_t cast_tick = 0;
  int32_t water_x = 0;  // world units, the centre of the water tile
  int32_t water_y = 0;
  uint16_t timer = 0;
  uint8_t state = kFishIdle;
  friend constexpr bool operator==(const FishingLine&, const FishingLine&) = default;
};

// A catch in the form of an item: a real item (fav 0), a fish (fav kFavNoItem) or junk (fav kFavJunk);
// for fish and junk the seed's low byte is the table row.
using Catch = Item;

struct LastCatch {
  Catch what{};
  uint32_t tick = 0;
  uint32_t gold = 0;
  friend constexpr bool operator==(const LastCatch&, const LastCatch&) = default;
};

// The world's fishing record. `last` is not part of the stored state.
struct FishingState {
  std::array<FishingLine, 6> lines{};
  std::array<uint32_t, 6> catches{};  // catch count per player, saturating
  std::array<LastCatch, 6> last{};
  friend constexpr bool operator==(const FishingState&, const FishingState&) = default;
};

struct FishRow {
  std::string_view name;
  uint32_t value = 0;
  uint16_t weight = 0;  // per mille
  uint8_t tier = 0;
};
struct JunkRow {
  std::string_view name;
  uint32_t value = 0;
};

inline constexpr std::array<FishRow, 8> kFishTable = {{
    {"Mossback Minnow", 3, 300, 0},
    {"Lantern Perch", 5, 240, 0},
    {"Gatewater Trout", 8, 180, 1},
    {"Reedling Pike", 12, 120, 1},
    {"Silverfin", 20, 80, 2},
    {"Duskscale Carp", 35, 50, 2},
    {"Moonlit Koi", 90, 25, 3},
    {"Old Grumble", 600, 5, 3},
}};
inline constexpr std::array<JunkRow, 4> kJunkTable = {{
    {"Soggy Boot", 1},
    {"Tangle of Pondweed", 1},
    {"Rusty Key", 2},
    {"Chipped Teacup", 2},
}};

struct CatchRoll {
  Catch what{};
  uint32_t gold = 0;
  friend constexpr bool operator==(const CatchRoll&, const CatchRoll&) = default;
};

constexpr bool is_fish(const Catch& c) { return c.fav == kFavNoItem; }
constexpr bool is_junk(const Catch& c) { return c.fav == kFavJunk; }
constexpr uint8_t catch_row(const Catch& c) { return static_cast<uint8_t>(c.seed & 0xFF); }

// What a line cast at `cast_tick` by player p brings up; level is the player's deepest floor, bonus
// the player's luck. Pure.
CatchRoll roll_catch(uint64_t seed, uint32_t cast_tick, uint64_t p, uint32_t level, int32_t bonus);
// The fish or junk row's name, else the expanded item's name.
std::string catch_name(const Catch& c);
// Ticks from the cast to the bite, 45..165. Pure.
uint16_t fish_bite_delay(uint64_t seed, uint32_t tick, uint64_t p);

struct WaterTile {
  int32_t x = 0;
  int32_t y = 0;
  friend constexpr bool operator==(WaterTile, WaterTile) = default;
};
// The water tile of the town map a player on tile (tx, ty) facing (fx, fy) would cast into.
std::optional<WaterTile> town_water_ahead(uint32_t tx, uint32_t ty, int8_t fx, int8_t fy);

// The player may cast now: in the town, present, standing, facing water.
bool fishing_spot(const World& w, uint8_t p);
// The fishing phase of the tick, every player in slot order.
void step_fishing(World& w);

}  // namespace zun
