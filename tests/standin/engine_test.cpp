/*
 * Drives Engine from the host's side: reads descriptors, loads a test library, brings levels up
 * and down, creates objects and calls their methods, and compares results with error lines,
 * reference counts and live value counts. Tests on StandinEngine get a started library and a
 * baseline of live values; tests on StandinMultiMesh load no library and work on one MultiMesh.
 * Error lines pile up in the engine until they are taken or cleared, so a test that provokes a
 * refusal must drain them before it asserts that none are left. Plain objects end with destroy,
 * counted ones with their last release.
 */
#include "standin/engine.hpp"

#include <gtest/gtest.h>

#include "print_value.hpp"

#include <cstdio>
#include <fstream>
#include <thread>

namespace standin {
namespace {

// The test extension: Counter (RefCounted) at the core level, Probe (MultiMeshInstance2D) at the scene level.
class StandinEngine : public ::testing::Test {
 protected:
  // A failed ASSERT here makes gtest skip the test body, so no test runs against a library that
  // did not start. The value count is read after start, since leak checks compare against this
  // number and not against zero.
  void SetUp() override {
    ASSERT_TRUE(engine.start(STANDIN_TEST_DESCRIPTOR)) << engine.load_error();
    values_at_start = live_value_objects();  // the names the extension keeps
  }
  Engine engine;
  int64_t values_at_start = 0;
};

// Each row is a whole descriptor parsed against the directory /d. A relative library path is
// joined to that directory, giving /d/libx.so, while an absolute one such as /abs/liby.so stays as
// written.
TEST(StandinDescriptor, ParseTable) {
  struct Case {
    std::string text;
    bool ok;
    const char* library;  // or a fragment of the reason
  };
  const std::string conf = "[configuration]\nentry_symbol = \"e\"\ncompatibility_minimum = \"4.4\"\n";
  const std::string libs = conf + "[libraries]\n";
  // Only the version varies here and the library line matches this build, so a refusal can come
  // from the version alone. Against engine 4.4, 4.4.0 passes and 4.4.1 is refused, so a missing
  // patch number counts as zero.
  auto minimum = [](const char* v) {
    return std::string("[configuration]\nentry_symbol = \"e\"\ncompatibility_minimum = \"") + v +
           "\"\n[libraries]\nlinux.x86_64 = \"l.so\"\n";
  };
  // In the row of five libraries, the first three fail on platform, build kind and precision.
  // linux.debug has just two tags, both match, and it stands first, so first.so is chosen although
  // linux.debug.x86_64 below it is more specific.
  const Case cases[] = {
      {libs + "linux.debug.x86_64 = \"libx.so\"\n", true, "/d/libx.so"},
      {"; comment\n[configuration]\r\nentry_symbol=e\ncompatibility_minimum=4.1\n[libraries]\n"
       "linux.x86_64 = \"/abs/liby.so\"\n",
       true, "/abs/liby.so"},
      // the first line whose tags all match this build, top to bottom
      {libs + "windows.debug.x86_64 = \"w.dll\"\nlinux.release.x86_64 = \"r.so\"\nlinux.x86_64.double = \"d.so\"\n"
              "linux.debug = \"first.so\"\nlinux.debug.x86_64 = \"second.so\"\n",
       true, "/d/first.so"},
      {libs + "x86_64.linux = \"any order.so\"\n", true, "/d/any order.so"},
      {minimum("4.4.0"), true, "/d/l.so"},
      {"[libraries]\nlinux.x86_64 = \"libx.so\"\n", false, "entry_symbol"},
      {conf, false, "no library"},
      {libs + "windows.x86_64 = \"x.dll\"\nlinux.release.x86_64 = \"r.so\"\n", false, "no library"},
      {"[configuration]\nentry_symbol = \"e\"\n[libraries]\nlinux.x86_64 = \"l.so\"\n", false,
       "no compatibility_minimum"},
      {minimum("4.5"), false, "needs engine 4.5; this engine is 4.4"},
      {minimum("4.4.1"), false, "needs engine 4.4.1"},
      {minimum("four"), false, "\"four\" is not a version"},
      {minimum("4"), false, "\"4\" is not a version"},
      // a key in the wrong section does not count
      {"[libraries]\nentry_symbol = \"e\"\ncompatibility_minimum = \"4.4\"\nlinux.x86_64 = \"l.so\"\n", false,
       "entry_symbol"},
      {"[configuration\nentry_symbol = \"e\"\n", false, "line 1"},
      {"[configuration]\nentry_symbol\n", false, "line 2"},
  };
  for (const Case& c : cases) {
    Descriptor d;
    std::string why;
    EXPECT_EQ(parse_descriptor(c.text, "/d", d, why), c.ok) << c.text << why;
    if (c.ok) {
      EXPECT_EQ(d.library, c.library);
      EXPECT_FALSE(d.entry_symbol.empty());
    } else {
      EXPECT_NE(why.find(c.library), std::string::npos) << why;
    }
  }
}

// The three failures reach further each time: no descriptor, a descriptor whose library is
// missing, a library without the entry symbol. They share one Engine, so each load must replace
// the previous error text, and a refused load must leave the engine ready for the next try.
TEST(StandinLoad, Failures) {
  Engine engine;
  EXPECT_FALSE(engine.load("/nonexistent/x.gdextension"));
  EXPECT_NE(engine.load_error().find("cannot read"), std::string::npos);
  const std::string dir = ::testing::TempDir();
  // The unnamed ofstream is destroyed at the end of its statement, which flushes and closes the
  // file before the path is handed to load.
  auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir + "/" + name) << text;
    return dir + "/" + name;
  };
  std::string lib = std::string(STANDIN_TEST_DESCRIPTOR);
  // Cuts the file name off the descriptor path and puts the built library's name in its place, so
  // the path needs a slash in it. This library does open, which lets the next descriptor fail at
  // the symbol lookup and not earlier.
  lib = lib.substr(0, lib.rfind('/')) + "/libstandin_test_extension.so";
  EXPECT_FALSE(engine.load(write("a.gdextension", "[configuration]\nentry_symbol=\"x\"\ncompatibility_minimum=4.4\n"
                                                  "[libraries]\nlinux.x86_64=\"missing.so\"\n")));
  EXPECT_NE(engine.load_error().find("cannot open"), std::string::npos);
  EXPECT_FALSE(engine.load(write("b.gdextension", "[configuration]\nentry_symbol=\"no_such_entry\"\n"
                                                  "compatibility_minimum=4.4\n[libraries]\nlinux.x86_64=\"" +
                                                      lib + "\"\n")));
  EXPECT_NE(engine.load_error().find("no entry symbol no_such_entry"), std::string::npos);
  EXPECT_FALSE(engine.loaded());
}

// After load the initialization record can be read but no class exists yet; classes appear as
// levels are initialized. Counter comes with core and Probe with scene, and taking the levels down
// in reverse removes Probe before Counter.
TEST(StandinLoad, LevelsUpAndDown) {
  Engine engine;
  ASSERT_TRUE(engine.load(STANDIN_TEST_DESCRIPTOR)) << engine.load_error();
  EXPECT_EQ(engine.initialization().minimum_initialization_level, LEVEL_SCENE);
  EXPECT_TRUE(engine.class_names().empty());  // nothing before the first level
  engine.initialize(LEVEL_CORE);
  EXPECT_TRUE(engine.class_exists("Counter"));
  EXPECT_FALSE(engine.class_exists("Probe"));
  EXPECT_EQ(engine.find_class("Counter")->level, LEVEL_CORE);
  engine.initialize(LEVEL_SERVERS);
  engine.initialize(LEVEL_SCENE);
  ASSERT_TRUE(engine.class_exists("Probe"));
  EXPECT_EQ(engine.find_class("Probe")->level, LEVEL_SCENE);
  EXPECT_EQ(engine.class_names(), (std::vector<std::string>{"Counter", "Probe"}));
  engine.deinitialize(LEVEL_SCENE);
  EXPECT_FALSE(engine.class_exists("Probe"));
  EXPECT_TRUE(engine.class_exists("Counter"));
  engine.deinitialize(LEVEL_SERVERS);
  engine.deinitialize(LEVEL_CORE);
  EXPECT_FALSE(engine.class_exists("Counter"));
  EXPECT_TRUE(engine.initialized_levels().empty());
  engine.unload();
  EXPECT_TRUE(engine.errors().empty());
  // and the library loads again after it was closed
  ASSERT_TRUE(engine.start(STANDIN_TEST_DESCRIPTOR, /*editor=*/true));
  // With editor=true, start brings up core 0, servers 1, scene 2 and editor 3, beginning at core
  // even though the library's declared minimum is scene.
  EXPECT_EQ(engine.initialized_levels(), (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST_F(StandinEngine, ClassDatabaseKeepsWhatWasRegistered) {
  EXPECT_TRUE(engine.class_exists("MultiMeshInstance2D"));
  EXPECT_TRUE(engine.class_exists("OS"));
  EXPECT_FALSE(engine.class_exists("Sprite2D"));
  EXPECT_TRUE(engine.derives_from("Probe", "Node"));
  EXPECT_TRUE(engine.derives_from("Counter", "RefCounted"));
  EXPECT_FALSE(engine.derives_from("Probe", "RefCounted"));
  const ClassRecord* p = engine.find_class("Probe");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->parent, "MultiMeshInstance2D");
  std::vector<std::string> names;
  for (const MethodRecord& m : p->methods) names.push_back(m.name);
  EXPECT_EQ(names, (std::vector<std::string>{"get_value", "set_value", "echo", "join", "stats", "twice", "fail",
                                             "setup_mesh", "frac", "userdir", "crash"}));
  const MethodRecord* twice = engine.find_method("Probe", "twice");
  // 33 is 32 + 1, the interface's flags for a static and a normal method. The static bit matches
  // the call_static on twice further down.
  EXPECT_EQ(twice->flags, 33u);
  ASSERT_EQ(twice->args.size(), 1u);
  EXPECT_EQ(twice->args[0].name, "x");  // copied, not pointing into the library
  EXPECT_EQ(twice->args[0].meta, uint32_t{META_INT32});
  EXPECT_EQ(twice->args[0].usage, USAGE_DEFAULT);
  EXPECT_TRUE(twice->has_return);
  EXPECT_EQ(twice->return_info.type, uint32_t{TYPE_INT});
  EXPECT_EQ(p->info.create_instance_func != nullptr, true);  // the record, copied
  // Counter supplies no virtual lookup at all, which is why asking it for _ready finds nothing
  // even with the right hash.
  EXPECT_EQ(engine.find_class("Counter")->info.get_virtual_func, nullptr);
  ASSERT_EQ(p->properties.size(), 1u);
  EXPECT_EQ(p->properties[0].getter, "get_value");
  EXPECT_EQ(p->properties[0].setter, "set_value");
  EXPECT_EQ(p->properties[0].usage, uint32_t{USAGE_DEFAULT});
  ASSERT_EQ(p->constants.size(), 3u);
  EXPECT_EQ(p->constants[1].name, "B");
  EXPECT_EQ(p->constants[1].value, -2);
  EXPECT_EQ(p->constants[2].enum_name, "Flags");
  EXPECT_TRUE(p->constants[2].is_bitfield);
  EXPECT_TRUE(engine.errors().empty());
}

TEST_F(StandinEngine, ObjectsAndReferenceCounts) {
  ObjectPtr p = engine.create("Probe");
  ASSERT_TRUE(engine.alive(p));
  EXPECT_EQ(engine.class_of(p), "Probe");
  EXPECT_NE(engine.instance_of(p), nullptr);
  EXPECT_EQ(engine.reference_count(p), 0);  // a node is not counted
  engine.destroy(p);
  EXPECT_FALSE(engine.alive(p));

  // create hands a counted object over with its first reference taken, so the count starts at 1.
  // reference makes it 2, the first release 1 and the second 0; the caller needs no destroy after
  // that.
  ObjectPtr c = engine.create("Counter");
  EXPECT_EQ(engine.reference_count(c), 1);
  engine.reference(c);
  EXPECT_EQ(engine.reference_count(c), 2);
  EXPECT_EQ(engine.call(c, "bump", {}).value, Value::integer(1));
  engine.release(c);
  EXPECT_TRUE(engine.alive(c));
  engine.release(c);  // the last one frees it
  EXPECT_FALSE(engine.alive(c));
  EXPECT_EQ(engine.live_objects(), 0u);
  EXPECT_TRUE(engine.errors().empty());

  EXPECT_EQ(engine.create("Nope"), nullptr);
  EXPECT_EQ(engine.create("OS"), nullptr);
  EXPECT_EQ(engine.take_errors().size(), 2u);
}

TEST_F(StandinEngine, CheckedStaticAndDirectCalls) {
  ObjectPtr p = engine.create("Probe");
  EXPECT_EQ(engine.get(p, "value").value, Value::integer(7));
  EXPECT_TRUE(engine.set(p, "value", Value::integer(-9)).ok());
  EXPECT_EQ(engine.call(p, "get_value", {}).value, Value::integer(-9));
  CallResult wrong = engine.call(p, "get_value", {Value::integer(1)});
  EXPECT_EQ(wrong.error.error, CALL_ERROR_TOO_MANY_ARGUMENTS);
  EXPECT_EQ(engine.call(p, "no_such", {}).error.error, CALL_ERROR_INVALID_METHOD);
  engine.clear_errors();

  // values the engine hands in are read by the library through the interface, and handed back
  const Value d = Value::dictionary({Value::string("k")}, {Value::array({Value::real(0.5)})});
  EXPECT_EQ(engine.call(p, "echo", {d}).value, d);
  EXPECT_EQ(engine.call_direct(p, "echo", {d}).value, d);
  const Value parts = Value::packed_strings({"a", "bc"});
  EXPECT_EQ(engine.call(p, "join", {parts}).value, Value::string("a+bc"));
  // the direct call converts an Array to the registered packed type first
  EXPECT_EQ(engine.call_direct(p, "join", {Value::array({Value::string("x"), Value::string("y")})}).value,
            Value::string("x+y"));
  CallResult refused = engine.call_direct(p, "join", {Value::integer(3)});
  EXPECT_EQ(refused.error.error, CALL_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(refused.error.expected, int32_t{TYPE_PACKED_STRING_ARRAY});
  EXPECT_EQ(engine.call_direct(p, "get_value", {}).value, Value::integer(-9));
  EXPECT_EQ(engine.call_direct(p, "twice", {Value::boolean(true)}).value, Value::integer(2));

  EXPECT_EQ(engine.call_static("Probe", "twice", {Value::integer(21)}).value, Value::integer(42));
  EXPECT_EQ(engine.call_static("Probe", "get_value", {}).error.error, CALL_ERROR_INSTANCE_IS_NULL);
  // Drops the lines left by the refused calls above, because the check after fail expects exactly
  // one.
  engine.clear_errors();

  // an error the library prints is captured with where it came from
  CallResult failed = engine.call(p, "fail", {});
  EXPECT_EQ(failed.error.error, CALL_ERROR_GUARD);
  std::vector<ErrorLine> errors = engine.take_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].message, "probe failed on purpose");
  EXPECT_EQ(errors[0].function, "fail");
  EXPECT_NE(errors[0].file.find("test_extension.cpp"), std::string::npos);
  EXPECT_GT(errors[0].line, 0);
  EXPECT_TRUE(engine.errors().empty());

  engine.destroy(p);
  // every value either side made has been released
  EXPECT_EQ(live_value_objects(), values_at_start);
}

TEST_F(StandinEngine, VirtualLookupsByNameAndHash) {
  struct Case {
    const char* cls;
    const char* name;
    uint32_t hash;
    bool answers;
  };
  // Name and hash must both match. _process and _physics_process answer to the same hash, and
  // _physics_process with the hash of _ready is refused; _input is refused because Probe does not
  // offer that name.
  const Case cases[] = {
      {"Probe", "_ready", k_hash_ready, true},         {"Probe", "_ready", k_hash_process, false},
      {"Probe", "_process", k_hash_process, true},     {"Probe", "_physics_process", k_hash_process, true},
      {"Probe", "_physics_process", k_hash_ready, false}, {"Probe", "_input", k_hash_process, false},
      {"Counter", "_ready", k_hash_ready, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(engine.get_virtual(c.cls, c.name, c.hash) != nullptr, c.answers) << c.cls << "." << c.name;

  ObjectPtr p = engine.create("Probe");
  EXPECT_TRUE(engine.ready(p));
  // Two physics frames of 1/30 are followed by one process frame of 0.5, so physics ends at 2 and
  // delta at 0.5, the step handed in last.
  EXPECT_TRUE(engine.physics_process(p, 1.0 / 30));
  EXPECT_TRUE(engine.physics_process(p, 1.0 / 30));
  EXPECT_TRUE(engine.process(p, 0.5));
  Value stats = engine.call(p, "stats", {}).value;
  ASSERT_EQ(stats.type, TYPE_DICTIONARY);
  std::vector<Value> keys = {Value::string("ready"), Value::string("physics"), Value::string("process"),
                             Value::string("delta")};
  EXPECT_EQ(stats.keys, keys);  // the library's order
  EXPECT_EQ(*stats.find("ready"), Value::integer(1));
  EXPECT_EQ(*stats.find("physics"), Value::integer(2));
  EXPECT_EQ(*stats.find("delta"), Value::real(0.5));
  ObjectPtr c = engine.create("Counter");
  EXPECT_FALSE(engine.ready(c));
  engine.release(c);
  engine.destroy(p);
}

TEST_F(StandinEngine, CountsEveryEngineCall) {
  ObjectPtr p = engine.create("Probe");
  engine.ready(p);  // the engine asks the class for _ready once, and keeps the answer
  // The counts are cleared after the first ready, so the one-time lookup of _ready is not in the
  // figures that follow.
  engine.reset_counts();
  engine.call_direct(p, "get_value", {});
  engine.call_direct(p, "set_value", {Value::integer(3)});
  engine.ready(p);
  EXPECT_EQ(engine.engine_calls(), 0u);  // raw values and a virtual: nothing asked of the engine
  engine.call(p, "set_value", {Value::integer(4)});
  EXPECT_EQ(engine.service_calls("variant_get_type"), 1u);  // the checked entry looks at its argument
  EXPECT_EQ(engine.engine_calls(), 1u);
  engine.reset_counts();

  EXPECT_EQ(engine.call_direct(p, "setup_mesh", {Value::integer(5)}).value, Value::integer(5));
  ObjectPtr mm = engine.node_multimesh(p);
  ASSERT_NE(mm, nullptr);
  EXPECT_EQ(engine.service_calls("classdb_construct_object2"), 2u);
  EXPECT_EQ(engine.service_calls("string_name_new_with_utf8_chars_and_len"), 2u);  // the two class names
  // notification, init_ref and unreference for each, 2 uses, a mesh, a count, a node's multimesh, a count
  EXPECT_EQ(engine.service_calls("object_method_bind_ptrcall"), 12u);
  EXPECT_EQ(engine.object_calls(mm, "notification"), 1u);
  EXPECT_EQ(engine.object_calls(mm, "set_instance_count"), 1u);
  EXPECT_EQ(engine.object_calls(mm, "get_instance_count"), 1u);
  EXPECT_EQ(engine.object_calls(p, "set_multimesh"), 1u);
  // The total is 2 constructions, 2 names and 12 method calls. That leaves no room for a method
  // bind lookup, so a bind fetched during the call would break this check.
  EXPECT_EQ(engine.engine_calls(), 16u);
  EXPECT_TRUE(engine.postinitialized(mm));
  // the node holds the multimesh, the multimesh holds the plane
  EXPECT_EQ(engine.reference_count(mm), 1);
  const MultiMeshState* state = engine.multimesh(mm);
  ASSERT_NE(state, nullptr);
  // 16 floats per instance are 8 for a 2D transform, 4 for the colour and 4 for the custom data; 5
  // instances make 80.
  EXPECT_EQ(state->stride(), 16);
  EXPECT_EQ(state->buffer.size(), 80u);
  EXPECT_EQ(engine.class_of(state->mesh), "PlaneMesh");
  EXPECT_EQ(engine.reference_count(state->mesh), 1);
  EXPECT_TRUE(engine.errors().empty());
  engine.destroy(p);  // frees the multimesh and the plane with it
  EXPECT_EQ(engine.live_objects(), 0u);
}

TEST_F(StandinEngine, SingletonsAnswerTheirMethods) {
  ObjectPtr p = engine.create("Probe");
  // The fraction reads 1.0 until the test sets one, and the next call has to see the new 0.25, so
  // the library must not cache the answer.
  EXPECT_EQ(engine.call(p, "frac", {}).value, Value::real(1.0));
  engine.set_interpolation_fraction(0.25);
  EXPECT_EQ(engine.call(p, "frac", {}).value, Value::real(0.25));
  engine.set_user_data_dir("/tmp/some user dir");
  EXPECT_EQ(engine.call(p, "userdir", {}).value, Value::string("/tmp/some user dir"));
  EXPECT_EQ(engine.call_direct(p, "userdir", {}).value, Value::string("/tmp/some user dir"));
  engine.destroy(p);
  EXPECT_EQ(live_value_objects(), values_at_start);
}

TEST_F(StandinEngine, CrashAbortsWithItsMessage) {
  ObjectPtr p = engine.create("Probe");
  // The death test runs the call in a child process. In this process p is still alive, so it is
  // destroyed as usual.
  EXPECT_DEATH(engine.call(p, "crash", {Value::string("destroyed while bound")}), "destroyed while bound");
  engine.destroy(p);
}

TEST_F(StandinEngine, UnloadFreesWhatTheTestLeftAndSaysSo) {
  ObjectPtr p = engine.create("Probe");
  // setup_mesh leaves a multimesh and a plane besides the Probe. They are freed along with the
  // node that holds them, so unload reports one leftover object and not three.
  engine.call(p, "setup_mesh", {Value::integer(1)});
  engine.unload();
  EXPECT_FALSE(engine.alive(p));
  ASSERT_EQ(engine.errors().size(), 1u);
  EXPECT_NE(engine.errors()[0].message.find("Probe is still alive"), std::string::npos);
  EXPECT_EQ(engine.live_objects(), 0u);
}

TEST_F(StandinEngine, ServicesOffTheMainThreadAreCounted) {
  ObjectPtr p = engine.create("Probe");
  std::thread([&] { engine.call_direct(p, "frac", {}); }).join();
  EXPECT_EQ(engine.off_thread_calls(), 3u);  // the singleton's name, its lookup and the call
  engine.destroy(p);
}

// ---- the engine's own classes ----

class StandinMultiMesh : public ::testing::Test {
 protected:
  // No start here: an engine without a library can still create its own classes. The object comes
  // with one reference, which belongs to the fixture.
  void SetUp() override { mm = engine.create("MultiMesh"); }
  // A test may give up the fixture's reference itself, so mm is released only if it is still
  // alive.
  void TearDown() override {
    if (engine.alive(mm)) engine.release(mm);
  }
  CallResult call(const char* method, std::vector<Value> args = {}) { return engine.engine_call(mm, method, args); }
  const MultiMeshState& state() { return *engine.multimesh(mm); }
  Engine engine;
  ObjectPtr mm = nullptr;
};

// An instance takes 8 floats in 2D (format 0) or 12 in 3D (format 1), plus 4 for colours and 4 for
// custom data. The last row gives 12 + 4 + 4 = 20, and 3 instances need 60 floats.
TEST_F(StandinMultiMesh, StrideOfTheFormats) {
  struct Case {
    int64_t format;
    bool colors, custom;
    int64_t stride;
  };
  const Case cases[] = {{0, false, false, 8}, {0, true, false, 12}, {0, true, true, 16},
                        {0, false, true, 12}, {1, false, false, 12}, {1, true, true, 20}};
  for (const Case& c : cases) {
    // The previous row left 3 instances, and formats are refused while there are any, so the count
    // goes back to zero first.
    call("set_instance_count", {Value::integer(0)});
    call("set_transform_format", {Value::integer(c.format)});
    call("set_use_colors", {Value::boolean(c.colors)});
    call("set_use_custom_data", {Value::boolean(c.custom)});
    call("set_instance_count", {Value::integer(3)});
    EXPECT_EQ(state().stride(), c.stride);
    EXPECT_EQ(state().buffer.size(), static_cast<size_t>(3 * c.stride));
  }
  EXPECT_TRUE(engine.errors().empty());
}

TEST_F(StandinMultiMesh, FormatsChangeOnlyWhileTheCountIsZero) {
  call("set_use_colors", {Value::boolean(true)});
  call("set_instance_count", {Value::integer(1)});
  EXPECT_TRUE(engine.errors().empty());
  // Each call asks for a real change: colours are on and get false, custom data is off and gets
  // true. The call itself succeeds; the refusal shows as an error line and in the unchanged state.
  for (const char* m : {"set_use_colors", "set_use_custom_data"}) {
    EXPECT_TRUE(call(m, {Value::boolean(m == std::string("set_use_custom_data"))}).ok());
    EXPECT_EQ(engine.take_errors().size(), 1u) << m;
  }
  call("set_transform_format", {Value::integer(1)});
  EXPECT_EQ(engine.take_errors().size(), 1u);
  EXPECT_TRUE(state().use_colors);
  EXPECT_FALSE(state().use_custom_data);
  EXPECT_EQ(state().transform_format, 0);
  call("set_instance_count", {Value::integer(0)});
  call("set_use_custom_data", {Value::boolean(true)});
  EXPECT_TRUE(state().use_custom_data);
  EXPECT_TRUE(engine.errors().empty());
}

TEST_F(StandinMultiMesh, SetBufferRefusesTheWrongLength) {
  call("set_use_colors", {Value::boolean(true)});
  call("set_use_custom_data", {Value::boolean(true)});
  call("set_instance_count", {Value::integer(2)});
  // Two instances of 16 floats need 32. The lengths tried are one short, one over, one instance's
  // worth and empty.
  for (size_t n : {31u, 33u, 16u, 0u}) {
    call("set_buffer", {Value::packed_float32(std::vector<float>(n, 1.0f))});
    EXPECT_EQ(engine.take_errors().size(), 1u) << n;
  }
  EXPECT_EQ(state().buffer_sets, 0u);
  std::vector<float> good(32);
  for (size_t k = 0; k < good.size(); ++k) good[k] = static_cast<float>(k);
  EXPECT_TRUE(call("set_buffer", {Value::packed_float32(good)}).ok());
  EXPECT_EQ(state().buffer_sets, 1u);
  EXPECT_EQ(call("get_buffer").value, Value::packed_float32(good));
  EXPECT_EQ(call("get_instance_count").value, Value::integer(2));
  EXPECT_TRUE(engine.errors().empty());
}

// With no instances the engine drops a buffer of any length silently, before its length is checked.
TEST_F(StandinMultiMesh, SetBufferDropsAnyBufferWhileTheCountIsZero) {
  call("set_use_colors", {Value::boolean(true)});
  call("set_use_custom_data", {Value::boolean(true)});
  // Raising the count to 2 and lowering it again shows that zero instances empty the buffer. A
  // length of 32, right for two instances, is dropped like the others.
  call("set_instance_count", {Value::integer(2)});
  call("set_instance_count", {Value::integer(0)});
  for (size_t n : {0u, 16u, 32u, 33u}) {
    EXPECT_TRUE(call("set_buffer", {Value::packed_float32(std::vector<float>(n, 1.0f))}).ok()) << n;
    EXPECT_TRUE(engine.take_errors().empty()) << n;
  }
  EXPECT_EQ(state().buffer_sets, 0u);
  EXPECT_TRUE(state().buffer.empty());
}

TEST_F(StandinMultiMesh, ArgumentsAndUnknownMethods) {
  struct Case {
    const char* method;
    std::vector<Value> args;
    int32_t error, argument, expected;
  };
  // expected means an argument count for too few or too many arguments and a type for a wrong one.
  // set_size belongs to PlaneMesh and queue_redraw to CanvasItem, so a MultiMesh has neither.
  const Case cases[] = {
      {"set_instance_count", {}, CALL_ERROR_TOO_FEW_ARGUMENTS, 0, 1},
      {"get_instance_count", {Value::integer(1)}, CALL_ERROR_TOO_MANY_ARGUMENTS, 0, 0},
      {"set_instance_count", {Value::string("3")}, CALL_ERROR_INVALID_ARGUMENT, 0, TYPE_INT},
      {"set_buffer", {Value::packed_int32({})}, CALL_ERROR_INVALID_ARGUMENT, 0, TYPE_PACKED_FLOAT32_ARRAY},
      {"set_mesh", {Value::integer(0)}, CALL_ERROR_INVALID_ARGUMENT, 0, TYPE_OBJECT},
      {"set_size", {Value::vector2(1, 1)}, CALL_ERROR_INVALID_METHOD, 0, 0},
      {"queue_redraw", {}, CALL_ERROR_INVALID_METHOD, 0, 0},
  };
  for (const Case& c : cases) {
    CallResult r = call(c.method, c.args);
    EXPECT_EQ(r.error.error, c.error) << c.method;
    EXPECT_EQ(r.error.argument, c.argument) << c.method;
    EXPECT_EQ(r.error.expected, c.expected) << c.method;
    EXPECT_EQ(engine.take_errors().size(), 1u) << c.method;
  }
  // conversions the engine allows: a bool for an int, an Array for a packed array, null for an object
  EXPECT_TRUE(call("set_instance_count", {Value::boolean(true)}).ok());
  // The call before this turned true into a count of 1, and one 2D instance without colours takes
  // 8 floats, so the Array needs 8 elements.
  EXPECT_TRUE(call("set_buffer", {Value::array(std::vector<Value>(8, Value::integer(1)))}).ok());
  EXPECT_TRUE(call("set_mesh", {Value{}}).ok());
  EXPECT_TRUE(engine.errors().empty());
}

TEST_F(StandinMultiMesh, NodeAndMeshHoldReferences) {
  ObjectPtr plane = engine.create("PlaneMesh");
  EXPECT_EQ(engine.plane_mesh_size(plane), (std::array<float, 2>{2.0f, 2.0f}));
  engine.engine_call(plane, "set_size", {Value::vector2(12, 12)});
  EXPECT_EQ(engine.plane_mesh_size(plane), (std::array<float, 2>{12.0f, 12.0f}));
  // set_mesh takes a second reference of its own. After the test releases its own, the multimesh
  // alone keeps the plane alive.
  call("set_mesh", {Value::object_ref(plane)});
  EXPECT_EQ(engine.reference_count(plane), 2);
  engine.release(plane);
  ObjectPtr node = engine.create("MultiMeshInstance2D");
  engine.engine_call(node, "set_multimesh", {Value::object_ref(mm)});
  EXPECT_EQ(engine.reference_count(mm), 2);
  EXPECT_EQ(engine.engine_call(node, "get_multimesh", {}).value, Value::object_ref(mm));
  engine.engine_call(node, "queue_redraw", {});
  EXPECT_EQ(engine.redraws(node), 1u);
  engine.release(mm);
  engine.destroy(node);  // the last reference to the multimesh, which held the last to the plane
  EXPECT_FALSE(engine.alive(mm));
  EXPECT_FALSE(engine.alive(plane));
  EXPECT_TRUE(engine.errors().empty());
}

}  // namespace
}  // namespace standin
