#pragma once
// The world snapshot: a version byte, a header and thirteen named sections; the state digest and the
// per-section hashes over it.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "sim/core/config.hpp"

namespace zun {

struct World;

inline constexpr uint8_t kSnapshotVersion = 7;
inline constexpr std::array<std::string_view, 13> SNAPSHOT_SECTIONS = {
    "world", "held", "players", "bolts", "boons", "mobs", "loot",
    "pastimes", "skills", "glyphs", "pets", "fame", "boss"};

// End offsets (in the output buffer) of the thirteen sections.
using SectionEnds = std::array<uint64_t, 13>;

// Appends the snapshot to `out` and returns where each section ends. Reads the world only.
SectionEnds encode_snapshot(const World& w, std::vector<uint8_t>& out);
std::vector<uint8_t> snapshot(const World& w);
// Worlds as `build` (config, f) returned them, kept by a caller that loads many snapshots of few floors
// (the fuzz target): for a floor f it may give such a world, or nothing.
using BuiltFloors = std::function<const World*(uint32_t floor)>;
// A world rebuilt from snapshot bytes, or nothing when they are not a whole, well-formed snapshot. With
// `built`, the world starts from a copy of the snapshot floor's built world, and a held floor's pack count
// is read from its built world, instead of generating those floors again.
std::optional<World> load_snapshot(const SimConfig& config, std::span<const uint8_t> bytes,
                                   const BuiltFloors& built = {});

uint64_t state_digest(const World& w);
std::array<uint64_t, 13> section_hashes(const World& w);

}  // namespace zun
