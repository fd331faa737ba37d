#include "sim/codec/digest.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace zun {
namespace {

std::span<const uint8_t> bytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(WordHash, WorkedValues) {
  EXPECT_EQ(word_hash64({}), 0xaf63bd4c29620a93ull);
  EXPECT_EQ(word_hash64(bytes("abc")), 0xce81df4c746034e9ull);
}

TEST(WordHash, TailAndLengthMatter) {
  // 7 bytes take only the tail step, 8 bytes one word step and an empty tail.
  const std::vector<uint8_t> seven(7, 1), eight(8, 1), eight_zero_tail = {1, 1, 1, 1, 1, 1, 1, 0};
  EXPECT_NE(word_hash64(seven), word_hash64(eight));
  EXPECT_NE(word_hash64(eight_zero_tail), word_hash64(seven));  // the length is folded in first
  std::vector<uint8_t> a(100, 3);
  const uint64_t h = word_hash64(a);
  a[57] ^= 1;
  EXPECT_NE(word_hash64(a), h);
}

}  // namespace
}  // namespace zun
