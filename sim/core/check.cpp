#include "sim/core/check.hpp"

#include <cstdio>
#include <cstdlib>

namespace zun {

void fatal(const char* what, SourceLoc loc) {
  std::fprintf(stderr, "fatal: %s at %s:%u\n", what, loc.file, loc.line);
  std::fflush(stderr);
  std::abort();
}

}  // namespace zun
