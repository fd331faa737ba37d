#pragma once
// What the skills share inside the class module: the context of one cast and the small steps of the
// skill tables. Not for use outside sim/class.
#include <cstdint>

#include "sim/class/zone.hpp"
#include "sim/combat/hit.hpp"

namespace zun {

struct World;

struct Cast {
  World& w;
  uint8_t p = 0;      // caster
  uint8_t s = 0;      // skill
  int32_t x = 0;      // origin
  int32_t y = 0;
  int32_t dx = 256;   // direction, length 256
  int32_t dy = 0;
  uint8_t rune = 0;   // the caster's rune form of s
  bool echo = false;  // cast at a given point (an echo replay)

  HitSource source() const { return {p, HitKind::Skill, s}; }
  // fb(k) of the current floor, echo-scaled.
  int32_t dmg(int32_t k) const;
  // A number echo-scaled as the skill tables mark it.
  int32_t scaled(int32_t v) const;
  // The point d px ahead along the direction (not clamped).
  int32_t ahead_x(int32_t d) const;
  int32_t ahead_y(int32_t d) const;
  // An event of the caster with the skill as auxiliary byte.
  void fx(uint8_t kind, int32_t ex, int32_t ey, int32_t a, int32_t b) const;
  void blast(int32_t ex, int32_t ey, int32_t radius) const { fx(26, ex, ey, radius, s); }
  // Hits mob m when it is still alive.
  void hit(uint32_t m, int32_t d) const;
  uint32_t hit_area(int32_t ex, int32_t ey, int32_t r, int32_t d) const;
  // A zone of this cast: echo count 0, or 255 during a replay.
  Zone zone(uint8_t kind, int32_t zx, int32_t zy, int32_t damage, uint16_t life) const;
  // Life of a zone that is halved when made during a replay.
  uint16_t halved_in_echo(uint16_t life) const;
};

void cast_warrior_rogue(const Cast& c);
void cast_wizard(const Cast& c);

}  // namespace zun
