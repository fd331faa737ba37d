// The world's state hash is the codec's state digest of its snapshot.
#include "sim/codec/snapshot.hpp"
#include "sim/world/world.hpp"

namespace zun {

uint64_t state_hash(const World& w) { return state_digest(w); }

}  // namespace zun
