#include "sim/codec/snapshot.hpp"

#include "sim/codec/digest.hpp"
#include "sim/core/bytes.hpp"
#include "sim/world/world.hpp"

namespace zun {

// TEMPORARY until the full snapshot codec lands: the header and the world hash only, and no loader.
SectionEnds encode_snapshot(const World& w, std::vector<uint8_t>& out) {
  ByteWriter wr(out);
  wr.u8(kSnapshotVersion);
  wr.u32(w.tick);
  wr.u64(state_hash(w));
  SectionEnds ends{};
  for (size_t i = 0; i < ends.size(); ++i) {
    wr.u8(static_cast<uint8_t>(i));
    ends[i] = out.size();
  }
  return ends;
}

std::vector<uint8_t> snapshot(const World& w) {
  std::vector<uint8_t> out;
  out.reserve(w.mobs.len() * 20 + 64);
  encode_snapshot(w, out);
  return out;
}

std::optional<World> load_snapshot(const SimConfig&, std::span<const uint8_t>) { return std::nullopt; }

uint64_t state_digest(const World& w) {
  thread_local std::vector<uint8_t> buf;
  buf.clear();
  encode_snapshot(w, buf);
  return word_hash64(buf);
}

std::array<uint64_t, 13> section_hashes(const World& w) {
  std::vector<uint8_t> buf;
  const SectionEnds ends = encode_snapshot(w, buf);
  std::array<uint64_t, 13> out{};
  uint64_t start = 0;
  for (size_t i = 0; i < ends.size(); ++i) {
    out[i] = word_hash64(std::span(buf).subspan(start, ends[i] - start));
    start = ends[i];
  }
  return out;
}

}  // namespace zun
