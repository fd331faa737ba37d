/*
 * Turns hits on a secret wall into a stage count and, on the third, into open floor, quest
 * progress and loot for the party. The stages live in the World apart from the grid, so a rebuilt
 * map gets its openings back from them without paying again. Reward rolls are derived from the
 * seed, floor, secret, player and map count rather than from a running generator, so they do not
 * depend on what else was rolled before. The stages also have a compact byte form with a strict
 * reader.
 */
#include "sim/secrets/secrets.hpp"

#include <algorithm>

#include "sim/core/check.hpp"
#include "sim/core/rng.hpp"
#include "sim/core/tags.hpp"
#include "sim/flow/world_flow.hpp"
#include "sim/items/item.hpp"
#include "sim/loot/loot.hpp"
#include "sim/quest/quest.hpp"
#include "sim/quest/quest_board.hpp"
#include "sim/world/fx.hpp"
#include "sim/world/world.hpp"

namespace zun {

namespace {

constexpr uint64_t kSecretLootTag = purpose_tag("secret loot");
constexpr uint32_t kMaxRewardLevel = 999;

// Per-mille weights of Common, Magic, Rare, Elite and Legendary by floor band.
constexpr std::array<std::array<uint32_t, 5>, 4> kRewardWeights = {{
    {700, 300, 0, 0, 0},
    {700, 270, 30, 0, 0},
    {550, 330, 110, 10, 0},
    {400, 375, 180, 40, 5},
}};

// Two separate limits apply: the index must fit the stage array and also lie below the number of
// secrets this floor really has.
const SecretWall& secret_of(const World& w, size_t s, SourceLoc loc = SourceLoc::here()) {
  check(s < kMaxSecrets, "secret index of 4 or more", loc);
  return at(w.floor_info.secrets, s, loc);
}

// Frees one tile. During a floor the flow field is kept true to the grid; while a map is being rebuilt
// the field still belongs to the old map and is built from this grid right after.
void free_tile(World& w, int32_t tx, int32_t ty) {
  if (!w.grid.in_bounds(tx, ty)) return;
  if (w.flow.width == w.grid.width && w.flow.height == w.grid.height && w.flow.mask.size() == w.grid.tiles.size())
    set_world_tile(w, tx, ty, kTileFloor);
  else
    w.grid.tiles[w.grid.index(tx, ty)] = kTileFloor;
}

// The chamber's middle tile.
Vec2 chamber_middle(const SecretWall& s) { return {s.room_x + s.room_w / 2, s.room_y + s.room_h / 2}; }

// Within [-2, +18] px of the tile's top-left corner, in whole pixels.
int32_t reward_offset(int32_t tile, uint64_t draw) {
  const int64_t v = static_cast<int64_t>(tile) * kUnitsPerTile - 512 + 256 * static_cast<int64_t>(range_of(draw, 21));
  return sat_i32(v);
}

// Each player present and not out gets the full gold and an item of their own, not a split: floor
// 7 pays 175 gold and a level 9 item to each.
void reward_party(World& w, size_t s, const SecretWall& wall) {
  const Vec2 mid = chamber_middle(wall);
  const uint64_t gold = static_cast<uint64_t>(kSecretGoldPerFloor) * std::max<uint32_t>(w.floor, 1);
  // Widened before adding 2, so a floor near the 32-bit limit reaches the cap instead of wrapping
  // to a low level.
  const uint16_t level = static_cast<uint16_t>(std::min<uint64_t>(static_cast<uint64_t>(w.floor) + 2, kMaxRewardLevel));
  const uint64_t base = fold(fold(keyed(w.config.seed, kSecretLootTag), w.floor), s);
  for (uint8_t q = 0; q < kPlayers; ++q) {
    PlayerSlot& pl = w.players[q];
    if (!pl.present || pl.out) continue;  // a downed player still takes its share
    pl.gold = sat_add_u32(pl.gold, gold);
    // One key per player; the multiples 1 to 5 of kGamma below give rarity, lift, item, x and y a
    // draw each. Reusing a multiple would tie two of those results together.
    const uint64_t I = fold(fold(base, q), w.mapgen_count);
    const uint8_t rolled = reward_rarity(mix(I + kGamma), w.floor);
    // Three in ten secret items are at least Rare.
    const uint8_t lift = high32(mix(I + 2 * kGamma)) < 0x4CCCCCCDu ? kRarityRare : kRarityMagic;
    // The lift only sets a minimum, so a better roll from the floor table is kept.
    const Item item = Item::make(mix(I + 3 * kGamma), level, std::max(rolled, lift), kOriginDrop);
    drop_loot(w, q, reward_offset(mid.x, mix(I + 4 * kGamma)), reward_offset(mid.y, mix(I + 5 * kGamma)), item);
  }
}

}  // namespace

// Walks the running sum of the band's weights until it passes the draw. From floor 30 the sums are
// 400, 775, 955, 995 and 1000, so a draw of 960 gives Elite, while 100 lands on Common and is
// raised to Magic. Each row must add up to 1000, or the Legendary default takes the remainder.
uint8_t reward_rarity(uint64_t draw, uint32_t floor) {
  const size_t band = floor < 5 ? 0 : floor < 10 ? 1 : floor < 30 ? 2 : 3;
  const uint32_t r = range_of(draw, 1000);
  uint32_t sum = 0;
  uint8_t rarity = kRarityLegendary;
  for (uint8_t i = 0; i < 5; ++i) {
    sum += kRewardWeights[band][i];
    if (sum > r) {
      rarity = i;
      break;
    }
  }
  return std::max(rarity, kRarityMagic);
}

void hit_secret(World& w, size_t s, uint8_t p) {
  // Looked up before the player test, so a bad secret index is fatal even for an absent slot.
  const SecretWall wall = secret_of(w, s);
  if (p >= kPlayers || !w.players[p].present) return;  // a downed player's hit counts
  uint8_t& stage = w.secret_stages[s];
  if (stage >= kSecretOpen) return;
  // Hits 1 and 2 only send an event carrying the new stage. The third brings the stage to
  // kSecretOpen, and later hits return at the test above, so one wall cannot pay twice.
  stage += 1;
  if (stage < kSecretOpen) {
    push_event(w, GameEvent{w.tick, tile_centre(wall.wall_x), tile_centre(wall.wall_y), stage, 3, p, 0, FX_SECRET_HIT});
    return;
  }
  open_secret(w, s);
  w.flow.invalidate();
  const Vec2 mid = chamber_middle(wall);
  push_event(w, GameEvent{w.tick, tile_centre(mid.x), tile_centre(mid.y), static_cast<int32_t>(s), 0, p, 0,
                          FX_SECRET_OPEN});
  advance_quests(w, QUEST_SECRETS, 0);
  reward_party(w, s, wall);
}

void open_secret(World& w, size_t s) {
  const SecretWall wall = secret_of(w, s);
  free_tile(w, wall.wall_x, wall.wall_y);
  // Counted in 64 bits so that room_x + room_w and room_y + room_h cannot overflow.
  for (int64_t y = wall.room_y; y < static_cast<int64_t>(wall.room_y) + wall.room_h; ++y)
    for (int64_t x = wall.room_x; x < static_cast<int64_t>(wall.room_x) + wall.room_w; ++x)
      free_tile(w, static_cast<int32_t>(x), static_cast<int32_t>(y));
}

// Only the tiles are freed here; there is no event, quest progress or reward, because hit_secret
// gave those when the wall first opened.
void reopen_secrets(World& w) {
  check(w.floor_info.secrets.size() <= kMaxSecrets, "a floor with more than four secrets");
  for (size_t s = 0; s < w.floor_info.secrets.size(); ++s)
    if (w.secret_stages[s] >= kSecretOpen) open_secret(w, s);
}

std::optional<size_t> closed_secret_at(const World& w, int32_t tx, int32_t ty) {
  // The smaller count keeps s inside secret_stages as well as inside the list.
  const size_t n = std::min(w.floor_info.secrets.size(), kMaxSecrets);
  for (size_t s = 0; s < n; ++s) {
    const SecretWall& wall = w.floor_info.secrets[s];
    if (wall.wall_x == tx && wall.wall_y == ty && w.secret_stages[s] < kSecretOpen) return s;
  }
  return std::nullopt;
}

// Each axis is clamped on its own, so a point already inside the tile comes back unchanged. The
// upper bound is the tile's last unit, not the first unit of its neighbour.
Vec2 secret_entrance_point(const SecretWall& s, int32_t x, int32_t y) {
  auto clamp_axis = [](int32_t v, int32_t tile) {
    const int64_t lo = static_cast<int64_t>(tile) * kUnitsPerTile;
    return sat_i32(std::clamp<int64_t>(v, lo, lo + kUnitsPerTile - 1));
  };
  return {clamp_axis(x, s.wall_x), clamp_axis(y, s.wall_y)};
}

// Stages {0, 2, 0, 3} set bits 1 and 3 and are written as the bytes 10, 2, 3; all zeros take a
// single byte.
void write_tier_quad(const SecretStages& stages, ByteWriter& out) {
  uint8_t flags = 0;
  for (size_t i = 0; i < kMaxSecrets; ++i)
    if (stages[i] != 0) flags = static_cast<uint8_t>(flags | (1u << i));
  out.u8(flags);
  for (uint8_t st : stages)
    if (st != 0) out.u8(st);
}

void write_tier_quad(const SecretStages& stages, std::vector<uint8_t>& out) {
  ByteWriter w(out);
  write_tier_quad(stages, w);
}

std::optional<SecretStages> read_tier_quad(ByteReader& r) {
  const auto flags = r.read_u8();
  if (!flags || *flags > 15) return std::nullopt;
  SecretStages out{};
  for (size_t i = 0; i < kMaxSecrets; ++i) {
    if ((*flags & (1u << i)) == 0) continue;
    const auto st = r.read_u8();
    // A stored 0 is refused because its flag bit should then be clear; this leaves each set of
    // stages just one accepted form.
    if (!st || *st == 0 || *st > kSecretOpen) return std::nullopt;
    out[i] = *st;
  }
  return out;
}

}  // namespace zun
