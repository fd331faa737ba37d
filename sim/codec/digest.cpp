#include "sim/codec/digest.hpp"

namespace zun {

uint64_t word_hash64(std::span<const uint8_t> b) {
  constexpr uint64_t kPrime = 0x100000001b3ull;
  const uint64_t n = b.size();
  uint64_t h = n ^ 0xcbf29ce484222325ull;
  const uint64_t whole = n / 8;
  for (uint64_t k = 0; k < whole; ++k) {
    uint64_t w = 0;
    for (int i = 0; i < 8; ++i) w |= static_cast<uint64_t>(b[8 * k + i]) << (8 * i);
    h = (h ^ w) * kPrime;
    h ^= h >> 29;
  }
  uint64_t t = 0;
  for (uint64_t i = 0; i < n % 8; ++i) t |= static_cast<uint64_t>(b[8 * whole + i]) << (8 * i);
  h = (h ^ t) * kPrime;
  return h ^ (h >> 32);
}

}  // namespace zun
