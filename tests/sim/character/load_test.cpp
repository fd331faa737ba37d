/*
 * Takes saved blobs through a join and through decoding. A blob is left pending for player 0, the
 * tick that brings the presence bit takes it over if the saved bit is set too, and the resulting
 * world is compared with the source world or with a fresh join. The damage tests cut, flip and
 * overwrite a good blob or make up random bytes, then check that whatever still decodes can be
 * repaired to a stable state within the caps. The generators have fixed seeds, so a failing round
 * can be repeated.
 */
#include <gtest/gtest.h>

#include "sim/character/blob.hpp"
#include "sim/character/rebirth.hpp"
#include "sim/character/saved.hpp"
#include "sim/core/rng.hpp"
#include "sim/tick/tick.hpp"
#include "tests/sim/character/character_fixture.hpp"

namespace zun {
namespace {

using namespace testing_character;

World joined_with(const std::vector<uint8_t>& blob, bool saved_bit = true) {
  World w = create(small_config(17));
  // The blob has to be pending before the step, because the join happens in that tick. Bit 0 of
  // both masks stands for player 0; without the saved bit the player still joins, but as a fresh
  // character.
  set_pending_character(w, 0, blob);
  TickInput in;
  in.presence = 1;
  in.saved_characters = saved_bit ? 1 : 0;
  step(w, in);
  return w;
}

TEST(CharacterJoin, TakesTheCharacterOverAtFullHealth) {
  World src = town_with_player();
  fill_character(src);
  const std::vector<uint8_t> blob = character_blob(src, 0);
  World w = joined_with(blob);
  const PlayerSlot& s = w.players[0];
  EXPECT_TRUE(s.present);
  EXPECT_EQ(s.xp, src.players[0].xp);
  EXPECT_EQ(s.gold, src.players[0].gold);
  EXPECT_EQ(s.kills, src.players[0].kills);
  EXPECT_EQ(w.deepest[0], src.deepest[0]);
  EXPECT_EQ(w.relic_boss_floor[0], src.relic_boss_floor[0]);
  EXPECT_EQ(w.heirs[0], src.heirs[0]);
  EXPECT_EQ(w.loot.of(0).bag.size(), src.loot.of(0).bag.size());
  EXPECT_EQ(w.loot.of(0).stash.size(), src.loot.of(0).stash.size());
  EXPECT_EQ(w.fame[0], src.fame[0]);
  EXPECT_EQ(w.quests[0], src.quests[0]);
  EXPECT_EQ(w.classes[0].ranks, src.classes[0].ranks);
  EXPECT_EQ(w.glyph_boards[0].placed, src.glyph_boards[0].placed);
  EXPECT_EQ(w.glyph_boards[0].selected, kNoGlyph);
  EXPECT_EQ(w.pets[0].prev_x, s.x);  // placed on the player, then the pet phase of the tick moves it
  EXPECT_EQ(w.pets[0].stage, 2);
  EXPECT_GT(s.max_hp, 0);
  EXPECT_EQ(s.hp, s.max_hp);
  EXPECT_FALSE(w.pending_characters[0]);
  // Written again from the new game, the character is the same one.
  auto back = SavedCharacter::decode(character_blob(w, 0));
  auto orig = SavedCharacter::decode(blob);
  ASSERT_TRUE(back && orig);
  EXPECT_EQ(back->stash, orig->stash);
  EXPECT_EQ(back->equipment, orig->equipment);
  EXPECT_EQ(back->heir, orig->heir);
}

TEST(CharacterJoin, RejectedBlobOrClearBitLeavesAFreshCharacter) {
  World src = town_with_player();
  fill_character(src);
  const std::vector<uint8_t> blob = character_blob(src, 0);
  // An empty blob gives the reference character. The first case below has a header but no
  // sections, the second a good blob whose saved bit is clear, and both must end up equal to it.
  const World fresh = joined_with({});
  for (const World& w : {joined_with({'Z', 'U', 'N', 'C', 1, 0}), joined_with(blob, false)}) {
    EXPECT_TRUE(w.players[0].present);
    EXPECT_EQ(w.players[0].xp, 0u);
    EXPECT_EQ(w.loot.of(0).stash.size(), 0u);
    EXPECT_EQ(w.players[0].hp, w.players[0].max_hp);
    EXPECT_EQ(w.players[0], fresh.players[0]);
    EXPECT_FALSE(w.pending_characters[0]);
  }
}

// Damaged and random blobs: decoding never crashes, and whatever decodes is, once repaired, a character
// that repair leaves alone, that joins a game, and whose blob from there decodes again.
void check_any(std::span<const uint8_t> bytes) {
  // The rebirth call below only has to return. The size picks its item: 20 bytes ask for worn slot
  // 2 (20 % 3 = 2, 20 % 9 = 2), and other sizes reach the bag, the stash and the slot number 8,
  // which is out of range.
  auto c = SavedCharacter::decode(bytes);
  (void)rebirth_character(bytes, static_cast<uint8_t>(bytes.size() % 3), static_cast<uint32_t>(bytes.size() % 9), 1);
  if (!c) return;
  c->repair();
  // One pass of repair has to settle everything: a second pass on a copy reports no bits and
  // changes no field.
  SavedCharacter again = *c;
  ASSERT_EQ(again.repair(), 0);
  ASSERT_EQ(again, *c);
  ASSERT_LE(c->stash.size(), kStashCap);
  ASSERT_LE(c->bag.size(), kBagCap);
  ASSERT_LE(c->deepest, kSavedDepthCap);
  ASSERT_LE(c->loot_filter, kLootFilterCap);
}

TEST(CharacterBlobDamage, TruncatedFlippedAndRandomBlobsAreSafe) {
  World src = town_with_player();
  fill_character(src);
  const std::vector<uint8_t> blob = character_blob(src, 0);
  // The bound is inclusive, so the last round checks the undamaged blob.
  for (size_t n = 0; n <= blob.size(); ++n) check_any(std::span<const uint8_t>(blob.data(), n));
  for (size_t i = 0; i < blob.size(); ++i)
    for (int bit = 0; bit < 8; ++bit) {
      std::vector<uint8_t> b = blob;
      b[i] ^= static_cast<uint8_t>(1u << bit);
      check_any(b);
    }
  Rng rng{0xb10b};
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> b = blob;
    const uint32_t edits = 1 + rng.range(6);
    for (uint32_t e = 0; e < edits; ++e) b[rng.range(static_cast<uint32_t>(b.size()))] = static_cast<uint8_t>(rng.next_u64());
    check_any(b);
    std::vector<uint8_t> r(rng.range(64));
    for (uint8_t& x : r) x = static_cast<uint8_t>(rng.next_u64());
    // Random bytes would hardly ever form the header by chance, so even rounds that are long
    // enough get a valid one.
    if (round % 2 == 0 && r.size() >= 6) r[0] = 'Z', r[1] = 'U', r[2] = 'N', r[3] = 'C', r[4] = 1, r[5] = 0;
    check_any(r);
  }
}

TEST(CharacterBlobDamage, EditedCharactersJoinAndWriteBackReadably) {
  World src = town_with_player();
  fill_character(src);
  std::vector<uint8_t> blob = character_blob(src, 0);
  Rng rng{0xf1a9};
  for (int round = 0; round < 60; ++round) {
    std::vector<uint8_t> b = blob;
    // The offset starts behind the 6 header bytes, and XOR with a value from 1 to 255 changes the
    // chosen byte for certain.
    b[6 + rng.range(static_cast<uint32_t>(b.size() - 6))] ^= static_cast<uint8_t>(1 + rng.range(255));
    World w = joined_with(b);
    // This holds whether the edited blob was taken over or the player fell back to a fresh
    // character.
    ASSERT_EQ(w.players[0].hp, w.players[0].max_hp);
    auto back = SavedCharacter::decode(character_blob(w, 0));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->lost, 0) << round;
    EXPECT_EQ(back->status, 0);
  }
}

}  // namespace
}  // namespace zun
