#pragma once
// Saved-character bytes as they cross to and from the scripts.
#include <algorithm>
#include <cstdint>
#include <span>

#include "binding/variant.hpp"

namespace zun {

inline std::span<const uint8_t> blob_bytes(const zx::PackedByteArray& bytes) {
  return {bytes.ptr(), size_t(bytes.size())};
}

inline zx::PackedByteArray packed_blob(std::span<const uint8_t> bytes) {
  zx::PackedByteArray out;
  out.resize(int64_t(bytes.size()));
  std::copy(bytes.begin(), bytes.end(), out.ptrw());
  return out;
}

}  // namespace zun
