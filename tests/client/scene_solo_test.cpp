// A solo game as a game's scripts drive it: input every frame, the HUD's views every drawn frame, and at
// the end the replay check.
#include <gtest/gtest.h>

#include "standin_fixture.hpp"

namespace zun {
namespace {

using standin::Value;

#if defined(__SANITIZE_ADDRESS__)
constexpr int kFrames = 600;  // the same checks, fewer frames under the sanitizers
#else
constexpr int kFrames = 3000;
#endif

TEST_F(LinkedEngine, ASoloRunWithTheHudEveryFrame) {
  standin::ObjectPtr o = ready_node({{"mob_count", Value::integer(800)}, {"seed", Value::integer(31)},
                            {"start_depth", Value::integer(1)}});
  const std::vector<Value> no_args;
  const standin::MultiMeshState* mesh = engine.multimesh(engine.node_multimesh(o));
  ASSERT_NE(mesh, nullptr);
  int events = 0;
  for (int f = 0; f < kFrames; ++f) {
    const float t = float(f) / 30.0f;
    // The dodge test comes first, so frame 0, a multiple of both 97 and 151, presses dodge; frames
    // 151 and 302 press the skill.
    const int64_t presses = f % 97 == 0 ? BTN_DODGE : f % 151 == 0 ? BTN_SKILL_1 : 0;
    // Horizontal movement flips every 120 frames and vertical every 60, so all four diagonals come
    // up. The aim's second component climbs from 0 towards 1 over 30 frames, and the boolean is
    // true for 6 frames in 8.
    call(o, "set_input", {Value::vector2(f % 240 < 120 ? 1.0f : -1.0f, (f / 60) % 2 ? 0.6f : -0.6f),
                          Value::vector2(1.0f, t - float(int(t))), Value::boolean(f % 8 < 6), Value::integer(presses)});
    // One physics step a frame is what lets the final tick count equal kFrames; a second step here
    // would break that check.
    engine.physics_process(o, 1.0 / 30);
    engine.set_interpolation_fraction(double(f % 4) / 4.0);
    engine.process(o, 1.0 / 60);
    for (const char* view : {"stats", "party", "bolts", "floor_info", "mob_marks", "boss_info", "party_status"})
      call(o, view, no_args);
    call(o, "effects", {Value::integer(30)});
    call(o, "threat", {Value::real(220.0)});
    events += int(call(o, "take_events").items.size());
    const World& w = *horde(o).current_world();
    // Both the engine's copy and the node's own buffer need 16 values for each row of the mob
    // table.
    ASSERT_EQ(mesh->buffer.size(), w.mobs.x.size() * 16) << "frame " << f;
    ASSERT_EQ(horde(o).instance_buffer.size(), int64_t(w.mobs.x.size() * 16));
  }
  EXPECT_TRUE(engine.take_errors().empty());
  const Value replay = call(o, "verify_replay");
  ASSERT_NE(replay.find("match"), nullptr);
  EXPECT_TRUE(replay.find("match")->b);
  EXPECT_EQ(replay.find("ticks")->i, kFrames);
  (void)events;
}

}  // namespace
}  // namespace zun
