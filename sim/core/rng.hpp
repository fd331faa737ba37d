#pragma once
// SplitMix64: the world's stream and the keyed stateless draws that must not disturb it.
#include <cstdint>

namespace zun {

inline constexpr uint64_t kGamma = 0x9E3779B97F4A7C15ull;

constexpr uint64_t mix(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// A u32 draw from a stream-like value: its high half.
constexpr uint32_t high32(uint64_t v) { return static_cast<uint32_t>(v >> 32); }
// A draw in 0..n-1 from a stream-like value (0 when n is 0).
constexpr uint32_t range_of(uint64_t v, uint32_t n) {
  return static_cast<uint32_t>((static_cast<uint64_t>(high32(v)) * n) >> 32);
}

constexpr uint64_t keyed(uint64_t seed, uint64_t tag) { return mix((seed ^ tag) + kGamma); }
constexpr uint64_t fold(uint64_t h, uint64_t v) { return mix((h ^ (v * 0xD1B54A32D192ED03ull)) + kGamma); }

struct Rng {
  uint64_t state = 0;

  constexpr uint64_t next_u64() {
    state += kGamma;
    return mix(state);
  }
  constexpr uint32_t next_u32() { return high32(next_u64()); }
  constexpr uint32_t range(uint32_t n) { return range_of(next_u64(), n); }

  friend constexpr bool operator==(const Rng&, const Rng&) = default;
};

}  // namespace zun
