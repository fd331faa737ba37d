// The stand-in's interface functions called as a library calls them, at the edges of their rules.
#include "standin/engine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace standin {
namespace {

// get_proc is asked for the function by name and the answer is cast through void* to F. Nothing
// checks that F is the type belonging to that name, so the two must be kept in step by hand. An
// unknown name fails the test without stopping it and gives null, which must not be called.
template <class F>
F fn(const char* name) {
  auto p = Engine::get_proc(name);
  EXPECT_NE(p, nullptr) << name;
  return reinterpret_cast<F>(reinterpret_cast<void*>(p));
}

// The fixture takes a library's view: tests call the engine through the same kind of function
// pointers a library fetches, with raw blocks for values. gtest runs TearDown before the members
// are destroyed, so the engine is still there when the name blocks are given back.
class StandinInterface : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(engine.start(STANDIN_TEST_DESCRIPTOR)) << engine.load_error(); }

  // A StringName (or String) block, destroyed with the fixture.
  void* name(const char* s, bool string = false) {
    // Each block is a separate heap cell of one pointer, so its address stays valid while names_
    // grows.
    auto* block = new void*(nullptr);
    if (string)
      string_new(block, s, static_cast<GDExtensionInt>(std::strlen(s)));
    else
      string_name_new(block, s, static_cast<GDExtensionInt>(std::strlen(s)));
    names_.push_back({block, string});
    return block;
  }
  // A String and a StringName have different destructors, so the flag kept beside each block
  // decides which one runs. The destructor releases the value; delete then frees the cell that
  // held it.
  void TearDown() override {
    for (auto [block, string] : names_) {
      destructor(string ? GDEXTENSION_VARIANT_TYPE_STRING : GDEXTENSION_VARIANT_TYPE_STRING_NAME)(block);
      delete static_cast<void**>(block);
    }
  }
  // Live value checks add this number, because blocks made by name stay alive until TearDown. bind
  // adds two of them per call and builtin one.
  int64_t fixture_names() const { return static_cast<int64_t>(names_.size()); }
  std::string text(const void* string_block) {
    // Asked with no buffer and size 0, the function answers the full length in bytes; the second
    // call then fills a string of exactly that size. For an é alone this is 2.
    std::string out(static_cast<size_t>(to_utf8(string_block, nullptr, 0)), '\0');
    to_utf8(string_block, out.data(), static_cast<GDExtensionInt>(out.size()));
    return out;
  }
  // A Variant holding a value made by a from-type constructor.
  struct alignas(8) Var {
    // Plain bytes with no constructor or destructor. Copying a Var or moving it in a vector copies
    // the bytes, so of all copies just one may be passed to variant_destroy.
    unsigned char bytes[24];
  };
  // The caller owns the returned value and has to pass it to variant_destroy. raw points at the
  // value in its raw form: an int64_t for an int, a block for a String, four floats for a Rect2.
  Var variant(GDExtensionVariantType t, const void* raw) {
    Var v;
    from_type(t)(&v, const_cast<void*>(raw));
    return v;
  }
  // Looks the method up under exactly this class name; parents are not searched, and a refusal
  // gives null and an error line.
  GDExtensionMethodBindPtr bind(const char* cls, const char* method, GDExtensionInt hash) {
    return get_method_bind(name(cls), name(method), hash);
  }
  // A method of no arguments with a bool result, called directly (2 when it wrote nothing).
  uint8_t call_bool(GDExtensionMethodBindPtr b, void* o) {
    uint8_t r = 2;
    ptrcall(b, o, nullptr, &r);
    return r;
  }
  GDExtensionPtrBuiltInMethod builtin(GDExtensionVariantType t, const char* method, GDExtensionInt hash) {
    return get_builtin(t, name(method), hash);
  }

  Engine engine;
  // The initializers from here on run while the fixture is built, before SetUp loads anything.
  // That works because get_proc is static and needs no started engine.
  GDExtensionInterfaceStringNameNewWithUtf8CharsAndLen string_name_new =
      fn<GDExtensionInterfaceStringNameNewWithUtf8CharsAndLen>("string_name_new_with_utf8_chars_and_len");
  GDExtensionInterfaceStringNewWithUtf8CharsAndLen2 string_new =
      fn<GDExtensionInterfaceStringNewWithUtf8CharsAndLen2>("string_new_with_utf8_chars_and_len2");
  GDExtensionInterfaceStringToUtf8Chars to_utf8 = fn<GDExtensionInterfaceStringToUtf8Chars>("string_to_utf8_chars");
  GDExtensionInterfaceVariantGetPtrConstructor constructor =
      fn<GDExtensionInterfaceVariantGetPtrConstructor>("variant_get_ptr_constructor");
  GDExtensionInterfaceVariantGetPtrDestructor destructor =
      fn<GDExtensionInterfaceVariantGetPtrDestructor>("variant_get_ptr_destructor");
  GDExtensionInterfaceGetVariantFromTypeConstructor from_type =
      fn<GDExtensionInterfaceGetVariantFromTypeConstructor>("get_variant_from_type_constructor");
  GDExtensionInterfaceGetVariantToTypeConstructor to_type =
      fn<GDExtensionInterfaceGetVariantToTypeConstructor>("get_variant_to_type_constructor");
  GDExtensionInterfaceVariantDestroy variant_destroy = fn<GDExtensionInterfaceVariantDestroy>("variant_destroy");
  GDExtensionInterfaceVariantGetPtrBuiltinMethod get_builtin =
      fn<GDExtensionInterfaceVariantGetPtrBuiltinMethod>("variant_get_ptr_builtin_method");
  GDExtensionInterfaceDictionaryOperatorIndex dict_index =
      fn<GDExtensionInterfaceDictionaryOperatorIndex>("dictionary_operator_index");
  GDExtensionInterfaceDictionaryOperatorIndexConst dict_index_const =
      fn<GDExtensionInterfaceDictionaryOperatorIndexConst>("dictionary_operator_index_const");
  GDExtensionInterfaceArrayOperatorIndexConst array_index_const =
      fn<GDExtensionInterfaceArrayOperatorIndexConst>("array_operator_index_const");
  GDExtensionInterfaceClassdbGetMethodBind get_method_bind =
      fn<GDExtensionInterfaceClassdbGetMethodBind>("classdb_get_method_bind");
  GDExtensionInterfaceObjectMethodBindPtrcall ptrcall =
      fn<GDExtensionInterfaceObjectMethodBindPtrcall>("object_method_bind_ptrcall");

 private:
  std::vector<std::pair<void*, bool>> names_;
};

// The engine as it starts a project: the library is loaded, no level initialised yet.
class StandinStartingUp : public StandinInterface {
 protected:
  void SetUp() override { ASSERT_TRUE(engine.load(STANDIN_TEST_DESCRIPTOR)) << engine.load_error(); }
};

// Before the scene level the class database holds the first core classes only: no singleton, no bind or
// object of a later class, each refusal an engine error line; from the scene level on everything is there.
TEST_F(StandinStartingUp, SingletonsAndLaterClassesArriveWithTheSceneLevel) {
  auto get_singleton = fn<GDExtensionInterfaceGlobalGetSingleton>("global_get_singleton");
  auto class_tag = fn<GDExtensionInterfaceClassdbGetClassTag>("classdb_get_class_tag");
  auto construct = fn<GDExtensionInterfaceClassdbConstructObject2>("classdb_construct_object2");
  // Runs the same lookups at a given stage. Singletons, binds and objects that are not there yet
  // must give null and one error line, so the list is cleared before each lookup that is counted.
  // The MultiMesh it manages to construct is returned, and the caller has to destroy it.
  auto check = [&](bool scene_up) {
    for (const char* s : {"OS", "Engine", "ClassDB"}) {
      engine.clear_errors();
      EXPECT_EQ(get_singleton(name(s)) != nullptr, scene_up) << s;
      EXPECT_EQ(engine.errors().size(), scene_up ? 0u : 1u) << s;
    }
    struct Bind {
      const char* cls;
      const char* method;
      GDExtensionInt hash;
      bool core;
    } binds[] = {{"Object", "notification", 4023243586, true},
                 {"RefCounted", "unreference", 2240911060, true},
                 {"ClassDB", "class_exists", 2619796661, false},
                 {"OS", "get_user_data_dir", 201670096, false},
                 {"Engine", "get_physics_interpolation_fraction", 1740695150, false},
                 {"MultiMesh", "set_buffer", 2899603908, false},
                 {"CanvasItem", "queue_redraw", 3218959716, false}};
    for (const Bind& b : binds) {
      engine.clear_errors();
      EXPECT_EQ(bind(b.cls, b.method, b.hash) != nullptr, b.core || scene_up) << b.cls << "." << b.method;
      EXPECT_EQ(engine.errors().size(), b.core || scene_up ? 0u : 1u) << b.cls << "." << b.method;
    }
    for (auto [cls, core] : {std::pair{"Object", true}, {"RefCounted", true}, {"Resource", true},
                             {"MultiMeshInstance2D", false}, {"MultiMesh", false}, {"ClassDB", false}})
      EXPECT_EQ(class_tag(name(cls)) != nullptr, core || scene_up) << cls;
    engine.clear_errors();
    GDExtensionObjectPtr mm = construct(name("MultiMesh"));
    EXPECT_EQ(mm != nullptr, scene_up);
    EXPECT_EQ(engine.errors().size(), scene_up ? 0u : 1u);
    return mm;
  };
  // The check is repeated after load, core and servers, so a class that arrives one level early is
  // noticed.
  EXPECT_EQ(check(false), nullptr);
  engine.initialize(LEVEL_CORE);
  EXPECT_EQ(class_tag(name("Counter")), class_tag(name("RefCounted")));  // an extension class: its engine base's
  EXPECT_EQ(check(false), nullptr);
  engine.initialize(LEVEL_SERVERS);
  EXPECT_EQ(check(false), nullptr);
  engine.initialize(LEVEL_SCENE);
  GDExtensionObjectPtr mm = check(true);
  ASSERT_NE(mm, nullptr);
  fn<GDExtensionInterfaceObjectDestroy>("object_destroy")(mm);
  EXPECT_EQ(class_tag(name("Probe")), class_tag(name("MultiMeshInstance2D")));
  EXPECT_EQ(class_tag(name("NoSuchClass")), nullptr);
}

// Added to an editor that is running, the library starts at its minimum level; unloading still takes every
// level down to core.
TEST(StandinLevels, ARunningEditorStartsAtTheMinimumAndUnloadingGoesDownToCore) {
  Engine engine;
  ASSERT_TRUE(engine.start_in_running_editor(STANDIN_TEST_DESCRIPTOR)) << engine.load_error();
  using Call = Engine::LevelCall;
  // Each entry is a direction and a level, true for initialize and false for deinitialize. The log
  // is kept over unload: its two entries become six, with servers and core taken down although
  // they never came up.
  EXPECT_EQ(engine.level_calls(), (std::vector<Call>{{true, LEVEL_SCENE}, {true, LEVEL_EDITOR}}));
  EXPECT_NE(engine.singleton("ClassDB"), nullptr);
  engine.unload();
  EXPECT_EQ(engine.level_calls(),
            (std::vector<Call>{{true, LEVEL_SCENE}, {true, LEVEL_EDITOR}, {false, LEVEL_EDITOR}, {false, LEVEL_SCENE},
                               {false, LEVEL_SERVERS}, {false, LEVEL_CORE}}));
}

TEST(StandinLookup, AnswersEveryFunctionTheInterfaceHeaderDeclaresAndNothingElse) {
  // Every interface function the shared header has a typedef for: its comment names it.
  std::ifstream in(ZUN_INTERFACE_HEADER);
  ASSERT_TRUE(in) << ZUN_INTERFACE_HEADER;
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string header = ss.str();
  std::vector<std::string> names;
  // The marker is four characters long, so a name starts at at + 4 and runs to the next quote.
  // With the marker at 100 and the closing quote at 115, the length is 115 - 100 - 4 = 11, as for
  // print_error.
  for (size_t at = header.find("/* \""); at != std::string::npos; at = header.find("/* \"", at + 1)) {
    const size_t end = header.find('"', at + 4);
    names.push_back(header.substr(at + 4, end - at - 4));
  }
  // If the header's comments changed their form, the search would find nothing and the loop below
  // would pass without testing anything. The lower bound prevents that.
  EXPECT_GE(names.size(), 44u);
  for (const std::string& n : names) EXPECT_NE(Engine::get_proc(n.c_str()), nullptr) << n;
  // Names close to real ones, among them one with a trailing space, one in capitals and the empty
  // string. The match has to be exact.
  for (const char* n : {"mem_alloc", "classdb_register_extension_class3", "classdb_construct_object", "object_call",
                        "print_error ", "PRINT_ERROR", ""})
    EXPECT_EQ(Engine::get_proc(n), nullptr) << n;
  EXPECT_EQ(Engine::get_proc(nullptr), nullptr);
}

TEST_F(StandinInterface, MethodBindsAnswerTheDeclaringClassWithTheEnginesHash) {
  struct Case {
    const char* cls;
    const char* method;
    GDExtensionInt hash;
    bool answers;
  };
  // Class, method and hash must all fit. The same queue_redraw hash is answered for CanvasItem,
  // which declares the method, and refused for MultiMeshInstance2D, which inherits it, so a
  // library has to name the declaring class.
  const Case cases[] = {
      {"MultiMesh", "set_buffer", 2899603908, true},
      {"MultiMesh", "set_buffer", 2899603909, false},  // one off
      {"MultiMesh", "set_buffer", 0, false},
      {"CanvasItem", "queue_redraw", 3218959716, true},
      {"MultiMeshInstance2D", "queue_redraw", 3218959716, false},  // declared on CanvasItem
      {"RefCounted", "unreference", 2240911060, true},
      {"MultiMesh", "unreference", 2240911060, false},
      {"Object", "notification", 4023243586, true},
      {"ClassDB", "class_exists", 2619796661, true},
      {"MultiMesh", "set_bufer", 2899603908, false},
      {"Sprite2D", "queue_redraw", 3218959716, false},
  };
  for (const Case& c : cases) {
    engine.clear_errors();
    EXPECT_EQ(bind(c.cls, c.method, c.hash) != nullptr, c.answers) << c.cls << "." << c.method << " " << c.hash;
    std::vector<ErrorLine> e = engine.take_errors();
    ASSERT_EQ(e.size(), c.answers ? 0u : 1u) << c.cls << "." << c.method;
    if (!c.answers) {
      // The message must let a reader find the wrong entry: it has to hold class and method joined
      // by a dot and the hash in decimal, for example MultiMesh.set_bufer and 2899603908.
      for (const std::string& part : {std::string(c.cls) + "." + c.method, std::to_string(c.hash)})
        EXPECT_NE(e[0].message.find(part), std::string::npos) << e[0].message;
      EXPECT_EQ(e[0].function, "classdb_get_method_bind");
    }
  }
  // The knob: a method the engine would answer, refused.
  engine.refuse_method_bind("MultiMesh", "set_buffer");
  // The correct hash no longer helps once the method is refused. get_buffer on the same class
  // still binds, so the refusal covers one method and not the class.
  EXPECT_EQ(bind("MultiMesh", "set_buffer", 2899603908), nullptr);
  EXPECT_EQ(engine.take_errors().size(), 1u);
  EXPECT_NE(bind("MultiMesh", "get_buffer", 675695659), nullptr);

  // Builtin methods likewise.
  EXPECT_NE(builtin(GDEXTENSION_VARIANT_TYPE_PACKED_FLOAT32_ARRAY, "push_back", 4094791666), nullptr);
  // 694024632 is the push_back hash that the int32 array accepts further down. On the float32
  // array it is refused, so a hash belongs to one type's method and not to the name.
  EXPECT_EQ(builtin(GDEXTENSION_VARIANT_TYPE_PACKED_FLOAT32_ARRAY, "push_back", 694024632), nullptr);
  EXPECT_EQ(builtin(GDEXTENSION_VARIANT_TYPE_ARRAY, "length", 3173160232), nullptr);
  EXPECT_EQ(engine.take_errors().size(), 2u);
}

// Follows the count through one object's life: 0 after construction, 1 with init_ref, 2 with
// reference, 3 through the node, 4 through the object result, then down again to 0.
TEST_F(StandinInterface, ARefCountedObjectLivesUntilItsLastReferenceGoesAndItsHolderDestroysIt) {
  auto construct = fn<GDExtensionInterfaceClassdbConstructObject2>("classdb_construct_object2");
  auto object_destroy = fn<GDExtensionInterfaceObjectDestroy>("object_destroy");
  GDExtensionMethodBindPtr init_ref = bind("RefCounted", "init_ref", 2240911060);
  GDExtensionMethodBindPtr reference = bind("RefCounted", "reference", 2240911060);
  GDExtensionMethodBindPtr unreference = bind("RefCounted", "unreference", 2240911060);
  GDExtensionMethodBindPtr notification = bind("Object", "notification", 4023243586);

  ObjectPtr mm = construct(name("MultiMesh"));
  ASSERT_TRUE(engine.alive(mm));
  EXPECT_EQ(engine.reference_count(mm), 0);  // not yet referenced
  EXPECT_FALSE(engine.postinitialized(mm));  // construct_object2 leaves that to the caller
  // Direct calls take pointers to raw values, an int64_t for the int and one byte for the bool.
  // Notification 0 is what marks the object as postinitialized.
  const int64_t what = 0;
  const uint8_t reversed = 0;
  const void* args[] = {&what, &reversed};
  ptrcall(notification, mm, args, nullptr);
  EXPECT_TRUE(engine.postinitialized(mm));
  EXPECT_EQ(call_bool(init_ref, mm), 1);
  EXPECT_EQ(call_bool(reference, mm), 1);
  EXPECT_EQ(engine.reference_count(mm), 2);
  EXPECT_TRUE(engine.errors().empty());

  object_destroy(mm);  // still referenced: refused
  EXPECT_TRUE(engine.alive(mm));
  EXPECT_EQ(engine.take_errors().size(), 1u);

  // A node keeps its own reference; an object result comes with one more, the caller's.
  ObjectPtr node = construct(name("MultiMeshInstance2D"));
  // An object argument is passed as the address of the variable that holds the object pointer, not
  // as the object pointer itself.
  const void* mm_arg[] = {&mm};
  ptrcall(bind("MultiMeshInstance2D", "set_multimesh", 2246127404), node, mm_arg, nullptr);
  EXPECT_EQ(engine.reference_count(mm), 3);
  void* got = nullptr;
  ptrcall(bind("MultiMeshInstance2D", "get_multimesh", 1385450523), node, nullptr, &got);
  EXPECT_EQ(got, mm);
  EXPECT_EQ(engine.reference_count(mm), 4);
  // unreference answers 1 only when the count reaches zero. Here it goes from 4 to 3, destroying
  // the node makes it 2, and the two calls after that give 0 with one reference left and 1 with
  // none.
  EXPECT_EQ(call_bool(unreference, mm), 0);  // the result's
  object_destroy(node);                      // and the node's
  EXPECT_EQ(engine.reference_count(mm), 2);
  EXPECT_EQ(call_bool(unreference, mm), 0);
  EXPECT_EQ(call_bool(unreference, mm), 1);  // the last one: the holder destroys it
  // At zero references the object still exists: unreference reports the end but frees nothing, so
  // a holder that ignores the 1 would leak it.
  EXPECT_TRUE(engine.alive(mm));
  object_destroy(mm);
  EXPECT_FALSE(engine.alive(mm));

  // Singletons and unknown pointers are never destroyed.
  int not_an_object = 0;
  object_destroy(engine.singleton("OS"));
  object_destroy(&not_an_object);
  EXPECT_TRUE(engine.alive(engine.singleton("OS")));
  EXPECT_EQ(engine.take_errors().size(), 2u);

  // A bind on an object that is not of its class does nothing but say so.
  node = construct(name("MultiMeshInstance2D"));
  // A node has no reference count. The 2 that call_bool puts in beforehand comes back, which shows
  // that the result was not written.
  EXPECT_EQ(call_bool(unreference, node), 2);
  EXPECT_EQ(engine.take_errors().size(), 1u);
  object_destroy(node);
  EXPECT_EQ(engine.live_objects(), 0u);
  EXPECT_TRUE(engine.errors().empty());
}

TEST_F(StandinInterface, ExtensionRefCountedSeesEveryCountChangeAndIsFreedWithTheLast) {
  ObjectPtr c = engine.create("Counter");
  ASSERT_EQ(engine.reference_count(c), 1);  // the first reference, taken for the caller
  // seen is the extension's own view of the count. It has to follow the engine at each step: 1
  // after create, 2 after reference and 1 after the release.
  EXPECT_EQ(engine.call(c, "seen", {}).value, Value::integer(1));
  GDExtensionMethodBindPtr reference = bind("RefCounted", "reference", 2240911060);
  uint8_t ok = 0;
  ptrcall(reference, c, nullptr, &ok);
  EXPECT_EQ(engine.call(c, "seen", {}).value, Value::integer(2));
  engine.release(c);
  EXPECT_EQ(engine.call(c, "seen", {}).value, Value::integer(1));
  // Unlike a raw unreference, release frees the object itself when the last reference goes, so no
  // object_destroy follows.
  engine.release(c);
  EXPECT_FALSE(engine.alive(c));
  EXPECT_TRUE(engine.errors().empty());
}

TEST_F(StandinInterface, DictionaryKeysKeepTheirOrderAndStringNamesMatchStrings) {
  const int64_t live = live_value_objects();
  void* d = nullptr;
  constructor(GDEXTENSION_VARIANT_TYPE_DICTIONARY, 0)(&d, nullptr);
  const int64_t one = 1;
  const double one_f = 1.0;
  // Five keys make four entries: String a and StringName a are one key, while int 1 and float 1.0
  // stay apart.
  Var keys[] = {
      variant(GDEXTENSION_VARIANT_TYPE_STRING, name("a", true)),
      variant(GDEXTENSION_VARIANT_TYPE_INT, &one),
      variant(GDEXTENSION_VARIANT_TYPE_STRING_NAME, name("a")),  // the same key as the String
      variant(GDEXTENSION_VARIANT_TYPE_FLOAT, &one_f),           // not the same key as int 1
      variant(GDEXTENSION_VARIANT_TYPE_STRING, name("b", true)),
  };
  std::vector<void*> slots;
  // The slots are collected while the dictionary grows and compared afterwards, so a slot has to
  // keep its address when later keys are added.
  for (Var& k : keys) slots.push_back(dict_index(&d, &k));
  EXPECT_EQ(slots[2], slots[0]);
  EXPECT_NE(slots[3], slots[1]);
  int64_t size = 0;
  builtin(GDEXTENSION_VARIANT_TYPE_DICTIONARY, "size", 3173160232)(&d, nullptr, &size, 0);
  EXPECT_EQ(size, 4);
  // A new key's value is Nil, and so is a missing key read through the const subscript, which adds it (4.4).
  auto get_type = fn<GDExtensionInterfaceVariantGetType>("variant_get_type");
  EXPECT_EQ(get_type(slots[4]), GDEXTENSION_VARIANT_TYPE_NIL);
  Var missing = variant(GDEXTENSION_VARIANT_TYPE_STRING, name("zz", true));
  const void* inserted = dict_index_const(&d, &missing);
  ASSERT_NE(inserted, nullptr);
  EXPECT_EQ(get_type(inserted), GDEXTENSION_VARIANT_TYPE_NIL);
  builtin(GDEXTENSION_VARIANT_TYPE_DICTIONARY, "size", 3173160232)(&d, nullptr, &size, 0);
  EXPECT_EQ(size, 5);
  EXPECT_EQ(dict_index_const(&d, &missing), inserted);
  EXPECT_EQ(dict_index_const(&d, &keys[2]), slots[0]);

  // Erasing keeps the order of the rest; many keys are still found (past the scan).
  uint8_t erased = 0;
  // Removing zz and then int 1 leaves a, 1.0 and b, so the 3 in the size below is what stays from
  // the first keys.
  const void* erase_missing[] = {&missing};
  builtin(GDEXTENSION_VARIANT_TYPE_DICTIONARY, "erase", 1776646889)(&d, erase_missing, &erased, 1);
  EXPECT_EQ(erased, 1);
  const void* erase_args[] = {&keys[1]};
  builtin(GDEXTENSION_VARIANT_TYPE_DICTIONARY, "erase", 1776646889)(&d, erase_args, &erased, 1);
  EXPECT_EQ(erased, 1);
  std::vector<Var> more;
  for (int64_t k = 0; k < 40; ++k) more.push_back(variant(GDEXTENSION_VARIANT_TYPE_INT, &k));
  for (Var& k : more) dict_index(&d, &k);
  builtin(GDEXTENSION_VARIANT_TYPE_DICTIONARY, "size", 3173160232)(&d, nullptr, &size, 0);
  EXPECT_EQ(size, 3 + 40);  // int 1 came back as one of the 40
  void* key_list = nullptr;
  constructor(GDEXTENSION_VARIANT_TYPE_ARRAY, 0)(&key_list, nullptr);
  builtin(GDEXTENSION_VARIANT_TYPE_DICTIONARY, "keys", 4144163970)(&d, nullptr, &key_list, 0);
  // The element pointer belongs to key_list and is only read. The String made from it is a new
  // value, so it is destroyed after its text is copied out.
  auto key_text = [&](int64_t i) {
    void* s = nullptr;
    to_type(GDEXTENSION_VARIANT_TYPE_STRING)(&s, array_index_const(&key_list, i));
    std::string t = text(&s);
    destructor(GDEXTENSION_VARIANT_TYPE_STRING)(&s);
    return t;
  };
  // With int 1 erased the others move up: a at 0, the float at 1, b at 2. The re-added int 1
  // stands among the 40 new keys, which run on to 39 at the end.
  EXPECT_EQ(key_text(0), "a");
  EXPECT_EQ(key_text(2), "b");
  double first_float = 0;
  to_type(GDEXTENSION_VARIANT_TYPE_FLOAT)(&first_float, array_index_const(&key_list, 1));
  EXPECT_EQ(first_float, 1.0);
  int64_t last = 0;
  to_type(GDEXTENSION_VARIANT_TYPE_INT)(&last, array_index_const(&key_list, size - 1));
  EXPECT_EQ(last, 39);
  for (Var& k : more) EXPECT_NE(dict_index_const(&d, &k), nullptr);
  EXPECT_TRUE(engine.errors().empty());

  // Read as another type: one error line and the empty value.
  int64_t not_an_int = 99;
  to_type(GDEXTENSION_VARIANT_TYPE_INT)(&not_an_int, &keys[0]);
  // The 99 is overwritten with 0, so a failed conversion still writes its result and the old value
  // must not be relied on.
  EXPECT_EQ(not_an_int, 0);
  EXPECT_EQ(engine.take_errors().size(), 1u);

  destructor(GDEXTENSION_VARIANT_TYPE_ARRAY)(&key_list);
  destructor(GDEXTENSION_VARIANT_TYPE_DICTIONARY)(&d);
  for (Var& k : keys) variant_destroy(&k);
  for (Var& k : more) variant_destroy(&k);
  variant_destroy(&missing);
  EXPECT_EQ(live_value_objects(), live + fixture_names());
}

TEST_F(StandinInterface, PackedArraysCopyOnWriteAndLieContiguous) {
  auto at = fn<GDExtensionInterfacePackedInt32ArrayOperatorIndex>("packed_int32_array_operator_index");
  auto at_const = fn<GDExtensionInterfacePackedInt32ArrayOperatorIndexConst>("packed_int32_array_operator_index_const");
  const auto T = GDEXTENSION_VARIANT_TYPE_PACKED_INT32_ARRAY;
  // A packed array's block is 16 bytes, unlike the single pointer of an Array or Dictionary.
  struct alignas(8) Block {
    unsigned char bytes[16];
  } a, b;
  constructor(T, 0)(&a, nullptr);
  int64_t n = 5, err = -1;
  const void* resize_args[] = {&n};
  builtin(T, "resize", 848867239)(&a, resize_args, &err, 1);
  EXPECT_EQ(err, 0);
  for (int32_t k = 0; k < 5; ++k) *at(&a, k) = k * 10;
  // Three steps on from element 0 is element 3, so a library may take one pointer and walk the
  // storage.
  EXPECT_EQ(at(&a, 0) + 3, at(&a, 3));
  EXPECT_EQ(at(&a, 4)[0], 40);

  const void* copy_args[] = {&a};
  constructor(T, 1)(&b, copy_args);
  EXPECT_EQ(at_const(&a, 0), at_const(&b, 0));  // one storage
  *at(&b, 2) = -1;                               // b takes its own first
  // Writable access is what separates the two: from here a keeps 20 at index 2 and b has -1. An
  // element pointer fetched from b before the write would not point into its new storage.
  EXPECT_NE(at_const(&a, 0), at_const(&b, 0));
  EXPECT_EQ(*at_const(&a, 2), 20);
  EXPECT_EQ(*at_const(&b, 2), -1);
  // push_back takes its argument as an int64_t although the elements are int32_t. No result is
  // wanted, so null is passed for it.
  const int64_t seven = 7;
  const void* push_args[] = {&seven};
  builtin(T, "push_back", 694024632)(&a, push_args, nullptr, 1);
  int64_t size_a = 0, size_b = 0;
  builtin(T, "size", 3173160232)(&a, nullptr, &size_a, 0);
  builtin(T, "size", 3173160232)(&b, nullptr, &size_b, 0);
  EXPECT_EQ(size_a, 6);
  EXPECT_EQ(size_b, 5);
  EXPECT_TRUE(engine.errors().empty());

  EXPECT_EQ(at(&a, 6), nullptr);
  EXPECT_EQ(at_const(&b, -1), nullptr);
  EXPECT_EQ(engine.take_errors().size(), 2u);
  destructor(T)(&a);
  destructor(T)(&b);
}

// One packed kind's element access, both forms, as pointers to anything.
struct PackedKind {
  GDExtensionVariantType type;
  std::string name;
  std::function<const void*(void*, GDExtensionInt)> at, at_const;
};

template <class Writable, class Const>
PackedKind packed_kind(GDExtensionVariantType type, const std::string& kind) {
  const std::string base = "packed_" + kind + "_array_operator_index";
  // kind fills the middle of the name: int32 gives packed_int32_array_operator_index and the same
  // with _const at the end. The returned lambdas keep the typed pointers and turn their results
  // into plain addresses.
  auto w = fn<Writable>(base.c_str());
  auto c = fn<Const>((base + "_const").c_str());
  return {type, kind, [w](void* s, GDExtensionInt i) -> const void* { return w(s, i); },
          [c](void* s, GDExtensionInt i) -> const void* { return c(s, i); }};
}

// An index outside 0..size-1, 0 of an empty array included, prints an error and answers null, through
// both forms of every packed kind; the elements inside answer without a word.
TEST_F(StandinInterface, APackedIndexOutsideTheArrayPrintsAnErrorAndAnswersNull) {
  const PackedKind kinds[] = {
      packed_kind<GDExtensionInterfacePackedByteArrayOperatorIndex, GDExtensionInterfacePackedByteArrayOperatorIndexConst>(
          GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY, "byte"),
      packed_kind<GDExtensionInterfacePackedInt32ArrayOperatorIndex,
                  GDExtensionInterfacePackedInt32ArrayOperatorIndexConst>(GDEXTENSION_VARIANT_TYPE_PACKED_INT32_ARRAY,
                                                                          "int32"),
      packed_kind<GDExtensionInterfacePackedInt64ArrayOperatorIndex,
                  GDExtensionInterfacePackedInt64ArrayOperatorIndexConst>(GDEXTENSION_VARIANT_TYPE_PACKED_INT64_ARRAY,
                                                                          "int64"),
      packed_kind<GDExtensionInterfacePackedFloat32ArrayOperatorIndex,
                  GDExtensionInterfacePackedFloat32ArrayOperatorIndexConst>(
          GDEXTENSION_VARIANT_TYPE_PACKED_FLOAT32_ARRAY, "float32"),
      packed_kind<GDExtensionInterfacePackedFloat64ArrayOperatorIndex,
                  GDExtensionInterfacePackedFloat64ArrayOperatorIndexConst>(
          GDEXTENSION_VARIANT_TYPE_PACKED_FLOAT64_ARRAY, "float64"),
      packed_kind<GDExtensionInterfacePackedStringArrayOperatorIndex,
                  GDExtensionInterfacePackedStringArrayOperatorIndexConst>(GDEXTENSION_VARIANT_TYPE_PACKED_STRING_ARRAY,
                                                                           "string"),
      packed_kind<GDExtensionInterfacePackedVector2ArrayOperatorIndex,
                  GDExtensionInterfacePackedVector2ArrayOperatorIndexConst>(
          GDEXTENSION_VARIANT_TYPE_PACKED_VECTOR2_ARRAY, "vector2"),
  };
  for (const PackedKind& k : kinds) {
    struct alignas(8) Block {
      unsigned char bytes[16];
    } a;
    constructor(k.type, 0)(&a, nullptr);
    // The same array is tested empty and then with two elements. For size 0 the bad indexes tried
    // are -1, 0 and 5, for size 2 they are -1, 2 and 7.
    for (int64_t size : {0, 2}) {
      const void* resize_args[] = {&size};
      int64_t err = -1;
      builtin(k.type, "resize", 848867239)(&a, resize_args, &err, 1);
      ASSERT_EQ(err, 0) << k.name;
      for (const auto* form : {&k.at, &k.at_const}) {
        for (GDExtensionInt i : {GDExtensionInt{-1}, GDExtensionInt{size}, GDExtensionInt{size + 5}}) {
          EXPECT_EQ((*form)(&a, i), nullptr) << k.name << " size " << size << " index " << i;
          const std::vector<ErrorLine> e = engine.take_errors();
          ASSERT_EQ(e.size(), 1u) << k.name << " size " << size << " index " << i;
          EXPECT_NE(e[0].message.find("out of bounds"), std::string::npos) << e[0].message;
        }
        for (GDExtensionInt i = 0; i < size; ++i) EXPECT_NE((*form)(&a, i), nullptr) << k.name << " " << i;
        EXPECT_TRUE(engine.errors().empty()) << k.name;
      }
    }
    destructor(k.type)(&a);
  }
}

// array_set_typed types an empty Array that nothing else shares, once; the Array then takes only
// elements of its type (an int becomes a float in a float Array), fills new slots with the type's empty
// value, and every copy is the same typed Array.
TEST_F(StandinInterface, ArraySetTypedTypesAnEmptyUnsharedArrayOnce) {
  void* no_class = name("");
  void* node = name("Node");
  void* text_n = name("n");
  // The three names above are already part of live, so their number is remembered and subtracted
  // at the end. Calls to builtin below add further names, which the final check has to allow for.
  const int64_t live = live_value_objects(), names = fixture_names();
  auto set_typed = fn<GDExtensionInterfaceArraySetTyped>("array_set_typed");
  auto get_type = fn<GDExtensionInterfaceVariantGetType>("variant_get_type");
  const auto A = GDEXTENSION_VARIANT_TYPE_ARRAY;
  auto push = builtin(A, "push_back", 3316032543);
  auto size_of = [&](void* a) {
    int64_t n = -1;
    builtin(A, "size", 3173160232)(a, nullptr, &n, 0);
    return n;
  };
  const float box[4] = {1, 2, 3, 4};
  const int64_t seven = 7;
  Var nil;
  fn<GDExtensionInterfaceVariantNewNil>("variant_new_nil")(&nil);
  Var rect = variant(GDEXTENSION_VARIANT_TYPE_RECT2, box);
  Var integer = variant(GDEXTENSION_VARIANT_TYPE_INT, &seven);
  auto push_one = [&](void* a, Var& v) {
    const void* args[] = {&v};
    push(a, args, nullptr, 1);
  };

  // before puts a fresh Array into the state that should block typing and must itself raise no
  // error; call then makes the one refused call.
  struct Refusal {
    const char* what;
    std::function<void(void*& array, void*& other)> before;
    std::function<void(void* array)> call;
    bool typed_after;  // typed to Rect2 by `before`
  };
  const Refusal refusals[] = {
      {"not empty", [&](void*& a, void*&) { push_one(&a, integer); },
       [&](void* a) { set_typed(a, GDEXTENSION_VARIANT_TYPE_RECT2, no_class, &nil); }, false},
      {"shared", [&](void*& a, void*& other) {
         // Constructor 1 makes other refer to the same Array, and this sharing alone is enough for
         // a refusal even though the Array is empty.
         const void* args[] = {&a};
         constructor(A, 1)(&other, args);
       },
       [&](void* a) { set_typed(a, GDEXTENSION_VARIANT_TYPE_RECT2, no_class, &nil); }, false},
      {"typed already", [&](void*& a, void*&) { set_typed(&a, GDEXTENSION_VARIANT_TYPE_RECT2, no_class, &nil); },
       [&](void* a) { set_typed(a, GDEXTENSION_VARIANT_TYPE_VECTOR2, no_class, &nil); }, true},
      {"a class name for a builtin type", [](void*&, void*&) {},
       [&](void* a) { set_typed(a, GDEXTENSION_VARIANT_TYPE_RECT2, node, &nil); }, false},
      {"a script", [](void*&, void*&) {},
       [&](void* a) { set_typed(a, GDEXTENSION_VARIANT_TYPE_RECT2, no_class, &rect); }, false},
  };
  for (const Refusal& r : refusals) {
    void* a = nullptr;
    void* other = nullptr;
    constructor(A, 0)(&a, nullptr);
    r.before(a, other);
    ASSERT_TRUE(engine.errors().empty()) << r.what;
    r.call(&a);
    const std::vector<ErrorLine> e = engine.take_errors();
    ASSERT_EQ(e.size(), 1u) << r.what;
    EXPECT_EQ(e[0].function, "array_set_typed") << r.what;
    // The Array is as it was: an int goes in unless `before` typed it.
    const int64_t n = size_of(&a);
    // Pushing an int shows which type the Array has. In the not empty row n is 1 and becomes 2; in
    // the typed already row the Rect2 type refuses the int, n stays 0 and one error is printed.
    push_one(&a, integer);
    EXPECT_EQ(size_of(&a), r.typed_after ? n : n + 1) << r.what;
    EXPECT_EQ(engine.take_errors().size(), r.typed_after ? 1u : 0u) << r.what;
    if (other != nullptr) destructor(A)(&other);
    destructor(A)(&a);
  }

  void* a = nullptr;
  constructor(A, 0)(&a, nullptr);
  set_typed(&a, GDEXTENSION_VARIANT_TYPE_RECT2, no_class, &nil);
  push_one(&a, rect);
  EXPECT_TRUE(engine.errors().empty());
  push_one(&a, integer);
  EXPECT_EQ(size_of(&a), 1);
  ASSERT_EQ(engine.take_errors().size(), 1u);
  // A copy and the Array read back from a Variant are the same typed Array.
  void* copy = nullptr;
  const void* copy_args[] = {&a};
  constructor(A, 1)(&copy, copy_args);
  Var wrapped = variant(A, &a);
  void* unwrapped = nullptr;
  to_type(A)(&unwrapped, &wrapped);
  push_one(&copy, integer);
  push_one(&unwrapped, integer);
  EXPECT_EQ(engine.take_errors().size(), 2u);
  push_one(&copy, rect);
  // The rect pushed through copy shows up in a, because Arrays share their contents, while packed
  // arrays split on the first write.
  EXPECT_EQ(size_of(&a), 2);
  int64_t four = 4, err = -1;
  const void* resize_args[] = {&four};
  builtin(A, "resize", 848867239)(&unwrapped, resize_args, &err, 1);
  EXPECT_EQ(err, 0);
  ASSERT_EQ(size_of(&a), 4);
  EXPECT_EQ(get_type(array_index_const(&a, 3)), GDEXTENSION_VARIANT_TYPE_RECT2);
  // Filled with 9 first, so the zeros found afterwards must come from the new slot and not from
  // the buffer.
  float slot[4] = {9, 9, 9, 9};
  to_type(GDEXTENSION_VARIANT_TYPE_RECT2)(slot, array_index_const(&a, 3));
  EXPECT_EQ(std::vector<float>(slot, slot + 4), std::vector<float>(4, 0.0f));

  // A float Array takes an int as a float; a String Array a StringName as a String.
  void* floats = nullptr;
  constructor(A, 0)(&floats, nullptr);
  set_typed(&floats, GDEXTENSION_VARIANT_TYPE_FLOAT, no_class, &nil);
  push_one(&floats, integer);
  ASSERT_EQ(size_of(&floats), 1);
  EXPECT_EQ(get_type(array_index_const(&floats, 0)), GDEXTENSION_VARIANT_TYPE_FLOAT);
  void* strings = nullptr;
  constructor(A, 0)(&strings, nullptr);
  set_typed(&strings, GDEXTENSION_VARIANT_TYPE_STRING, no_class, &nil);
  Var sname = variant(GDEXTENSION_VARIANT_TYPE_STRING_NAME, text_n);
  push_one(&strings, sname);
  ASSERT_EQ(size_of(&strings), 1);
  EXPECT_EQ(get_type(array_index_const(&strings, 0)), GDEXTENSION_VARIANT_TYPE_STRING);
  EXPECT_TRUE(engine.errors().empty());

  for (void** x : {&a, &copy, &unwrapped, &floats, &strings}) destructor(A)(x);
  for (Var* v : {&nil, &rect, &integer, &wrapped, &sname}) variant_destroy(v);
  EXPECT_EQ(live_value_objects(), live + fixture_names() - names);  // builtin lookups made names
}

TEST_F(StandinInterface, TextIsKeptAsValidUtf8) {
  auto length = builtin(GDEXTENSION_VARIANT_TYPE_STRING, "length", 3173160232);
  struct Case {
    std::string bytes;
    bool valid;
    std::string kept;
    int64_t code_points;
  };
  const std::string r = "\xef\xbf\xbd";  // U+FFFD
  // A byte that belongs to no valid sequence becomes one U+FFFD, and reading goes on at the next
  // byte: the two bytes e2 82 give two of them. The literal before b is split because b would
  // otherwise be read as another hex digit of the escape.
  const Case cases[] = {
      {"h\xc3\xa9llo \xe2\x82\xac", true, "h\xc3\xa9llo \xe2\x82\xac", 7},
      {"a\xff" "b", false, "a" + r + "b", 3},
      {"\xe2\x82", false, r + r, 2},                    // a sequence cut short
      {"\xc0\x80", false, r + r, 2},                    // an overlong zero
      {"\xed\xa0\x80", false, r + r + r, 3},            // a surrogate
      {"\xf4\x90\x80\x80", false, r + r + r + r, 4},    // past U+10FFFF
      {"\xe0\x80\x80", false, r + r + r, 3},            // overlong forms of three bytes
      {"\xe0\x9f\xbf", false, r + r + r, 3},
      {"\xf0\x80\x80\x80", false, r + r + r + r, 4},    // and of four
      {"\xf0\x8f\xbf\xbf", false, r + r + r + r, 4},
      {"\xe0\xa0\x80", true, "\xe0\xa0\x80", 1},      // the shortest forms beside them
      {"\xf0\x90\x80\x80", true, "\xf0\x90\x80\x80", 1},
      {"\xf0\x9f\x98\x80!", true, "\xf0\x9f\x98\x80!", 2},
      {"", true, "", 0},
  };
  for (const Case& c : cases) {
    void* s = nullptr;
    // A non-zero code says the input was not valid UTF-8, yet the String is made all the same from
    // the repaired text and must be destroyed.
    const GDExtensionInt code = string_new(&s, c.bytes.data(), static_cast<GDExtensionInt>(c.bytes.size()));
    EXPECT_EQ(code == 0, c.valid) << c.kept;
    EXPECT_EQ(text(&s), c.kept);
    int64_t n = -1;
    length(&s, nullptr, &n, 0);
    EXPECT_EQ(n, c.code_points) << c.kept;
    destructor(GDEXTENSION_VARIANT_TYPE_STRING)(&s);
  }
  // At most max bytes, never a NUL, the full length answered.
  void* s = name("abcdef", true);
  // The x filling shows what was written: with room for 3, abc goes in and the fourth byte stays
  // an x. The answer 6 tells the caller that the text was cut.
  char buf[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
  EXPECT_EQ(to_utf8(s, buf, 3), 6);
  EXPECT_EQ(std::string(buf, 8), "abcxxxxx");
  EXPECT_TRUE(engine.errors().empty());
}

// A misuse of a reference count is refused with an error line and changes nothing, as the engine's checks do;
// a new object's first reference is taken with init_ref.
TEST_F(StandinInterface, ReferenceCountMisusesAreRefusedWithAnErrorLine) {
  auto construct = fn<GDExtensionInterfaceClassdbConstructObject2>("classdb_construct_object2");
  auto object_destroy = fn<GDExtensionInterfaceObjectDestroy>("object_destroy");
  GDExtensionMethodBindPtr init_ref = bind("RefCounted", "init_ref", 2240911060);
  GDExtensionMethodBindPtr reference = bind("RefCounted", "reference", 2240911060);
  GDExtensionMethodBindPtr unreference = bind("RefCounted", "unreference", 2240911060);
  auto refused_once = [&](const char* said) {
    const std::vector<ErrorLine> e = engine.take_errors();
    ASSERT_EQ(e.size(), 1u) << said;
    EXPECT_NE(e[0].message.find(said), std::string::npos) << e[0].message;
  };

  ObjectPtr mm = construct(name("MultiMesh"));
  EXPECT_EQ(call_bool(unreference, mm), 0);  // at zero references
  refused_once("holds no reference");
  EXPECT_TRUE(engine.alive(mm));
  // The count stays at 0 and does not go negative, so init_ref can still take the first reference
  // afterwards.
  EXPECT_EQ(engine.reference_count(mm), 0);
  EXPECT_EQ(call_bool(init_ref, mm), 1);
  EXPECT_EQ(call_bool(reference, mm), 1);
  EXPECT_TRUE(engine.errors().empty());
  object_destroy(mm);  // two references held
  refused_once("still holding 2 reference(s)");
  EXPECT_EQ(call_bool(unreference, mm), 0);
  object_destroy(mm);  // one held
  refused_once("still holding 1 reference(s)");
  EXPECT_TRUE(engine.alive(mm));
  EXPECT_EQ(call_bool(unreference, mm), 1);
  object_destroy(mm);
  EXPECT_FALSE(engine.alive(mm));

  ObjectPtr mesh = construct(name("PlaneMesh"));
  // This reference does count: the call answers 1, and the one unreference that follows answers 1
  // as the last. The error line is the only difference from init_ref seen here.
  EXPECT_EQ(call_bool(reference, mesh), 1);  // the first one, not through init_ref
  refused_once("taken with init_ref");
  EXPECT_EQ(call_bool(unreference, mesh), 1);
  object_destroy(mesh);
  // An object the engine made for the caller already holds its first reference.
  ObjectPtr made = engine.create("MultiMesh");
  EXPECT_EQ(call_bool(reference, made), 1);
  engine.release(made);
  engine.release(made);
  EXPECT_FALSE(engine.alive(made));
  EXPECT_EQ(engine.live_objects(), 0u);
  EXPECT_TRUE(engine.errors().empty());
}

// Keys erased and set again, many times over, past the size where the index takes over from the scan and
// back below it: every remaining key is found with its own value, the erased ones are not, the order is
// the order of insertion. (An index that fills up makes a lookup run forever.)
TEST_F(StandinInterface, ErasingKeepsTheRestPairedAndFoundOverManyInsertsAndErases) {
  const int64_t live = live_value_objects();
  const auto T_INT = GDEXTENSION_VARIANT_TYPE_INT;
  auto erase = builtin(GDEXTENSION_VARIANT_TYPE_DICTIONARY, "erase", 1776646889);
  auto size = builtin(GDEXTENSION_VARIANT_TYPE_DICTIONARY, "size", 3173160232);
  auto keys = builtin(GDEXTENSION_VARIANT_TYPE_DICTIONARY, "keys", 4144163970);
  void* d = nullptr;
  constructor(GDEXTENSION_VARIANT_TYPE_DICTIONARY, 0)(&d, nullptr);
  auto set = [&](int64_t k, int64_t v) {
    Var key = variant(T_INT, &k);
    void* slot = dict_index(&d, &key);
    // The slot of an existing key holds a live value. It is destroyed before the new one is built
    // in its place, since the constructor writes into raw storage.
    variant_destroy(slot);
    from_type(T_INT)(slot, &v);
    variant_destroy(&key);
  };
  auto has = builtin(GDEXTENSION_VARIANT_TYPE_DICTIONARY, "has", 3680194679);
  // Asks `has` first: the const subscript of a missing key would add it.
  auto get = [&](int64_t k) -> std::optional<int64_t> {
    Var key = variant(T_INT, &k);
    const void* args[] = {&key};
    uint8_t found = 2;
    has(&d, args, &found, 1);
    const void* slot = found == 1 ? dict_index_const(&d, &key) : nullptr;
    // The key can go before the slot is read, because the slot belongs to the dictionary.
    variant_destroy(&key);
    if (slot == nullptr) return std::nullopt;
    int64_t v = -1;
    to_type(T_INT)(&v, const_cast<void*>(slot));
    return v;
  };
  auto erased = [&](int64_t k) {
    Var key = variant(T_INT, &k);
    const void* args[] = {&key};
    uint8_t done = 2;
    erase(&d, args, &done, 1);
    variant_destroy(&key);
    return done == 1;
  };
  std::vector<std::pair<int64_t, int64_t>> model;  // in insertion order
  auto model_find = [&](int64_t k) {
    return std::find_if(model.begin(), model.end(), [k](const auto& p) { return p.first == k; });
  };
  auto check = [&](int step) {
    int64_t n = -1;
    size(&d, nullptr, &n, 0);
    ASSERT_EQ(n, int64_t(model.size())) << step;
    // Asks for all 64 keys that the random run can use, so an erased key that is still found fails
    // as surely as a lost one.
    for (int64_t k = 0; k < 64; ++k) {
      const auto it = model_find(k);
      ASSERT_EQ(get(k), it == model.end() ? std::nullopt : std::optional<int64_t>(it->second)) << step << " " << k;
    }
    void* list = nullptr;
    constructor(GDEXTENSION_VARIANT_TYPE_ARRAY, 0)(&list, nullptr);
    keys(&d, nullptr, &list, 0);
    for (size_t i = 0; i < model.size(); ++i) {
      int64_t k = -1;
      to_type(T_INT)(&k, array_index_const(&list, int64_t(i)));
      ASSERT_EQ(k, model[i].first) << step << " " << i;
    }
    destructor(GDEXTENSION_VARIANT_TYPE_ARRAY)(&list);
  };
  // A fixed start value makes the run the same every time, so a failing step number can be
  // reproduced.
  uint64_t x = 0x9e3779b97f4a7c15ull;
  for (int step = 0; step < 3000; ++step) {
    // Unsigned arithmetic wraps around at 64 bits, which this generator relies on. The key comes
    // from bits 33 and up, the choice to insert from bits 20 to 22.
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    const int64_t k = int64_t((x >> 33) % 64);
    // Phases that grow the dictionary toward 64 keys and shrink it toward none.
    const bool growing = (step / 300) % 2 == 0;
    // Six values in eight insert while growing and two in eight while shrinking. Phases last 300
    // steps: 0 to 299 grow, 300 to 599 shrink, and so on for ten phases.
    const bool insert = ((x >> 20) % 8) < (growing ? 6u : 2u);
    if (insert) {
      set(k, step);
      // Setting a key that exists changes its value but keeps its place. A key that was erased and
      // set again goes to the end.
      if (auto it = model_find(k); it != model.end())
        it->second = step;
      else
        model.emplace_back(k, step);
    } else {
      const auto it = model_find(k);
      ASSERT_EQ(erased(k), it != model.end()) << step << " " << k;
      if (it != model.end()) model.erase(it);
    }
    if (step % 25 == 0) check(step);
  }
  check(3000);
  // A long run of new keys with no erase between them: the index keeps room for every one.
  for (int64_t k = 100; k < 400; ++k) set(k, -k);
  // These 300 keys lie outside 0 to 63, so they are new whatever the random phases left. Their
  // values are negative, which tells them from the step numbers stored before.
  for (int64_t k = 100; k < 400; ++k) ASSERT_EQ(get(k), std::optional<int64_t>(-k)) << k;
  EXPECT_EQ(get(400), std::nullopt);
  destructor(GDEXTENSION_VARIANT_TYPE_DICTIONARY)(&d);
  EXPECT_TRUE(engine.errors().empty());
  EXPECT_EQ(live_value_objects(), live + fixture_names());
}

TEST_F(StandinInterface, AnAbstractOrUnknownEngineClassIsNotConstructed) {
  auto construct = fn<GDExtensionInterfaceClassdbConstructObject2>("classdb_construct_object2");
  auto object_destroy = fn<GDExtensionInterfaceObjectDestroy>("object_destroy");
  // Two ways in are tried for each class, the interface function and the engine's own create. Both
  // must refuse and name the class, which gives the 2 lines.
  for (const char* cls : {"CanvasItem", "Mesh", "OS", "Engine", "NoSuchClass"}) {
    EXPECT_EQ(construct(name(cls)), nullptr) << cls;
    EXPECT_EQ(engine.create(cls), nullptr) << cls;
    const std::vector<ErrorLine> e = engine.take_errors();
    ASSERT_EQ(e.size(), 2u) << cls;
    for (const ErrorLine& line : e) EXPECT_NE(line.message.find(cls), std::string::npos) << line.message;
    EXPECT_EQ(engine.live_objects(), 0u) << cls;
  }
  // Their concrete kin are.
  for (const char* cls : {"Node2D", "PlaneMesh", "MultiMeshInstance2D"}) {
    // No first reference is taken here, so even the counted PlaneMesh can go straight to
    // object_destroy.
    ObjectPtr o = construct(name(cls));
    ASSERT_NE(o, nullptr) << cls;
    EXPECT_EQ(engine.class_of(o), cls);
    object_destroy(o);
  }
  EXPECT_EQ(engine.live_objects(), 0u);
  EXPECT_TRUE(engine.errors().empty());
}

TEST_F(StandinInterface, WarningsAreCapturedAsWarnings) {
  auto warn = fn<GDExtensionInterfacePrintWarning>("print_warning");
  ::testing::internal::CaptureStderr();
  // The warning is also written to stderr, so the output is captured to check its prefix and to
  // keep it out of the test log.
  warn("careful", "here", "file.cpp", 12, 0);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("WARNING: careful"), std::string::npos) << err;
  ASSERT_EQ(engine.errors().size(), 1u);
  // Warnings share one list with errors, so a test that expects an empty list would fail on a
  // warning too; the flag tells them apart.
  EXPECT_TRUE(engine.errors()[0].warning);
  EXPECT_EQ(engine.errors()[0].line, 12);
}

}  // namespace
}  // namespace standin
