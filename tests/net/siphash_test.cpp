#include "net/siphash.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace zun {
namespace {

// Reference key 00 01 .. 0f as two little-endian words.
constexpr uint64_t kK0 = 0x0706050403020100ull, kK1 = 0x0F0E0D0C0B0A0908ull;

std::vector<uint8_t> counting(size_t n) {
  std::vector<uint8_t> m(n);
  for (size_t i = 0; i < n; ++i) m[i] = static_cast<uint8_t>(i);
  return m;
}

// The 2-4 reference vectors check the shared core; 1-3 differs only in the round counts.
TEST(SipHash, ReferenceVectors24) {
  struct Case {
    size_t len;
    uint64_t want;
  };
  const Case cases[] = {{0, 0x726FDB47DD0E0E31ull},
                        {1, 0x74F839C593DC67FDull},
                        {2, 0x0D6C8009D9A94F5Aull},
                        {3, 0x85676696D7FB7E2Dull},
                        {15, 0xA129CA6149BE45E5ull}};
  for (const auto& c : cases) EXPECT_EQ(siphash(2, 4, kK0, kK1, counting(c.len)), c.want) << c.len;
}

TEST(SipHash, OneThreeDependsOnKeyAndEveryByte) {
  const auto m = counting(29);
  const uint64_t h = siphash13(kK0, kK1, m);
  EXPECT_EQ(h, siphash13(kK0, kK1, m));
  EXPECT_NE(h, siphash(2, 4, kK0, kK1, m));
  EXPECT_NE(h, siphash13(kK0 ^ 1, kK1, m));
  EXPECT_NE(h, siphash13(kK0, kK1 ^ (1ull << 63), m));
  for (size_t i = 0; i < m.size(); ++i) {
    auto n = m;
    n[i] ^= 0x10;
    EXPECT_NE(siphash13(kK0, kK1, n), h) << i;
  }
  // Length is part of the hash: a trailing zero byte changes it.
  auto longer = m;
  longer.push_back(0);
  EXPECT_NE(siphash13(kK0, kK1, longer), h);
}

}  // namespace
}  // namespace zun
