#pragma once
// Monotonic instants for network timers; "now" is always handed in by the caller.
#include <chrono>

namespace zun {

using Clock = std::chrono::steady_clock;
using Instant = Clock::time_point;
using Nanos = std::chrono::nanoseconds;

}  // namespace zun
