#pragma once
// The simulation fingerprint: the identity of this build's rules, measured by playing a few fixed scripted
// games and folding their state digests. Two programs may play together only when theirs are equal.
#include <cstdint>
#include <span>
#include <vector>

#include "sim/core/input.hpp"

namespace zun {

// The fingerprint; the scripted games run on the first call only (thread-safe), later calls return it.
uint64_t sim_fingerprint();

// Appends the scripted inputs of tick indices first .. first + count - 1.
void fingerprint_inputs(uint32_t first, uint32_t count, std::vector<TickInput>& out);

// The scripted games run afresh, without the cache: each run's final digest, in run order.
std::vector<uint64_t> fingerprint_run_digests();
// The fold of run digests into one value; every digest and their order count.
uint64_t fold_fingerprint(std::span<const uint64_t> digests);

}  // namespace zun
