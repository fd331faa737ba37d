#pragma once
// The byte codec every binary format shares: little-endian, unaligned, no padding. The reader is
// bounds-checked: a short read yields nothing and leaves the position where it was.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zun {

struct ByteReader {
  const uint8_t* data = nullptr;
  uint64_t size = 0;
  uint64_t pos = 0;

  ByteReader() = default;
  ByteReader(const uint8_t* d, uint64_t n, uint64_t p = 0) : data(d), size(n), pos(p) {}
  explicit ByteReader(std::span<const uint8_t> s) : data(s.data()), size(s.size()) {}

  uint64_t remaining() const { return pos >= size ? 0 : size - pos; }
  bool at_end() const { return remaining() == 0; }
  // True when `n` more bytes are there; never overflows, whatever `n` and the position are.
  bool has(uint64_t n) const { return pos <= size && n <= size - pos; }

  std::optional<uint8_t> read_u8() { return read_le<uint8_t>(); }
  std::optional<uint16_t> read_u16() { return read_le<uint16_t>(); }
  std::optional<uint32_t> read_u32() { return read_le<uint32_t>(); }
  std::optional<uint64_t> read_u64() { return read_le<uint64_t>(); }
  std::optional<int8_t> read_i8() { return as_signed<int8_t>(read_u8()); }
  std::optional<int16_t> read_i16() { return as_signed<int16_t>(read_u16()); }
  std::optional<int32_t> read_i32() { return as_signed<int32_t>(read_u32()); }
  std::optional<int64_t> read_i64() { return as_signed<int64_t>(read_u64()); }
  std::optional<std::array<uint8_t, 5>> read_bytes5();
  // A borrowed view of the next n bytes, or nothing when fewer remain.
  std::optional<std::span<const uint8_t>> read_span(uint64_t n);
  // A presence byte: 0 is absent, anything else present.
  std::optional<bool> read_presence() {
    auto b = read_u8();
    if (!b) return std::nullopt;
    return *b != 0;
  }

 private:
  template <typename T>
  std::optional<T> read_le() {
    if (!has(sizeof(T))) return std::nullopt;
    uint64_t v = 0;
    for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<uint64_t>(data[pos + i]) << (8 * i);
    pos += sizeof(T);
    return static_cast<T>(v);
  }
  template <typename S, typename U>
  static std::optional<S> as_signed(std::optional<U> u) {
    if (!u) return std::nullopt;
    return static_cast<S>(*u);  // two's complement bits of the width
  }
};

// Append-only writer over a caller-owned buffer.
struct ByteWriter {
  std::vector<uint8_t>& buf;

  explicit ByteWriter(std::vector<uint8_t>& b) : buf(b) {}

  void u8(uint8_t v) { buf.push_back(v); }
  void u16(uint16_t v) { put_le(v, 2); }
  void u32(uint32_t v) { put_le(v, 4); }
  void u64(uint64_t v) { put_le(v, 8); }
  void i8(int8_t v) { u8(static_cast<uint8_t>(v)); }
  void i16(int16_t v) { u16(static_cast<uint16_t>(v)); }
  void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
  void i64(int64_t v) { u64(static_cast<uint64_t>(v)); }
  void presence(bool present) { u8(present ? 1 : 0); }
  void bytes5(const std::array<uint8_t, 5>& b) { buf.insert(buf.end(), b.begin(), b.end()); }
  void bytes(std::span<const uint8_t> b) { buf.insert(buf.end(), b.begin(), b.end()); }
  size_t size() const { return buf.size(); }

 private:
  void put_le(uint64_t v, int n) {
    for (int i = 0; i < n; ++i) buf.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
};

// One step of decoding a counted list of n elements: each call decodes the next element, or yields
// nothing when the list is used up or an element fails (which sets `failed` and ends the list).
template <typename Decode>
struct CountedList {
  ByteReader& r;
  uint64_t n;
  Decode decode;
  uint64_t index = 0;
  bool failed = false;

  uint64_t left() const { return failed ? 0 : n - index; }

  auto next() -> decltype(decode(r)) {
    if (failed || index >= n) return std::nullopt;
    auto v = decode(r);
    if (!v) {
      failed = true;
      return std::nullopt;
    }
    ++index;
    return v;
  }
};

template <typename Decode>
CountedList(ByteReader&, uint64_t, Decode) -> CountedList<Decode>;

// Decodes all n elements into `out`, or yields false (and leaves `out` as it was) when one fails.
template <typename T, typename Decode>
bool collect_list(ByteReader& r, uint64_t n, Decode decode, std::vector<T>& out) {
  std::vector<T> tmp;
  CountedList<Decode> list{r, n, decode};
  while (auto v = list.next()) tmp.push_back(std::move(*v));
  if (list.failed) return false;
  out = std::move(tmp);
  return true;
}

}  // namespace zun
