// The extension entry against the engine's interface: every function fetched at the entry, a missing one or
// a refused method bind reported at start-up, by the library linked into the stand-in engine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "binding/core.hpp"
#include "client/entry.hpp"
#include "sim/core/check.hpp"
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

TEST(ExtensionEntry, RefusesANullInitialisationRecord) {
  standin::Engine engine;
  static int library;
  EXPECT_EQ(zun_extension_entry(&standin::Engine::get_proc, &library, nullptr), 0);
  const std::vector<standin::ErrorLine> e = engine.take_errors();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_NE(e[0].message.find("no initialisation record"), std::string::npos) << e[0].message;
  EXPECT_FALSE(zx::engine_connected());
  EXPECT_TRUE(engine.class_names().empty());
}

// The refusal names every missing function, in the singular for one and the plural for several; after it
// the library calls nothing of the engine it fetched from (its errors go to standard error).
TEST(ExtensionEntry, ARefusalNamesTheMissingFunctionsAndLeavesNothingFetched) {
  struct Case {
    std::vector<std::string> refused;
    const char* said;
  } cases[] = {
      {{"variant_destroy"}, "the engine lacks the interface function \"variant_destroy\"; the extension"},
      {{"global_get_singleton"}, "the engine lacks the interface function \"global_get_singleton\"; the extension"},
      {{"variant_destroy", "global_get_singleton"},
       "the engine lacks the interface functions \"variant_destroy\", \"global_get_singleton\"; the extension"},
  };
  for (const Case& c : cases) {
    standin::Engine engine;
    for (const std::string& name : c.refused) engine.refuse_function(name);
    EXPECT_FALSE(engine.load_linked(&zun_extension_entry));
    const std::vector<standin::ErrorLine> e = engine.take_errors();
    ASSERT_EQ(e.size(), 1u) << c.said;
    EXPECT_NE(e[0].message.find(c.said), std::string::npos) << e[0].message;
    EXPECT_FALSE(zx::engine_connected());
    engine.reset_counts();
    ::testing::internal::CaptureStderr();
    zx::print_error("after the refusal");
    zx::print_warning("after the refusal");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(engine.engine_calls(), 0u) << c.said;
    EXPECT_TRUE(engine.errors().empty()) << c.said;
    EXPECT_NE(err.find("ERROR: after the refusal"), std::string::npos) << err;
    EXPECT_NE(err.find("WARNING: after the refusal"), std::string::npos) << err;
  }
}

// An engine that lacks a value operation the library needs is refused as one that lacks a function, and
// nothing fetched before the refusal is called after it.
TEST(ExtensionEntry, ARefusedValueOperationLeavesNothingFetched) {
  standin::Engine engine;
  engine.refuse_builtin_method("String", "length");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(engine.load_linked(&zun_extension_entry));
  ::testing::internal::GetCapturedStderr();
  const std::vector<standin::ErrorLine> e = engine.take_errors();
  ASSERT_FALSE(e.empty());
  EXPECT_NE(e.back().message.find("the builtin method String.length (hash 3173160232)"), std::string::npos)
      << e.back().message;
  EXPECT_FALSE(zx::engine_connected());
  EXPECT_TRUE(engine.class_names().empty());
  engine.reset_counts();
  ::testing::internal::CaptureStderr();
  zx::print_error("after the refusal");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(engine.engine_calls(), 0u);
  EXPECT_NE(err.find("ERROR: after the refusal"), std::string::npos) << err;
}

// While the library is loaded a broken invariant fails the call it happens in; once the core level is
// de-initialised the process's own handling (print and stop) is back, and nothing the library fetched from
// the engine is called any more.
TEST(ExtensionEntry, TheFatalHandlerAndTheFetchedFunctionsGoWithTheCoreLevel) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  {
    standin::Engine engine;
    ASSERT_TRUE(engine.start_linked(&zun_extension_entry)) << engine.load_error();
    EXPECT_THROW(zun::check(false, "inside a call"), zx::FatalError);
    engine.clear_errors();
    engine.unload();
    engine.reset_counts();
    ::testing::internal::CaptureStderr();
    zx::print_error("after the unload");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(engine.engine_calls(), 0u);
    EXPECT_TRUE(engine.errors().empty());
    EXPECT_NE(err.find("ERROR: after the unload"), std::string::npos) << err;
  }
  EXPECT_DEATH(
      {
        try {
          zun::check(false, "after the unload");
        } catch (const zx::FatalError&) {
          std::_Exit(0);  // still turned into a failed call: not the process's handling
        }
      },
      "fatal: after the unload");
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
