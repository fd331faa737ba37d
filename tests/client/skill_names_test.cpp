/*
 * Checks that skill lookup ignores letter case, outer blanks and the choice of separator but not a
 * doubled one, gives 255 for unmatched names, and hands its second argument back unchanged.
 */
#include <gtest/gtest.h>

#include "client/views/skill_names.hpp"

namespace zun {
namespace {

TEST(SkillNames, FoundByTheirFoldedNames) {
  struct Case {
    const char* name;
    uint8_t id;
  } cases[] = {{"Whirlwind", 0},       {"  shield bash\t", 4},   {"SHIELD-BASH", 4}, {"shield_bash", 4},
               {"Lich", 50},            {"Fire Bolt", 24},        {"fire  bolt", 255}, {"", 255},
               {"Smo\xE2\x84\xAA" "e Bomb", 18}, {"Whirlwinds", 255}};
  for (const Case& c : cases) {
    auto [id, n] = skill_id_by_name(c.name, 7);
    EXPECT_EQ(id, c.id) << c.name;
    EXPECT_EQ(n, 7);
  }
}

}  // namespace
}  // namespace zun
