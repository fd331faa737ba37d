/*
 * Folds bytes into a 64-bit value one little-endian word at a time, so equal bytes hash alike on
 * hosts of either byte order.
 */
#include "sim/codec/digest.hpp"

#include <bit>
#include <cstring>

namespace zun {

namespace {

// Eight bytes as a little-endian word.
inline uint64_t load_le64(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

}  // namespace

uint64_t word_hash64(std::span<const uint8_t> b) {
  constexpr uint64_t kPrime = 0x100000001b3ull;
  const uint64_t n = b.size();
  const uint8_t* p = b.data();
  // The length seeds the hash, so inputs differing only in trailing zero bytes start from
  // different states.
  uint64_t h = n ^ 0xcbf29ce484222325ull;
  const uint64_t whole = n / 8;
  for (uint64_t k = 0; k < whole; ++k) {
    h = (h ^ load_le64(p + 8 * k)) * kPrime;
    h ^= h >> 29;
  }
  uint64_t t = 0;
  for (uint64_t i = 0; i < n % 8; ++i) t |= static_cast<uint64_t>(p[8 * whole + i]) << (8 * i);
  h = (h ^ t) * kPrime;
  return h ^ (h >> 32);
}

}  // namespace zun
