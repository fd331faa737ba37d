// The secrets views and the debug secret tool, through the stand-in engine.
#include <gtest/gtest.h>

#include "run_view_fixture.hpp"

namespace zun {
namespace {

using standin::Value;

std::pair<float, float> xy(const Value& v) { return {v.v[0], v.v[1]}; }

class SecretViews : public RunViewTest {
 protected:
  // A solo node on the first dungeon floor with at least `n` secrets.
  standin::ObjectPtr floor_with_secrets(size_t n) {
    for (int64_t depth = 1; depth < 80; ++depth) {
      standin::ObjectPtr o = solo_game(60, depth, 5);
      if (world(o).floor_info.secrets.size() >= n) return o;
    }
    ADD_FAILURE() << "no floor with " << n << " secrets";
    return solo_game();
  }
  Value debug(standin::ObjectPtr o, const char* action) { return call(o, "debug_secret", {Value::string(action)}); }
};

TEST_F(SecretViews, HitsNeededWithOrWithoutAGame) {
  EXPECT_EQ(call(idle(), "secret_hits_needed").i, 3);
  EXPECT_EQ(call(solo_game(), "secret_hits_needed").i, 3);
}

TEST_F(SecretViews, RecordsOfTheFloor) {
  EXPECT_TRUE(call(idle(), "floor_secrets").i32.empty());
  EXPECT_TRUE(call(solo_game(), "floor_secrets").i32.empty());  // the town
  standin::ObjectPtr o = floor_with_secrets(2);
  World& w = world(o);
  const std::vector<SecretWall>& s = w.floor_info.secrets;
  w.secret_stages = {2, 0, 0, 0};
  Value v = call(o, "floor_secrets");
  ASSERT_EQ(v.type, standin::TYPE_PACKED_INT32_ARRAY);
  ASSERT_EQ(v.i32.size(), 9 * s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const std::vector<int32_t> expect = {s[i].wall_x, s[i].wall_y, s[i].dir_x, s[i].dir_y, w.secret_stages[i], 0,
                                         s[i].room_x, s[i].room_y, s[i].room_w * 256 + s[i].room_h};
    EXPECT_EQ(std::vector<int32_t>(v.i32.begin() + long(9 * i), v.i32.begin() + long(9 * i + 9)), expect) << i;
  }
  // The third hit opens it.
  EXPECT_NE(xy(debug(o, "hit")), std::make_pair(0.0f, 0.0f));
  v = call(o, "floor_secrets");
  EXPECT_EQ(v.i32[4], 3);
  EXPECT_EQ(v.i32[5], 1);
  // A room of 5 x 3 tiles.
  w.floor_info.secrets[1].room_w = 5;
  w.floor_info.secrets[1].room_h = 3;
  EXPECT_EQ(call(o, "floor_secrets").i32[17], 1283);
}

TEST_F(SecretViews, MoreThanFourRecordsIsFatal) {
  standin::ObjectPtr o = floor_with_secrets(1);
  world(o).floor_info.secrets.resize(5);
  engine.clear_errors();
  EXPECT_FALSE(engine.call(o, "floor_secrets", {}).ok());
  EXPECT_FALSE(engine.call(o, "debug_secret", {Value::string("hit")}).ok());
  EXPECT_FALSE(engine.take_errors().empty());
  world(o).floor_info.secrets.resize(4);
  EXPECT_EQ(call(o, "floor_secrets").i32.size(), 36u);
}

TEST_F(SecretViews, HitTheFirstClosedSecret) {
  standin::ObjectPtr o = solo_game(30, 2);
  World& w = world(o);
  w.floor_info.secrets = {SecretWall{12, 22, 3, 3, 10, 20, 1, 0}, SecretWall{40, 40, 3, 3, 30, 31, 0, 1}};
  w.secret_stages = {0, 0, 0, 0};
  EXPECT_EQ(xy(debug(o, "hit")), std::make_pair(168.0f, 328.0f));  // the centre of tile (10, 20)
  EXPECT_EQ(w.secret_stages[0], 1);
  EXPECT_TRUE(horde(o).replay_base.has_value());
  EXPECT_TRUE(horde(o).solo()->log.empty());
  // With the first open the second takes the hit.
  w.secret_stages[0] = 3;
  EXPECT_EQ(xy(debug(o, "hit")), std::make_pair(488.0f, 504.0f));
  EXPECT_EQ(w.secret_stages[1], 1);
  // An unknown action does nothing and keeps the base.
  engine.physics_process(o, 1.0 / 30);
  const std::vector<uint8_t> base = *horde(o).replay_base;
  for (const char* a : {"Hit", "open", ""}) {
    EXPECT_EQ(xy(debug(o, a)), std::make_pair(0.0f, 0.0f)) << a;
    EXPECT_EQ(*horde(o).replay_base, base);
    EXPECT_EQ(horde(o).solo()->log.size(), 1u);
    EXPECT_EQ(w.secret_stages[1], 1);
  }
  // With every secret open there is nothing to act on.
  w.secret_stages = {3, 3, 0, 0};
  EXPECT_EQ(xy(debug(o, "hit")), std::make_pair(0.0f, 0.0f));
  EXPECT_EQ(horde(o).solo()->log.size(), 1u);
  // A hit while player 0 is away changes no stage but still answers and takes a base.
  w.secret_stages = {0, 0, 0, 0};
  w.players[0].present = false;
  EXPECT_EQ(xy(debug(o, "hit")), std::make_pair(168.0f, 328.0f));
  EXPECT_EQ(w.secret_stages[0], 0);
  EXPECT_TRUE(horde(o).solo()->log.empty());
}

TEST_F(SecretViews, StandInFrontAndClear) {
  standin::ObjectPtr o = solo_game(80, 2);
  World& w = world(o);
  w.floor_info.secrets = {SecretWall{12, 22, 3, 3, 10, 20, 1, 0}};
  w.secret_stages = {0, 0, 0, 0};
  const int32_t sx = 34816, sy = 83968;  // two tiles back from the door: the centre of tile (8, 20)
  MobTable& m = w.mobs;
  // The objective's first target is not spared here.
  const size_t target = w.floor_info.objective.target_rows[0];
  std::vector<size_t> rows = {target};
  for (size_t i = 0; rows.size() < 5; ++i)
    if (i != target) rows.push_back(i);
  const struct {
    size_t row;
    int32_t dx, dy;
    uint8_t alive_after;
  } mobs[] = {{rows[0], 0, 0, 0},
              {rows[1], 76800, 0, 0},
              {rows[2], 0, -76801, 1},
              {rows[3], -54305, 54305, 0},
              {rows[4], 54306, 54306, 1}};
  for (const auto& c : mobs) {
    m.alive[c.row] = 1;
    m.x[c.row] = sx + c.dx;
    m.y[c.row] = sy + c.dy;
  }
  EXPECT_EQ(xy(debug(o, "stand")), std::make_pair(168.0f, 328.0f));
  EXPECT_EQ(std::make_pair(w.players[0].x, w.players[0].y), std::make_pair(sx, sy));
  EXPECT_EQ(std::make_pair(w.players[0].prev_x, w.players[0].prev_y), std::make_pair(sx, sy));
  for (const auto& c : mobs) EXPECT_EQ(m.alive[c.row], c.alive_after) << c.row;
  EXPECT_EQ(w.secret_stages[0], 0);
  EXPECT_TRUE(horde(o).replay_base.has_value());
}

TEST_F(SecretViews, DebugOnlyInASoloGame) {
  EXPECT_EQ(xy(debug(idle(), "hit")), std::make_pair(0.0f, 0.0f));
  standin::ObjectPtr hub = hosting_node();
  EXPECT_EQ(xy(debug(hub, "hit")), std::make_pair(0.0f, 0.0f));
  EXPECT_EQ(xy(debug(client_node(server_of(hub).port(), 91), "stand")), std::make_pair(0.0f, 0.0f));
}

// After a debug secret the replay starts from the new base and counts only the ticks since.
TEST_F(SecretViews, ReplayMatchesAfterTheDebugSecret) {
  for (const char* action : {"hit", "stand"}) {
    standin::ObjectPtr o = floor_with_secrets(1);
    for (int f = 0; f < 12; ++f) engine.physics_process(o, 1.0 / 30);
    ASSERT_NE(xy(debug(o, action)), std::make_pair(0.0f, 0.0f)) << action;
    for (int f = 0; f < 25; ++f) engine.physics_process(o, 1.0 / 30);
    const Value r = call(o, "verify_replay");
    EXPECT_TRUE(field(r, "match").b) << action;
    EXPECT_EQ(field(r, "ticks").i, 25) << action;
  }
  // Opening a secret changes the map the replay base has to rebuild.
  standin::ObjectPtr o = floor_with_secrets(1);
  for (int hit = 0; hit < 3; ++hit) debug(o, "hit");
  EXPECT_EQ(world(o).secret_stages[0], 3);
  for (int f = 0; f < 10; ++f) engine.physics_process(o, 1.0 / 30);
  EXPECT_TRUE(field(call(o, "verify_replay"), "match").b);
}

}  // namespace
}  // namespace zun
