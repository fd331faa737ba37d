#pragma once
// The character blob: "ZUNC", a u16 version, then tagged sections (tag byte, u32 length, payload), the
// last one a seal over everything before it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sim/character/heir.hpp"

// The seal's start value. Every build that must accept the same blobs shares it; it can be set at build
// time but the default is what every released build uses.
#ifndef ZUN_SEAL_START
#define ZUN_SEAL_START 0x6a1c55e3d40b7f29ull
#endif

namespace zun {

struct World;

inline constexpr uint16_t kBlobVersion = 1;
inline constexpr size_t kBlobMaxBytes = 32768;
inline constexpr size_t kBlobHeaderBytes = 6;
inline constexpr size_t kSectionHeaderBytes = 5;
inline constexpr size_t kCorePayloadBytes = 17;
inline constexpr uint32_t kBlobFameCap = 10'000'000;

// The seal tells a blob this program wrote from one edited by hand. It is a keyless hash whose start
// value is in every copy of the program, so it guards against casual edits only, not against anyone
// who means to forge a character.
inline constexpr uint64_t kSealStart = ZUN_SEAL_START;

enum BlobTag : uint8_t {
  TAG_CORE = 1,
  TAG_ITEMS = 2,
  TAG_CLASS_BUILD = 3,
  TAG_GLYPHS = 4,
  TAG_PET = 5,
  TAG_SEAL = 6,
  TAG_FAME_QUESTS = 7,
  TAG_HEIR = 8,
  TAG_BOSS_DEPTH = 9,
};

// FNV-1a from the seal start value.
uint64_t seal_hash(std::span<const uint8_t> bytes);

// One section: tag, payload length, payload.
void write_section(std::vector<uint8_t>& out, uint8_t tag, std::span<const uint8_t> payload);
void write_heir_perks_section(std::vector<uint8_t>& out, const HeirPerks& h);
void write_seal_section(std::vector<uint8_t>& out, uint64_t seal);

// The blob of player p (above 5 is fatal). Reads the world only.
std::vector<uint8_t> character_blob(const World& w, uint8_t p);

}  // namespace zun
