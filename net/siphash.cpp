/*
 * Hashes a message under a 128-bit key. The key seeds four words, each full 8-byte block is
 * absorbed with c_rounds, a last block carries the tail and length, and d_rounds more rounds
 * precede the folding to 64 bits.
 */
#include "net/siphash.hpp"

namespace zun {

namespace {

constexpr uint64_t rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct State {
  uint64_t v0, v1, v2, v3;
  void round() {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }
  void absorb(uint64_t m, int c) {
    v3 ^= m;
    for (int i = 0; i < c; ++i) round();
    v0 ^= m;
  }
};

// Assembles bytes by shifting, so the result doesn't depend on host byte order or alignment. n
// must be at most 8; n = 0 gives 0.
uint64_t load_le(const uint8_t* p, size_t n) {
  uint64_t v = 0;
  for (size_t i = 0; i < n; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
  return v;
}

}  // namespace

uint64_t siphash(int c_rounds, int d_rounds, uint64_t k0, uint64_t k1, std::span<const uint8_t> msg) {
  State s{k0 ^ 0x736f6d6570736575ull, k1 ^ 0x646f72616e646f6dull, k0 ^ 0x6c7967656e657261ull,
          k1 ^ 0x7465646279746573ull};
  const size_t n = msg.size();
  const size_t whole = n / 8 * 8;
  for (size_t i = 0; i < whole; i += 8) s.absorb(load_le(msg.data() + i, 8), c_rounds);
  // For 13 bytes, whole is 8: five tail bytes sit low and 13 fills the top byte. The tail has at
  // most 7 bytes, so they never overlap.
  const uint64_t last = (static_cast<uint64_t>(n & 0xFF) << 56) | load_le(msg.data() + whole, n - whole);
  s.absorb(last, c_rounds);
  s.v2 ^= 0xFF;
  for (int i = 0; i < d_rounds; ++i) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace zun
