/*
 * Takes the next bytes either as a copied array or as a view into the reader's memory, which stays
 * valid only while that memory does.
 */
#include "sim/core/bytes.hpp"

namespace zun {

std::optional<std::array<uint8_t, 5>> ByteReader::read_bytes5() {
  if (!has(5)) return std::nullopt;
  std::array<uint8_t, 5> out{};
  for (size_t i = 0; i < 5; ++i) out[i] = data[pos + i];
  pos += 5;
  return out;
}

std::optional<std::span<const uint8_t>> ByteReader::read_span(uint64_t n) {
  if (!has(n)) return std::nullopt;
  std::span<const uint8_t> s(data + pos, static_cast<size_t>(n));
  pos += n;
  return s;
}

}  // namespace zun
