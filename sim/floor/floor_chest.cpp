/*
 * Decides from a hash of the floor key and floor number whether a floor gets a chest and which
 * fitting plain room holds it. No stream is advanced, so equal arguments give equal results.
 */
#include "sim/floor/floor_chest.hpp"

#include "sim/core/rng.hpp"
#include "sim/core/tags.hpp"
#include "sim/floor/floor_gen.hpp"

namespace zun {

namespace {
constexpr uint64_t kChestRollTag = purpose_tag("floor chest");
constexpr int32_t kChestRoomMin = 5;
}  // namespace

bool chest_room_ok(const Room& room) {
  return room.role == ROOM_PLAIN && room.w >= kChestRoomMin && room.h >= kChestRoomMin;
}

std::optional<Vec2> roll_floor_chest(uint64_t key, uint32_t floor, const std::vector<Room>& rooms,
                                     bool shrine_floor) {
  if (shrine_floor || floor < 2 || floor % 25 == 0) return std::nullopt;
  const uint64_t h = fold(keyed(key, kChestRollTag), floor);
  // About 30% of the 32-bit values pass. The room pick below mixes h with a different offset, so
  // it has its own draw.
  if (high32(mix(h + kGamma)) > 0x4CCCCCCCu) return std::nullopt;
  std::vector<const Room*> cand;
  for (const Room& r : rooms)
    if (chest_room_ok(r)) cand.push_back(&r);
  if (cand.empty()) return std::nullopt;
  const Room& r = *cand[range_of(mix(h + 2 * kGamma), static_cast<uint32_t>(cand.size()))];
  return r.centre();
}

}  // namespace zun
