#include "sim/core/check.hpp"

#include <cstdio>
#include <cstdlib>

namespace zun {

void fatal(const char* what, std::source_location loc) {
  std::fprintf(stderr, "fatal: %s at %s:%u (%s)\n", what, loc.file_name(), static_cast<unsigned>(loc.line()),
               loc.function_name());
  std::fflush(stderr);
  std::abort();
}

}  // namespace zun
