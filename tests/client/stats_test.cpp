// The run statistics and the replay check, through the stand-in engine.
#include <gtest/gtest.h>

#include "client/views/frame.hpp"
#include "sim/codec/snapshot.hpp"
#include "sim/combat/weapons.hpp"
#include "sim/gear/gear.hpp"
#include "run_view_fixture.hpp"

namespace zun {
namespace {

using standin::Value;
using Keys = std::vector<std::string>;

// Key lists are compared as whole vectors, so the order here matters as much as the names. A game
// with a world puts these first and adds its timing and network keys behind them.
const Keys kWorldKeys = {"tick", "alive", "kills", "hits_taken", "players", "hp", "max_hp", "downed", "wipes",
                         "xp", "level", "level_frac", "attr_free", "gold", "revive_here_cost",
                         "revive_entrance_cost", "ally_revive_used", "out", "safe", "can_revive_here",
                         "can_revive_entrance", "iframes", "dodging", "dodge_charges", "dodge_max", "dodge_refill",
                         "dodge_ready", "weapon", "armor_pct", "attack_every", "attack_ready", "atk_seq",
                         "atk_step", "combo", "charge", "multishot"};

// The first list is taken by value, so the shared world keys stay unchanged for the next test.
Keys joined(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class Stats : public RunViewTest {
 protected:
  Value stats(standin::ObjectPtr o) { return call(o, "stats"); }
  Value replay(standin::ObjectPtr o) { return call(o, "verify_replay"); }
};

// The list depends on the kind of game: none, solo, hosting, and a client before and after its
// world arrives. Solo and hosting report net as false, a client as true.
TEST_F(Stats, KeyListsByGame) {
  EXPECT_EQ(keys(stats(idle())), (Keys{"step_us", "avg_step_us", "net"}));
  standin::ObjectPtr s = solo_game();
  const Value d = stats(s);
  EXPECT_EQ(keys(d), joined(kWorldKeys, {"step_us", "avg_step_us", "net"}));
  EXPECT_FALSE(field(d, "net").b);
  EXPECT_EQ(field(d, "players").i, 1);
  EXPECT_EQ(field(d, "alive").i, int64_t(alive_mob_count(world(s))));
  EXPECT_EQ(field(d, "step_us").i, int64_t(horde(s).step_us));
  EXPECT_EQ(field(d, "avg_step_us").f, horde(s).avg_step_us);

  // A hosting node counts its players once, in the world keys' place.
  standin::ObjectPtr hub = hosting_node();
  ASSERT_TRUE(drive({hub}, [&] { return server_of(hub).world().players[0].present; }));
  const Value hd = stats(hub);
  EXPECT_EQ(keys(hd), joined(kWorldKeys, {"step_us", "avg_step_us", "net", "hosting", "phase", "reconnects"}));
  EXPECT_FALSE(field(hd, "net").b);
  EXPECT_TRUE(field(hd, "hosting").b);
  EXPECT_EQ(field(hd, "phase").s, "hosting");
  EXPECT_EQ(field(hd, "players").i, 1);
  EXPECT_EQ(field(hd, "reconnects").i, 0);

  // A client before its world has only the timing and network keys.
  standin::ObjectPtr client = client_node(server_of(hub).port(), 41);
  const Keys net = {"step_us", "avg_step_us", "net", "phase", "slot", "down_kbps", "up_kbps", "desyncs",
                    "hash_checks", "backlog"};
  const Value cd = stats(client);
  EXPECT_EQ(keys(cd), net);
  EXPECT_TRUE(field(cd, "net").b);
  EXPECT_EQ(field(cd, "phase").s, "connecting");
  EXPECT_EQ(field(cd, "backlog").i, 0);
  // With its world it adds the world keys in front.
  ASSERT_TRUE(drive({hub, client}, [&] { return client_of(client).world && client_of(client).world->tick > 3; }));
  const Value cw = stats(client);
  EXPECT_EQ(keys(cw), joined(kWorldKeys, {"step_us", "avg_step_us", "net", "phase", "slot", "down_kbps", "up_kbps",
                                           "desyncs", "hash_checks", "backlog"}));
  EXPECT_EQ(field(cw, "players").i, 2);
  EXPECT_EQ(field(cw, "slot").i, int64_t(client_of(client).slot));
  EXPECT_EQ(field(cw, "backlog").i, int64_t(client_of(client).backlog()));
}

// Reviving here costs 30% of the level's cost, truncated, and is possible once the xp gained
// within the level covers it. At 755199 xp that is 755199 - 718620 = 36579 against a price of
// 10974.
TEST_F(Stats, ExperienceAndReviveCosts) {
  // T(L) = 10 (L - 1) L (L + 4) / 3: T(2) = 40, T(25) = 58000, T(60) = 755200; cost(L) = L (10 L + 30).
  struct Case {
    uint32_t xp;
    int64_t level;
    float frac;
    int64_t here_cost;
    bool can_here;
  } cases[] = {
      {0, 1, 0.0f, 12, false},           // 30 % of 40
      {11, 1, 11.0f / 40.0f, 12, false},
      {12, 1, 12.0f / 40.0f, 12, true},
      {39, 1, 39.0f / 40.0f, 12, true},
      {40, 2, 0.0f, 30, false},          // cost(2) = 100
      {58000, 25, 0.0f, 2100, false},    // cost(25) = 7000
      {58000 + 2099, 25, 2099.0f / 7000.0f, 2100, false},
      {58000 + 2100, 25, 2100.0f / 7000.0f, 2100, true},
      {755199, 59, 36579.0f / 36580.0f, 10974, true},
      {755200, 60, 1.0f, 11340, false},  // cost(60) = 37800 is used at the cap
      {755200 + 11339, 60, 1.0f, 11340, false},
      {755200 + 11340, 60, 1.0f, 11340, true},
      {UINT32_MAX, 60, 1.0f, 11340, true},
  };
  standin::ObjectPtr o = solo_game();
  for (const Case& c : cases) {
    // Only xp is written and no tick runs, so the view itself must derive the level. At the cap
    // the fraction stays 1, while the xp above 755200 still decides whether the revive can be
    // paid.
    world(o).players[0].xp = c.xp;
    const Value d = stats(o);
    EXPECT_EQ(field(d, "xp").i, int64_t(c.xp));
    EXPECT_EQ(field(d, "level").i, c.level) << c.xp;
    EXPECT_EQ(field(d, "level_frac").f, double(c.frac)) << c.xp;
    EXPECT_EQ(field(d, "revive_here_cost").i, c.here_cost) << c.xp;
    EXPECT_EQ(field(d, "can_revive_here").b, c.can_here) << c.xp;
  }
}

// The cost is 10 gold a floor, with floor 0 counted as 1. For floor 500,000,000 a 32-bit product
// would wrap to 705,032,704, which the largest gold amount would cover; the true 5,000,000,000 is
// out of its reach.
TEST_F(Stats, EntranceReviveCostAndGold) {
  struct Case {
    uint32_t floor, gold;
    int64_t cost;
    bool can;
  } cases[] = {
      {0, 10, 10, true}, {0, 9, 10, false}, {1, 10, 10, true}, {7, 69, 70, false}, {7, 70, 70, true},
      {500'000'000, UINT32_MAX, 5'000'000'000, false},  // the product passes 32 bits
  };
  standin::ObjectPtr o = solo_game();
  for (const Case& c : cases) {
    world(o).floor = c.floor;
    world(o).players[0].gold = c.gold;
    const Value d = stats(o);
    EXPECT_EQ(field(d, "revive_entrance_cost").i, c.cost) << c.floor;
    EXPECT_EQ(field(d, "can_revive_entrance").b, c.can) << c.floor << " " << c.gold;
  }
}

// Division truncates and the cap comes after it: 18 armor on floor 0 gives 1800 / 26 = 69, 19
// gives 1900 / 27 = 70, and 20 gives 71, held at 70. In the last case the divisor also passes 32
// bits, and the quotient falls just short of 20.
TEST_F(Stats, ArmourPercent) {
  // min(70, armor x 100 / (armor + 2 x floor + 8)), 0 below 1.
  struct Case {
    int32_t armor;
    uint32_t floor;
    int64_t pct;
  } cases[] = {
      {-5, 0, 0}, {0, 0, 0}, {1, 0, 11}, {10, 1, 50}, {30, 11, 50}, {18, 0, 69}, {19, 0, 70}, {20, 0, 70},
      {30'000'000, 0, 70},  // armor x 100 passes 32 bits
      {INT32_MAX, UINT32_MAX, 19},
  };
  standin::ObjectPtr o = solo_game();
  for (const Case& c : cases) {
    world(o).gear[0].armor = c.armor;
    world(o).floor = c.floor;
    EXPECT_EQ(field(stats(o), "armor_pct").i, c.pct) << c.armor << " " << c.floor;
  }
}

// The refill share is 1 - timer / cooldown, but reads 1 when both charges are there, whatever the
// timer holds. Readiness follows that share only with no charge left; one charge is enough for 1.
TEST_F(Stats, DodgeRefillAndReady) {
  standin::ObjectPtr o = solo_game();
  PlayerSlot& p = world(o).players[0];
  const int32_t cooldown = player_stats(world(o), 0).dodge_refill;
  // The literals below assume a 45-tick cooldown, so another value stops the test here.
  ASSERT_EQ(cooldown, 45);
  const float partial = 1.0f - 15.0f / 45.0f;
  struct Case {
    uint8_t charges;
    double refill, ready;
  } cases[] = {{0, partial, partial}, {1, partial, 1.0}, {2, 1.0, 1.0}};
  for (const Case& c : cases) {
    p.dodge_charges = c.charges;
    p.dodge_refill = 15;
    const Value d = stats(o);
    EXPECT_EQ(field(d, "dodge_charges").i, c.charges);
    EXPECT_EQ(field(d, "dodge_max").i, 2);
    EXPECT_EQ(field(d, "dodge_refill").f, c.refill) << int(c.charges);
    EXPECT_EQ(field(d, "dodge_ready").f, c.ready) << int(c.charges);
  }
  // No charge but no time left to wait counts as ready.
  p.dodge_charges = 0;
  p.dodge_refill = 0;
  EXPECT_EQ(field(stats(o), "dodge_ready").f, 1.0);
}

// A hammer charge fills at 24 and a bow at 18, since 9 reads as half, and more than full stays at
// 1. For the sword and fists the tested non-zero charges read as 1 outright, and 0 as 0.
TEST_F(Stats, ChargeByWeapon) {
  struct Case {
    uint8_t weapon, charge;
    double value;
  } cases[] = {
      {WEAPON_HAMMER, 12, 0.5}, {WEAPON_HAMMER, 24, 1.0}, {WEAPON_HAMMER, 30, 1.0}, {WEAPON_BOW, 9, 0.5},
      {WEAPON_SWORD, 5, 1.0},   {WEAPON_FISTS, 0, 0.0},   {WEAPON_FISTS, 1, 1.0},
  };
  standin::ObjectPtr o = solo_game();
  for (const Case& c : cases) {
    equip_weapon_class(world(o), 0, c.weapon);
    world(o).players[0].charge = c.charge;
    const Value d = stats(o);
    EXPECT_EQ(field(d, "weapon").i, c.weapon);
    EXPECT_EQ(field(d, "charge").f, c.value) << int(c.weapon) << " " << int(c.charge);
  }
}

// Both guards end at the tick they name: equal to the current tick is already over, one later
// still protects.
TEST_F(Stats, GuardsAndTimers) {
  standin::ObjectPtr o = solo_game();
  World& w = world(o);
  PlayerSlot& p = w.players[0];
  p.untouchable = 0;
  p.guard_until = w.tick;
  w.revive_guard[0] = w.tick;
  Value d = stats(o);
  EXPECT_FALSE(field(d, "iframes").b);
  EXPECT_FALSE(field(d, "safe").b);
  p.guard_until = w.tick + 1;
  w.revive_guard[0] = w.tick + 1;
  d = stats(o);
  EXPECT_TRUE(field(d, "iframes").b);
  EXPECT_TRUE(field(d, "safe").b);
  // Clears the timed guard so that only the untouchable counter can account for the iframes.
  p.guard_until = 0;
  p.untouchable = 3;
  p.dodge_ticks = 2;
  p.attack_cooldown = 4;
  d = stats(o);
  EXPECT_TRUE(field(d, "iframes").b);
  EXPECT_TRUE(field(d, "dodging").b);
  EXPECT_FALSE(field(d, "attack_ready").b);
}

TEST_F(Stats, ClientPhasesAndRates) {
  standin::ObjectPtr hub = hosting_node();
  standin::ObjectPtr c = client_node(server_of(hub).port(), 42);
  const char* texts[] = {"host runs a different version", "host runs different game rules", "connecting", "syncing",
                         "running", "host full"};
  // The phase is set by hand and nothing is driven in between, so the client cannot move on by
  // itself; the array index is the enum's number.
  for (uint8_t phase = 0; phase < 6; ++phase) {
    client_of(c).phase = ClientPhase(phase);
    EXPECT_EQ(field(stats(c), "phase").s, texts[phase]);
  }
  // (bytes + 28 x packets) x 8 / 1000 / s; s is 1 without a start time and at least a millisecond.
  NetClient& n = client_of(c);
  // The first pair is sent bytes and packets, the second received: down is (1000 + 28 x 10) x 8 /
  // 1000 = 10.24 and up is (2000 + 28 x 20) x 8 / 1000 = 20.48.
  n.traffic = {2000, 20, 1000, 10};
  Value d = stats(c);
  EXPECT_DOUBLE_EQ(field(d, "down_kbps").f, 10.24);
  EXPECT_DOUBLE_EQ(field(d, "up_kbps").f, 20.48);
  // A start in the future would give a negative time; it is held at a millisecond, so 10.24
  // becomes 10240.
  horde(c).started_at = std::chrono::steady_clock::now() + std::chrono::hours(1);
  d = stats(c);
  EXPECT_DOUBLE_EQ(field(d, "down_kbps").f, 10240.0);
  n.desyncs = 2;
  n.hash_checks = 9;
  d = stats(c);
  EXPECT_EQ(field(d, "desyncs").i, 2);
  EXPECT_EQ(field(d, "hash_checks").i, 9);
}

TEST_F(Stats, ClientAttackKeysFollowThePrediction) {
  standin::ObjectPtr hub = hosting_node();
  standin::ObjectPtr c = client_node(server_of(hub).port(), 43);
  ASSERT_TRUE(drive({hub, c}, [&] { return client_of(c).world.has_value(); }));
  NetClient& n = client_of(c);
  n.predicted_player.atk_seq = 5;
  n.predicted_player.atk_step = 2;
  n.predicted_player.combo = 3;
  n.predicted_player.attack_cooldown = 1;
  // The world's copy is given a different number, so a view that read it instead of the prediction
  // would be caught.
  n.world->players[n.slot].atk_seq = 0;
  const Value d = stats(c);
  EXPECT_EQ(field(d, "atk_seq").i, 5);
  EXPECT_EQ(field(d, "atk_step").i, 2);
  EXPECT_EQ(field(d, "combo").i, 3);
  EXPECT_FALSE(field(d, "attack_ready").b);
}

// ---- the replay check ----

TEST_F(Stats, ReplayOfASoloGame) {
  EXPECT_TRUE(replay(idle()).keys.empty());
  standin::ObjectPtr o = ready_node({{"mob_count", Value::integer(60)}, {"start_depth", Value::integer(1)}});
  // Right after the start: an empty log and no base.
  Value r = replay(o);
  EXPECT_EQ(keys(r), (Keys{"live_hash", "replay_hash", "match", "ticks", "replay_ms"}));
  EXPECT_EQ(field(r, "live_hash").s.size(), 16u);
  EXPECT_EQ(field(r, "live_hash").s, field(r, "replay_hash").s);
  EXPECT_TRUE(field(r, "match").b);
  EXPECT_EQ(field(r, "ticks").i, 0);
  EXPECT_GE(field(r, "replay_ms").i, 0);

  // The inputs vary with different periods, so the log has changes to reproduce rather than one
  // repeated input.
  for (int f = 0; f < 45; ++f) {
    call(o, "set_input", {Value::vector2(f % 3 - 1.0f, 1), Value::vector2(1, 0), Value::boolean(f % 4 == 0),
                          Value::integer(f % 20 == 0 ? BTN_DODGE : 0)});
    engine.physics_process(o, 1.0 / 30);
  }
  r = replay(o);
  EXPECT_TRUE(field(r, "match").b);
  EXPECT_EQ(field(r, "ticks").i, 45);
  EXPECT_EQ(field(r, "live_hash").s, hex16(state_digest(world(o))));

  // A change outside the log without a new base: the replay no longer reaches the live world.
  world(o).players[0].gold += 5;
  // The extra gold exists only in the live world; replaying the log cannot produce it.
  r = replay(o);
  EXPECT_FALSE(field(r, "match").b);
  EXPECT_NE(field(r, "live_hash").s, field(r, "replay_hash").s);

  // A debug action that takes a new base: the replay starts from it and counts the ticks since.
  EXPECT_TRUE(call(o, "debug_objective", {Value::string("stand_stairs")}).b);
  // The new base holds the gold added above, which is why the replay can match again after the
  // mismatch, and the count restarts at 0.
  EXPECT_EQ(field(replay(o), "ticks").i, 0);
  for (int f = 0; f < 20; ++f) engine.physics_process(o, 1.0 / 30);
  r = replay(o);
  EXPECT_TRUE(field(r, "match").b);
  EXPECT_EQ(field(r, "ticks").i, 20);
}

// The four bytes are no valid base. The check reports sixteen zeros for the replay hash and no
// match, yet still gives the live hash and the tick count.
TEST_F(Stats, AReplayBaseThatDoesNotLoadNeverMatches) {
  standin::ObjectPtr o = solo_game();
  horde(o).replay_base = std::vector<uint8_t>{7, 0, 1, 2};
  const Value r = replay(o);
  EXPECT_EQ(field(r, "replay_hash").s, "0000000000000000");
  EXPECT_EQ(field(r, "live_hash").s, hex16(state_digest(world(o))));
  EXPECT_FALSE(field(r, "match").b);
  EXPECT_EQ(field(r, "ticks").i, 1);
}

// Hosting and joining nodes check differently. The host replays its own log and reports the same
// keys as a solo game, while a client relies on the digests it has compared and so reports a
// shorter list without hashes.
TEST_F(Stats, ReplayOnHostAndClient) {
  standin::ObjectPtr hub = hosting_node();
  standin::ObjectPtr c = client_node(server_of(hub).port(), 44);
  // A client that has compared no digest does not match yet.
  Value r = replay(c);
  EXPECT_EQ(keys(r), (Keys{"match", "ticks", "hash_checks"}));
  EXPECT_FALSE(field(r, "match").b);
  EXPECT_EQ(field(r, "ticks").i, 0);
  ASSERT_TRUE(drive({hub, c}, [&] { return client_of(c).hash_checks >= 2; }));
  r = replay(c);
  EXPECT_TRUE(field(r, "match").b);
  EXPECT_EQ(field(r, "ticks").i, int64_t(client_of(c).ticks_stepped));
  EXPECT_EQ(field(r, "hash_checks").i, int64_t(client_of(c).hash_checks));

  r = replay(hub);
  EXPECT_EQ(keys(r), (Keys{"live_hash", "replay_hash", "match", "ticks", "replay_ms"}));
  EXPECT_TRUE(field(r, "match").b);
  EXPECT_EQ(field(r, "live_hash").s, field(r, "replay_hash").s);
  EXPECT_EQ(field(r, "ticks").i, int64_t(server_of(hub).replay_log().size()));
  // An empty log would let the checks above pass without replaying anything.
  EXPECT_GT(field(r, "ticks").i, 0);
}

}  // namespace
}  // namespace zun
