#include "sim/core/check.hpp"

#include <cstdio>
#include <cstdlib>

namespace zun {

namespace {
FatalHandler g_handler = nullptr;
}

void set_fatal_handler(FatalHandler h) { g_handler = h; }

void fatal(const char* what, SourceLoc loc) {
  if (g_handler) g_handler(what, loc);
  std::fprintf(stderr, "fatal: %s at %s:%u\n", what, loc.file, loc.line);
  std::fflush(stderr);
  std::abort();
}

}  // namespace zun
