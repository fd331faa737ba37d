/*
 * Sends a broken invariant to one process-wide handler if set; should that handler return, the
 * message is still printed and the process aborts.
 */
#include "sim/core/check.hpp"

#include <cstdio>
#include <cstdlib>

namespace zun {

namespace {
FatalHandler g_handler = nullptr;
}

void set_fatal_handler(FatalHandler h) { g_handler = h; }

void print_fatal(const char* what, SourceLoc loc) {
  std::fprintf(stderr, "fatal: %s at %s:%u\n", what, loc.file, loc.line);
  std::fflush(stderr);
}

void fatal(const char* what, SourceLoc loc) {
  if (g_handler) g_handler(what, loc);
  print_fatal(what, loc);
  std::abort();
}

}  // namespace zun
