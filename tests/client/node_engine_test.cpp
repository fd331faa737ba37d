// The node through the stand-in engine: game start, the multimesh, failed starts, the client's leave and the
// hosting node's own character.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "client/events.hpp"
#include "client/net_token.hpp"
#include "host/trial/host_process.hpp"
#include "net/packets.hpp"
#include "net/udp.hpp"
#include "sim/character/blob.hpp"
#include "sim/codec/snapshot.hpp"
#include "sim/tick/tick.hpp"
#include "standin_fixture.hpp"

namespace zun {
namespace {

using standin::Value;

// Ports are asked for at run time, so tests do not depend on a fixed number being unused on the
// machine.
uint16_t free_port() { return trial::free_udp_port(); }

using NodeEngine = UserDirEngine;

TEST_F(NodeEngine, ReadyBuildsTheMonsterMeshAndFitsIt) {
  standin::ObjectPtr o = ready_node({{"mob_count", Value::integer(40)}, {"mob_size_px", Value::real(10.0)}});
  ASSERT_TRUE(horde(o).is_solo());
  standin::ObjectPtr mm = engine.node_multimesh(o);
  ASSERT_NE(mm, nullptr);
  const standin::MultiMeshState* st = engine.multimesh(mm);
  ASSERT_NE(st, nullptr);
  EXPECT_EQ(st->transform_format, 0);
  EXPECT_TRUE(st->use_colors);
  EXPECT_TRUE(st->use_custom_data);
  // Eight floats of 2D transform, four of colour and four of custom data.
  EXPECT_EQ(st->stride(), 16);
  EXPECT_EQ(st->instance_count, 40);
  // Origin first, then size: 2176 is 2048 + 2 x 64, a margin of 64 on each side of the 2048 px
  // world.
  EXPECT_EQ(st->custom_aabb, (std::array<float, 6>{-64, -64, -1, 2176, 2176, 2}));
  ASSERT_NE(st->mesh, nullptr);
  // Both sides come from mob_size_px, the height with its sign turned.
  EXPECT_EQ(engine.plane_mesh_size(st->mesh), (std::array<float, 2>{10, -10}));
  EXPECT_EQ(engine.plane_mesh_orientation(st->mesh), 2);  // facing the 2D view
  // The same count again: not one engine call.
  engine.reset_counts();
  horde(o).resize_mob_instances(40);
  EXPECT_EQ(engine.engine_calls(), 0u);
  // Each drawn frame hands over 16 floats per mob slot.
  engine.physics_process(o, 1.0 / 30);
  engine.process(o, 1.0 / 60);
  EXPECT_EQ(st->buffer.size(), 40u * 16);
  // One drawn frame makes one buffer upload; the physics frame before it makes none.
  EXPECT_EQ(st->buffer_sets, 1u);
  engine.destroy(o);
}

// The node's monster mesh is two engine resources held by counted references: the node holds the
// multimesh, the multimesh the plane. Frames borrow them without keeping a count; a new mesh replaces the
// old one, which goes; freeing the node frees both.
TEST_F(NodeEngine, TheMeshResourcesGoWithTheirLastReference) {
  // Counted first, so the later sums hold whatever objects the engine already had.
  const size_t before = engine.live_objects();
  standin::ObjectPtr o = ready_node({{"mob_count", Value::integer(10)}});
  standin::ObjectPtr mm = engine.node_multimesh(o);
  ASSERT_NE(mm, nullptr);
  standin::ObjectPtr plane = engine.multimesh(mm)->mesh;
  ASSERT_NE(plane, nullptr);
  // Several frames, because a reference kept by each frame would show as a count above 1 below.
  for (int f = 0; f < 3; ++f) {
    engine.physics_process(o, 1.0 / 30);
    engine.process(o, 1.0 / 60);
  }
  EXPECT_EQ(engine.reference_count(mm), 1);     // the node's
  EXPECT_EQ(engine.reference_count(plane), 1);  // the multimesh's
  for (standin::ObjectPtr x : {o, mm, plane}) EXPECT_TRUE(engine.postinitialized(x));
  // The node, its multimesh and the plane.
  EXPECT_EQ(engine.live_objects(), before + 3);

  engine.ready(o);  // a second start makes the mesh anew
  // Both old resources must be gone as soon as the start returns, since the node held the last
  // reference to the multimesh and that held the last one to the plane.
  EXPECT_FALSE(engine.alive(mm));
  EXPECT_FALSE(engine.alive(plane));
  standin::ObjectPtr mm2 = engine.node_multimesh(o);
  standin::ObjectPtr plane2 = engine.multimesh(mm2)->mesh;
  EXPECT_EQ(engine.reference_count(mm2), 1);
  EXPECT_EQ(engine.live_objects(), before + 3);

  engine.destroy(o);
  EXPECT_FALSE(engine.alive(mm2));
  EXPECT_FALSE(engine.alive(plane2));
  EXPECT_EQ(engine.live_objects(), before);
  EXPECT_TRUE(engine.errors().empty());
}

// The order of choice is host_port, then connect_to, then solo. The first node sets both network
// options and must host.
TEST_F(NodeEngine, ModeChoice) {
  const uint16_t port = free_port();
  standin::ObjectPtr host = ready_node({{"host_port", Value::integer(port)},
                               {"connect_to", Value::string("127.0.0.1:1")},
                               {"arena", Value::boolean(true)},
                               {"start_depth", Value::integer(7)},
                               {"mob_count", Value::integer(30)}});
  ASSERT_NE(horde(host).host(), nullptr);
  const World* hw = horde(host).current_world();
  // Hosting ignores arena and keeps start_depth. The solo node below, given the same two settings,
  // does the reverse: open field, depth 0.
  EXPECT_EQ(hw->config.open_field, 0);
  EXPECT_EQ(hw->config.start_depth, 7u);
  EXPECT_EQ(horde(host).local_slot(), 0u);
  EXPECT_EQ(horde(host).instance_count, 30u);

  standin::ObjectPtr client = ready_node({{"connect_to", Value::string("127.0.0.1:" + std::to_string(port))}});
  ASSERT_NE(horde(client).client(), nullptr);
  EXPECT_EQ(horde(client).current_world(), nullptr);  // no snapshot yet
  // The host is not stepped in this test, so the client has no world yet. Its frame must still
  // run, with no instances to draw.
  engine.physics_process(client, 1.0 / 30);
  EXPECT_EQ(horde(client).instance_count, 0u);
  EXPECT_EQ(horde(client).last_pressure.count, 0);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "net_token"));  // the token was made before connecting

  standin::ObjectPtr solo = ready_node({{"arena", Value::boolean(true)}, {"start_depth", Value::integer(7)}});
  ASSERT_TRUE(horde(solo).is_solo());
  EXPECT_EQ(horde(solo).current_world()->config.open_field, 1);
  EXPECT_EQ(horde(solo).current_world()->config.start_depth, 0u);
  for (standin::ObjectPtr o : {host, client, solo}) engine.destroy(o);
}

// The first node holds the port until the end of the test, so the second cannot bind it.
TEST_F(NodeEngine, AFailedBindLeavesNoGame) {
  const uint16_t port = free_port();
  standin::ObjectPtr first = ready_node({{"host_port", Value::integer(port)}});
  ASSERT_NE(horde(first).host(), nullptr);
  engine.clear_errors();
  standin::ObjectPtr second = ready_node({{"host_port", Value::integer(port)}});
  EXPECT_TRUE(std::holds_alternative<std::monostate>(horde(second).game));
  std::vector<standin::ErrorLine> e = engine.take_errors();
  ASSERT_EQ(e.size(), 1u);
  // Only the start of the message is compared, as the rest is the reason given for the failure.
  EXPECT_EQ(e[0].message.rfind("host on udp " + std::to_string(port) + ": ", 0), 0u) << e[0].message;
  // Without a game, script calls still answer with empty values, and frames do nothing harmful.
  EXPECT_EQ(call(second, "party").items.size(), 0u);
  EXPECT_FALSE(call(second, "character_ready").b);
  engine.physics_process(second, 1.0 / 30);
  engine.process(second, 1.0 / 60);
  engine.destroy(first);
  engine.destroy(second);
}

TEST_F(NodeEngine, AFailedConnectLeavesNoGameButATokenFile) {
  engine.clear_errors();
  // The spaces make this a name that cannot be resolved, so the connection fails without a packet
  // being sent.
  standin::ObjectPtr o = ready_node({{"connect_to", Value::string("no such host name:1")}});
  EXPECT_TRUE(std::holds_alternative<std::monostate>(horde(o).game));
  std::vector<standin::ErrorLine> e = engine.take_errors();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].message.rfind("connect no such host name:1: ", 0), 0u) << e[0].message;
  // The token is made before the address is tried, so the file is there although the connection
  // failed.
  EXPECT_TRUE(std::filesystem::exists(dir_ / "net_token"));
  engine.destroy(o);
}

// A token that cannot be read, or no user data directory at all: the client takes the made token and still
// joins the host.
TEST_F(NodeEngine, AClientWithoutAReadableTokenJoinsWithTheMadeOne) {
  const struct Case {
    const char* what;
    // Puts the directory into the state the case describes and returns the text the engine will
    // report as its user data directory.
    std::function<std::string(const std::filesystem::path&)> user_dir;
  } cases[] = {
      {"net_token is a directory",
       [](const std::filesystem::path& dir) {
         std::filesystem::create_directories(dir / "net_token");
         return dir.string();
       }},
      {"no user data directory", [](const std::filesystem::path&) { return std::string(); }},
      {"the user data directory is a plain file",
       [](const std::filesystem::path& dir) {
         std::filesystem::create_directories(dir);
         std::ofstream(dir / "plain") << "00000000000000ab";
         return (dir / "plain").string();
       }},
  };
  for (const Case& c : cases) {
    // Must come before the client starts, because its token is read during `_ready`.
    engine.set_user_data_dir(c.user_dir(dir_));
    standin::ObjectPtr host =
        ready_node({{"host_port", Value::integer(free_port())}, {"mob_count", Value::integer(5)}});
    ASSERT_NE(horde(host).host(), nullptr) << c.what;
    const uint16_t port = horde(host).host()->server->port();
    engine.clear_errors();
    standin::ObjectPtr o = ready_node({{"connect_to", Value::string("127.0.0.1:" + std::to_string(port))}});
    EXPECT_TRUE(engine.errors().empty()) << c.what;
    NetClient* client = horde(o).client();
    ASSERT_NE(client, nullptr) << c.what;
    EXPECT_EQ(client->net_token, process_seed() | 1) << c.what;
    // Both nodes run in this one thread, so neither side advances unless the loop steps it. The
    // short sleep gives the packets time to cross, and the deadline ends the loop if they do not.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (client->phase == ClientPhase::Connecting && std::chrono::steady_clock::now() < deadline) {
      engine.physics_process(o, 1.0 / 30);
      engine.physics_process(host, 1.0 / 30);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Either phase proves that the host accepted the client; which one is seen depends on how far
    // the last step got.
    EXPECT_TRUE(client->phase == ClientPhase::Syncing || client->phase == ClientPhase::Running) << c.what;
    engine.destroy(o);
    engine.destroy(host);
  }
  // The first case's directory is still there: the attempt to save the token did not replace it.
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "net_token"));
}

// A second `_ready` replaces the first game whole: the new game takes its own replay base and debug weapon,
// derives no events against the old game's watch, and its new multimesh is fitted and drawn.
TEST_F(NodeEngine, ASecondReadyStartsAWholeNewGame) {
  standin::ObjectPtr o = ready_node({{"mob_count", Value::integer(20)}, {"debug_weapon", Value::integer(3)}});
  engine.physics_process(o, 1.0 / 30);
  // This reference belongs to the first game and must not be used after the second `_ready`, which
  // replaces that world.
  World& old = *horde(o).solo()->world;
  ASSERT_EQ(old.gear[0].weapon_class, 3);
  old.players[0].downed = true;  // the old watch holds slot 0 down
  // The watch is compared once per frame, so these frames let it see the downed player and queue
  // the event.
  for (int f = 0; f < 2; ++f) {
    engine.physics_process(o, 1.0 / 30);
    engine.process(o, 1.0 / 60);
  }
  ASSERT_TRUE(horde(o).watch && horde(o).watch->downed[0]);
  // Nothing in this test empties the queue, so its size can be compared again after the restart.
  const size_t queued = horde(o).events.size();
  ASSERT_GT(queued, 0u);  // "downed" at least

  engine.clear_errors();
  ASSERT_TRUE(engine.ready(o));
  ASSERT_TRUE(horde(o).is_solo());
  // The debug weapon is not part of the start itself; it arrives with the first physics frame, as
  // the check after the loop shows.
  EXPECT_NE(horde(o).solo()->world->gear[0].weapon_class, 3);
  // Looked up again after the restart, because the old multimesh has been freed.
  const standin::MultiMeshState* mm = engine.multimesh(engine.node_multimesh(o));
  ASSERT_NE(mm, nullptr);
  EXPECT_EQ(mm->instance_count, 20);
  for (int f = 0; f < 2; ++f) {
    engine.physics_process(o, 1.0 / 30);
    engine.process(o, 1.0 / 60);
  }
  EXPECT_EQ(horde(o).solo()->world->gear[0].weapon_class, 3);
  // Handing out the debug weapon changes the world outside the player input, so a replay matches
  // only from a base taken after it. A base left from the first game would fail here.
  const Value check = call(o, "verify_replay");
  ASSERT_NE(check.find("match"), nullptr);
  EXPECT_TRUE(check.find("match")->b);
  EXPECT_EQ(horde(o).events.size(), queued);  // the old ones stay; no "revived" against the old watch
  // Two, not four: the new multimesh counts only the frames drawn since the restart.
  EXPECT_EQ(mm->buffer_sets, 2u);
  EXPECT_EQ(mm->buffer.size(), 20u * 16);
  for (const standin::ErrorLine& e : engine.errors()) ADD_FAILURE() << e.message;
  engine.destroy(o);
}

// A second `_ready` whose new world has no monster slots draws it with an empty buffer, as its multimesh
// now holds no instances, not with the buffer sized for the old world.
TEST_F(NodeEngine, ASecondReadyWithoutMonstersDrawsWithAnEmptyBuffer) {
  standin::ObjectPtr o = ready_node({{"mob_count", Value::integer(20)}});
  engine.physics_process(o, 1.0 / 30);
  engine.process(o, 1.0 / 60);
  ASSERT_EQ(horde(o).instance_buffer.size(), 20 * 16);
  // Only the property changes here; the running game keeps its 20 slots until `_ready` reads the
  // setting again.
  ASSERT_TRUE(engine.set(o, "mob_count", Value::integer(0)).ok());
  ASSERT_TRUE(engine.ready(o));
  ASSERT_EQ(horde(o).solo()->world->mobs.x.size(), 0u);
  const standin::ObjectPtr mesh = engine.node_multimesh(o);
  engine.physics_process(o, 1.0 / 30);
  engine.process(o, 1.0 / 60);
  // The empty buffer is still handed over, once for the one frame drawn.
  EXPECT_EQ(engine.object_calls(mesh, "set_buffer"), 1u);
  EXPECT_EQ(engine.multimesh(mesh)->instance_count, 0);
  EXPECT_EQ(horde(o).instance_buffer.size(), 0);  // what that call handed over
  for (const standin::ErrorLine& e : engine.errors()) ADD_FAILURE() << e.message;
  engine.destroy(o);
}

// The monster count is bounded by the largest world a joining client accepts, with one warning above it.
TEST(MobCountSetting, BoundedByTheLargestWorldAClientAccepts) {
  // Negative settings become 0 without being marked as clamped; the flag is for values above the
  // bound. The bound itself passes unchanged, and one more gives the bound with the flag set.
  const struct Case {
    int32_t setting;
    uint64_t count;
    bool clamped;
  } cases[] = {
      {-5, 0, false},
      {0, 0, false},
      {3000, 3000, false},
      {int32_t(kMaxWelcomeMobs), kMaxWelcomeMobs, false},
      {int32_t(kMaxWelcomeMobs) + 1, kMaxWelcomeMobs, true},
      {INT32_MAX, kMaxWelcomeMobs, true},
  };
  for (const Case& c : cases) {
    const MobCountSetting m = bounded_mob_count(c.setting);
    EXPECT_EQ(m.count, c.count) << c.setting;
    EXPECT_EQ(m.clamped, c.clamped) << c.setting;
  }
}

TEST_F(NodeEngine, AMobCountAboveTheBoundIsClampedWithOneWarning) {
  // The bound itself must pass in silence; the largest 32-bit setting must give the same world and
  // one warning.
  for (const int32_t setting : {int32_t(kMaxWelcomeMobs), INT32_MAX}) {
    engine.clear_errors();
    standin::ObjectPtr o = ready_node({{"mob_count", Value::integer(setting)}});
    ASSERT_TRUE(horde(o).is_solo()) << setting;
    EXPECT_EQ(horde(o).current_world()->mobs.x.size(), kMaxWelcomeMobs) << setting;
    EXPECT_EQ(horde(o).instance_count, kMaxWelcomeMobs) << setting;
    const std::vector<standin::ErrorLine> e = engine.take_errors();
    if (setting == INT32_MAX) {
      ASSERT_EQ(e.size(), 1u);
      EXPECT_TRUE(e[0].warning);
      // The warning names both the value asked for and the bound of 1000000 that was used.
      EXPECT_NE(e[0].message.find("mob_count 2147483647"), std::string::npos) << e[0].message;
      EXPECT_NE(e[0].message.find("1000000"), std::string::npos) << e[0].message;
    } else {
      // The message is built only if the check fails, and then e has a first line to show.
      EXPECT_TRUE(e.empty()) << e[0].message;
    }
    engine.destroy(o);
  }
}

// A hosting node's world is bounded as a solo node's is: the largest a joining client accepts, with one
// warning above it.
TEST_F(NodeEngine, AHostingNodeBoundsItsMonsterCountLikeASoloOne) {
  // The bound and one above it, so that an off-by-one in the limit would show.
  for (const int32_t setting : {int32_t(kMaxWelcomeMobs), int32_t(kMaxWelcomeMobs) + 1}) {
    engine.clear_errors();
    standin::ObjectPtr o = ready_node({{"host_port", Value::integer(free_port())}, {"mob_count", Value::integer(setting)}});
    ASSERT_NE(horde(o).host(), nullptr) << setting;
    EXPECT_EQ(horde(o).host()->server->world().mobs.x.size(), kMaxWelcomeMobs) << setting;
    EXPECT_EQ(horde(o).instance_count, kMaxWelcomeMobs) << setting;
    const std::vector<standin::ErrorLine> e = engine.take_errors();
    if (setting > int32_t(kMaxWelcomeMobs)) {
      ASSERT_EQ(e.size(), 1u);
      EXPECT_TRUE(e[0].warning);
      EXPECT_NE(e[0].message.find("mob_count 1000001"), std::string::npos) << e[0].message;
    } else {
      EXPECT_TRUE(e.empty()) << e[0].message;
    }
    engine.destroy(o);
  }
}

// A second `_ready` that starts a hosted or a joined game drops the replay base and the UI watch of the game
// before, as one that starts a solo game does.
TEST_F(NodeEngine, ASecondReadyInHostingOrClientModeDropsTheOldReplayBaseAndWatch) {
  standin::ObjectPtr o = ready_node({{"mob_count", Value::integer(20)}});
  // The watch exists only once frames have run; without them the checks after the restart would
  // prove nothing.
  for (int f = 0; f < 2; ++f) engine.physics_process(o, 1.0 / 30);
  ASSERT_TRUE(horde(o).watch);
  horde(o).replay_base = std::vector<uint8_t>{1, 2, 3};  // as a debug setting's rebase leaves it

  ASSERT_TRUE(engine.set(o, "host_port", Value::integer(free_port())).ok());
  ASSERT_TRUE(engine.ready(o));
  ASSERT_NE(horde(o).host(), nullptr);
  // Checked before the new game runs a frame, because frames create a watch again, as the host's
  // do below.
  EXPECT_FALSE(horde(o).replay_base);
  EXPECT_FALSE(horde(o).watch);

  for (int f = 0; f < 2; ++f) engine.physics_process(o, 1.0 / 30);
  ASSERT_TRUE(horde(o).watch);
  horde(o).replay_base = std::vector<uint8_t>{1, 2, 3};
  // A bare socket that never answers is enough: the client has to start, not to join. Port 0 lets
  // the system pick a free one.
  std::optional<UdpSocket> fake_host = UdpSocket::bind(SocketAddr::v4(127, 0, 0, 1, 0));
  ASSERT_TRUE(fake_host);
  // host_port takes precedence over connect_to, so it has to be cleared or the node would host
  // again.
  ASSERT_TRUE(engine.set(o, "host_port", Value::integer(0)).ok());
  ASSERT_TRUE(
      engine.set(o, "connect_to", Value::string("127.0.0.1:" + std::to_string(fake_host->local_addr()->port))).ok());
  ASSERT_TRUE(engine.ready(o));
  ASSERT_NE(horde(o).client(), nullptr);
  EXPECT_FALSE(horde(o).replay_base);
  EXPECT_FALSE(horde(o).watch);
  for (const standin::ErrorLine& e : engine.errors()) ADD_FAILURE() << e.message;
  engine.destroy(o);
}

TEST_F(NodeEngine, DisconnectSendsOneLeaveAndTheSessionGoesOn) {
  std::optional<UdpSocket> fake_host = UdpSocket::bind(SocketAddr::v4(127, 0, 0, 1, 0));
  ASSERT_TRUE(fake_host);
  const uint16_t port = fake_host->local_addr()->port;
  standin::ObjectPtr o = ready_node({{"connect_to", Value::string("127.0.0.1:" + std::to_string(port))}});
  ASSERT_NE(horde(o).client(), nullptr);
  std::array<uint8_t, 2048> buf{};
  // Takes out what the client sent while starting, until no packet is waiting.
  while (fake_host->recv_from(buf).status == RecvStatus::Ok) {
  }
  call(o, "disconnect");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::vector<size_t> leaves;
  while (std::chrono::steady_clock::now() < deadline && leaves.empty()) {
    RecvResult r = fake_host->recv_from(buf);
    // An empty receive is no failure, as the leave may still be on its way; the loop asks again
    // until the deadline.
    if (r.status != RecvStatus::Ok) continue;
    // Other packets the client may have sent are passed over. The loop ends at the first leave.
    if (packet_kind(std::span(buf.data(), r.len)) == uint8_t(PacketKind::Leave)) leaves.push_back(r.len);
  }
  ASSERT_EQ(leaves.size(), 1u);
  EXPECT_EQ(leaves[0], 8u);
  // Leaving only tells the host; the node keeps its client until it is freed or started again.
  EXPECT_NE(horde(o).client(), nullptr);
  // Solo and hosting nodes: nothing.
  standin::ObjectPtr solo = ready_node({{"mob_count", Value::integer(5)}});
  EXPECT_TRUE(engine.call(solo, "disconnect", {}).ok());
  engine.destroy(o);
  engine.destroy(solo);
}

TEST_F(NodeEngine, AHostingNodesOwnCharacterJoinsWhenHandedInBeforeTheFirstFrame) {
  standin::ObjectPtr early = ready_node({{"host_port", Value::integer(free_port())}, {"mob_count", Value::integer(5)}});
  ASSERT_NE(horde(early).host(), nullptr);
  // The host's own player joins during the first physics frame, so the character has to be there
  // before it. The late node below hands in the same one a frame later, when slot 0 is already
  // taken, and its 777 gold must not appear.
  horde(early).host()->server->set_local_character(character_with_gold(777));  // what bring_character hands over
  engine.physics_process(early, 1.0 / 30);
  EXPECT_TRUE(horde(early).current_world()->players[0].present);
  EXPECT_EQ(horde(early).current_world()->players[0].gold, 777u);

  standin::ObjectPtr late = ready_node({{"host_port", Value::integer(free_port())}, {"mob_count", Value::integer(5)}});
  engine.physics_process(late, 1.0 / 30);  // joins as a new character
  horde(late).host()->server->set_local_character(character_with_gold(777));
  engine.physics_process(late, 1.0 / 30);
  EXPECT_TRUE(horde(late).current_world()->players[0].present);
  EXPECT_NE(horde(late).current_world()->players[0].gold, 777u);
  engine.destroy(early);
  engine.destroy(late);
}

// Runs the same 300 ticks twice, once through the node and once by calling step() directly, and
// compares the digests of the two worlds.
TEST_F(NodeEngine, SoloFramesThroughTheEngineMatchDirectStepping) {
  standin::ObjectPtr o = ready_node({{"mob_count", Value::integer(300)}, {"seed", Value::integer(7)}});
  SimConfig c;
  // These values must equal what the node uses for its own world, including the ones it was not
  // given here: 40 obstacles and a side of 2048 px.
  c.obstacles = 40;
  c.mob_count = 300;
  c.seed = 7;
  c.width_px = c.height_px = 2048;
  World direct = create(c);
  for (int f = 0; f < 300; ++f) {
    // Half a minute-long...
    const float mx = f % 60 < 30 ? 1.0f : -0.5f;
    const bool fire = f % 3 != 0;
    call(o, "set_input", {Value::vector2(mx, 0.25f), Value::vector2(0.0f, -1.0f), Value::boolean(fire),
                          Value::integer(0)});
    // One physics frame is one simulation step. The drawn frame after it has no counterpart on the
    // direct side, so equal digests also show that drawing leaves the world unchanged.
    engine.physics_process(o, 1.0 / 30);
    engine.process(o, 1.0 / 60);
    PlayerInput in;
    in.buttons = fire ? BTN_FIRE : 0;
    in.move_x = mx > 0 ? 127 : -64;
    in.move_y = 32;
    in.aim_y = -7;
    step(direct, TickInput::solo(in));
  }
  EXPECT_EQ(state_digest(*horde(o).current_world()), state_digest(direct));
  EXPECT_EQ(engine.multimesh(engine.node_multimesh(o))->buffer.size(), 300u * 16);
  engine.destroy(o);
}

TEST_F(NodeEngine, FreeingANodeClosesItsSockets) {
  const uint16_t port = free_port();
  standin::ObjectPtr o = ready_node({{"host_port", Value::integer(port)}});
  ASSERT_NE(horde(o).host(), nullptr);
  // Freeing the node has to close the socket at once, because the next node binds the same port
  // straight away.
  engine.destroy(o);
  standin::ObjectPtr again = ready_node({{"host_port", Value::integer(port)}});
  EXPECT_NE(horde(again).host(), nullptr);  // the port is free again
  engine.destroy(again);
}

}  // namespace
}  // namespace zun
