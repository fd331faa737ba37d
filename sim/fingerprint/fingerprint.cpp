#include "sim/fingerprint/fingerprint.hpp"

#include "sim/core/tags.hpp"

namespace zun {

uint64_t sim_fingerprint() {
  static const uint64_t value = purpose_tag("simulation fingerprint placeholder");
  return value;
}

}  // namespace zun
