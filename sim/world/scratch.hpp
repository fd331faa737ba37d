#pragma once
// Reusable row buffers for the mob searches of casts and zones, so a running world never allocates for
// them. Working storage only: nothing in them outlives a call, so they are never encoded, hashed or
// compared, and a copied world gets empty buffers of the same capacity.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sim/core/check.hpp"

namespace zun {

struct Scratch {
  // Searches nest (a hit can kill, the kill can search again), each level holding the next buffer.
  static constexpr size_t kLevels = 8;
  std::array<std::vector<uint32_t>, kLevels> rows{};
  uint32_t depth = 0;

  Scratch() = default;
  Scratch(const Scratch& o) { reserve(o.capacity()); }
  Scratch& operator=(const Scratch& o) {
    if (this != &o) reserve(o.capacity());
    return *this;
  }
  Scratch(Scratch&&) noexcept = default;
  Scratch& operator=(Scratch&&) noexcept = default;
  ~Scratch() = default;

  void reserve(size_t n) {
    for (std::vector<uint32_t>& r : rows) r.reserve(n);
  }
  size_t capacity() const { return rows[0].capacity(); }
};

// One level of the scratch for as long as a search result is read. Past the last level it falls back to
// a buffer of its own: slower, never wrong.
class ScratchRows {
 public:
  explicit ScratchRows(Scratch& s) : s_(s), level_(s.depth) {
    if (level_ < Scratch::kLevels) {
      buf_ = &s.rows[level_];
      ++s.depth;
    }
  }
  ~ScratchRows() {
    if (buf_ == &own_) return;
    check(s_.depth == level_ + 1, "scratch rows released out of order");
    --s_.depth;
  }
  ScratchRows(const ScratchRows&) = delete;
  ScratchRows& operator=(const ScratchRows&) = delete;

  std::vector<uint32_t>& vec() { return *buf_; }
  std::span<const uint32_t> span() const { return *buf_; }
  bool empty() const { return buf_->empty(); }
  size_t size() const { return buf_->size(); }
  uint32_t operator[](size_t i) const { return at(*buf_, i); }
  std::vector<uint32_t>::const_iterator begin() const { return buf_->cbegin(); }
  std::vector<uint32_t>::const_iterator end() const { return buf_->cend(); }

 private:
  Scratch& s_;
  uint32_t level_ = 0;
  std::vector<uint32_t> own_;
  std::vector<uint32_t>* buf_ = &own_;
};

}  // namespace zun
