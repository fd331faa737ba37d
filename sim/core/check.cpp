#include "sim/core/check.hpp"

#include <cstdio>
#include <cstdlib>

namespace zun {

void print_fatal(const char* what, SourceLoc loc) {
  std::fprintf(stderr, "fatal: %s at %s:%u\n", what, loc.file, loc.line);
  std::fflush(stderr);
}

void fatal(const char* what, SourceLoc loc) {
  print_fatal(what, loc);
  std::abort();
}

}  // namespace zun
