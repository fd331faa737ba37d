/*
 * Turns the elements of a hit into marks on a mob and, when two elements pair up, into a reaction.
 * A hit's source is reduced to a set of element bits, matched first within itself and then against
 * the mob's marks, and the reaction found deals area or single damage, lengthens poison or sets a
 * status mark. That extra damage goes out with the Reaction kind, which carries no element, so it
 * cannot start a further reaction. Marks, poison, chill and cooldown live in the mob table, and
 * the countdown phase ages them once per call.
 */
#include "sim/combat/elements.hpp"

#include <algorithm>
#include <array>

#include "sim/boons/boon_table.hpp"
#include "sim/combat/grid_walk.hpp"
#include "sim/core/check.hpp"
#include "sim/gear/gear_stats.hpp"
#include "sim/stats/balance.hpp"
#include "sim/world/world.hpp"

namespace zun {

namespace {

using namespace elem;

// Symmetric, so it does not matter which element was the mark and which the hit. Pairs not set
// here, equal elements among them, stay at kNoReaction.
constexpr std::array<std::array<uint8_t, 9>, 9> kPairs = [] {
  std::array<std::array<uint8_t, 9>, 9> t{};
  for (auto& row : t) row.fill(kNoReaction);
  const auto both = [&t](uint8_t a, uint8_t b, uint8_t r) {
    t[a][b] = r;
    t[b][a] = r;
  };
  both(Fire, Frost, REACT_SHATTER);
  both(Fire, Venom, REACT_IGNITE_GAS);
  both(Fire, Storm, REACT_OVERLOAD);
  both(Frost, Storm, REACT_SUPERCONDUCT);
  both(Frost, Earth, REACT_FREEZE);
  both(Storm, Venom, REACT_CONDUCTION);
  both(Blood, Venom, REACT_HEMORRHAGE);
  both(Bone, Blood, REACT_RAISE);
  for (uint8_t e = 0; e < 9; ++e) {
    // Life blooms with anything but Shadow; Shadow exposes with anything, Life included.
    if (e != Life && e != Shadow) both(Life, e, REACT_BLOOM);
    if (e != Shadow) both(Shadow, e, REACT_EXPOSED);
  }
  return t;
}();

// Indexed by reaction id and read only in the default branch of apply_marks_and_reactions.
constexpr std::array<uint16_t, 10> kStatusBit = {0, 0, 0, MARK_EXPOSED, MARK_FROZEN, 0, 0, MARK_DOUBLED,
                                                 MARK_RAISE, MARK_BLOOM};

constexpr uint32_t bit_of(uint8_t e) { return e < 9 ? (1u << e) : 0u; }

uint32_t skill_element_bit(uint8_t skill) {
  // Only the skills below 39 carry an element.
  return skill < 39 ? bit_of(at(class_rows::kSkills, skill).element) : 0u;
}

// Takes pct percent of a, then m percent of that, truncating after each step, with a floor of 1.
// With m 150, a 33 and pct 60 this gives 19, then 28; a single division at the end would give 29.
int32_t scaled(int64_t m, int64_t a, int64_t pct) { return std::max(1, sat_i32(m * (a * pct / 100) / 100)); }

constexpr int64_t radius_sq(int32_t px) { return (int64_t{px} * kUnitsPerPixel) * (int64_t{px} * kUnitsPerPixel); }

// The living mobs within r px of (x, y), with their squared distance, visited in grid order.
template <typename F>
void for_each_mob_within(const World& w, int32_t x, int32_t y, int32_t r, F&& f) {
  const int64_t limit = radius_sq(r);
  // The grid walk may visit mobs beyond the circle, so the exact distance test below decides. A
  // mob exactly r px away counts.
  for_each_grid_mob(w, x, y, r / 16 + 1, [&](uint32_t m) {
    if (w.mobs.alive[m] == 0) return;
    const int64_t d2 = dist2(w.mobs.x[m], w.mobs.y[m], x, y);
    if (d2 <= limit) f(m, d2);
  });
}

struct Near {
  int64_t d2 = 0;
  uint32_t row = 0;
};
// Equal distances fall back to the lower row, so the order is strict and the chosen mobs do not
// depend on the order of the grid walk.
constexpr bool nearer(const Near& a, const Near& b) { return a.d2 != b.d2 ? a.d2 < b.d2 : a.row < b.row; }

// Ignite Gas: the 16 nearest living mobs within 50 px take a fresh poison unless theirs runs longer.
void spread_poison(World& w, int32_t x, int32_t y, uint8_t p) {
  constexpr size_t kMax = 16;
  std::array<Near, kMax> best{};
  size_t count = 0;
  for_each_mob_within(w, x, y, 50, [&](uint32_t m, int64_t d2) {
    const Near c{d2, m};
    if (count == kMax && !nearer(c, best[kMax - 1])) return;
    // Until sixteen are held a new slot is opened; after that the farthest entry is overwritten.
    // Shifting keeps the list sorted nearest first.
    size_t i = count < kMax ? count++ : kMax - 1;
    while (i > 0 && nearer(c, best[i - 1])) {
      best[i] = best[i - 1];
      --i;
    }
    best[i] = c;
  });
  for (size_t i = 0; i < count; ++i) {
    const uint32_t m = best[i].row;
    // A mob skipped here has still used one of the sixteen places; no farther mob takes its turn.
    if (w.mobs.alive[m] == 0 || w.mobs.dot_ticks[m] > 23) continue;
    w.mobs.dot_ticks[m] = 24;
    w.mobs.dot_owner[m] = p;
    // The offset of 20 is the one dot_hit_source subtracts to get the skill back.
    w.mobs.dot_source[m] = 20 + kPlagueFlask;
  }
}

// Conduction: lightning from mob m to the first two mobs within 90 px (nearest first) in clear line.
// Picks each next-nearest in turn rather than sorting a list, so the reaction allocates nothing.
void conduct(World& w, uint32_t m, int32_t a, int64_t mult, uint8_t p) {
  const int32_t x = w.mobs.x[m], y = w.mobs.y[m];
  const int32_t damage = scaled(mult, a, 60);
  // A distance of -1 sorts before any real one, so the first pass can accept even a mob standing
  // on the same spot.
  Near after{-1, 0};
  int taken = 0;
  std::array<uint32_t, 2> targets{};
  while (taken < 2) {
    bool found = false;
    Near next{};
    for_each_mob_within(w, x, y, 90, [&](uint32_t row, int64_t d2) {
      const Near c{d2, row};
      if (row == m || !nearer(after, c)) return;
      if (!found || nearer(c, next)) {
        next = c;
        found = true;
      }
    });
    if (!found) break;
    // Moves on even when the line is blocked, so the next pass looks farther out instead of
    // finding the same mob again.
    after = next;
    if (w.grid.line_clear(x, y, w.mobs.x[next.row], w.mobs.y[next.row])) targets[static_cast<size_t>(taken++)] = next.row;
  }
  // Both targets are fixed before the first hit lands, so nothing a hit changes can alter the
  // choice.
  for (int i = 0; i < taken; ++i) {
    const uint32_t t = targets[static_cast<size_t>(i)];
    push_event(w, GameEvent{w.tick, w.mobs.x[m], w.mobs.y[m], w.mobs.x[t], w.mobs.y[t], p, 0, FX_LIGHTNING});
    hit_mob(w, t, damage, HitSource{p, HitKind::Reaction, REACT_CONDUCTION});
  }
}

void mark(World& w, uint32_t m, uint16_t marks, uint32_t elements, uint8_t p) {
  // The caller passes the marks it read, or zero once their timer had run out, so new elements
  // join live marks while stale bits are dropped.
  w.mobs.marks[m] = static_cast<uint16_t>(marks | elements);
  w.mobs.mark_ticks[m] = kMarkTicks;
  w.mobs.mark_owner[m] = p;
}

}  // namespace

uint8_t reaction_of_pair(Element hit, Element mark) {
  if (hit >= 9 || mark >= 9) return kNoReaction;
  return kPairs[hit][mark];
}

// Packs the hit element into the low byte, the reaction into the next and the mark element into
// the third. With several matches the lowest hit element wins, then the lowest mark element.
uint32_t reaction_for(uint32_t hit, uint32_t marks) {
  for (uint8_t e = 0; e < 9; ++e) {
    if ((hit & bit_of(e)) == 0) continue;
    for (uint8_t k = 0; k < 9; ++k) {
      if ((marks & bit_of(k)) == 0) continue;
      const uint8_t r = kPairs[e][k];
      if (r != kNoReaction) return uint32_t{e} | uint32_t{r} << 8 | uint32_t{k} << 16;
    }
  }
  return kReactionNone;
}

uint32_t hit_elements(const World& w, HitSource source) {
  const PlayerSlot& s = at(w.players, source.player);
  switch (source.kind) {
    case HitKind::Weapon: return weapon_link_element_bit(s.weapon_link);
    case HitKind::Boon: return bit_of(at(kBoons, source.id).element);
    case HitKind::Skill: {
      uint32_t set = skill_element_bit(source.id);
      for (size_t i = 0; i < 4; ++i) {
        // Gems and links belong to a bar slot, and only the first slot holding the skill counts.
        if (s.bar[i] != source.id) continue;
        const auto& gems = at(w.classes, source.player).gems[i];
        if (gems[kGemFrost] > 0) set |= bit_of(Frost);
        if (gems[kGemFire] > 0) set |= bit_of(Fire);
        if (gems[kGemVenom] > 0) set |= bit_of(Venom);
        if (gems[kGemStorm] > 0) set |= bit_of(Storm);
        // A replayed echo does not bring the link's element again.
        if (w.echo_power == 0 && s.links[i] <= 50) set |= skill_element_bit(s.links[i]);
        break;
      }
      return set;
    }
    case HitKind::Reaction: return 0;
  }
  return 0;
}

// Returns the hit's own damage after the exposed and doubled marks; reaction damage is dealt
// separately. With both marks, 10 becomes 13 and then 26.
int32_t apply_marks_and_reactions(World& w, uint32_t m, int32_t a, HitSource source) {
  MobTable& mobs = w.mobs;
  const uint8_t p = source.player;
  uint16_t marks = at(mobs.mark_ticks, m) != 0 ? mobs.marks[m] : uint16_t{0};
  if ((marks & MARK_EXPOSED) != 0) a = sat_i32(int64_t{a} * 130 / 100);
  if (source.kind != HitKind::Reaction && (marks & MARK_DOUBLED) != 0) {
    a = sat_i32(int64_t{a} * 2);
    marks = static_cast<uint16_t>(marks & ~MARK_DOUBLED);
    // Cleared in the table as well as in the local copy, because a hit without elements returns
    // before the marks are written back.
    mobs.marks[m] = static_cast<uint16_t>(mobs.marks[m] & ~MARK_DOUBLED);
  }
  const uint32_t h = hit_elements(w, source);
  if (h == 0) return a;
  // Boon hits only leave marks; they do not trigger a reaction even when a matching mark is
  // present.
  if (source.kind == HitKind::Boon) {
    mark(w, m, marks, h, p);
    return a;
  }
  // A hit carrying two elements that pair reacts with itself before the mob's marks are
  // considered.
  uint32_t r = reaction_for(h, h);
  if (r == kReactionNone) r = reaction_for(h, marks & kElementBits);
  if (r == kReactionNone || mobs.reaction_cooldown[m] != 0) {
    mark(w, m, marks, h, p);
    return a;
  }

  const uint8_t id = reaction_id(r);
  mobs.reaction_cooldown[m] = kReactionCooldown;
  mobs.marks[m] = static_cast<uint16_t>(marks & ~(bit_of(reaction_hit_element(r)) | bit_of(reaction_mark_element(r))));
  const uint8_t owner = mobs.mark_owner[m];
  // Bits 8 to 11 name the player who laid the mark, or hold 0xF when that is the hitter or not a
  // valid player.
  const int32_t who = (owner == p || owner >= kPlayers) ? 0xF00 : (int32_t{owner} << 8);
  const int32_t x = mobs.x[m], y = mobs.y[m];
  push_event(w, GameEvent{w.tick, x, y, id | who, 0, p, 0, FX_REACTION});

  // A percentage: the power and the volatile floor together give 300, so a shatter from a hit of
  // 20 deals 30 times 3, or 90.
  int64_t mult = has_power(at(w.gear, p), POWER_CATALYST_HEART) ? 150 : 100;
  if (w.floor_info.modifier == MOD_VOLATILE) mult *= 2;
  const HitSource react{p, HitKind::Reaction, id};
  switch (id) {
    case REACT_SHATTER: hit_area(w, x, y, 44, scaled(mult, a, 150), react); break;
    case REACT_IGNITE_GAS:
      spread_poison(w, x, y, p);
      hit_area(w, x, y, 50, scaled(mult, a, 100), react);
      break;
    case REACT_OVERLOAD:
      hit_area(w, x, y, 48, scaled(mult, a, 80), react);
      knock_back(w, x, y, 48, 26);
      break;
    case REACT_CONDUCTION: conduct(w, m, a, mult, p); break;
    case REACT_HEMORRHAGE: {
      const uint8_t t = mobs.dot_ticks[m];
      // Doubles the remaining poison within a byte and gives at least 24 ticks: 10 becomes 24, 100
      // becomes 200, and 128 or more becomes 255.
      mobs.dot_ticks[m] = std::max<uint8_t>(t >= 128 ? uint8_t{255} : static_cast<uint8_t>(2 * t), 24);
      hit_mob(w, m, scaled(mult, a, 100), react);
      break;
    }
    default:  // the status reactions
      // Starts from the table, not the local marks, which still hold the two elements just
      // consumed.
      mobs.marks[m] = static_cast<uint16_t>(mobs.marks[m] | kStatusBit[id]);
      mobs.mark_ticks[m] = std::max<uint8_t>(mobs.mark_ticks[m], id == REACT_FREEZE ? 30 : kMarkTicks);
      if (id == REACT_FREEZE) mobs.chill[m] = std::max<uint8_t>(mobs.chill[m], 30);
      break;
  }
  return a;
}

// Undoes the packing of source kind and id into one byte: row 25 is skill 5, for instance. Rows
// outside the three ranges count as a weapon hit.
HitSource dot_hit_source(uint8_t player, uint8_t row) {
  if (row >= 1 && row <= 19) return {player, HitKind::Boon, static_cast<uint8_t>(row - 1)};
  if (row >= 20 && row <= 70) return {player, HitKind::Skill, static_cast<uint8_t>(row - 20)};
  if (row >= 71 && row <= 80) return {player, HitKind::Reaction, static_cast<uint8_t>(row - 71)};
  return {player, HitKind::Weapon, 0};
}

// Floor 0 counts as floor 1, which gives 2; floor 10 gives 1400 / 250, or 5.
int32_t dot_pulse_damage(uint32_t floor) {
  const int64_t f = std::max<uint32_t>(floor, 1);
  return sat_i32(std::max<int64_t>(2, (100 * f + 400) / 250));
}

void phase_countdowns(World& w) {
  MobTable& mobs = w.mobs;
  const size_t n = mobs.len();
  for (size_t i = 0; i < n; ++i) mobs.chill[i] = static_cast<uint8_t>(mobs.chill[i] - (mobs.chill[i] > 0));

  // Poison loses one tick in either branch but hurts only on ticks divisible by 10, so an
  // undisturbed poison of 24 ticks pulses two or three times.
  if (w.tick % 10 == 0) {
    const int32_t q = dot_pulse_damage(w.floor);
    for (size_t i = 0; i < n; ++i) {
      if (mobs.dot_ticks[i] == 0) continue;
      // Counted down before the living check, so the poison on dead rows runs out too.
      mobs.dot_ticks[i] -= 1;
      if (mobs.alive[i] == 0) continue;
      hit_mob(w, static_cast<uint32_t>(i), q, dot_hit_source(mobs.dot_owner[i], mobs.dot_source[i]));
    }
  } else {
    for (size_t i = 0; i < n; ++i) mobs.dot_ticks[i] = static_cast<uint8_t>(mobs.dot_ticks[i] - (mobs.dot_ticks[i] > 0));
  }

  for (size_t i = 0; i < n; ++i) {
    // All marks share one timer and vanish together, status bits included.
    if (mobs.mark_ticks[i] > 0 && --mobs.mark_ticks[i] == 0) mobs.marks[i] = 0;
    mobs.reaction_cooldown[i] = static_cast<uint8_t>(mobs.reaction_cooldown[i] - (mobs.reaction_cooldown[i] > 0));
  }
}

}  // namespace zun
