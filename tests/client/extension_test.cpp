// The extension as the engine sees it: loaded through its descriptor, registered level by level, called
// through the guard.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "standin_fixture.hpp"

namespace zun {
namespace {

using standin::Value;

// The totals here pin the whole registered surface, so adding or removing a method, property or
// constant means changing the matching count as well.
TEST_F(LoadedEngine, RegistersWhatTheEngineExpects) {
  const standin::ClassRecord* horde = engine.find_class("Horde");
  const standin::ClassRecord* scan = engine.find_class("LanScan");
  ASSERT_NE(horde, nullptr);
  ASSERT_NE(scan, nullptr);
  EXPECT_EQ(horde->parent, "MultiMeshInstance2D");
  EXPECT_EQ(scan->parent, "RefCounted");
  EXPECT_EQ(horde->level, standin::LEVEL_SCENE);
  EXPECT_EQ(scan->level, standin::LEVEL_CORE);
  // Neither is a tool class: the editor must not run a game or open sockets while a scene is edited.
  EXPECT_EQ(horde->info.is_runtime, 1);
  EXPECT_EQ(scan->info.is_runtime, 1);
  EXPECT_EQ(horde->methods.size(), 142u);
  EXPECT_EQ(scan->methods.size(), 4u);
  // Counts methods of both classes by their flag word. The later tests show what carries which:
  // property getters have 5, property setters 1, and the static character_summary 33.
  std::map<uint32_t, int> flags;
  for (const auto* c : {horde, scan})
    for (const auto& m : c->methods) {
      ++flags[m.flags];
      // No method has default arguments, so a caller must pass every one; a short call is refused
      // by the guard.
      EXPECT_EQ(m.default_count, 0u) << m.name;
    }
  // 89 + 52 + 5 = 146, which is the 142 methods of Horde plus the 4 of LanScan. With exactly three
  // distinct flag words, no method can carry another combination unnoticed.
  EXPECT_EQ(flags[5], 89);
  EXPECT_EQ(flags[1], 52);
  EXPECT_EQ(flags[33], 5);
  EXPECT_EQ(flags.size(), 3u);
  ASSERT_EQ(horde->properties.size(), 15u);
  EXPECT_TRUE(scan->properties.empty());
  ASSERT_EQ(horde->constants.size(), 108u);
  EXPECT_TRUE(scan->constants.empty());
  // The constants stand on their own: none belongs to a named enum and none is a bit field.
  for (const auto& c : horde->constants) {
    EXPECT_EQ(c.enum_name, "");
    EXPECT_FALSE(c.is_bitfield);
  }
}

TEST_F(LoadedEngine, PropertiesComeInTheirOrderWithTheirAccessors) {
  const standin::ClassRecord* horde = engine.find_class("Horde");
  // The three parts that describe a property must agree: this list of names, the list of types
  // below it, and the accessor names, which are derived as get_ and set_ plus the property's name.
  // A new property needs an entry in both lists at the same index, and the loop bound raised.
  const char* names[] = {"mob_count",   "seed",          "mob_size_px",      "debug_look_kinds", "connect_to",
                         "host_port",   "arena",         "start_depth",      "debug_boon_level", "debug_loot",
                         "debug_weapon", "debug_class",  "debug_bar",        "debug_points",     "debug_gear"};
  const uint32_t types[] = {standin::TYPE_INT, standin::TYPE_INT,  standin::TYPE_FLOAT, standin::TYPE_BOOL, standin::TYPE_STRING, standin::TYPE_INT, standin::TYPE_BOOL, standin::TYPE_INT,
                            standin::TYPE_INT, standin::TYPE_INT,  standin::TYPE_INT,   standin::TYPE_INT,  standin::TYPE_STRING, standin::TYPE_INT, standin::TYPE_STRING};
  for (size_t i = 0; i < 15; ++i) {
    const auto& p = horde->properties[i];
    EXPECT_EQ(p.name, names[i]);
    EXPECT_EQ(p.type, types[i]) << names[i];
    EXPECT_EQ(p.getter, std::string("get_") + names[i]);
    EXPECT_EQ(p.setter, std::string("set_") + names[i]);
    EXPECT_EQ(p.usage, uint32_t(standin::USAGE_DEFAULT));
    EXPECT_EQ(p.hint, 0u);
    // A property only names its accessors as text, so each name is looked up to prove that a
    // method stands behind it. The lookup is asserted before the pointers are used.
    const standin::MethodRecord* g = engine.find_method("Horde", p.getter);
    const standin::MethodRecord* s = engine.find_method("Horde", p.setter);
    ASSERT_TRUE(g && s);
    EXPECT_EQ(g->flags, 5u);
    EXPECT_EQ(s->flags, 1u);
    ASSERT_EQ(s->args.size(), 1u);
    // The setter's single argument bears the property's own name, which is what the guard later
    // prints in messages such as "argument 1 (mob_count)".
    EXPECT_EQ(s->args[0].name, names[i]);
  }
  // The type alone says int or float; the meta value adds the width. It matches how the values
  // behave: mob_count refuses what does not fit 32 bits, seed takes the full 64, and mob_size_px
  // is rounded to single precision.
  EXPECT_EQ(engine.find_method("Horde", "get_mob_count")->return_info.meta, uint32_t(standin::META_INT32));
  EXPECT_EQ(engine.find_method("Horde", "get_seed")->return_info.meta, uint32_t(standin::META_INT64));
  EXPECT_EQ(engine.find_method("Horde", "set_mob_size_px")->args[0].meta, uint32_t(standin::META_FLOAT));
  // The accessors follow the view methods, each getter then its setter.
  const auto& m = horde->methods;
  // Fifteen properties with two accessors each take the last 30 of the 142 places, so the first
  // getter sits at index 112.
  EXPECT_EQ(m[m.size() - 30].name, "get_mob_count");
  EXPECT_EQ(m[m.size() - 29].name, "set_mob_count");
  EXPECT_EQ(m[0].name, "set_input");
  EXPECT_EQ(m[1].name, "disconnect");
  EXPECT_EQ(m[2].name, "take_events");
}

TEST_F(LoadedEngine, ConstantsInTheirOrder) {
  const auto& c = engine.find_class("Horde")->constants;
  // Pairs name and value, so that one comparison catches both a constant that moved and one whose
  // value changed.
  auto at = [&c](size_t i) { return std::make_pair(c[i].name, c[i].value); };
  // The two button values checked fit one bit per position: index 0 gives 1 << 0 = 1 and index 12
  // gives 1 << 12 = 4096.
  EXPECT_EQ(at(0), std::make_pair(std::string("BTN_FIRE"), int64_t(1)));
  EXPECT_EQ(at(12), std::make_pair(std::string("BTN_SKILL_4"), int64_t(4096)));
  EXPECT_EQ(at(13), std::make_pair(std::string("FX_BURST"), int64_t(0)));
  EXPECT_EQ(at(34), std::make_pair(std::string("WEAPON_FISTS"), int64_t(0)));
  // For the effects, position and value are unrelated: FX_STRIKE stands at index 40 with value 21,
  // and FX_GLOB_POP at 85 with 44. The position follows the order of registration, so the two must
  // be checked apart.
  EXPECT_EQ(at(40), std::make_pair(std::string("FX_STRIKE"), int64_t(21)));
  EXPECT_EQ(at(41), std::make_pair(std::string("BOLT_FIREBALL"), int64_t(1)));
  EXPECT_EQ(at(69), std::make_pair(std::string("FX_CAST"), int64_t(60)));
  EXPECT_EQ(at(85), std::make_pair(std::string("FX_GLOB_POP"), int64_t(44)));
  EXPECT_EQ(at(97), std::make_pair(std::string("CHARGE_REACH_PX"), int64_t(140)));
  // rfind with position 0 can match only at the start, which makes it a prefix test. The first 98
  // names must not start with BOSS; the last ten must all start with BOSS_.
  for (size_t i = 0; i < 98; ++i) EXPECT_NE(c[i].name.rfind("BOSS", 0), 0u) << c[i].name;
  // The FX_ names are scattered among other groups, so they are counted by prefix rather than by a
  // range of indices. None of the 73 may use the values 22 or 23.
  int fx = 0;
  for (size_t i = 0; i < 98; ++i)
    if (c[i].name.rfind("FX_", 0) == 0) {
      ++fx;
      EXPECT_NE(c[i].value, 22);
      EXPECT_NE(c[i].value, 23);
    }
  EXPECT_EQ(fx, 73);
  for (size_t i = 98; i < 108; ++i) EXPECT_EQ(c[i].name.rfind("BOSS_", 0), 0u) << c[i].name;
}

TEST_F(LoadedEngine, NewNodeDefaultsAndSetters) {
  standin::ObjectPtr h = engine.create("Horde");
  // Reads through the engine's property path, so a check after a set covers the setter, the stored
  // field and the getter together.
  auto get = [&](const char* p) { return engine.get(h, p).value; };
  EXPECT_EQ(get("seed").i, 1);
  EXPECT_EQ(get("mob_count").i, 3000);
  EXPECT_EQ(get("mob_size_px").f, 12.0);
  EXPECT_EQ(get("host_port").i, 0);
  EXPECT_EQ(get("connect_to").s, "");
  EXPECT_FALSE(get("arena").b);
  EXPECT_EQ(get("debug_gear").type, standin::TYPE_STRING);

  // The setter stores a negative count as it is: there is no clamping at this point, and the
  // getter gives -5 back.
  EXPECT_TRUE(engine.set(h, "mob_count", Value::integer(-5)).ok());
  EXPECT_EQ(get("mob_count").i, -5);
  // 3000000000 is above the 32-bit maximum of 2147483647. The call fails in the guard before the
  // setter can store anything, so the -5 from the previous step must still be there.
  standin::CallResult r = engine.set(h, "mob_count", Value::integer(3000000000LL));
  EXPECT_EQ(r.error.error, standin::CALL_ERROR_GUARD);
  EXPECT_EQ(get("mob_count").i, -5);
  // The same 3000000000 is fine for seed, which is 64 bits wide, and so is a negative number.
  for (int64_t s : {int64_t(3000000000LL), int64_t(-1)}) {
    EXPECT_TRUE(engine.set(h, "seed", Value::integer(s)).ok());
    EXPECT_EQ(get("seed").i, s);
  }
  // The field is single precision: 0.1 is rounded to the nearest float and reads back as that
  // float widened to double. Comparing with 0.1 itself would fail.
  EXPECT_TRUE(engine.set(h, "mob_size_px", Value::real(0.1)).ok());
  EXPECT_EQ(get("mob_size_px").f, 0.10000000149011612);
  // A double too large for a float is not refused, unlike an integer out of range; it becomes
  // infinity.
  EXPECT_TRUE(engine.set(h, "mob_size_px", Value::real(1e300)).ok());
  EXPECT_EQ(get("mob_size_px").f, std::numeric_limits<double>::infinity());
  EXPECT_TRUE(engine.set(h, "debug_boon_level", Value::integer(9)).ok());
  EXPECT_EQ(get("debug_boon_level").i, 9);
  // Convertible types are taken: a float for an int, an int for a float.
  EXPECT_TRUE(engine.set(h, "mob_count", Value::real(7.9)).ok());
  // The fraction is cut off, not rounded: 7.9 gives 7.
  EXPECT_EQ(get("mob_count").i, 7);
  EXPECT_TRUE(engine.set(h, "debug_gear", Value::string("Sword")).ok());
  EXPECT_EQ(get("debug_gear").s, "Sword");
  engine.destroy(h);
}

TEST_F(LoadedEngine, TheGuardsMessages) {
  standin::ObjectPtr h = engine.create("Horde");
  // fails_with expects exactly one error line per call, so whatever creating the node may have
  // left is dropped first. After that take_errors empties the list on every use.
  engine.clear_errors();
  // Checks both halves of a refusal: the call result, and the one line that goes to the engine's
  // log. The ASSERT inside leaves only the lambda, so the remaining cases still run after one has
  // failed.
  auto fails_with = [&](std::string_view method, std::vector<Value> args, std::string_view text) {
    standin::CallResult r = engine.call(h, method, args);
    EXPECT_EQ(r.error.error, standin::CALL_ERROR_GUARD) << method;
    // The result itself names no argument or expected type; both stay 0. Those details are found
    // only in the text of the error line.
    EXPECT_EQ(r.error.argument, 0);
    EXPECT_EQ(r.error.expected, 0);
    std::vector<standin::ErrorLine> e = engine.take_errors();
    ASSERT_EQ(e.size(), 1u) << method;
    EXPECT_NE(e[0].message.find(text), std::string::npos) << e[0].message;
    EXPECT_NE(e[0].message.find(std::string("Horde.") + std::string(method)), std::string::npos) << e[0].message;
    // The engine prints "at: function (file:line)": the place in the library, from the source root.
    EXPECT_FALSE(e[0].function.empty());
    EXPECT_EQ(e[0].file, "binding/classdb.cpp");
    EXPECT_GT(e[0].line, 0);
  };
  // The cases cover too many and too few arguments as well as the wording, where "parameter" and
  // "argument" each take their singular at 1.
  fails_with("get_mob_count", {Value::integer(1)}, "function has 0 parameters, but received 1 argument");
  fails_with("set_input", {Value::vector2(0, 0), Value::vector2(0, 0), Value::boolean(false)},
             "function has 4 parameters, but received 3 arguments");
  fails_with("set_mob_count", {Value::integer(1), Value::integer(2)},
             "function has 1 parameter, but received 2 arguments");
  // Arguments are numbered from 1 in the message, so the only argument of a setter is argument 1
  // and the aim of set_input is argument 2.
  fails_with("set_mob_count", {Value::array({})}, "argument 1 (mob_count) from Array to int");
  fails_with("set_input", {Value::vector2(0, 0), Value::string("x"), Value::boolean(false), Value::integer(0)},
             "argument 2 (aim) from String to Vector2");
  // An int is the right type here, so this refusal is about the size of the value and has its own
  // text.
  fails_with("set_mob_count", {Value::integer(int64_t(1) << 40)}, "outside the 32-bit range");
  // Four of the calls above aimed at mob_count's setter. The default of 3000 shows that none of
  // them got through.
  EXPECT_EQ(engine.get(h, "mob_count").value.i, 3000);
  engine.destroy(h);
}

TEST_F(LoadedEngine, StaticMethodsNeedNoInstance) {
  // No node is created in this test: the class name alone is enough. Three arbitrary bytes still
  // give a successful call that returns a dictionary.
  standin::CallResult r = engine.call_static("Horde", "character_summary", {Value::packed_bytes({1, 2, 3})});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value.type, standin::TYPE_DICTIONARY);
  EXPECT_EQ(engine.find_method("Horde", "character_summary")->flags, 33u);
}

// A lookup is answered only if class, method name and hash all match. _process and
// _physics_process share one hash, _ready has another, and a known name with the wrong hash gets
// null just as an unknown name does. LanScan answers none of the lookups tried here.
TEST_F(LoadedEngine, VirtualLookupsAnswerOnlyTheThree) {
  struct Case {
    const char* cls;
    const char* name;
    uint32_t hash;
    bool answers;
  } cases[] = {
      {"Horde", "_ready", standin::k_hash_ready, true},
      {"Horde", "_process", standin::k_hash_process, true},
      {"Horde", "_physics_process", standin::k_hash_process, true},
      {"Horde", "_ready", standin::k_hash_process, false},
      {"Horde", "_process", standin::k_hash_ready, false},
      {"Horde", "_input", standin::k_hash_process, false},
      {"LanScan", "_ready", standin::k_hash_ready, false},
      {"LanScan", "_process", standin::k_hash_process, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(engine.get_virtual(c.cls, c.name, c.hash) != nullptr, c.answers) << c.cls << "." << c.name;
}

TEST_F(LoadedEngine, LanScanIsAConstQueryWhileNoBrowserIsOpen) {
  // A fresh LanScan gives an empty array and no error. It derives from RefCounted, so it is given
  // back with release, where a Horde node is ended with destroy.
  standin::ObjectPtr s = engine.create("LanScan");
  standin::CallResult r = engine.call(s, "games", {});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value.type, standin::TYPE_ARRAY);
  EXPECT_TRUE(r.value.items.empty());
  engine.release(s);
}

// Drives the levels by hand, one at a time, to see the moment each class comes and goes: LanScan
// with core, Horde with scene. Going down runs in the reverse order.
TEST(ExtensionLevels, ClassesAppearAndGoByLevel) {
  standin::Engine engine;
  ASSERT_TRUE(engine.load(ZUN_CLIENT_DESCRIPTOR)) << engine.load_error();
  // The library asks for scene as its minimum level, yet an engine that starts at core calls it
  // there too, and LanScan is registered at that first call.
  EXPECT_EQ(engine.initialization().minimum_initialization_level, standin::LEVEL_SCENE);
  engine.initialize(standin::LEVEL_CORE);
  EXPECT_TRUE(engine.class_exists("LanScan"));
  EXPECT_FALSE(engine.class_exists("Horde"));
  engine.initialize(standin::LEVEL_SERVERS);
  // The servers level registers nothing of its own that is checked here; Horde must still wait for
  // scene.
  EXPECT_FALSE(engine.class_exists("Horde"));
  engine.initialize(standin::LEVEL_SCENE);
  EXPECT_TRUE(engine.class_exists("Horde"));
  engine.deinitialize(standin::LEVEL_SCENE);
  EXPECT_FALSE(engine.class_exists("Horde"));
  EXPECT_TRUE(engine.class_exists("LanScan"));
  engine.deinitialize(standin::LEVEL_SERVERS);
  engine.deinitialize(standin::LEVEL_CORE);
  EXPECT_FALSE(engine.class_exists("LanScan"));
  engine.unload();
  EXPECT_TRUE(engine.errors().empty());
}

// The two ways an engine brings the library up: starting a project with it (every level from core, the
// engine's singletons and scene classes arriving after the servers level) and adding it to an editor that
// is already running (scene and editor only). In both, unloading takes every level down to core once.
TEST(ExtensionLevels, BothLoadingPathsRegisterEachClassOnceAndUnloadClean) {
  using Call = standin::Engine::LevelCall;
  // In up and down, each pair holds true for bringing a level up or false for taking it down, then
  // the level's number. The running editor row is the uneven one: levels 2 and 3 go up, but 3, 2,
  // 1 and 0 all come down.
  struct Case {
    const char* path;
    bool running_editor;
    bool editor;
    std::vector<Call> up;
    std::vector<Call> down;
  } cases[] = {
      {"project start", false, false, {{true, 0}, {true, 1}, {true, 2}}, {{false, 2}, {false, 1}, {false, 0}}},
      {"project start in the editor", false, true, {{true, 0}, {true, 1}, {true, 2}, {true, 3}},
       {{false, 3}, {false, 2}, {false, 1}, {false, 0}}},
      {"added to a running editor", true, true, {{true, 2}, {true, 3}},
       {{false, 3}, {false, 2}, {false, 1}, {false, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Each case gets its own engine, so the call counts and the list of level calls start from
    // nothing.
    standin::Engine engine;
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(c.running_editor ? engine.start_in_running_editor(ZUN_CLIENT_DESCRIPTOR)
                                 : engine.start(ZUN_CLIENT_DESCRIPTOR, c.editor))
        << engine.load_error();
    EXPECT_EQ(engine.level_calls(), c.up);
    // No singleton or later class asked for too early, nothing refused, nothing registered twice.
    EXPECT_TRUE(engine.errors().empty()) << engine.errors()[0].message;
    // Two is one registration for each class. A count taken from the calls shows a double
    // registration, which looking up the classes by name would not.
    EXPECT_EQ(engine.service_calls("classdb_register_extension_class4"), 2u);
    ASSERT_NE(engine.find_class("LanScan"), nullptr);
    ASSERT_NE(engine.find_class("Horde"), nullptr);
    EXPECT_EQ(engine.find_class("Horde")->methods.size(), 142u);
    EXPECT_EQ(engine.find_class("LanScan")->methods.size(), 4u);
    standin::ObjectPtr h = engine.create("Horde");
    // Set before ready, while the node has no game yet, so that the short run below works with 40
    // mobs instead of the default 3000.
    engine.set(h, "mob_count", Value::integer(40));
    // One pass through the three virtual methods in the order a node meets them: ready, then a
    // physics step, then a drawn frame.
    EXPECT_TRUE(engine.ready(h));
    EXPECT_TRUE(engine.physics_process(h, 1.0 / 30));
    EXPECT_TRUE(engine.process(h, 1.0 / 30));
    engine.destroy(h);
    standin::ObjectPtr s = engine.create("LanScan");
    EXPECT_TRUE(engine.call(s, "games", {}).ok());
    engine.release(s);
    // The text after << is evaluated only when the check fails, which here means the list has an
    // entry, so errors()[0] is not reached on an empty list.
    EXPECT_TRUE(engine.errors().empty()) << engine.errors()[0].message;
    engine.unload();
    // The list keeps growing through the engine's life. Its first up.size() entries were compared
    // above, and everything after them must be the way down.
    const std::vector<Call>& all = engine.level_calls();
    EXPECT_EQ(std::vector<Call>(all.begin() + std::ptrdiff_t(c.up.size()), all.end()), c.down);
    // Each class unregistered exactly once (a second time would be an error line, a missing one too).
    EXPECT_EQ(engine.service_calls("classdb_unregister_extension_class"), 2u);
    EXPECT_TRUE(engine.errors().empty()) << engine.errors()[0].message;
    // Every object made in this case was given back before the unload, so a count above 0 points
    // to one that is still held.
    EXPECT_EQ(engine.live_objects(), 0u);
    // Capturing ends here, after the unload, so a warning printed at any stage of the case is
    // caught.
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("WARNING"), std::string::npos) << err;
  }
}

// Unloading releases everything, so the library starts again in the same process.
TEST(ExtensionLevels, LoadsAgainAfterUnloading) {
  // One engine serves all three rounds, each by another path: round 0 starts a project, round 1
  // joins a running editor and round 2 starts a project in the editor.
  standin::Engine engine;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(round == 1 ? engine.start_in_running_editor(ZUN_CLIENT_DESCRIPTOR)
                           : engine.start(ZUN_CLIENT_DESCRIPTOR, round == 2))
        << engine.load_error();
    ASSERT_TRUE(engine.class_exists("Horde"));
    standin::ObjectPtr h = engine.create("Horde");
    // A new node must show the default again, so nothing kept from the round before may reach it.
    EXPECT_EQ(engine.get(h, "mob_count").value, Value::integer(3000));
    EXPECT_TRUE(engine.ready(h));
    engine.destroy(h);
    engine.unload();
    EXPECT_TRUE(engine.errors().empty()) << engine.errors()[0].message;
  }
}

TEST(ExtensionLevels, SceneFirstDoesTheCoreLevelToo) {
  standin::Engine engine;
  ASSERT_TRUE(engine.load(ZUN_CLIENT_DESCRIPTOR));
  // Scene is initialized without core before it, as happens in a running editor. LanScan belongs
  // to core, so its presence shows that the missing level was made up for.
  engine.initialize(standin::LEVEL_SCENE);
  EXPECT_TRUE(engine.class_exists("LanScan"));
  EXPECT_TRUE(engine.class_exists("Horde"));
  EXPECT_EQ(engine.find_class("Horde")->methods.size(), 142u);
  engine.deinitialize(standin::LEVEL_SCENE);
  // Core is taken down although it was never brought up by name, because its class was registered
  // all the same.
  engine.deinitialize(standin::LEVEL_CORE);
  engine.unload();
}

TEST(ExtensionLevels, AnUnknownLevelWarnsAndCountsAsScene) {
  standin::Engine engine;
  ASSERT_TRUE(engine.load(ZUN_CLIENT_DESCRIPTOR));
  ::testing::internal::CaptureStderr();
  // 7 is no known level. The library does not refuse it: it prints a warning to stderr and then
  // registers as for scene, so Horde exists and scene must be taken down afterwards.
  engine.initialize(7);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("WARNING: unknown initialization level 7"), std::string::npos) << err;
  EXPECT_TRUE(engine.class_exists("Horde"));
  engine.deinitialize(standin::LEVEL_SCENE);
  engine.deinitialize(standin::LEVEL_CORE);
  engine.unload();
}

// A fatal error inside a call: printed with its place, the call fails once, the node keeps answering.
TEST_F(LinkedEngine, AFatalErrorFailsOneCallOnly) {
  standin::ObjectPtr h = engine.create("Horde");
  SimConfig config;
  config.mob_count = 5;
  config.width_px = config.height_px = 2048;
  std::string error;
  // Port 0 lets the system choose a free port, so runs side by side do not collide. The server is
  // real, so the failing call gets as far as the node's own code.
  std::optional<NetServer> server = NetServer::bind("127.0.0.1:0", config, &error);
  ASSERT_TRUE(server) << error;
  // The game is put into the node directly, past ready, because the test needs an own_slot that is
  // out of range.
  horde(h).game = HostGame{std::make_unique<NetServer>(std::move(*server)), 9};  // a slot no player has
  engine.clear_errors();
  // The same arguments are used for both calls, so the slot is the only thing that differs between
  // the failure and the success.
  const std::vector<Value> input = {Value::vector2(0, 0), Value::vector2(1, 0), Value::boolean(false),
                                    Value::integer(1)};
  standin::CallResult r = engine.call(h, "set_input", input);
  EXPECT_EQ(r.error.error, standin::CALL_ERROR_GUARD);
  std::vector<standin::ErrorLine> e = engine.take_errors();
  ASSERT_EQ(e.size(), 2u);  // the fatal error with its place, then the failed call
  EXPECT_NE(e[0].message.find("local slot out of range"), std::string::npos) << e[0].message;
  // The two lines have different origins: the first points at the place in the node's code that
  // failed, the second at the guard that turned the failure into a failed call.
  EXPECT_EQ(e[0].file, "client/horde.cpp");
  EXPECT_GT(e[0].line, 0);
  EXPECT_FALSE(e[0].function.empty());
  EXPECT_NE(e[0].message.find(" at client/horde.cpp:"), std::string::npos) << e[0].message;
  EXPECT_NE(e[1].message.find("Horde.set_input"), std::string::npos) << e[1].message;
  EXPECT_EQ(e[1].file, "binding/classdb.cpp");
  // Only the slot is put right; node and server are the ones from the failed call. Success now
  // shows that the failure left the game in place and did not leave the node borrowed, which would
  // refuse this call as well.
  std::get<HostGame>(horde(h).game).own_slot = 0;
  EXPECT_TRUE(engine.call(h, "set_input", input).ok());
  EXPECT_TRUE(engine.take_errors().empty());
  engine.destroy(h);
}

// The guard tracks borrows in two fields: _exclusive for an action and _shared for the number of
// queries running. The test sets them by hand, since a real overlap would need one call made from
// inside another.
TEST_F(LinkedEngine, AConflictingBorrowIsRefused) {
  standin::ObjectPtr h = engine.create("Horde");
  horde(h)._exclusive = true;  // as if an action were still running
  standin::CallResult r = engine.call(h, "get_seed", {});
  EXPECT_EQ(r.error.error, standin::CALL_ERROR_GUARD);
  std::vector<standin::ErrorLine> e = engine.take_errors();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_NE(e[0].message.find("already bound"), std::string::npos);
  // Each borrow is undone before the next step, and the last one before destroy, because
  // destroying a node with a borrow still held ends the process.
  horde(h)._exclusive = false;
  horde(h)._shared = 1;  // a query running: another query may share, an action may not
  EXPECT_TRUE(engine.call(h, "get_seed", {}).ok());
  EXPECT_EQ(engine.call(h, "set_seed", {Value::integer(4)}).error.error, standin::CALL_ERROR_GUARD);
  horde(h)._shared = 0;
  engine.take_errors();
  engine.destroy(h);
}

TEST_F(LinkedEngine, FreeingABorrowedInstanceStopsTheProcess) {
  // In this style the child process starts the test program afresh and runs this test from its
  // beginning, instead of going on from a fork of the current state.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The statement runs in the child only, so the parent's engine never sees the node. The last
  // argument is matched against what the child wrote to stderr.
  EXPECT_DEATH(
      {
        standin::ObjectPtr h = engine.create("Horde");
        horde(h)._shared = 1;
        engine.destroy(h);
      },
      "destroyed while a borrow");
}

// The guard's conversions at the edges of each kind, through checked calls of the property setters (and
// of a static method taking bytes): accepted values as the getter reads them back, refused ones with the
// conversion error and the old value kept.
TEST_F(LinkedEngine, ConversionsAtTheEdgesOfEachKind) {
  // One node serves all the rows, so a refused row is checked against the value the last accepted
  // row for that property left behind. Reordering the table changes what those rows prove.
  standin::ObjectPtr h = new_node();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // A double goes to the nearest float: just below halfway between this maximum and 2^128 it comes
  // back as the maximum, and exactly at halfway it becomes infinity.
  const double fmax = double(std::numeric_limits<float>::max());
  // A float meant for a 32-bit int passes two checks. It must first fit 64 bits: 2^63, NaN and
  // infinity do not, and give the type message. Then it must fit 32 bits: -2^63 passes the first
  // check and fails here, with the range message. For seed the second check does not apply, so
  // -2^63 is accepted there.
  struct Case {
    const char* property;
    Value arg;
    const char* refusal;  // null: accepted
    // Conversion to bool is a comparison with zero, so -1, 2, 0.5 and NaN all read back as true.
    // For seed, 2^63 - 1024 is the largest double below 2^63 and reads back exactly, as INT64_MAX
    // - 1023.
    Value read;           // what the getter gives after an accepted call
  } cases[] = {
      {"mob_count", Value::integer(INT32_MIN), nullptr, Value::integer(INT32_MIN)},
      {"mob_count", Value::integer(int64_t(INT32_MIN) - 1), "outside the 32-bit range", {}},
      {"mob_count", Value::integer(INT32_MAX), nullptr, Value::integer(INT32_MAX)},
      {"mob_count", Value::integer(int64_t(INT32_MAX) + 1), "outside the 32-bit range", {}},
      {"mob_count", Value::real(-2147483648.9), nullptr, Value::integer(INT32_MIN)},  // truncated
      {"mob_count", Value::real(-2147483649.0), "outside the 32-bit range", {}},
      {"mob_count", Value::real(0x1p63), "argument 1 (mob_count) from float to int", {}},
      {"mob_count", Value::real(-0x1p63), "outside the 32-bit range", {}},
      {"mob_count", Value::real(nan), "argument 1 (mob_count) from float to int", {}},
      {"mob_count", Value::real(-inf), "argument 1 (mob_count) from float to int", {}},
      {"mob_count", Value::boolean(true), nullptr, Value::integer(1)},
      {"mob_count", Value::string("5"), "argument 1 (mob_count) from String to int", {}},
      {"seed", Value::real(0x1p63), "argument 1 (seed) from float to int", {}},
      {"seed", Value::real(-0x1p63), nullptr, Value::integer(INT64_MIN)},
      {"seed", Value::real(0x1p63 - 1024), nullptr, Value::integer(INT64_MAX - 1023)},
      {"seed", Value::integer(INT64_MAX), nullptr, Value::integer(INT64_MAX)},
      {"arena", Value::integer(-1), nullptr, Value::boolean(true)},
      {"arena", Value::integer(0), nullptr, Value::boolean(false)},
      {"arena", Value::integer(2), nullptr, Value::boolean(true)},
      {"arena", Value::real(0.5), nullptr, Value::boolean(true)},
      {"arena", Value::real(nan), nullptr, Value::boolean(true)},
      {"arena", Value::string("true"), "argument 1 (arena) from String to bool", {}},
      {"mob_size_px", Value::real(1e300), nullptr, Value::real(inf)},
      {"mob_size_px", Value::real(-1e300), nullptr, Value::real(-inf)},
      {"mob_size_px", Value::real(fmax), nullptr, Value::real(fmax)},
      {"mob_size_px", Value::real(0x1.fffffefffffffp127), nullptr, Value::real(fmax)},  // below halfway
      {"mob_size_px", Value::real(0x1.ffffffp127), nullptr, Value::real(inf)},          // halfway
      {"mob_size_px", Value::integer(INT64_MAX), nullptr, Value::real(0x1p63)},
      {"mob_size_px", Value::boolean(true), nullptr, Value::real(1.0)},
      {"mob_size_px", Value::real(nan), nullptr, Value::real(nan)},
      {"mob_size_px", Value::string("1"), "argument 1 (mob_size_px) from String to float", {}},
      {"connect_to", Value::string_name("host:1"), nullptr, Value::string("host:1")},
      {"connect_to", Value::integer(1), "argument 1 (connect_to) from int to String", {}},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.property) + " " + standin::type_name(c.arg.type);
    // The old value is read before the list of errors is cleared and the setter is called, so a
    // refused call can be shown to have changed nothing.
    const Value before = engine.get(h, c.property).value;
    engine.clear_errors();
    const standin::CallResult r = engine.set(h, c.property, c.arg);
    const Value after = engine.get(h, c.property).value;
    if (!c.refusal) {
      EXPECT_TRUE(r.ok()) << what;
      EXPECT_TRUE(engine.errors().empty()) << what;
      EXPECT_EQ(after.type, c.read.type) << what;
      // NaN is not equal to itself, so a plain comparison would fail on the very row that expects
      // it.
      if (c.read.type == standin::TYPE_FLOAT && std::isnan(c.read.f))
        EXPECT_TRUE(std::isnan(after.f)) << what;
      else
        EXPECT_EQ(after, c.read) << what << " read " << after.i << " " << after.f;
      continue;
    }
    EXPECT_EQ(r.error.error, standin::CALL_ERROR_GUARD) << what;
    std::vector<standin::ErrorLine> e = engine.take_errors();
    ASSERT_EQ(e.size(), 1u) << what;
    EXPECT_NE(e[0].message.find(std::string("Horde.set_") + c.property), std::string::npos) << e[0].message;
    EXPECT_NE(e[0].message.find(c.refusal), std::string::npos) << e[0].message;
    // The old value can be NaN too: the row that passes the string "1" to mob_size_px comes right
    // after the one that stored NaN.
    if (std::isnan(before.f))
      EXPECT_TRUE(std::isnan(after.f)) << what;
    else
      EXPECT_EQ(after, before) << what;
  }
  // Bytes: an Array converts to a PackedByteArray element by element, each 0..255.
  struct Bytes {
    // One element that does not fit refuses the whole array: in {1, 256} the first is fine and the
    // call still fails. A float such as 1.5 is taken, a string is not.
    std::vector<Value> items;
    bool accepted;
  } bytes[] = {
      {{Value::integer(0), Value::integer(255)}, true},
      {{Value::integer(1), Value::integer(256)}, false},
      {{Value::integer(-1)}, false},
      {{Value::real(1.5)}, true},
      {{Value::string("1")}, false},
  };
  for (const Bytes& b : bytes) {
    engine.clear_errors();
    const standin::CallResult r = engine.call_static("Horde", "character_summary", {Value::array(b.items)});
    EXPECT_EQ(r.ok(), b.accepted) << b.items.size();
    if (b.accepted) continue;
    std::vector<standin::ErrorLine> e = engine.take_errors();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_NE(e[0].message.find("argument 1 (bytes) from Array to PackedByteArray"), std::string::npos)
        << e[0].message;
  }
}

// The direct entry takes raw arguments and writes raw results: each property kind there and back, views
// giving the same values as by the checked entry, a refused 32-bit value failing the call.
TEST_F(LinkedEngine, DirectCallsTakeAndGiveRawValues) {
  standin::ObjectPtr h = new_node();
  // The string holds a two-byte UTF-8 character, so a conversion that treats bytes as characters
  // would show.
  const std::pair<const char*, Value> props[] = {
      {"mob_count", Value::integer(-7)},         {"seed", Value::integer(INT64_MIN)},
      {"mob_size_px", Value::real(0.5)},         {"arena", Value::boolean(true)},
      {"connect_to", Value::string("h\xC3\xA9")},
  };
  for (const auto& [name, v] : props) {
    // Every value is written by the direct entry and read back by both, so a mistake that the
    // direct setter and getter share is still caught by the checked read.
    EXPECT_TRUE(engine.call_direct(h, std::string("set_") + name, {v}).ok()) << name;
    EXPECT_EQ(engine.call_direct(h, std::string("get_") + name, {}).value, v) << name;
    EXPECT_EQ(engine.get(h, name).value, v) << name;
  }
  engine.clear_errors();
  // The refusal is judged by its effects, not by the returned result: mob_count keeps the -7 from
  // the table above, and the error lines are in the log.
  engine.call_direct(h, "set_mob_count", {Value::integer(int64_t(1) << 40)});
  EXPECT_EQ(engine.get(h, "mob_count").value, Value::integer(-7));
  std::vector<standin::ErrorLine> e = engine.take_errors();
  ASSERT_EQ(e.size(), 2u);  // the fatal error, then the failed call
  EXPECT_NE(e[1].message.find("Horde.set_mob_count"), std::string::npos) << e[1].message;

  standin::ObjectPtr o = ready_node({{"mob_count", Value::integer(60)}});
  // A few steps give the views a running game to describe. No step is made after this, so both
  // entries read the same state and their results can be compared for equality.
  for (int f = 0; f < 5; ++f) engine.physics_process(o, 1.0 / 30);
  for (const char* view : {"floor_info", "party", "mob_marks", "boss_info", "boon_info", "class_defs"})
    EXPECT_EQ(engine.call_direct(o, view, {}).value, call(o, view)) << view;
  const std::vector<Value> bytes = {Value::packed_bytes({1, 2, 3})};
  EXPECT_EQ(engine.call_direct(o, "character_summary", bytes).value,
            engine.call_static("Horde", "character_summary", bytes).value);
  // Three integers go in and a built value comes out, which covers a view with arguments; the
  // views in the loop above take none.
  EXPECT_EQ(engine.call_direct(o, "weapon_shape", {Value::integer(2), Value::integer(1), Value::integer(0)}).value,
            call(o, "weapon_shape", {Value::integer(2), Value::integer(1), Value::integer(0)}));
  EXPECT_TRUE(engine.errors().empty());
}

}  // namespace
}  // namespace zun
