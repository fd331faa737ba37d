#pragma once
// The class build operations on the world: the refresh from the glyph board, ranking, learning, skill
// power and the scripted builds of the fingerprint. p is a player slot below 6 (else fatal).
#include <cstdint>

namespace zun {

struct World;

void refresh_build(World& w, uint8_t p);
bool can_rank_skill(const World& w, uint8_t p, uint32_t s);
void learn_skill(World& w, uint8_t p, uint32_t s);
int32_t skill_power(const World& w, uint8_t p, uint32_t s);
int32_t boon_synergy_pct(const World& w, uint8_t p, uint32_t s);
// Gives every present player who has spent at most 3 points a scripted build of a class picked from the
// slot and n; only on a floor or in an open-field world.
void apply_test_builds(World& w, uint32_t n);

}  // namespace zun
