// Characters handed in, taken out and described, in solo, hosted and joined games.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "sim/character/blob.hpp"
#include "sim/character/saved.hpp"
#include "sim/codec/digest.hpp"
#include "sim/gear/gear.hpp"
#include "sim/stats/levels.hpp"
#include "sim/tick/tick.hpp"
#include "sim/world/world.hpp"
#include "standin_fixture.hpp"

namespace zun {
namespace {

using standin::Value;
using namespace std::chrono_literals;

// Builds characters in a scratch world, saves them with `character_blob`, hands the bytes to a
// Horde through `bring_character` and reads them back through `character_ready`,
// `export_character` and `character_summary`. A hand-in takes effect when the player joins, so the
// order is bring, run a frame, then check; a connected client uploads the bytes first. A later
// hand-in does not replace a character that has joined. The summary tests need no game: they shape
// a world or damage its bytes and describe the result. Gold often serves as the mark that tells
// one character from another.
SimConfig small_config() {
  SimConfig c;
  c.obstacles = 40;
  c.mob_count = 10;
  c.seed = 3;
  c.width_px = c.height_px = 2048;
  return c;
}

// A world whose slot 0 has joined as a new character, to be shaped and saved.
World maker() {
  World w = create(small_config());
  TickInput join{};
  join.presence = 1;
  // The join is handled inside a step, so the slot holds a character to shape only after this
  // call.
  step(w, join);
  return w;
}

// The amount of gold identifies the character later: a test that finds this number in a game knows
// which hand-in arrived there.
std::vector<uint8_t> blob_with_gold(uint32_t gold) {
  World w = maker();
  w.players[0].gold = gold;
  return character_blob(w, 0);
}

// Gives each test its own user data folder with a known `net_token`, and wraps the Horde calls the
// tests share. `solo` and `hosting` return nodes that have run no frame, so the local player has
// not joined and a hand-in can still be used.
class Character : public LinkedEngine {
 protected:
  void SetUp() override {
    LinkedEngine::SetUp();
    // The process id and the test name keep tests that run at the same time out of each other's
    // folder.
    dir_ = std::filesystem::temp_directory_path() /
           ("zun_character_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    // The temporary stream closes at the end of this statement, so the token is on disk before the
    // engine learns of the folder. The client token test computes with this value, 0xa0.
    std::ofstream(dir_ / "net_token") << "00000000000000a0\n";
    engine.set_user_data_dir(dir_.string());
  }
  void TearDown() override {
    // The engine is taken down first, so the folder outlasts whatever may still use it.
    LinkedEngine::TearDown();
    std::filesystem::remove_all(dir_);
  }
  void bring(standin::ObjectPtr o, const std::vector<uint8_t>& bytes, const std::string& id = "") {
    call(o, "bring_character", {Value::packed_bytes(bytes), Value::string(id)});
  }
  bool ready(standin::ObjectPtr o) { return call(o, "character_ready").b; }
  std::vector<uint8_t> exported(standin::ObjectPtr o) { return call(o, "export_character").bytes; }
  Value summary(const std::vector<uint8_t>& bytes) {
    standin::CallResult r = engine.call_static("Horde", "character_summary", {Value::packed_bytes(bytes)});
    EXPECT_TRUE(r.ok());
    return r.value;
  }
  // One frame lasts 1/30 s. In a solo or hosted game a single one is enough for the join and the
  // hand-in to happen.
  void frame(standin::ObjectPtr o) { engine.physics_process(o, 1.0 / 30); }
  standin::ObjectPtr solo() { return ready_node({{"mob_count", Value::integer(10)}}); }
  // A node hosting on loopback with its own player in a reserved slot; no frame run yet.
  standin::ObjectPtr hosting() {
    standin::ObjectPtr o = solo();
    // Port 0 lets the system pick a free port, so tests do not collide on a fixed one.
    std::optional<NetServer> server = NetServer::bind("127.0.0.1:0", small_config(), nullptr);
    EXPECT_TRUE(server);
    auto owned = std::make_unique<NetServer>(std::move(*server));
    // The slot is reserved before the server moves into the game, because the game needs both.
    // Assigning the HostGame then replaces the solo game the node started with.
    const uint64_t slot = owned->reserve_local_slot();
    horde(o).game = HostGame{std::move(owned), slot};
    return o;
  }
  std::filesystem::path dir_;
};

TEST_F(Character, WithoutAGame) {
  standin::ObjectPtr o = new_node();
  bring(o, blob_with_gold(5));
  // Without a game the hand-in is dropped at once; it is not kept for a game started later.
  EXPECT_FALSE(horde(o).pending_character.has_value());
  EXPECT_FALSE(ready(o));
  // The type is checked apart from the emptiness: a caller gets an empty byte array here, not a
  // null.
  EXPECT_EQ(call(o, "export_character").type, standin::TYPE_PACKED_BYTE_ARRAY);
  EXPECT_TRUE(exported(o).empty());
  // A variant call with one argument fails before the body runs.
  engine.clear_errors();
  EXPECT_FALSE(engine.call(o, "bring_character", {Value::packed_bytes({1})}).ok());
  EXPECT_EQ(engine.take_errors().size(), 1u);
}

TEST_F(Character, SoloHandInBeforeTheFirstFrame) {
  const std::vector<uint8_t> blob = blob_with_gold(1234);
  standin::ObjectPtr o = solo();
  bring(o, blob);
  // Ready stays false while a hand-in is waiting, and nothing can be exported, since the player
  // joins in the first frame.
  EXPECT_FALSE(ready(o));  // still pending
  EXPECT_TRUE(exported(o).empty());
  frame(o);
  EXPECT_TRUE(ready(o));
  EXPECT_EQ(horde(o).solo()->world->players[0].gold, 1234u);
  const std::vector<uint8_t> out = exported(o);
  ASSERT_FALSE(out.empty());
  // The summaries are compared and not the raw bytes, so the check is about what the character
  // holds.
  EXPECT_EQ(summary(out), summary(blob));
}

TEST_F(Character, SoloHandInAfterTheJoinIsDropped) {
  standin::ObjectPtr o = solo();
  bring(o, blob_with_gold(1234));
  frame(o);
  bring(o, blob_with_gold(99));
  // The late hand-in makes the node unready although its player is in the world. The next frame
  // discards it, which turns ready true again with the first character's 1234 gold untouched.
  EXPECT_FALSE(ready(o));
  frame(o);
  EXPECT_TRUE(ready(o));
  EXPECT_EQ(horde(o).solo()->world->players[0].gold, 1234u);
  EXPECT_EQ(summary(exported(o)).find("gold")->i, 1234);
}

TEST_F(Character, SoloEmptyBytesClearAPendingHandIn) {
  standin::ObjectPtr o = solo();
  bring(o, blob_with_gold(1234));
  // Empty bytes withdraw the waiting hand-in, so the join in the next frame makes a new character
  // with 0 gold.
  bring(o, {});
  EXPECT_FALSE(horde(o).pending_character.has_value());
  EXPECT_TRUE(ready(o) == false);  // nobody has joined yet
  frame(o);
  EXPECT_TRUE(ready(o));
  EXPECT_EQ(horde(o).solo()->world->players[0].gold, 0u);
}

TEST_F(Character, HostingHandInBeforeAndAfterTheJoin) {
  standin::ObjectPtr o = hosting();
  EXPECT_FALSE(ready(o));
  EXPECT_TRUE(exported(o).empty());
  bring(o, blob_with_gold(700));
  frame(o);
  // The slot was handed out by the reservation, so it is asked for and not taken to be 0.
  const size_t slot = horde(o).checked_local_slot();
  EXPECT_TRUE(ready(o));
  EXPECT_EQ(horde(o).current_world()->players[slot].gold, 700u);
  EXPECT_EQ(summary(exported(o)).find("gold")->i, 700);
  bring(o, blob_with_gold(5));
  frame(o);
  EXPECT_TRUE(ready(o));
  // The 5 gold hand-in came after the join, so the 700 gold character stays, as in a solo game.
  EXPECT_EQ(horde(o).current_world()->players[slot].gold, 700u);
}

TEST_F(Character, HostingEmptyBytesClearTheSlotsBlob) {
  standin::ObjectPtr o = hosting();
  bring(o, blob_with_gold(700));
  bring(o, {});
  frame(o);
  EXPECT_TRUE(ready(o));
  EXPECT_EQ(horde(o).current_world()->players[horde(o).checked_local_slot()].gold, 0u);
}

// The token a hand-in gives is derived from the token in the net_token file (0xa0 here), so the same id
// gives the same token however often it is handed in.
TEST_F(Character, ClientTokenFromTheIdWhileConnecting) {
  NetServer server = *NetServer::bind("127.0.0.1:0", small_config(), nullptr);
  standin::ObjectPtr o =
      ready_node({{"connect_to", Value::string("127.0.0.1:" + std::to_string(server.port()))}});
  NetClient* c = horde(o).client();
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->net_token, 0xa0u);
  // The token may change only in this phase, so the checks down to the first `run_until` depend on
  // no frame being run.
  ASSERT_EQ(c->phase, ClientPhase::Connecting);
  auto expected = [](std::string_view id) {
    const uint64_t h = word_hash64({reinterpret_cast<const uint8_t*>(id.data()), id.size()});
    // The product wraps at 64 bits, is mixed with the token from the file, and then gets its
    // lowest bit set. A derived token is therefore odd and can never be 0, the value that stands
    // for no token.
    return (h * 0x9E3779B97F4A7C15ull ^ 0xa0u) | 1;
  };
  const std::vector<uint8_t> blob = blob_with_gold(321);
  bring(o, blob, "alpha");
  const uint64_t alpha = c->net_token;
  EXPECT_EQ(alpha, expected("alpha"));
  bring(o, blob, "alpha");
  // The result stays equal because the derivation starts from the file's token. Starting from the
  // current `net_token` would give a new value on the second hand-in.
  EXPECT_EQ(c->net_token, alpha);
  bring(o, blob, "beta");
  const uint64_t beta = c->net_token;
  EXPECT_EQ(beta, expected("beta"));
  EXPECT_NE(alpha, beta);
  EXPECT_EQ(alpha & 1, 1u);
  EXPECT_EQ(beta & 1, 1u);
  bring(o, blob, "");
  EXPECT_EQ(c->net_token, expected(""));
  // The bytes wait in the client until they can be uploaded, so neither ready nor export reports a
  // character yet.
  EXPECT_EQ(c->upload_blob, blob);
  EXPECT_FALSE(ready(o));
  EXPECT_TRUE(exported(o).empty());

  // Joining: after the welcome a hand-in no longer changes the token.
  bring(o, blob, "alpha");
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  // Client and server share this thread, so each turn has to run both: the frame drives the client
  // and `tick` drives the server. The short sleep gives the loopback packets time to arrive. Both
  // waits share one 20 s deadline, and the ASSERT after each one reports a timeout.
  auto run_until = [&](auto done) {
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      frame(o);
      server.tick(Clock::now());
      std::this_thread::sleep_for(1ms);
    }
  };
  run_until([&] { return c->phase != ClientPhase::Connecting; });
  ASSERT_NE(c->phase, ClientPhase::Connecting);
  bring(o, blob, "gamma");
  // The welcome has tied the connection to the token, so the id "gamma" has no effect on it.
  EXPECT_EQ(c->net_token, alpha);
  run_until([&] { return ready(o); });
  ASSERT_TRUE(ready(o));
  EXPECT_TRUE(c->upload_done);
  EXPECT_EQ(summary(exported(o)).find("gold")->i, 321);
  // Once accepted, the world's slot decides: gone from the world, not ready.
  c->world->players[c->slot].present = false;
  // No frame runs after the slot is cleared, so the answer comes from the edited world and not
  // from a fresh update by the server.
  EXPECT_FALSE(ready(o));
  EXPECT_TRUE(exported(o).empty());
}

TEST_F(Character, ClientWithoutATokenKeepsIt) {
  NetServer server = *NetServer::bind("127.0.0.1:0", small_config(), nullptr);
  standin::ObjectPtr o =
      ready_node({{"connect_to", Value::string("127.0.0.1:" + std::to_string(server.port()))}});
  NetClient* c = horde(o).client();
  ASSERT_NE(c, nullptr);
  // With 0 there is no token to derive from, and an id must not create one.
  c->net_token = 0;
  bring(o, blob_with_gold(1), "alpha");
  EXPECT_EQ(c->net_token, 0u);
  bring(o, {}, "alpha");
  // Empty bytes clear the stored upload, just as they clear a pending hand-in in a solo game.
  EXPECT_TRUE(c->upload_blob.empty());
}

// ---- summaries ----

TEST_F(Character, SummaryOfBytesThatDoNotDecode) {
  // No bytes, a start that breaks off after six bytes, and a long run of zeros: each must be
  // refused by the decoder without raising an engine error.
  for (const std::vector<uint8_t>& junk :
       {std::vector<uint8_t>{}, std::vector<uint8_t>{'Z', 'U', 'N', 'C', 1, 0}, std::vector<uint8_t>(40000, 0)}) {
    const Value d = summary(junk);
    // `valid` is the sole key of a refused character, so a reader must test it before asking for
    // the others.
    EXPECT_EQ(keys_of(d), std::vector<std::string>{"valid"});
    EXPECT_FALSE(d.find("valid")->b);
    EXPECT_TRUE(engine.take_errors().empty()) << junk.size();  // empty bytes included
  }
}

TEST_F(Character, SummaryKeysAndCounts) {
  World w = maker();
  w.players[0].xp = 60000;  // level 25 begins at 58000 and costs 25 x 280 = 7000
  w.players[0].gold = 77;
  w.players[0].kills = 12;
  w.deepest[0] = 40;
  w.relic_boss_floor[0] = 30;
  w.classes[0].floors = 9;
  w.heirs[0] = HeirPerks{40, 1, 1, {1, 0, 0, 0, 0}};
  PlayerLoot& pl = w.loot.of(0);
  for (int i = 0; i < 2; ++i) pl.bag.push_back(Item::make(10 + i, 5, kRarityMagic, 0));
  for (int i = 0; i < 3; ++i) pl.stash.push_back(Item::make(20 + i, 5, kRarityMagic, 0));
  pl.equipment[kEquipWeapon] = Item::make(30, 5, kRarityMagic, 0);
  pl.equipment[kEquipRing] = Item::make(31, 5, kRarityMagic, 0);
  GlyphBoard& g = w.glyph_boards[0];
  // Counted before saving, because a new character may already own glyphs and the test should not
  // depend on how many.
  const size_t glyphs = g.bag.size() + g.placed.size();
  const Value d = summary(character_blob(w, 0));
  EXPECT_EQ(keys_of(d), (std::vector<std::string>{"valid", "flags", "version", "level", "xp", "progress", "gold",
                                                  "kills", "deepest", "floors", "items", "glyphs", "pet_stage", "pet",
                                                  "lost", "gen", "can_retire"}));
  EXPECT_TRUE(d.find("valid")->b);
  EXPECT_EQ(d.find("flags")->i, 0);
  EXPECT_EQ(d.find("version")->i, 1);
  EXPECT_EQ(d.find("level")->i, 25);
  EXPECT_EQ(d.find("xp")->i, 60000);
  // Progress is the share of the current level: 60000 - 58000 = 2000 of the 7000 the level costs.
  EXPECT_EQ(d.find("progress")->f, 2000.0 / 7000.0);
  EXPECT_EQ(d.find("gold")->i, 77);
  EXPECT_EQ(d.find("kills")->i, 12);
  EXPECT_EQ(d.find("deepest")->i, 40);
  EXPECT_EQ(d.find("floors")->i, 9);
  // Bag, stash and worn items count together: 2 + 3 + 2 = 7.
  EXPECT_EQ(d.find("items")->i, 7);
  EXPECT_EQ(d.find("glyphs")->i, int64_t(glyphs));
  EXPECT_EQ(d.find("lost")->i, 0);
  EXPECT_EQ(d.find("gen")->i, 1);
  EXPECT_TRUE(d.find("can_retire")->b);
}

TEST_F(Character, ProgressAtTheLevelCap) {
  const uint32_t t60 = xp_threshold(60);
  ASSERT_EQ(t60, 755200u);  // 10 x 59 x 60 x 64 / 3
  // Below the cap, progress is a fraction of the level's cost: one point short of level 60 is
  // 36579 / 36580. At level 60 there is no next level and the surplus is reported undivided, so 5
  // points over gives 5.0. A reader must not take the value to stay below 1.
  struct Case {
    uint32_t xp;
    int64_t level;
    double progress;
  } cases[] = {{t60, 60, 0.0}, {t60 + 5, 60, 5.0}, {t60 - 1, 59, double(59 * 620 - 1) / (59 * 620)},
               {0, 1, 0.0}, {39, 1, 39.0 / 40.0}, {40, 2, 0.0}, {UINT32_MAX, 60, double(UINT32_MAX - t60)}};
  for (const Case& c : cases) {
    World w = maker();
    w.players[0].xp = c.xp;
    const Value d = summary(character_blob(w, 0));
    EXPECT_EQ(d.find("level")->i, c.level) << c.xp;
    EXPECT_EQ(d.find("progress")->f, c.progress) << c.xp;
  }
}

TEST_F(Character, SummaryOfADamagedCharacter) {
  World w = maker();
  w.deepest[0] = 30;
  w.relic_boss_floor[0] = 30;
  std::vector<uint8_t> blob = character_blob(w, 0);
  EXPECT_TRUE(summary(blob).find("can_retire")->b);
  // Flipping one bit in the last byte breaks the seal but leaves the content readable. The
  // character is still valid, carries flag 8 and may no longer retire.
  blob.back() ^= 0x40;  // the seal
  const Value d = summary(blob);
  EXPECT_TRUE(d.find("valid")->b);
  EXPECT_EQ(d.find("flags")->i & 8, 8);
  EXPECT_FALSE(d.find("can_retire")->b);
  // Attribute points are cleared by the repair: bit 4, with the unsealed bit.
  w.classes[0].attrs[0] = 3;
  std::vector<uint8_t> repaired = character_blob(w, 0);
  EXPECT_EQ(summary(repaired).find("flags")->i, 4);
  repaired.back() ^= 1;
  // The flags add up: 4 for the repaired points and 8 for the broken seal.
  EXPECT_EQ(summary(repaired).find("flags")->i, 12);
  // A pet section that fails to decode is lost, and a lost section forbids retiring.
  w.pets[0].exists = true;
  std::vector<uint8_t> lost = character_blob(w, 0);
  // Walks the sections after the blob header. Each begins with a tag byte and a 4-byte length,
  // lowest byte first, and the body follows. If the pet tag were absent, `at` would throw at the
  // end of the bytes instead of reading past them.
  size_t pos = kBlobHeaderBytes;
  while (lost.at(pos) != TAG_PET)
    pos += kSectionHeaderBytes + (uint32_t(lost[pos + 1]) | uint32_t(lost[pos + 2]) << 8 |
                                  uint32_t(lost[pos + 3]) << 16 | uint32_t(lost[pos + 4]) << 24);
  lost.at(pos + kSectionHeaderBytes + 1) = 9;  // the stage byte after the presence byte: above 3
  const Value l = summary(lost);
  // The damage costs the pet section alone: the rest still decodes, and `lost` records which
  // section was dropped.
  EXPECT_EQ(l.find("lost")->i, 8);
  EXPECT_FALSE(l.find("can_retire")->b);
}

TEST_F(Character, PetNames) {
  struct Case {
    bool has;
    uint8_t stage, line;
    int64_t shown_stage;
    const char* name;
  } cases[] = {
      {true, 0, 0, 0, "Gate Egg"},    {true, 1, 4, 1, "Flitling"},    {true, 2, 0, 2, "Grumplet"},
      {true, 2, 1, 2, "Embercub"},    {true, 2, 2, 2, "Skyquill"},    {true, 2, 3, 2, "Glimmote"},
      {true, 2, 4, 2, "Grumplet"},    {true, 3, 1, 3, "Cindermaw"},   {true, 3, 2, 3, "Galewing"},
      {true, 3, 3, 3, "Starweaver"},  {true, 3, 4, 3, "Sulkhorn"},    {true, 3, 0, 3, "Sulkhorn"},
      {false, 3, 2, 0, "Gate Egg"},
  };
  for (const Case& c : cases) {
    World w = maker();
    w.pets[0].exists = c.has;
    w.pets[0].stage = c.stage;
    w.pets[0].line = c.line;
    const Value d = summary(character_blob(w, 0));
    EXPECT_EQ(d.find("pet_stage")->i, c.shown_stage) << int(c.stage) << "/" << int(c.line);
    EXPECT_EQ(d.find("pet")->s, c.name) << int(c.stage) << "/" << int(c.line);
  }
}

// Worn items above the character's fame rank move to a nearly full stash and then to the bag when it is
// read back; exporting and importing again loses nothing.
TEST_F(Character, ExportAndImportLoseNoItems) {
  World w = maker();
  w.fame[0] = 0;
  w.deepest[0] = 60;
  PlayerLoot& pl = w.loot.of(0);
  // The starting loot is thrown away so that the count is exact: 3 worn, 59 in the stash and 11 in
  // the bag make 73.
  pl = PlayerLoot{};
  for (uint8_t row : {5, 6, 7}) {  // Legendary head, chest and hands: wear rank 4
    Item it = Item::make(row, 20, kRarityLegendary, 0);
    it.forced_base = uint8_t(row + 1);
    pl.equipment[equip_index(it)] = it;
  }
  for (int i = 0; i < 59; ++i) pl.stash.push_back(Item::make(100 + i, 20, kRarityMagic, 0));
  for (int i = 0; i < 11; ++i) pl.bag.push_back(Item::make(200 + i, 20, kRarityMagic, 0));
  const std::vector<uint8_t> saved = character_blob(w, 0);
  ASSERT_EQ(summary(saved).find("items")->i, 73);

  standin::ObjectPtr o = solo();
  bring(o, saved);
  frame(o);
  ASSERT_TRUE(ready(o));
  const PlayerLoot& now = horde(o).solo()->world->loot.of(0);
  // Of the three items that may not be worn, one fills the stash to 60, one fills the bag to 12
  // and the third finds no room: 60 + 12 + 1 = 73.
  EXPECT_EQ(now.stash.size(), 60u);
  EXPECT_EQ(now.bag.size(), 12u);
  size_t worn = 0;
  for (const std::optional<Item>& place : now.equipment) worn += place ? 1 : 0;
  EXPECT_EQ(worn, 1u);  // no room left for the last one: it stays worn
  const std::vector<uint8_t> again = exported(o);
  // Decoding the export directly shows what the summary alone would not: no section was lost, and
  // the repair on reading left no status bit in the newly saved bytes.
  const std::optional<SavedCharacter> c = SavedCharacter::decode(again);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->lost, 0);
  EXPECT_EQ(c->status, 0);
  EXPECT_EQ(c->item_count(), 73u);
  // The second import starts with a full stash and a full bag, so the item still worn has nowhere
  // to go and must again be kept.
  standin::ObjectPtr second = solo();
  bring(second, again);
  frame(second);
  EXPECT_EQ(summary(exported(second)).find("items")->i, 73);
  EXPECT_EQ(summary(exported(second)).find("lost")->i, 0);
}

}  // namespace
}  // namespace zun
