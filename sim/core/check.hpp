#pragma once
// Internal invariants. A broken one is a fatal error naming the source location: it can only come from a
// bug, never from input, so the program stops rather than run on with corrupted state.
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace zun {

// The caller's file and line, captured by default arguments (portable across GCC and Clang).
struct SourceLoc {
  const char* file;
  unsigned line;
  const char* function;
  static constexpr SourceLoc here(const char* f = __builtin_FILE(), unsigned l = __builtin_LINE(),
                                  const char* fn = __builtin_FUNCTION()) {
    return {f, l, fn};
  }
};

[[noreturn]] void fatal(const char* what, SourceLoc loc = SourceLoc::here());
// The message of `fatal` without the stop, for a program that ends itself with its own exit status.
void print_fatal(const char* what, SourceLoc loc = SourceLoc::here());

// Where a fatal error goes instead of stopping the process (the engine extension turns it into a failed
// call). The handler must not return; null restores the default.
using FatalHandler = void (*)(const char* what, SourceLoc loc);
void set_fatal_handler(FatalHandler h);

inline void check(bool ok, const char* what, SourceLoc loc = SourceLoc::here()) {
  if (!ok) [[unlikely]]
    fatal(what, loc);
}

// Bounds-checked element access for fixed tables: an index out of range is fatal, never undefined.
template <typename C>
constexpr auto& at(C& c, std::size_t i, SourceLoc loc = SourceLoc::here()) {
  if (i >= std::size(c)) [[unlikely]]
    fatal("table index out of range", loc);
  return c[i];
}

}  // namespace zun
