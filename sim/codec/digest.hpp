#pragma once
// The word-wise state hash on the FNV-64 constants: eight bytes a step, the tail in one last word.
#include <cstdint>
#include <span>

namespace zun {

uint64_t word_hash64(std::span<const uint8_t> bytes);

}  // namespace zun
