// The call guard seen from the engine: a refused call never reaches the method's body, every argument it
// converted is gone after the call, and the engine's own conversion answer is the one that counts. A probe
// class of the test's own is registered beside the extension's, through the same records.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "binding/classdb.hpp"
#include "client/entry.hpp"
#include "standin/engine.hpp"

namespace zx {
namespace {

using standin::Value;

// Counts the calls that reached a body and keeps what they were given.
class GuardProbe : public Object {
 public:
  // The same text is spelled out again in probe_entry, SetUp and the expected "GuardProbe." prefix
  // of the error lines, so a rename has to reach all of them.
  static const char* get_class_static() { return "GuardProbe"; }
  static const char* parent_class_static() { return "Object"; }

  // The parameter is 32 bits wide while the engine's integers have 64, so a call can carry a value
  // that does not fit. last_int is 64-bit, so it compares directly with the edges the tests use.
  void take_int32(int32_t v) {
    ++runs;
    last_int = v;
  }
  void take_ints(const PackedInt32Array& a) {
    ++runs;
    // Only the latest call's elements are kept. Without this the second edge would be compared
    // with a list that still holds the first.
    last_ints.clear();
    for (int32_t v : a) last_ints.push_back(v);
  }
  String join(const PackedStringArray& parts) {
    ++runs;
    std::string out;
    for (const String& s : parts) {
      // The separator goes in only once there is text, so "a", "b", "c" give "a+b+c". An empty
      // first part gets none: "" and "b" give "b".
      if (!out.empty()) out += '+';
      out += s.utf8();
    }
    return String(out);
  }
  // With two parameters the second can fail after the first was already converted, which is the
  // case the release test needs.
  int64_t take_pair(const String& s, int32_t n) {
    ++runs;
    return int64_t(s.length()) + n;
  }
  void touch() { ++runs; }
  // Being const makes this a query to the guard, which may share the object with another query,
  // while touch() needs it alone. It leaves runs as it was.
  int64_t count() const { return runs; }

  // Each body but count's raises this before doing anything else, so zero means that none of those
  // was entered.
  int64_t runs = 0;
  int64_t last_int = 0;
  std::vector<int32_t> last_ints;
};

// The parameter names given here come back in the guard's messages, as in "argument 1 (v)", and
// the expected texts rely on them.
void bind_probe_methods() {
  ClassDB::bind_method(D_METHOD("take_int32", "v"), &GuardProbe::take_int32);
  ClassDB::bind_method(D_METHOD("take_ints", "a"), &GuardProbe::take_ints);
  ClassDB::bind_method(D_METHOD("join", "parts"), &GuardProbe::join);
  ClassDB::bind_method(D_METHOD("take_pair", "s", "n"), &GuardProbe::take_pair);
  ClassDB::bind_method(D_METHOD("touch"), &GuardProbe::touch);
  ClassDB::bind_method(D_METHOD("count"), &GuardProbe::count);
}

// The extension's entry, then the probe's records.
GDExtensionBool probe_entry(GDExtensionInterfaceGetProcAddress get_proc, GDExtensionClassLibraryPtr library,
                            GDExtensionInitialization* init) {
  // When the extension's own entry fails, nothing of the probe is registered and the failure is
  // passed on to the engine.
  if (!zun_extension_entry(get_proc, library, init)) return 0;
  registry::add_class(class_record<GuardProbe>(LEVEL_SCENE));
  registry::add_method_record("GuardProbe");
  // The binding function is handed over as a pointer and not called here.
  registry::add_block({"GuardProbe", &bind_probe_methods, nullptr});
  return 1;
}

// Each test gets an engine of its own with the extension loaded and one live probe, so counts,
// borrow flags and refused conversions do not carry over from one test to the next.
class Guard : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here skips the test's body, but TearDown still runs, with probe_obj still
    // null.
    ASSERT_TRUE(engine.start_linked(&probe_entry)) << engine.load_error();
    probe_obj = engine.create("GuardProbe");
    ASSERT_NE(probe_obj, nullptr);
    // Lines logged while loading are dropped, so that a test's check for an empty error list
    // judges its own calls only.
    engine.clear_errors();
  }
  void TearDown() override {
    // The object goes before the extension that supplies its class is unloaded.
    if (engine.alive(probe_obj)) engine.destroy(probe_obj);
    engine.unload();
  }
  // This reaches the C++ instance behind the engine's object without a guarded call, so reading
  // runs or setting the borrow flags does not itself take a borrow.
  GuardProbe& probe() { return *static_cast<GuardProbe*>(static_cast<Wrapped*>(engine.instance_of(probe_obj))); }
  // A call the guard refused: its code, then as `expect_not_run`.
  void expect_refused(const standin::CallResult& r, const std::string& method, const std::string& why) {
    EXPECT_EQ(r.error.error, standin::CALL_ERROR_GUARD) << method << ": " << why;
    expect_not_run(method, why);
  }
  // The last error line names the method and `why`; no body has run.
  void expect_not_run(const std::string& method, const std::string& why) {
    // Taking the lines also empties the list, so the next case in a loop starts from none.
    std::vector<standin::ErrorLine> e = engine.take_errors();
    // The assertion leaves this helper only, not the calling test. It has to come before e.back(),
    // which is undefined on an empty vector.
    ASSERT_FALSE(e.empty()) << method << ": " << why;
    EXPECT_NE(e.back().message.find("GuardProbe." + method), std::string::npos) << e.back().message;
    EXPECT_NE(e.back().message.find(why), std::string::npos) << e.back().message;
    // The count must be zero, not merely unchanged, so a test that has already run a body sets
    // runs back to 0 before it comes here.
    EXPECT_EQ(probe().runs, 0) << method << ": " << why;
  }

  standin::Engine engine;
  standin::ObjectPtr probe_obj = nullptr;
};

TEST_F(Guard, ARefusedCallNeverRunsTheBody) {
  // Widening comes first because the subtraction and the addition would overflow in 32 bits. The
  // results are -2147483649 and 2147483648, each one step outside the range.
  const int64_t below = int64_t(INT32_MIN) - 1, above = int64_t(INT32_MAX) + 1;
  struct Case {
    const char* method;
    std::vector<Value> args;
    // A fragment looked for anywhere in the message, not the whole line.
    const char* why;
  } cases[] = {
      {"take_int32", {}, "function has 1 parameter, but received 0 arguments"},
      {"take_int32", {Value::integer(1), Value::integer(2)}, "function has 1 parameter, but received 2 arguments"},
      {"touch", {Value::integer(1)}, "function has 0 parameters, but received 1 argument"},
      {"take_int32", {Value::string("1")}, "argument 1 (v) from String to int"},
      {"take_int32", {Value::integer(below)}, "-2147483649 is outside the 32-bit range"},
      {"take_int32", {Value::integer(above)}, "2147483648 is outside the 32-bit range"},
      {"take_int32", {Value::real(double(below))}, "outside the 32-bit range"},
      {"take_ints", {Value::array({Value::integer(0), Value::integer(below)})},
       "argument 1 (a) from Array to PackedInt32Array"},
      {"take_ints", {Value::array({Value::integer(above)})}, "argument 1 (a) from Array to PackedInt32Array"},
      {"take_ints", {Value::array({Value::string("1")})}, "argument 1 (a) from Array to PackedInt32Array"},
      {"join", {Value::array({Value::string("a"), Value::integer(1)})},
       "argument 1 (parts) from Array to PackedStringArray"},
      {"take_pair", {Value::string("ab"), Value::integer(below)}, "argument 2 (n)"},
  };
  // All cases share one probe, which works because a refused call leaves runs at 0.
  for (const Case& c : cases) expect_refused(engine.call(probe_obj, c.method, c.args), c.method, c.why);
  // The edges themselves are taken.
  for (const int64_t edge : {int64_t(INT32_MIN), int64_t(INT32_MAX)}) {
    EXPECT_TRUE(engine.call(probe_obj, "take_int32", {Value::integer(edge)}).ok()) << edge;
    EXPECT_EQ(probe().last_int, edge);
    EXPECT_TRUE(engine.call(probe_obj, "take_ints", {Value::array({Value::integer(edge)})}).ok()) << edge;
    EXPECT_EQ(probe().last_ints, std::vector<int32_t>{int32_t(edge)});
  }
  // Two edges with two calls each make four runs, so none of the refused calls before them was
  // counted.
  EXPECT_EQ(probe().runs, 4);
  EXPECT_TRUE(engine.errors().empty());
}

TEST_F(Guard, TheDirectEntryRefusesA32BitValueOutOfRangeOnEitherSide) {
  // The two 64-bit extremes catch a value cut down before it is checked: the low 32 bits of
  // INT64_MIN are 0 and those of INT64_MAX are -1, both of which would pass as ordinary integers.
  for (const int64_t v : {int64_t(INT32_MIN) - 1, int64_t(INT32_MAX) + 1, INT64_MIN, INT64_MAX}) {
    engine.call_direct(probe_obj, "take_int32", {Value::integer(v)});
    const std::vector<standin::ErrorLine> e = engine.take_errors();
    ASSERT_EQ(e.size(), 2u) << v;  // the fatal error, then the failed call
    EXPECT_NE(e[0].message.find("out of range for a 32-bit integer"), std::string::npos) << e[0].message;
    EXPECT_NE(e[1].message.find("GuardProbe.take_int32"), std::string::npos) << e[1].message;
    EXPECT_EQ(probe().runs, 0) << v;
  }
  for (const int64_t v : {int64_t(INT32_MIN), int64_t(INT32_MAX)}) {
    EXPECT_TRUE(engine.call_direct(probe_obj, "take_int32", {Value::integer(v)}).ok());
    EXPECT_EQ(probe().last_int, v);
  }
  EXPECT_TRUE(engine.errors().empty());
}

TEST_F(Guard, AConflictingBorrowOrAnotherThreadNeverRunsTheBody) {
  // The flags are set by hand to stand for a call in progress, so they must also be put back by
  // hand before the next step.
  probe()._exclusive = true;  // as if an action were still running
  expect_refused(engine.call(probe_obj, "touch", {}), "touch", "already bound");
  expect_refused(engine.call(probe_obj, "count", {}), "count", "already bound");
  probe()._exclusive = false;
  probe()._shared = 1;  // a query running: another query may share it, an action may not
  expect_refused(engine.call(probe_obj, "touch", {}), "touch", "already bound");
  // The direct call is judged by the error line and the run count alone, hence expect_not_run and
  // not expect_refused.
  engine.call_direct(probe_obj, "touch", {});
  expect_not_run("touch", "already bound");
  EXPECT_TRUE(engine.call(probe_obj, "count", {}).ok());
  EXPECT_EQ(probe()._shared, 1);  // the query's share went with it
  probe()._shared = 0;

  standin::CallResult off;
  // Joining at once means the result is written before it is read, and the expectations run on the
  // main thread.
  std::thread([&] { off = engine.call(probe_obj, "touch", {}); }).join();
  expect_refused(off, "touch", "called from a thread other than the engine's main thread");
  std::thread([&] { engine.call_direct(probe_obj, "take_int32", {Value::integer(1)}); }).join();
  expect_not_run("take_int32", "called from a thread other than the engine's main thread");

  EXPECT_TRUE(engine.call(probe_obj, "touch", {}).ok());
  // The count() call that succeeded above does not raise runs, so this single touch() makes 1.
  EXPECT_EQ(probe().runs, 1);
  EXPECT_FALSE(probe()._exclusive);
}

// A StringName is text wherever text is expected, a PackedStringArray element included.
TEST_F(Guard, AStringNameIsTakenAsAPackedStringArrayElement) {
  const standin::CallResult r =
      engine.call(probe_obj, "join", {Value::array({Value::string_name("a"), Value::string("b"), Value::string_name("c")})});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value, Value::string("a+b+c"));
  // The three characters of "abc" plus 1 give 4, so the name arrived as its whole text.
  EXPECT_EQ(engine.call(probe_obj, "take_pair", {Value::string_name("abc"), Value::integer(1)}).value,
            Value::integer(4));
  EXPECT_TRUE(engine.errors().empty());
}

// What the engine says may not be converted is not converted, even where the library could.
TEST_F(Guard, TheEnginesCanConvertAnswerDecides) {
  struct Case {
    uint32_t from, to;
    const char* method;
    std::vector<Value> args;
    const char* why;
  } cases[] = {
      {standin::TYPE_STRING_NAME, standin::TYPE_STRING, "take_pair", {Value::string_name("x"), Value::integer(1)},
       "argument 1 (s) from StringName to String"},
      {standin::TYPE_FLOAT, standin::TYPE_INT, "take_int32", {Value::real(2.0)}, "argument 1 (v) from float to int"},
      {standin::TYPE_ARRAY, standin::TYPE_PACKED_INT32_ARRAY, "take_ints", {Value::array({Value::integer(1)})},
       "argument 1 (a) from Array to PackedInt32Array"},
  };
  for (const Case& c : cases) {
    // Each conversion must work first, or the refusals below would prove nothing about the
    // engine's answer.
    EXPECT_TRUE(engine.call(probe_obj, c.method, c.args).ok()) << c.why;
    // The successful call raised the count, and expect_not_run demands zero.
    probe().runs = 0;
  }
  for (const Case& c : cases) {
    engine.refuse_conversion(c.from, c.to);
    expect_refused(engine.call(probe_obj, c.method, c.args), c.method, c.why);
  }
}

// Every value the guard converted for a call, and every one it copied for a direct call, is released when
// the call ends, whether the call ran or was refused halfway through its arguments.
TEST_F(Guard, EveryConvertedArgumentIsReleasedAfterTheCall) {
  struct Case {
    const char* method;
    std::vector<Value> args;
    // Whether the checked call should succeed. The direct call's result is not compared with it.
    bool ok;
  } cases[] = {
      {"take_pair", {Value::string_name("name"), Value::integer(2)}, true},
      {"take_pair", {Value::string_name("name"), Value::string("no")}, false},
      {"take_pair", {Value::string("text"), Value::integer(int64_t(1) << 40)}, false},
      {"take_ints", {Value::array({Value::integer(1), Value::integer(2)})}, true},
      {"take_ints", {Value::array({Value::integer(1), Value::string("2")})}, false},
      {"join", {Value::array({Value::string_name("a"), Value::string("b")})}, true},
      {"join", {Value::array({Value::string_name("a"), Value::vector2(0, 0)})}, false},
  };
  for (const Case& c : cases) {
    for (const bool direct : {false, true}) {
      // The count is taken anew for each call, so a leak is reported against the method and the
      // route that caused it.
      const int64_t before = standin::live_value_objects();
      const standin::CallResult r =
          direct ? engine.call_direct(probe_obj, c.method, c.args) : engine.call(probe_obj, c.method, c.args);
      EXPECT_EQ(standin::live_value_objects(), before) << c.method << (direct ? " direct" : " checked");
      if (!direct) {
        EXPECT_EQ(r.ok(), c.ok) << c.method;
      }
      // Refused cases leave error lines behind, which do not matter here.
      engine.clear_errors();
    }
  }
}

TEST_F(Guard, AMethodWithoutAResultIsRegisteredWithoutOne) {
  struct Case {
    const char* method;
    bool has_return;
    uint32_t type;
  } cases[] = {
      {"touch", false, standin::TYPE_NIL},
      {"take_int32", false, standin::TYPE_NIL},
      {"count", true, standin::TYPE_INT},
      {"join", true, standin::TYPE_STRING},
  };
  for (const Case& c : cases) {
    const standin::MethodRecord* m = engine.find_method("GuardProbe", c.method);
    // This has to be fatal, since m is dereferenced next.
    ASSERT_NE(m, nullptr) << c.method;
    EXPECT_EQ(m->has_return, c.has_return) << c.method;
    // Where there is no result the type must be Nil too, so the flag and the type agree.
    EXPECT_EQ(m->return_info.type, c.type) << c.method;
  }
  // A checked call of one leaves the engine's result Nil.
  const standin::CallResult r = engine.call(probe_obj, "touch", {});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value.type, standin::TYPE_NIL);
}

}  // namespace
}  // namespace zx
