#include "client/views/frame.hpp"

#include "sim/codec/snapshot.hpp"

namespace zun {

void debug_rebase(Horde& h) {
  SoloGame* s = h.solo();
  if (!s || !s->world) return;
  std::vector<uint8_t> bytes;
  bytes.reserve(s->world->mobs.x.size() * 20 + 64);
  encode_snapshot(*s->world, bytes);
  h.replay_base = std::move(bytes);
  s->log.clear();
}

}  // namespace zun
