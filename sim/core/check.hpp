#pragma once
// Internal invariants. A broken one is a fatal error naming the source location: it can only come from a
// bug, never from input, so the program stops rather than run on with corrupted state.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <source_location>

namespace zun {

[[noreturn]] void fatal(const char* what, std::source_location loc = std::source_location::current());

inline void check(bool ok, const char* what, std::source_location loc = std::source_location::current()) {
  if (!ok) [[unlikely]]
    fatal(what, loc);
}

// Bounds-checked element access for fixed tables: an index out of range is fatal, never undefined.
template <typename C>
constexpr auto& at(C& c, std::size_t i, std::source_location loc = std::source_location::current()) {
  if (i >= std::size(c)) [[unlikely]]
    fatal("table index out of range", loc);
  return c[i];
}

}  // namespace zun
