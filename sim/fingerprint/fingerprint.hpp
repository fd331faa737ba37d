#pragma once
#include <cstdint>

namespace zun {

// The process-wide fingerprint of the simulation build, computed once on first use.
// TEMPORARY: a fixed value until the scripted-games fingerprint exists.
uint64_t sim_fingerprint();

}  // namespace zun
