#pragma once
// Secret walls on the World: hits, opening, the party's reward, reopening on a rebuilt map, and the byte
// form of the stages. The walls themselves (and their placement) are sim/floor/secret_wall.hpp.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/core/bytes.hpp"
#include "sim/core/fixed.hpp"
#include "sim/floor/secret_wall.hpp"

namespace zun {

struct World;

using SecretStages = std::array<uint8_t, kMaxSecrets>;

inline constexpr uint8_t kSecretOpen = 3;
// Hits a wall takes before it opens (what the `secret_hits_needed` query reports).
inline constexpr uint8_t kSecretHitsNeeded = 3;
inline constexpr uint32_t kSecretGoldPerFloor = 25;

// The rarity of a secret or chest reward from one draw and the floor: at least Magic.
uint8_t reward_rarity(uint64_t draw, uint32_t floor);

// One hit on secret s by player p. An index of 4 or more, or not below the floor's secret count, is fatal;
// an absent slot, a slot of 6 or more, or an open secret does nothing.
void hit_secret(World& w, size_t s, uint8_t p);
// Frees the entrance and the chamber of secret s (tiles outside the grid are skipped).
void open_secret(World& w, size_t s);
// Opens again, on a freshly built map, every secret whose stage is 3.
void reopen_secrets(World& w);

// The first secret whose entrance is tile (tx, ty) and which is not yet open, if any (the bolt's test).
std::optional<size_t> closed_secret_at(const World& w, int32_t tx, int32_t ty);
// The point of the entrance tile's square nearest to (x, y), in units (the swing's test point).
Vec2 secret_entrance_point(const SecretWall& s, int32_t x, int32_t y);

// Byte form of the stages: a flag byte (bit i: stage i not 0), then each set stage in index order.
void write_tier_quad(const SecretStages& stages, ByteWriter& out);
void write_tier_quad(const SecretStages& stages, std::vector<uint8_t>& out);
// Nothing on a flag byte above 15, a missing byte, or a stored stage of 0 or above 3.
std::optional<SecretStages> read_tier_quad(ByteReader& r);

}  // namespace zun
