/*
 * Draws mobs through one engine frame and checks the sixteen floats each slot hands to the
 * multimesh. A test makes a solo node, writes mobs, players and boss state straight into its
 * world, draws, and cuts one slot out of the buffer. No simulation step runs in between, so
 * counters such as the wind-up keep the values the test gave them. In a slot, floats 0 to 7 are
 * two transform rows (scales at 0 and 5, position at 3 and 7), 8 to 11 the colour and 12 to 15 the
 * custom data. Walk phase and facing persist between frames in the node's look state.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "client/standin_fixture.hpp"
#include "sim/bosses/boss.hpp"

namespace zun {
namespace {

// World positions are integers in 1/256 px, so 3.5 px is 3 * 256 + 128 = 896 units.
constexpr int32_t kPx = 256;

// Drawing through the stand-in: a solo node whose world the test shapes, drawn by the engine's `_process`.
class MobLooks : public LinkedEngine {
 protected:
  // The nodes are destroyed before the base class takes its own set-up down, as destroying them
  // still needs the engine.
  void TearDown() override {
    for (standin::ObjectPtr o : nodes_) engine.destroy(o);
    LinkedEngine::TearDown();
  }
  // A ready node with n mob slots, all empty, no player standing, no boss, at tick 100.
  standin::ObjectPtr node(int64_t n, bool debug_kinds = false) {
    standin::ObjectPtr o = ready_node({{"mob_count", standin::Value::integer(n)},
                              {"debug_look_kinds", standin::Value::boolean(debug_kinds)}});
    World& w = world(o);
    // The table and the recoil list are replaced together so that both have n entries; a test that
    // wants them to differ changes one afterwards.
    w.mobs = MobTable::with_len(size_t(n));
    w.hit_flash.assign(size_t(n), 0);
    // With nobody present, a mob keeps its starting facing until a test calls stand().
    for (PlayerSlot& p : w.players) p.present = false;
    w.tick = 100;
    w.floor = 0;
    w.floor_info.objective.boss_mode = 0;
    w.boss = BossState{};
    nodes_.push_back(o);
    return o;
  }
  // Works for solo nodes only. The reference is to the live world, so a change made through it
  // shows in the next draw.
  World& world(standin::ObjectPtr o) { return *horde(o).solo()->world; }
  // An awake mob of `kind` standing at (x, y) px since the last tick.
  static void place(World& w, size_t i, uint8_t kind, int32_t x_px, int32_t y_px) {
    w.mobs.kind[i] = kind;
    w.mobs.alive[i] = 1;
    w.mobs.awake[i] = 1;
    // Previous and current position are equal, so the mob is drawn at the same place for any alpha
    // and has walked no distance. A test that wants movement shifts prev_x afterwards.
    w.mobs.x[i] = w.mobs.prev_x[i] = x_px * kPx;
    w.mobs.y[i] = w.mobs.prev_y[i] = y_px * kPx;
  }
  // Takes units, not the pixels place() takes, so that distances of a fraction of a pixel can be
  // set. It also clears downed; a test sets that flag after this call.
  static void stand(World& w, size_t p, int32_t x_units, int32_t y_units) {
    PlayerSlot& s = w.players[p];
    s.present = true;
    s.downed = false;
    s.x = s.prev_x = x_units;
    s.y = s.prev_y = y_units;
  }
  // One drawn frame; the floats the multimesh received.
  std::vector<float> draw(standin::ObjectPtr o, double alpha = 1.0, double delta = 1.0 / 30) {
    // Alpha 1 draws the current positions, alpha 0 those of the tick before.
    engine.set_interpolation_fraction(alpha);
    EXPECT_TRUE(engine.process(o, delta));
    const standin::MultiMeshState* mm = engine.multimesh(engine.node_multimesh(o));
    EXPECT_NE(mm, nullptr);
    return mm ? mm->buffer : std::vector<float>{};
  }
  // Slot 2, for example, is floats 32 to 47. The buffer must reach past slot i, as nothing here
  // checks its length.
  static std::vector<float> instance(const std::vector<float>& b, size_t i) {
    return std::vector<float>(b.begin() + std::ptrdiff_t(16 * i), b.begin() + std::ptrdiff_t(16 * i + 16));
  }

 private:
  std::vector<standin::ObjectPtr> nodes_;
};

TEST_F(MobLooks, BufferHoldsSixteenFloatsPerSlotAndANewLookStateFollowsTheSlots) {
  for (int64_t n : {0, 1, 37}) {
    standin::ObjectPtr o = node(n);
    const std::vector<float> b = draw(o);
    EXPECT_EQ(b.size(), size_t(16 * n)) << n;
    EXPECT_EQ(horde(o).instance_buffer.size(), 16 * n);
    EXPECT_EQ(horde(o).look_state.phase.size(), size_t(n));
    EXPECT_EQ(horde(o).look_state.facing.size(), size_t(n));
  }
  standin::ObjectPtr o = node(9);
  draw(o);
  const MobLookState& ls = horde(o).look_state;
  // The starting phase is (slot mod 7) / 7, so slot 7 is back at 0 and slot 8 at 1/7. Even slots
  // start facing right (1), odd ones left (-1).
  EXPECT_EQ(ls.phase[5], 5.0f / 7.0f);
  EXPECT_EQ(ls.facing[5], -1.0f);
  EXPECT_EQ(ls.phase[7], 0.0f);
  EXPECT_EQ(ls.facing[7], -1.0f);
  EXPECT_EQ(ls.phase[8], 1.0f / 7.0f);
  EXPECT_EQ(ls.facing[8], 1.0f);
  // A changed slot count rebuilds it; the same count keeps what the frames changed.
  horde(o).look_state.phase[3] = 0.5f;
  draw(o);
  EXPECT_EQ(horde(o).look_state.phase[3], 0.5f);
  // Four entries no longer match the nine slots, so the next draw rebuilds the state and the 0.5
  // set above gives way to the starting 3/7.
  horde(o).look_state.phase.resize(4);
  draw(o);
  EXPECT_EQ(horde(o).look_state.phase.size(), 9u);
  EXPECT_EQ(horde(o).look_state.phase[3], 3.0f / 7.0f);
}

TEST_F(MobLooks, AnAwakeStandingMobAndADeadSlot) {
  standin::ObjectPtr o = node(3);
  World& w = world(o);
  place(w, 2, 0, 100, 50);
  std::vector<float> b = draw(o);
  // About 1.067: the 0.8 base scale times the 16 px cell over 12. Other kinds differ here by their
  // cell size.
  const float size = 0.8f * 16.0f / 12.0f;
  // Slot 2: facing right, tint 0.98, phase 2/7 so pose floor(8/7) = 1, look kind 0 (cell 16, row 0).
  const std::vector<float> expect = {size, 0, 0, 100, 0, size, 0, 50, 0.98f, 0.98f, 0.98f, 0, 16, 0, 16, 0};
  std::vector<float> got = instance(b, 2);
  EXPECT_EQ(got, expect);

  w.mobs.alive[2] = 0;
  b = draw(o);
  got = instance(b, 2);
  // A dead slot keeps its place in the buffer. Its zero transform shrinks the quad to nothing, so
  // the colour and custom floats may keep what the last frame wrote.
  for (size_t k = 0; k < 8; ++k) EXPECT_EQ(got[k], 0.0f) << k;
  for (size_t k = 8; k < 16; ++k) EXPECT_EQ(got[k], expect[k]) << k;
}

TEST_F(MobLooks, ASleepingMobIsGreyedAndDoesNotTurn) {
  standin::ObjectPtr o = node(2);
  World& w = world(o);
  place(w, 1, 3, 200, 200);
  w.mobs.awake[1] = 0;
  // The player is 10 px to the right, well outside the dead band, so an awake mob would turn here;
  // the negative scale below shows that this one did not.
  stand(w, 0, 210 * kPx, 200 * kPx);  // right beside it; slot 1 faces left
  const std::vector<float> got = instance(draw(o), 1);
  const float size = 0.8f * 28.0f / 12.0f;
  EXPECT_EQ(got[0], -size);
  EXPECT_EQ(got[5], size);
  EXPECT_EQ(got[7], 200.0f);
  // Sleep halves the tint, 0.94 to 0.47, and raises float 11 from 0 to 0.6. The pose is column 5
  // of the 28 px cells, so float 12 is 140.
  EXPECT_EQ(got[8], 0.94f * 0.5f);
  EXPECT_EQ(got[11], 0.6f);
  EXPECT_EQ(got[12], 5.0f * 28.0f);
  EXPECT_EQ(got[13], 52.0f);
  EXPECT_EQ(horde(o).look_state.phase[1], 1.0f / 7.0f);
}

// Slots are picked so that a turn flips the starting sign and staying put keeps it. In the tie,
// slot 1 starts left and must end right, which shows that player 0 won rather than that nothing
// happened.
TEST_F(MobLooks, FacingTurnsTowardsTheNearestStandingPlayerOutsideTheDeadBand) {
  struct Case {
    const char* name;
    size_t slot;  // even slots start facing right, odd ones left
    uint8_t kind;
    int32_t dx0, dx1;  // players 0 and 1, units to the right of the mob; 0 = absent
    bool down0;
    float facing;
  } cases[] = {
      {"3 px: inside the dead band", 1, 0, 3 * kPx, 0, false, -1.0f},
      {"3.5 px turns it", 1, 0, 3 * kPx + 128, 0, false, 1.0f},
      {"3.5 px to the left", 0, 0, -(3 * kPx + 128), 0, false, -1.0f},
      {"a downed player is no point", 1, 0, 50 * kPx, 0, true, -1.0f},
      {"no player at all", 0, 0, 0, 0, false, 1.0f},
      {"the nearer of two", 0, 0, 20 * kPx, -10 * kPx, false, -1.0f},
      {"equally near: the first", 1, 0, 10 * kPx, -10 * kPx, false, 1.0f},
      {"hopping slimes never turn", 1, 7, 50 * kPx, 0, false, -1.0f},
      {"the mire queen does", 1, 11, 50 * kPx, 0, false, 1.0f},
  };
  for (const Case& c : cases) {
    standin::ObjectPtr o = node(2);
    World& w = world(o);
    place(w, c.slot, c.kind, 500, 500);
    if (c.dx0 != 0) stand(w, 0, 500 * kPx + c.dx0, 500 * kPx);
    if (c.dx1 != 0) stand(w, 1, 500 * kPx + c.dx1, 500 * kPx);
    // Set after stand(), which would clear it again.
    w.players[0].downed = c.down0;
    const std::vector<float> got = instance(draw(o), c.slot);
    EXPECT_EQ(horde(o).look_state.facing[c.slot], c.facing) << c.name;
    // Facing reaches the picture as the sign of the horizontal scale, so the look state and the
    // buffer must agree.
    EXPECT_EQ(std::signbit(got[0]), c.facing < 0) << c.name;
  }
}

// Wind-up counts down to 1, and the glow is 1 - (windup - 1) / length, with lengths 21, 14 and 6
// for kinds 9, 8 and 0. Kind 0 at 7 gives 1 - 6/6 = 0, and larger values stay at 0.
TEST_F(MobLooks, WindUpGlowsTowardsItsEndAndRecoilShows) {
  struct Case {
    uint8_t kind;
    uint8_t windup, charge, recoil;
    float glow;
    float float15;
  } cases[] = {
      {9, 21, 0, 0, 1.0f - 20.0f / 21.0f, 1.0f},  // round(15 x 0.0476) = 1
      {9, 1, 0, 0, 1.0f, 15.0f},
      {8, 14, 0, 0, 1.0f - 13.0f / 14.0f, 1.0f},
      {0, 6, 0, 0, 1.0f - 5.0f / 6.0f, 3.0f},  // 2.5 rounds away from zero
      {0, 7, 0, 0, 0.0f, 0.0f},
      {0, 200, 0, 0, 0.0f, 0.0f},  // clamped
      {0, 0, 1, 0, 1.0f, 15.0f},   // charging
      {0, 0, 0, 2, 0.0f, 0.5f},    // recoil 2 x 0.25
      {0, 0, 0, 4, 0.0f, 0.99f},   // recoil 1.0, capped in the fraction
  };
  for (const Case& c : cases) {
    standin::ObjectPtr o = node(1);
    World& w = world(o);
    place(w, 0, c.kind, 10, 10);
    w.mobs.windup[0] = c.windup;
    w.mobs.charge[0] = c.charge;
    w.hit_flash[0] = c.recoil;
    const std::vector<float> got = instance(draw(o), 0);
    // Recoil widens and flattens: at 4, m is 1 and the factors are 1.3 across and 0.78 down. Glow
    // enlarges both equally, up to 1.18.
    const float m = float(c.recoil) * 0.25f;
    const float g = 1.0f + 0.18f * c.glow;
    const float size = 0.8f * (c.kind == 9 ? 20.0f : 16.0f) / 12.0f;
    const std::string what = "kind " + std::to_string(c.kind) + " windup " + std::to_string(c.windup);
    EXPECT_EQ(got[0], (g + 0.3f * m) * size) << what;
    EXPECT_EQ(got[5], (g - 0.22f * m) * size) << what;
    // One float carries two values: the whole part is the glow in steps of 1/15, the fraction the
    // recoil. That is why recoil stops at 0.99; a full 1 would read as one more glow step.
    EXPECT_EQ(got[15], c.float15) << what;
    if (c.windup != 0 || c.charge != 0) {
      // Winding up and charging both show pose 4, whatever the walk phase; float 14 is the cell
      // width.
      EXPECT_EQ(got[12], 4.0f * got[14]) << what;
    }
  }
  // The recoil list may be shorter than the mob table.
  standin::ObjectPtr o = node(2);
  World& w = world(o);
  place(w, 1, 0, 10, 10);
  // Only slot 0 has a recoil entry; slot 1 lies past the end of the list and must count as no
  // recoil.
  w.hit_flash.assign(1, 4);
  EXPECT_EQ(instance(draw(o), 1)[15], 0.0f);
}

TEST_F(MobLooks, TheBossLeapsWithItsEaseLiftAndSquash) {
  struct Case {
    uint16_t ticks;
    float ease, s;
  } cases[] = {{17, 0.5f, 1.0f}, {34, 1.0f, 0.0f}, {50, 1.0f, 0.0f}};
  for (const Case& c : cases) {
    standin::ObjectPtr o = node(4);
    World& w = world(o);
    w.floor = 25;
    w.floor_info.objective.boss_mode = 2;
    // The boss is found by its row in the mob table, so this must name the slot filled by place()
    // below.
    w.floor_info.objective.target_rows[0] = 2;
    place(w, 2, BOSS_GRAVEWRIGHT, 100, 100);
    w.boss.move = BOSS_MOVE_LEAP;
    w.boss.move_tick = c.ticks;
    w.boss.aim_x = 200 * kPx;
    w.boss.aim_y = 300 * kPx;
    // At tick 17 of 34 the boss is half-way to its aim and at full lift: x is 150 and y is 100 +
    // 100 - 46 = 154. From tick 34 on it stays at the aim.
    const std::vector<float> got = instance(draw(o, 0.0), 2);
    const float g = 1.0f + 0.18f * 0.3f;       // boss glow: min(t / 10, 1) x 0.3
    const float size = 1.4f * (0.8f * 48.0f / 12.0f);  // tier 2
    const std::string what = "ticks " + std::to_string(c.ticks);
    EXPECT_NEAR(got[3], 100.0f + 100.0f * c.ease, 1e-4) << what;
    EXPECT_NEAR(got[7], 100.0f + 200.0f * c.ease - 46.0f * c.s, 1e-4) << what;
    // At the top of the leap the figure is narrowed to 0.9 and stretched to 1.15; on landing both
    // factors are 1.
    EXPECT_NEAR(got[0], (1.0f - 0.1f * c.s) * g * size, 1e-5) << what;
    EXPECT_NEAR(got[5], (1.0f + 0.15f * c.s) * g * size, 1e-5) << what;
    EXPECT_EQ(got[12], 4.0f * 48.0f) << what;
    EXPECT_EQ(got[15], 5.0f) << what;  // round(4.5)
  }
}

// The boss factor replaces the elite one and does not multiply it: the elite herald is drawn at
// 1.15, not 1.3 x 1.15 = 1.495.
TEST_F(MobLooks, EliteScaleAndTheBossFactorInstead) {
  struct Case {
    const char* name;
    uint8_t kind, elite, tier;
    float scale;
  } cases[] = {
      {"plain", 12, 0, 0, 1.0f},
      {"elite", 12, ELITE_FAST | kEliteBase, 0, 1.3f},
      {"herald, elite too", 12, kEliteBase, 1, 1.15f},
      {"great boss", 12, 0, 2, 1.4f},
  };
  for (const Case& c : cases) {
    standin::ObjectPtr o = node(1);
    World& w = world(o);
    place(w, 0, c.kind, 10, 10);
    w.mobs.elite[0] = c.elite;
    if (c.tier != 0) {
      w.floor = 10;
      w.floor_info.objective.boss_mode = c.tier;
      w.floor_info.objective.target_rows[0] = 0;
    }
    const std::vector<float> got = instance(draw(o), 0);
    EXPECT_EQ(got[5], c.scale * (0.8f * 48.0f / 12.0f)) << c.name;
  }
}

// Slot 13 takes the look of kind 0 and slot 25 that of kind 12, as slot mod 13 gives. The glow
// must still use kind 9's length of 21: with kind 0's 6, a wind-up of 21 would clamp to no glow.
TEST_F(MobLooks, DebugLookKindsGoBySlotWhileTheWindUpFollowsTheRealKind) {
  standin::ObjectPtr o = node(26, true);
  World& w = world(o);
  place(w, 13, 9, 10, 10);
  w.mobs.windup[13] = 21;
  place(w, 25, 1, 10, 10);
  const std::vector<float> b = draw(o);
  const std::vector<float> s13 = instance(b, 13), s25 = instance(b, 25);
  EXPECT_EQ(s13[14], 16.0f);
  EXPECT_EQ(s13[13], 0.0f);
  EXPECT_EQ(s13[15], 1.0f);  // I = 1 - 20/21 from kind 9
  EXPECT_EQ(s25[14], 48.0f);
  EXPECT_EQ(s25[13], 276.0f);
}

// Phase grows by the distance over 15 px and wraps at 1: 12 px gives 3/7 + 0.8 - 1 = 0.229, pose
// 0. A tick of 24 px or more leaves the phase alone, though the position is still interpolated.
TEST_F(MobLooks, WalkersAdvanceTheirPhaseByTheDistanceOfTheLastTick) {
  struct Case {
    int32_t moved_px;
    float phase;  // slot 3 starts at 3/7
  } cases[] = {{0, 3.0f / 7.0f}, {2, 3.0f / 7.0f + 2.0f / 15.0f}, {12, 3.0f / 7.0f + 12.0f / 15.0f - 1.0f},
               {23, 3.0f / 7.0f + 23.0f / 15.0f - 1.0f}, {24, 3.0f / 7.0f}, {30, 3.0f / 7.0f}};
  for (const Case& c : cases) {
    standin::ObjectPtr o = node(4);
    World& w = world(o);
    place(w, 3, 0, 100, 100);
    w.mobs.prev_x[3] -= c.moved_px * kPx;
    const std::vector<float> got = instance(draw(o, 0.25), 3);
    const float phase = horde(o).look_state.phase[3];
    EXPECT_NEAR(phase, c.phase, 1e-6) << c.moved_px;
    EXPECT_EQ(got[12], float(uint32_t(phase * 4.0f) % 4) * 16.0f) << c.moved_px;
    EXPECT_EQ(got[3], float(100 - c.moved_px) + float(c.moved_px) * 0.25f) << c.moved_px;
  }
}

TEST_F(MobLooks, HopsAndFloatsHaveTheirOwnMotion) {
  struct Case {
    const char* name;
    uint8_t kind;
    uint32_t tick;
    // As used below, h scales float 0 (across) and w float 5 (down), so the airborne slime is
    // narrow and tall.
    float lift, h, w;
  } cases[] = {
      {"slime in the air", 7, 6, 6.0f, 0.88f, 1.16f},        // v = 5: s = 1
      {"slime landing", 7, 11, 0.0f, 1.22f, 0.8f},           // v = 10: k = 1, no wobble
      {"slime settled", 7, 24, 0.0f, 1.0f + 0.03f * std::sin(0.9f * 13.0f) / 14.0f,
       1.0f - 0.03f * std::sin(0.9f * 13.0f) / 14.0f},     // v = 23
      {"wisp", 5, 1, 2.0f, 1.0f, 1.0f},                      // T = 0
  };
  for (const Case& c : cases) {
    standin::ObjectPtr o = node(1);
    World& w = world(o);
    place(w, 0, c.kind, 10, 40);
    w.tick = c.tick;
    // Here v is the tick less one. At v = 23, 13 ticks past the landing, the wobble is 0.03 x
    // sin(11.7) / 14, about -0.0016, small but well above the tolerance.
    const std::vector<float> got = instance(draw(o, 0.0), 0);
    // Kind 7 has a base scale of its own, 0.8625 instead of 0.8.
    const float size = (c.kind == 7 ? 0.8625f : 0.8f) * 16.0f / 12.0f;
    EXPECT_NEAR(got[7], 40.0f - c.lift, 1e-5) << c.name;
    EXPECT_NEAR(got[0], c.h * size, 1e-5) << c.name;
    EXPECT_NEAR(got[5], c.w * size, 1e-5) << c.name;
    EXPECT_EQ(got[12], 0.0f) << c.name;
  }
}

}  // namespace
}  // namespace zun
