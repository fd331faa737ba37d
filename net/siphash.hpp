#pragma once
// SipHash with c compression and d finalisation rounds; the join cookie uses SipHash-1-3.
#include <cstddef>
#include <cstdint>
#include <span>

namespace zun {

uint64_t siphash(int c_rounds, int d_rounds, uint64_t k0, uint64_t k1, std::span<const uint8_t> msg);

inline uint64_t siphash13(uint64_t k0, uint64_t k1, std::span<const uint8_t> msg) {
  return siphash(1, 3, k0, k1, msg);
}

}  // namespace zun
