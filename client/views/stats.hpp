#pragma once
// The replay check, also run by the benchmarks.
#include "client/horde.hpp"

namespace zun {

// Replays the game's logged inputs in a world of its own and compares the digests with the live world.
zx::Dictionary verify_replay(const Horde& h);

}  // namespace zun
