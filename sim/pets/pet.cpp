/*
 * Runs one tick of every pet slot: a slot without a player is cleared, a player without a pet gets
 * an egg, and then mood and movement are stepped. Mood comes first because movement reads it, so a
 * pet that starts sulking gives up its fetch on that same tick. Between ticks a chase lives in
 * fetch_target, which is checked again before it is followed. The lookup functions below turn
 * stage and line into speed and reach.
 */
#include "sim/pets/pet.hpp"

#include <algorithm>

#include "sim/core/fixed.hpp"
#include "sim/fishing/fishing.hpp"
#include "sim/loot/loot.hpp"
#include "sim/town/town_places.hpp"
#include "sim/world/world.hpp"

namespace zun {

namespace {

constexpr int32_t kSidePx = 18;
constexpr int32_t kLiftPx = 6;
constexpr int32_t kFetchSlack = 1536;  // a fetch lands within 6 px of the loot

bool in_town(const World& w) { return w.floor == 0 && w.config.open_field == 0; }

void push(World& w, const Pet& pet, int32_t a, uint8_t p, uint8_t kind) {
  push_event(w, GameEvent{w.tick, pet.x, pet.y, a, 0, p, 0, kind});
}

// Petting and the slow drift of the mood.
void step_mood(World& w, Pet& pet, uint8_t p, bool petting, uint8_t c0) {
  // c0 is the cooldown before this tick's decrement, so 1 already counts as run out. A petting
  // that sets 15 can be repeated 15 ticks later.
  if (petting && c0 < 2) {
    pet.mood = static_cast<uint16_t>(std::min<int32_t>(pet.mood + kPettingMood, kPetMaxMood));
    pet.pet_cooldown = kPettingCooldown;
    push(w, pet, pet.mood, p, FX_PET_PET);
    return;
  }
  const uint16_t before = pet.mood;
  // Away from town the mood gains 1 every 2 ticks; in town it loses 1 every 8, so time outside
  // mends it four times as fast as town wears it down.
  if (!in_town(w)) {
    if (w.tick % 2 == 0 && pet.mood < kPetMaxMood) pet.mood = static_cast<uint16_t>(pet.mood + 1);
  } else if (w.tick % 8 == 0 && pet.mood > 0) {
    pet.mood = static_cast<uint16_t>(pet.mood - 1);
  }
  if (pet.mood < kPetSulkMood) {
    pet.neglect = sat_add_u32(pet.neglect, 1);
    // The event marks the crossing from 300 to 299, while neglect goes on counting on the sulking
    // ticks that follow.
    if (before >= kPetSulkMood) push(w, pet, 0, p, FX_PET_SULK);
  }
}

// The nearest ground loot of p within reach of the player; strictly nearer wins, so the lower index
// keeps a tie. kGroundSlots when there is none.
size_t nearest_loot(const World& w, uint8_t p, int32_t x, int32_t y, int32_t reach_px) {
  const int64_t r = static_cast<int64_t>(reach_px) * kUnitsPerPixel;
  int64_t best_d = r * r;
  size_t best = kGroundSlots;
  for (size_t i = 0; i < kGroundSlots; ++i) {
    const GroundSlot& g = w.loot.ground.slots[i];
    if (g.owner != p) continue;
    const int64_t d = dist2(g.x, g.y, x, y);
    // Equality counts while nothing is chosen yet, so loot exactly at the edge of the reach is
    // still found.
    if (d < best_d || (best == kGroundSlots && d == best_d)) {
      best_d = d;
      best = i;
    }
  }
  return best;
}

void step_move(World& w, Pet& pet, uint8_t p) {
  const PlayerSlot& s = w.players[p];
  const int32_t step = pet_step_units(pet.stage, pet.line);
  const int32_t reach = pet_reach_px(pet.stage, pet.line);
  const bool can_fetch = !s.downed && !w.loot.of(p).bag.full() && pet.mood >= kPetSulkMood && pet.stage != 0;

  Vec2 q{pet.x, pet.y};
  const int64_t leash = static_cast<int64_t>(kPetLeashPx) * kUnitsPerPixel;
  // Beyond 360 px the pet jumps to its player and drops the kept target, though a new search may
  // start on the same tick.
  const bool leashed = dist2(q.x, q.y, s.x, s.y) > leash * leash;
  if (leashed) q = {s.x, s.y};

  size_t loot = kGroundSlots;
  // The slot may have been emptied or refilled since the last tick, so the owner is checked again.
  // Reach is tested when a target is chosen, not while it is chased.
  if (!leashed && can_fetch && pet.fetch_target != 0 && pet.fetch_target <= kGroundSlots &&
      w.loot.ground.slots[pet.fetch_target - 1u].owner == p) {
    loot = pet.fetch_target - 1u;
  } else if (can_fetch && (w.tick + p) % 4 == 0) {
    loot = nearest_loot(w, p, s.x, s.y, reach);
  }
  const bool fetching = loot != kGroundSlots;

  Vec2 goal{};
  if (fetching) {
    goal = {w.loot.ground.slots[loot].x, w.loot.ground.slots[loot].y};
  } else {
    int32_t side = 0;
    if (s.aim_x > 0)
      side = -kSidePx;
    else if (s.aim_x < 0)
      side = kSidePx;
    else
      side = q.x > s.x ? kSidePx : -kSidePx;
    goal = {s.x + side * kUnitsPerPixel, s.y + (pet_bob(w.tick) - kLiftPx) * kUnitsPerPixel};
  }

  const int64_t dx = static_cast<int64_t>(goal.x) - q.x, dy = static_cast<int64_t>(goal.y) - q.y;
  const int64_t d = static_cast<int64_t>(isqrt(static_cast<uint64_t>(dx * dx + dy * dy)));
  int64_t len = step;
  // At 10240 units (40 px) from the goal the cap is 10240 / 4 + 64 = 2624 units; the constant 64
  // lets the pet arrive instead of creeping ever closer.
  if (!fetching) len = std::min<int64_t>(len, d / 4 + 64);  // ease in
  Vec2 next = goal;
  // Here d is above zero, which the divisions need; a goal within one step is taken exactly.
  if (len < d) {
    next = {static_cast<int32_t>(q.x + (dx * 256 / d) * len / 256), static_cast<int32_t>(q.y + (dy * 256 / d) * len / 256)};
  }
  pet.prev_x = q.x;
  pet.prev_y = q.y;
  pet.x = next.x;
  pet.y = next.y;
  pet.fetch_target = fetching ? static_cast<uint16_t>(loot + 1) : 0;

  if (fetching && len + kFetchSlack >= d) {
    pet.fetch_target = 0;
    // g refers to the live slot, so the event copies its position and rarity before take_loot
    // works on it.
    const GroundSlot& g = w.loot.ground.slots[loot];
    push_event(w, GameEvent{w.tick, g.x, g.y, g.item.rarity, 0, p, 0, FX_PET_FETCH});
    take_loot(w, loot);
  }
}

}  // namespace

int32_t pet_bob(uint32_t tick) {
  static constexpr std::array<int32_t, 8> kBob = {0, 1, 2, 1, 0, -1, -2, -1};
  // Each entry holds for 6 ticks and the cycle lasts 48; tick 13 gives entry 2, which is 2 px.
  return kBob[(tick / 6) % 8];
}

int32_t pet_step_units(uint8_t stage, uint8_t line) {
  const int32_t speed = at(kPetLineSpeedPct, line) * at(kPetStageSpeed, stage);
  return speed / 100 * kUnitsPerPixel / kTicksPerSecond;
}

int32_t pet_reach_px(uint8_t stage, uint8_t line) {
  return at(kPetLineReachPct, line) * at(kPetStageReach, stage) / 100;
}

bool can_pet(const World& w, uint8_t p) {
  const PlayerSlot& s = at(w.players, p);
  const Pet& pet = w.pets[p];
  if (!in_town(w) || !s.present || s.downed || !pet.exists || pet.stage == 0) return false;
  // A negative coordinate would become a huge tile index in the cast, so the water test is skipped
  // for it.
  if (s.x >= 0 && s.y >= 0 &&
      town_water_ahead(static_cast<uint32_t>(s.x / kUnitsPerTile), static_cast<uint32_t>(s.y / kUnitsPerTile),
                       s.aim_x, s.aim_y))
    return false;
  return !at_chest(w, p) && !at_artificer(w, p) && !at_gamble_stand(w, p);
}

void step_pets(World& w) {
  for (uint8_t p = 0; p < kPlayers; ++p) {
    Pet& pet = w.pets[p];
    const PlayerSlot& s = w.players[p];
    if (!s.present) {
      pet = Pet{};
      continue;
    }
    if (!pet.exists) {
      pet = Pet{};
      pet.x = pet.prev_x = s.x;
      pet.y = pet.prev_y = s.y;
      pet.mood = kPetStartMood;
      pet.exists = true;
    }
    const bool petting = (w.pressed_buttons[p] & BTN_INTERACT) != 0 && can_pet(w, p);
    // The old value is kept because step_mood needs it, and step_mood may overwrite the
    // decremented cooldown with a fresh one.
    const uint8_t c0 = pet.pet_cooldown;
    pet.pet_cooldown = c0 > 0 ? static_cast<uint8_t>(c0 - 1) : 0;
    if (pet.stage != 0) step_mood(w, pet, p, petting, c0);
    step_move(w, pet, p);
  }
}

void phase_pets(World& w) { step_pets(w); }

}  // namespace zun
