// The extension entry against the engine's interface: every function fetched at the entry, a missing one or
// a refused method bind reported at start-up, by the library linked into the stand-in engine.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "client/entry.hpp"
#include "standin/engine.hpp"
#include "standin/value.hpp"

namespace zun {
namespace {

using standin::Value;

// Every interface function the library uses is fetched at the entry, and an engine that lacks any one of
// them sees the library refuse to start, with one error naming the function.
TEST(ExtensionEntry, FetchesEveryFunctionAtTheEntryAndRefusesCleanlyWithoutOne) {
  std::vector<std::string> fetched;
  {
    standin::Engine engine;
    ASSERT_TRUE(engine.start_linked(&zun_extension_entry)) << engine.load_error();
    fetched = engine.asked_functions();
    // A node's whole life asks for nothing more.
    standin::ObjectPtr h = engine.create("Horde");
    EXPECT_TRUE(engine.set(h, "mob_count", Value::integer(5)).ok());
    engine.ready(h);
    engine.physics_process(h, 1.0 / 30);
    engine.process(h, 1.0 / 60);
    EXPECT_TRUE(engine.call(h, "stats", {}).ok());
    engine.destroy(h);
    standin::ObjectPtr scan = engine.create("LanScan");
    EXPECT_TRUE(engine.call(scan, "games", {}).ok());
    engine.release(scan);
    EXPECT_EQ(engine.asked_functions(), fetched);
    engine.unload();
  }
  const std::set<std::string> unique(fetched.begin(), fetched.end());
  EXPECT_EQ(unique.size(), fetched.size());
  for (const char* must : {"print_error", "classdb_register_extension_class4", "classdb_construct_object2",
                           "classdb_get_method_bind", "object_method_bind_ptrcall", "variant_get_ptr_builtin_method",
                           "string_new_with_utf8_chars_and_len2", "packed_float32_array_operator_index"})
    EXPECT_EQ(unique.count(must), 1u) << must;

  for (const std::string& name : fetched) {
    standin::Engine engine;
    engine.refuse_function(name);
    ::testing::internal::CaptureStderr();
    const bool loaded = engine.load_linked(&zun_extension_entry);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(loaded) << name;
    EXPECT_TRUE(engine.class_names().empty()) << name;
    const std::vector<standin::ErrorLine> e = engine.take_errors();
    if (name == "print_error") {
      EXPECT_TRUE(e.empty());
      EXPECT_NE(err.find("\"print_error\""), std::string::npos) << err;
    } else {
      ASSERT_EQ(e.size(), 1u) << name;
      EXPECT_NE(e[0].message.find("\"" + name + "\""), std::string::npos) << e[0].message;
    }
    engine.unload();
  }
}

// A method the engine refuses (no method of that name and hash) is reported at start-up, naming it, and the
// class that calls it is not registered; the other class still is when it needs none of the refused ones.
TEST(ExtensionEntry, ARefusedMethodBindKeepsOutTheClassesThatCallIt) {
  struct Case {
    const char* cls;
    const char* method;
    const char* hash;
    bool lan_scan;
  } cases[] = {
      {"MultiMesh", "set_buffer", "2899603908", true},
      {"CanvasItem", "queue_redraw", "3218959716", true},
      {"MultiMeshInstance2D", "get_multimesh", "1385450523", true},
      {"PlaneMesh", "set_size", "743155724", true},
      {"RefCounted", "unreference", "2240911060", true},
      {"Engine", "get_physics_interpolation_fraction", "1740695150", true},
      {"OS", "get_user_data_dir", "201670096", true},
      {"Object", "notification", "4023243586", false},
  };
  for (const Case& c : cases) {
    standin::Engine engine;
    engine.refuse_method_bind(c.cls, c.method);
    ASSERT_TRUE(engine.start_linked(&zun_extension_entry)) << engine.load_error();
    EXPECT_FALSE(engine.class_exists("Horde")) << c.method;
    EXPECT_EQ(engine.class_exists("LanScan"), c.lan_scan) << c.method;
    const std::string said = std::string("the engine has no method ") + c.cls + "." + c.method + " with hash " + c.hash;
    int told = 0;
    for (const standin::ErrorLine& e : engine.errors()) told += e.message.find(said) != std::string::npos ? 1 : 0;
    EXPECT_EQ(told, 1) << said;
    if (c.lan_scan) {
      standin::ObjectPtr scan = engine.create("LanScan");
      EXPECT_TRUE(engine.call(scan, "games", {}).ok());
      engine.release(scan);
    }
    engine.unload();
  }
}

// Linked into the program, the library's own statics outlive the engine: the core level's de-initialisation
// is what must hand back every value it kept, in both loading paths.
TEST(ExtensionEntry, TheCoreLevelsDeinitialisationReleasesEverythingHeld) {
  for (bool running_editor : {false, true}) {
    SCOPED_TRACE(running_editor ? "added to a running editor" : "project start");
    const int64_t before = standin::live_value_objects();
    standin::Engine engine;
    ASSERT_TRUE(engine.load_linked(&zun_extension_entry)) << engine.load_error();
    const std::vector<int32_t> levels =
        running_editor ? std::vector<int32_t>{2, 3} : std::vector<int32_t>{0, 1, 2, 3};
    for (int32_t level : levels) engine.initialize(level);
    standin::ObjectPtr h = engine.create("Horde");
    EXPECT_TRUE(engine.ready(h));
    engine.destroy(h);
    EXPECT_GT(standin::live_value_objects(), before);
    for (int32_t level = 3; level >= 0; --level) engine.deinitialize(level);
    EXPECT_EQ(standin::live_value_objects(), before);
    EXPECT_TRUE(engine.errors().empty()) << engine.errors()[0].message;
    engine.unload();
  }
}

// The node needs the OS and Engine singletons; an engine without one keeps the node out, says so once, and
// still has the LAN browser.
TEST(ExtensionEntry, ARefusedSingletonKeepsOutTheNodeOnly) {
  for (const char* name : {"OS", "Engine"}) {
    SCOPED_TRACE(name);
    standin::Engine engine;
    engine.refuse_singleton(name);
    ASSERT_TRUE(engine.start_linked(&zun_extension_entry)) << engine.load_error();
    EXPECT_FALSE(engine.class_exists("Horde"));
    EXPECT_TRUE(engine.class_exists("LanScan"));
    const std::string said = std::string("the engine has no singleton ") + name;
    int told = 0;
    for (const standin::ErrorLine& e : engine.errors()) told += e.message.find(said) != std::string::npos ? 1 : 0;
    EXPECT_EQ(told, 1) << said;
    engine.unload();
  }
}

}  // namespace
}  // namespace zun
