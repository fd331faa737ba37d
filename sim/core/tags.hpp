#pragma once
// Per-purpose tags for keyed draws. A tag is the FNV-1a hash of the purpose's name, so two purposes never
// share a draw by accident and every build agrees on the values.
#include <cstdint>
#include <string_view>

namespace zun {

constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;

constexpr uint64_t purpose_tag(std::string_view name) {
  uint64_t h = kFnvOffset;
  for (char c : name) {
    h ^= static_cast<uint8_t>(c);
    h *= kFnvPrime;
  }
  return h;
}

}  // namespace zun
