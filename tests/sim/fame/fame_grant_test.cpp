/*
 * Checks what a fame grant does to the world: the player's total grows, a gain event goes out at
 * the player's position, and a rank event follows it when the rank changes. The fixture puts
 * player 2 at a known place and tick, so expected events can be written out in full.
 */
#include <gtest/gtest.h>

#include <memory>

#include "sim/fame/fame.hpp"
#include "sim/fame/fame_grant.hpp"

namespace zun {
namespace {

class FameGrantTest : public ::testing::Test {
 protected:
  void SetUp() override {
    w = std::make_unique<World>();
    w->tick = 77;
    w->players[2].present = true;
    w->players[2].x = 5000;
    w->players[2].y = 6000;
  }
  std::unique_ptr<World> w;
};

TEST_F(FameGrantTest, GainEventCarriesAmountAndReason) {
  w->fame[2] = 10;
  const FameGrant g = apply_fame_grant(*w, 2, 21, kFameReasonFloor);
  EXPECT_TRUE(g.applied);
  EXPECT_FALSE(g.rank_changed);
  EXPECT_EQ(w->fame[2], 31u);
  ASSERT_EQ(w->events.size(), 1u);
  EXPECT_EQ(w->events[0], (GameEvent{77, 5000, 6000, 21, 0, 2, 0, FX_FAME_GAIN}));
}

TEST_F(FameGrantTest, RankEventsAndUnlockCodes) {
  struct Case {
    uint32_t from;
    uint32_t to;
    int32_t rank;
    int32_t code;
  };
  // 250 to 1500 climbs from rank 1 to 4, passing both unlocking ranks, and reports only code 4;
  // 350 to 800 reaches rank 3, which unlocks nothing, hence -1.
  const Case cases[] = {{250, 1500, 4, 4}, {250, 350, 2, 3}, {350, 800, 3, -1}, {0, 12000, 9, 4}};
  for (const Case& c : cases) {
    // Builds a new world for each case; events left from the previous one would upset the count
    // and indexes below.
    SetUp();
    w->fame[2] = c.from;
    const FameGrant g = apply_fame_grant(*w, 2, c.to - c.from, kFameReasonQuest);
    EXPECT_TRUE(g.rank_changed);
    EXPECT_EQ(w->fame[2], c.to);
    ASSERT_EQ(w->events.size(), 2u);
    EXPECT_EQ(w->events[0].kind, FX_FAME_GAIN);
    EXPECT_EQ(w->events[0].b, kFameReasonQuest);
    EXPECT_EQ(w->events[1], (GameEvent{77, 5000, 6000, c.rank, c.code, 2, 0, FX_FAME_RANK})) << c.from;
  }
}

TEST_F(FameGrantTest, CapKeepsTheEventAmount) {
  w->fame[2] = kFameCap - 10;
  apply_fame_grant(*w, 2, 50, kFameReasonBoss);
  EXPECT_EQ(w->fame[2], kFameCap);
  ASSERT_EQ(w->events.size(), 1u);
  // The event reports the 50 granted although only 10 fitted under the cap.
  EXPECT_EQ(w->events[0].a, 50);
  EXPECT_EQ(w->events[0].b, kFameReasonBoss);
  apply_fame_grant(*w, 2, UINT32_MAX, kFameReasonBoss);
  EXPECT_EQ(w->fame[2], kFameCap);
}

TEST_F(FameGrantTest, IgnoredGrantsPushNothing) {
  EXPECT_FALSE(apply_fame_grant(*w, 2, 0, kFameReasonFloor).applied);
  EXPECT_FALSE(apply_fame_grant(*w, 1, 500, kFameReasonFloor).applied);  // absent
  EXPECT_FALSE(apply_fame_grant(*w, 6, 500, kFameReasonFloor).applied);
  EXPECT_FALSE(apply_fame_grant(*w, 255, 500, kFameReasonFloor).applied);
  EXPECT_TRUE(w->events.empty());
  EXPECT_EQ(w->fame, (std::array<uint32_t, kPlayers>{}));
}

}  // namespace
}  // namespace zun
