// A tiny extension that speaks the engine's extension interface directly, so the stand-in engine can be
// tested on its own. `Counter` (base RefCounted) appears at the core level, `Probe` (base
// MultiMeshInstance2D) at the scene level. Every value it makes goes through the interface's constructors,
// destructors and builtin methods; every engine method through a method bind.
#include "binding/extension_interface.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// ---- the interface ----

struct Api {
  // Filled by standin_test_entry, which refuses to load when one function is missing. The code
  // below therefore calls these pointers without testing them for null.
  GDExtensionInterfacePrintError print_error;
  GDExtensionInterfaceVariantNewCopy variant_new_copy;
  GDExtensionInterfaceVariantNewNil variant_new_nil;
  GDExtensionInterfaceVariantDestroy variant_destroy;
  GDExtensionInterfaceVariantGetType variant_get_type;
  GDExtensionInterfaceGetVariantFromTypeConstructor from_type;
  GDExtensionInterfaceGetVariantToTypeConstructor to_type;
  GDExtensionInterfaceVariantGetPtrConstructor constructor;
  GDExtensionInterfaceVariantGetPtrDestructor destructor;
  GDExtensionInterfaceVariantGetPtrBuiltinMethod builtin_method;
  GDExtensionInterfaceStringNewWithUtf8CharsAndLen2 string_new;
  GDExtensionInterfaceStringToUtf8Chars string_to_utf8;
  GDExtensionInterfaceStringNameNewWithUtf8CharsAndLen string_name_new;
  GDExtensionInterfaceDictionaryOperatorIndex dictionary_index;
  GDExtensionInterfacePackedStringArrayOperatorIndexConst packed_string_at;
  GDExtensionInterfaceClassdbConstructObject2 construct_object;
  GDExtensionInterfaceClassdbGetMethodBind get_method_bind;
  GDExtensionInterfaceClassdbRegisterExtensionClass4 register_class;
  GDExtensionInterfaceClassdbRegisterExtensionClassMethod register_method;
  GDExtensionInterfaceClassdbRegisterExtensionClassProperty register_property;
  GDExtensionInterfaceClassdbRegisterExtensionClassIntegerConstant register_constant;
  GDExtensionInterfaceClassdbUnregisterExtensionClass unregister_class;
  GDExtensionInterfaceObjectSetInstance object_set_instance;
  GDExtensionInterfaceObjectMethodBindPtrcall ptrcall;
  GDExtensionInterfaceGlobalGetSingleton get_singleton;
} api;

// The token that identifies this library in each registration call; set by the entry before any
// level starts.
GDExtensionClassLibraryPtr g_library;

// The value functions, fetched once per type the extension uses.
struct Values {
  // The tables are indexed by variant type. Slots the entry does not fill stay null, so a method
  // that uses a new type needs its slots filled there first.
  GDExtensionPtrConstructor empty[GDEXTENSION_VARIANT_TYPE_VARIANT_MAX];
  GDExtensionPtrDestructor destroy[GDEXTENSION_VARIANT_TYPE_VARIANT_MAX];
  GDExtensionVariantFromTypeConstructorFunc from[GDEXTENSION_VARIANT_TYPE_VARIANT_MAX];
  GDExtensionTypeFromVariantConstructorFunc to[GDEXTENSION_VARIANT_TYPE_VARIANT_MAX];
  // Builds a String from a StringName; probe_virtual uses it to read a name as text.
  GDExtensionPtrConstructor string_from_name;
} values;

// Looks up one interface function and casts it to the type of the field it goes into. The false
// for a missing one ends the entry's chain of && at that point.
template <class F>
bool fetch(GDExtensionInterfaceGetProcAddress get_proc, const char* name, F& into) {
  into = reinterpret_cast<F>(reinterpret_cast<void*>(get_proc(name)));
  return into != nullptr;
}

// A StringName (or String) for the library's lifetime or a scope.
struct Name {
  // The interface treats a String or StringName as an opaque, pointer-sized slot, so calls take
  // &block and not block.
  void* block = nullptr;
  bool is_string = false;
  explicit Name(const char* s, bool string = false) : is_string(string) {
    const auto n = static_cast<GDExtensionInt>(std::strlen(s));
    if (string)
      api.string_new(&block, s, n);
    else
      api.string_name_new(&block, s, n);
  }
  // Two copies would destroy the same block twice, so copying is ruled out.
  Name(const Name&) = delete;
  Name& operator=(const Name&) = delete;
  ~Name() {
    values.destroy[is_string ? GDEXTENSION_VARIANT_TYPE_STRING : GDEXTENSION_VARIANT_TYPE_STRING_NAME](&block);
  }
};

std::string text_of(const void* string_block) {
  // The first call has no buffer and just asks for the length; the second fills a string of that
  // size. The String itself is borrowed and stays the caller's.
  std::string out(static_cast<size_t>(api.string_to_utf8(string_block, nullptr, 0)), '\0');
  api.string_to_utf8(string_block, out.data(), static_cast<GDExtensionInt>(out.size()));
  return out;
}

// Replaces the String at `ret` (a constructed one) with `s`.
void set_string(void* ret, const std::string& s) {
  // string_new builds into raw memory, so the old String has to be destroyed first or what it
  // holds would leak.
  values.destroy[GDEXTENSION_VARIANT_TYPE_STRING](ret);
  api.string_new(ret, s.data(), static_cast<GDExtensionInt>(s.size()));
}

// ---- engine methods ----

struct Binds {
  // The first three are bound at the core level and the rest at the scene level; until then they
  // are null and must not be called.
  GDExtensionMethodBindPtr notification, init_ref, unreference, set_use_colors, set_use_custom_data, set_mesh,
      set_instance_count, get_instance_count, set_multimesh, get_fraction, get_user_data_dir, crash, class_exists;
} binds;

// The hash stands for the exact signature the caller expects. The names are needed just for the
// lookup and are destroyed on return, while the bind is kept in binds.
GDExtensionMethodBindPtr bind(const char* cls, const char* method, GDExtensionInt hash) {
  Name c(cls), m(method);
  return api.get_method_bind(&c.block, &m.block, hash);
}

// A direct call without type checks: args holds addresses of values, so an object argument is the
// address of its pointer, as in {&mesh}. ret must point to storage of the method's result type.
void call(GDExtensionMethodBindPtr b, void* object, std::vector<const void*> args = {}, void* ret = nullptr) {
  api.ptrcall(b, object, args.data(), ret);
}

GDExtensionObjectPtr singleton(const char* name) {
  Name n(name);
  return api.get_singleton(&n.block);
}

// An engine object, post-initialised, with the first reference taken when it is reference-counted.
GDExtensionObjectPtr construct(const char* cls, bool counted) {
  Name n(cls);
  // construct_object2 leaves the post-initialise notification to its caller, which is the call
  // with what = 0 below. Booleans travel as one byte in direct calls.
  GDExtensionObjectPtr o = api.construct_object(&n.block);
  const int64_t what = 0;
  const uint8_t reversed = 0;
  call(binds.notification, o, {&what, &reversed});
  uint8_t ok = 0;
  if (counted) call(binds.init_ref, o, {}, &ok);
  return o;
}

// Drops the reference that construct took. unreference answers true when none is left, and
// setup_mesh calls this after giving the object to an engine owner, so true means that the owner
// did not keep it and is reported as an error.
void let_go(GDExtensionObjectPtr o) {
  uint8_t last = 0;
  call(binds.unreference, o, {}, &last);
  if (last) api.print_error("the engine let go of an object it holds", "let_go", __FILE__, __LINE__, 0);
}

// ---- the classes ----

struct Probe {
  // The engine object this instance is attached to. It is borrowed: the engine destroys it and
  // calls free_probe for the C++ side.
  GDExtensionObjectPtr self = nullptr;
  // Starts at 7, the number the tests read before any set.
  int64_t value = 7;
  int64_t ready = 0, physics = 0, process = 0;
  // Written by both frame callbacks, so it holds the argument of whichever ran last.
  double last_delta = 0.0;
};

struct Counter {
  int64_t count = 0;
  int64_t refs_seen = 0;
};

// Pointers and not objects, because a Name can be built only after the entry has filled api, which
// is later than static initialisation.
Name* n_probe;
Name* n_counter;

// Makes the base engine object, attaches a new Probe to it and then notifies it, so that the
// notification finds the instance in place. When notify is 0, sending it is left to the caller.
GDExtensionObjectPtr create_probe(void*, GDExtensionBool notify) {
  Name base("MultiMeshInstance2D");
  auto* p = new Probe;
  p->self = api.construct_object(&base.block);
  api.object_set_instance(p->self, &n_probe->block, p);
  const int64_t what = 0;
  const uint8_t reversed = 0;
  if (notify) call(binds.notification, p->self, {&what, &reversed});
  return p->self;
}

void free_probe(void*, GDExtensionClassInstancePtr instance) { delete static_cast<Probe*>(instance); }

// Follows the order of create_probe but takes no reference: the first init_ref is left to whoever
// asked for the object.
GDExtensionObjectPtr create_counter(void*, GDExtensionBool notify) {
  Name base("RefCounted");
  GDExtensionObjectPtr o = api.construct_object(&base.block);
  api.object_set_instance(o, &n_counter->block, new Counter);
  const int64_t what = 0;
  const uint8_t reversed = 0;
  if (notify) call(binds.notification, o, {&what, &reversed});
  return o;
}

void free_counter(void*, GDExtensionClassInstancePtr instance) { delete static_cast<Counter*>(instance); }

void probe_ready(GDExtensionClassInstancePtr instance, const GDExtensionConstTypePtr*, GDExtensionTypePtr) {
  ++static_cast<Probe*>(instance)->ready;
}
void probe_physics(GDExtensionClassInstancePtr instance, const GDExtensionConstTypePtr* args, GDExtensionTypePtr) {
  auto* p = static_cast<Probe*>(instance);
  ++p->physics;
  // Floats arrive as double in direct calls, whatever width a method declares.
  p->last_delta = *static_cast<const double*>(args[0]);
}
void probe_process(GDExtensionClassInstancePtr instance, const GDExtensionConstTypePtr* args, GDExtensionTypePtr) {
  auto* p = static_cast<Probe*>(instance);
  ++p->process;
  p->last_delta = *static_cast<const double*>(args[0]);
}

// Tells the engine which function answers a virtual method. The StringName becomes a String and
// then text, and the temporary String is destroyed once its text is copied.
GDExtensionClassCallVirtual probe_virtual(void*, GDExtensionConstStringNamePtr name, uint32_t hash) {
  void* as_string = nullptr;
  const void* args[] = {name};
  values.string_from_name(&as_string, args);
  const std::string n = text_of(&as_string);
  values.destroy[GDEXTENSION_VARIANT_TYPE_STRING](&as_string);
  // Name and hash must both match, so a virtual method with a changed signature is not called with
  // the wrong arguments. The two frame callbacks share a hash because they share a signature. A
  // null answer means the method is not overridden.
  if (n == "_ready" && hash == 3218959716u) return probe_ready;
  if (n == "_physics_process" && hash == 373806689u) return probe_physics;
  if (n == "_process" && hash == 373806689u) return probe_process;
  return nullptr;
}

// Each method has one body in the direct-call convention (`ret` a constructed value of the result type);
// the checked entry turns its Variants into raw values first and the result back. A body answers false
// for a call its guard refuses.
using Body = bool (*)(void* instance, const void* const* args, void* ret);

struct Arg {
  // Nil stands for "any Variant": the body then gets the Variant itself and not a raw value.
  GDExtensionVariantType type;
  GDExtensionClassMethodArgumentMetadata meta;
  const char* name;
};

struct MethodDef {
  const char* name;
  // Engine method flags: 5 is normal (1) plus const (4), 33 is normal (1) plus static (32).
  uint32_t flags;
  Body body;
  std::vector<Arg> args;
  bool has_return;
  // Ignored when has_return is false. Nil together with has_return means that the result is a
  // Variant.
  GDExtensionVariantType return_type;
};

// Room for the largest value used here, a Variant of 24 bytes; smaller ones use the front of it.
struct alignas(8) Raw {
  unsigned char bytes[24];
};

// Lists the types used here that own memory. Ints and floats are plain bytes. A method with
// another owning type needs it added here as well as in the entry's tables.
bool has_destructor(GDExtensionVariantType t) {
  return t == GDEXTENSION_VARIANT_TYPE_STRING || t == GDEXTENSION_VARIANT_TYPE_DICTIONARY ||
         t == GDEXTENSION_VARIANT_TYPE_PACKED_STRING_ARRAY;
}

// Gives a body the constructed result it expects. Zeroed bytes already are 0 and 0.0; Nil becomes
// an empty Variant, and owning types go through their constructor.
void construct_empty(GDExtensionVariantType t, Raw& r) {
  std::memset(&r, 0, sizeof r);
  if (t == GDEXTENSION_VARIANT_TYPE_NIL) api.variant_new_nil(&r);
  if (has_destructor(t)) values.empty[t](&r, nullptr);
}

void destroy(GDExtensionVariantType t, Raw& r) {
  if (t == GDEXTENSION_VARIANT_TYPE_NIL) api.variant_destroy(&r);
  if (has_destructor(t)) values.destroy[t](&r);
}

// The checked entry behind script calls: it compares the argument count and types, turns Variants
// into raw values, runs the body and wraps its result. userdata is the MethodDef given at
// registration.
void checked(void* userdata, GDExtensionClassInstancePtr instance, const GDExtensionConstVariantPtr* args,
             GDExtensionInt argc, GDExtensionVariantPtr ret, GDExtensionCallError* err) {
  const auto* def = static_cast<const MethodDef*>(userdata);
  err->error = GDEXTENSION_CALL_OK;
  const auto want = static_cast<GDExtensionInt>(def->args.size());
  // The count must match exactly, as no method here has default arguments. For get_value with one
  // argument, want is 0 and the error is "too many".
  if (argc != want) {
    err->error = argc < want ? GDEXTENSION_CALL_ERROR_TOO_FEW_ARGUMENTS : GDEXTENSION_CALL_ERROR_TOO_MANY_ARGUMENTS;
    err->expected = static_cast<int32_t>(want);
    return;
  }
  // Sized up front, because ptrs keeps addresses into raw and a growing vector would move them.
  std::vector<Raw> raw(def->args.size());
  std::vector<const void*> ptrs(def->args.size());
  for (size_t k = 0; k < def->args.size(); ++k) {
    const GDExtensionVariantType t = def->args[k].type;
    if (t == GDEXTENSION_VARIANT_TYPE_NIL) {
      ptrs[k] = args[k];
      continue;
    }
    // No conversion is tried, so an int does not pass for a float. The error names the argument's
    // index and the wanted type, and values converted so far are destroyed before leaving.
    if (api.variant_get_type(args[k]) != t) {
      for (size_t j = 0; j < k; ++j) destroy(def->args[j].type, raw[j]);
      *err = {GDEXTENSION_CALL_ERROR_INVALID_ARGUMENT, static_cast<int32_t>(k), static_cast<int32_t>(t)};
      return;
    }
    values.to[t](&raw[k], const_cast<void*>(args[k]));
    ptrs[k] = &raw[k];
  }
  Raw result;
  if (def->has_return) construct_empty(def->return_type, result);
  if (!def->body(instance, ptrs.data(), &result)) {
    // The guard's code is outside the enumeration: stored as the 4 bytes it is.
    const int32_t guard = 1337;
    std::memcpy(&err->error, &guard, sizeof guard);
  } else if (def->has_return) {
    // ret arrives as a constructed Variant, while the calls below build into raw memory, so the
    // old one is destroyed first. After a refusal it is left as it came.
    api.variant_destroy(ret);
    if (def->return_type == GDEXTENSION_VARIANT_TYPE_NIL)
      api.variant_new_copy(ret, &result);
    else
      values.from[def->return_type](ret, &result);
  }
  // Runs after a refusal too, since the result was constructed before the body was called.
  if (def->has_return) destroy(def->return_type, result);
  // Typed arguments are copies made above and are destroyed here; a Nil argument is the caller's
  // own Variant and is left alone.
  for (size_t k = 0; k < def->args.size(); ++k)
    if (def->args[k].type != GDEXTENSION_VARIANT_TYPE_NIL) destroy(def->args[k].type, raw[k]);
}

void direct(void* userdata, GDExtensionClassInstancePtr instance, const GDExtensionConstTypePtr* args,
            GDExtensionTypePtr ret) {
  // No checks or conversions, and a body's false is dropped, because this convention has no place
  // for an error.
  static_cast<const MethodDef*>(userdata)->body(instance, args, ret);
}

Probe* probe(void* instance) { return static_cast<Probe*>(instance); }
// Integers are 64 bits wide in direct calls even where the metadata says int32, as for the
// argument of twice.
int64_t int_arg(const void* const* a, int k) { return *static_cast<const int64_t*>(a[k]); }

constexpr auto T_NIL = GDEXTENSION_VARIANT_TYPE_NIL;
constexpr auto T_INT = GDEXTENSION_VARIANT_TYPE_INT;
constexpr auto T_FLOAT = GDEXTENSION_VARIANT_TYPE_FLOAT;
constexpr auto T_STRING = GDEXTENSION_VARIANT_TYPE_STRING;
constexpr auto T_DICTIONARY = GDEXTENSION_VARIANT_TYPE_DICTIONARY;
constexpr auto T_STRINGS = GDEXTENSION_VARIANT_TYPE_PACKED_STRING_ARRAY;
constexpr auto M_NONE = GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE;

// The lambdas capture nothing, so they convert to plain Body pointers; state comes in through
// instance alone. The order here is the order describe prints.
std::vector<MethodDef> probe_methods() {
  return {
      {"get_value", 5,
       [](void* i, const void* const*, void* ret) {
         *static_cast<int64_t*>(ret) = probe(i)->value;
         return true;
       },
       {}, true, T_INT},
      {"set_value", 1,
       [](void* i, const void* const* a, void*) {
         probe(i)->value = int_arg(a, 0);
         return true;
       },
       {{T_INT, GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_INT64, "value"}}, false, T_NIL},
      {"echo", 5,
       [](void*, const void* const* a, void* ret) {
         // The result is a constructed Variant, so it is destroyed before the argument is copied
         // over it.
         api.variant_destroy(ret);
         api.variant_new_copy(ret, a[0]);
         return true;
       },
       {{T_NIL, M_NONE, "x"}}, true, T_NIL},
      {"join", 5,
       [](void*, const void* const* a, void* ret) {
         Name size_name("size");
         auto size = api.builtin_method(T_STRINGS, &size_name.block, 3173160232);
         int64_t n = 0;
         size(const_cast<void*>(a[0]), nullptr, &n, 0);
         std::string out;
         // ["a","b"] gives "a+b" and an empty array gives "". The element pointers are borrowed
         // from the array and not destroyed.
         for (int64_t k = 0; k < n; ++k) {
           if (k != 0) out += '+';
           out += text_of(api.packed_string_at(a[0], k));
         }
         set_string(ret, out);
         return true;
       },
       {{T_STRINGS, M_NONE, "parts"}}, true, T_STRING},
      {"stats", 5,
       [](void* i, const void* const*, void* ret) {
         void* d = nullptr;
         values.empty[T_DICTIONARY](&d, nullptr);
         const Probe& p = *probe(i);
         // Stores one entry: the key becomes a String and then a Variant, and indexing the
         // dictionary creates a Nil slot for a new key. That slot is destroyed and rebuilt with
         // the value. The key Variant is ours and is destroyed at the end; the slot belongs to the
         // dictionary.
         auto put = [&](const char* key, GDExtensionVariantType t, const void* value) {
           Name k(key, true);
           Raw kv;
           values.from[T_STRING](&kv, &k.block);
           void* slot = api.dictionary_index(&d, &kv);
           api.variant_destroy(slot);
           values.from[t](slot, const_cast<void*>(value));
           api.variant_destroy(&kv);
         };
         put("ready", T_INT, &p.ready);
         put("physics", T_INT, &p.physics);
         put("process", T_INT, &p.process);
         put("delta", T_FLOAT, &p.last_delta);
         // The caller's empty Dictionary is destroyed first. After the byte copy ret owns what d
         // held, so d must not be destroyed as well.
         values.destroy[T_DICTIONARY](ret);
         std::memcpy(ret, &d, sizeof d);  // moved in
         return true;
       },
       {}, true, T_DICTIONARY},
      {"twice", 33,
       [](void*, const void* const* a, void* ret) {
         *static_cast<int64_t*>(ret) = int_arg(a, 0) * 2;
         return true;
       },
       {{T_INT, GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_INT32, "x"}}, true, T_INT},
      {"fail", 1,
       [](void*, const void* const*, void*) {
         // The runner reports this message as the line's error; the false below makes checked
         // store its guard code.
         api.print_error("probe failed on purpose", "fail", __FILE__, __LINE__, 0);
         return false;
       },
       {}, false, T_NIL},
      {"setup_mesh", 1,
       [](void* i, const void* const* a, void* ret) {
         // construct returns both objects with one reference, which let_go gives back once the
         // engine has an owner for them.
         GDExtensionObjectPtr mm = construct("MultiMesh", true);
         const uint8_t yes = 1;
         // A MultiMesh accepts format changes only while its instance count is 0, so colours and
         // custom data come before set_instance_count.
         call(binds.set_use_colors, mm, {&yes});
         call(binds.set_use_custom_data, mm, {&yes});
         GDExtensionObjectPtr mesh = construct("PlaneMesh", true);
         call(binds.set_mesh, mm, {&mesh});
         let_go(mesh);
         // a[0] already is the address of an int64, so it is passed on without a copy.
         call(binds.set_instance_count, mm, {a[0]});
         call(binds.set_multimesh, probe(i)->self, {&mm});
         let_go(mm);
         // mm is still valid after let_go, because the Probe's own object has held it since
         // set_multimesh.
         call(binds.get_instance_count, mm, {}, ret);
         return true;
       },
       {{T_INT, GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_INT64, "count"}}, true, T_INT},
      {"frac", 5,
       [](void*, const void* const*, void* ret) {
         // The engine writes straight into ret, whose type matches the method's result; userdir
         // does the same with a String.
         call(binds.get_fraction, singleton("Engine"), {}, ret);
         return true;
       },
       {}, true, T_FLOAT},
      {"userdir", 5,
       [](void*, const void* const*, void* ret) {
         call(binds.get_user_data_dir, singleton("OS"), {}, ret);
         return true;
       },
       {}, true, T_STRING},
      {"crash", 1,
       [](void*, const void* const* a, void*) {
         call(binds.crash, singleton("OS"), {a[0]});
         return true;
       },
       {{T_STRING, M_NONE, "message"}}, false, T_NIL},
  };
}

// bump increments before it answers, so the first call gives 1.
std::vector<MethodDef> counter_methods() {
  return {{"bump", 1,
           [](void* i, const void* const*, void* ret) {
             *static_cast<int64_t*>(ret) = ++static_cast<Counter*>(i)->count;
             return true;
           },
           {}, true, T_INT},
          // The count as the reference callbacks followed it.
          {"seen", 5,
           [](void* i, const void* const*, void* ret) {
             *static_cast<int64_t*>(ret) = static_cast<Counter*>(i)->refs_seen;
             return true;
           },
           {}, true, T_INT}};
}

// Registration hands the engine the addresses of these elements as userdata, so the vectors must
// neither be resized nor deleted while their class is registered.
std::vector<MethodDef>* g_probe_methods;
std::vector<MethodDef>* g_counter_methods;

void register_methods(const Name& cls, const std::vector<MethodDef>& defs) {
  Name empty_name(""), empty_string("", true);
  for (const MethodDef& d : defs) {
    Name name(d.name);
    // The Names are allocated one by one because infos keeps the address of each block, which must
    // not move when the vector grows.
    std::vector<Name*> arg_names;
    std::vector<GDExtensionPropertyInfo> infos;
    std::vector<GDExtensionClassMethodArgumentMetadata> metas;
    for (const Arg& a : d.args) {
      arg_names.push_back(new Name(a.name));
      // The fields are type, name, class, hint, hint text and usage; 6 is the engine's default
      // usage, storage (2) plus editor (4).
      infos.push_back({a.type, &arg_names.back()->block, &empty_name.block, 0, &empty_string.block, 6});
      metas.push_back(a.meta);
    }
    GDExtensionPropertyInfo ret_info{d.return_type, &empty_name.block, &empty_name.block, 0, &empty_string.block, 6};
    GDExtensionClassMethodInfo info{};
    info.name = &name.block;
    info.method_userdata = const_cast<MethodDef*>(&d);
    info.call_func = checked;
    info.ptrcall_func = direct;
    info.method_flags = d.flags;
    info.has_return_value = d.has_return ? 1 : 0;
    // A null return info goes with has_return_value 0 for methods without a result.
    info.return_value_info = d.has_return ? &ret_info : nullptr;
    info.return_value_metadata = M_NONE;
    info.argument_count = static_cast<uint32_t>(d.args.size());
    info.arguments_info = infos.data();
    info.arguments_metadata = metas.data();
    api.register_method(g_library, &cls.block, &info);
    // The names may go once the method is registered, but not before, since info and infos point
    // into them.
    for (Name* n : arg_names) delete n;
  }
}

bool class_exists(const Name& cls) {
  uint8_t yes = 0;
  call(binds.class_exists, singleton("ClassDB"), {&cls.block}, &yes);
  return yes != 0;
}

// Set by initialize_core and cleared at the end of the core level, so the core work runs once per
// start whichever level comes first.
bool g_core_done = false;

// Added to a running editor the library starts at the scene level: the core work comes first then.
void initialize_core() {
  {
    g_core_done = true;
    // Made at the core level although Probe is registered later, because both names are freed
    // together when the core level ends.
    n_probe = new Name("Probe");
    n_counter = new Name("Counter");
    // Before the scene level only Object's and RefCounted's methods exist.
    binds.notification = bind("Object", "notification", 4023243586);
    binds.init_ref = bind("RefCounted", "init_ref", 2240911060);
    binds.unreference = bind("RefCounted", "unreference", 2240911060);
    // Zeroed, so callbacks that are not set stay null. Counter sets no get_virtual_func, which is
    // why ready and frames are refused for it.
    GDExtensionClassCreationInfo4 info{};
    info.is_exposed = 1;
    info.create_instance_func = create_counter;
    info.free_instance_func = free_counter;
    info.reference_func = [](GDExtensionClassInstancePtr i) { ++static_cast<Counter*>(i)->refs_seen; };
    info.unreference_func = [](GDExtensionClassInstancePtr i) { --static_cast<Counter*>(i)->refs_seen; };
    Name parent("RefCounted");
    // The class comes before its methods, because a method is registered on a class the engine
    // already knows.
    api.register_class(g_library, &n_counter->block, &parent.block, &info);
    g_counter_methods = new std::vector<MethodDef>(counter_methods());
    register_methods(*n_counter, *g_counter_methods);
  }
}

// Called once per level, from low to high. Only the core and scene levels do anything here.
void initialize(void*, GDExtensionInitializationLevel level) {
  if (level == GDEXTENSION_INITIALIZATION_CORE) initialize_core();
  if (level == GDEXTENSION_INITIALIZATION_SCENE) {
    if (!g_core_done) initialize_core();
    binds.set_use_colors = bind("MultiMesh", "set_use_colors", 2586408642);
    binds.set_use_custom_data = bind("MultiMesh", "set_use_custom_data", 2586408642);
    binds.set_mesh = bind("MultiMesh", "set_mesh", 194775623);
    binds.set_instance_count = bind("MultiMesh", "set_instance_count", 1286410249);
    binds.get_instance_count = bind("MultiMesh", "get_instance_count", 3905245786);
    binds.set_multimesh = bind("MultiMeshInstance2D", "set_multimesh", 2246127404);
    binds.get_fraction = bind("Engine", "get_physics_interpolation_fraction", 1740695150);
    binds.get_user_data_dir = bind("OS", "get_user_data_dir", 201670096);
    binds.crash = bind("OS", "crash", 83702148);
    binds.class_exists = bind("ClassDB", "class_exists", 2619796661);
    GDExtensionClassCreationInfo4 info{};
    info.is_exposed = 1;
    info.create_instance_func = create_probe;
    info.free_instance_func = free_probe;
    info.get_virtual_func = probe_virtual;
    Name parent("MultiMeshInstance2D");
    api.register_class(g_library, &n_probe->block, &parent.block, &info);
    // If the engine did not accept the class, nothing more is registered on it. g_probe_methods
    // then stays null, which the delete in deinitialize accepts.
    if (!class_exists(*n_probe)) return;
    g_probe_methods = new std::vector<MethodDef>(probe_methods());
    register_methods(*n_probe, *g_probe_methods);
    Name value("value"), setter("set_value"), getter("get_value"), empty_name(""), empty_string("", true);
    GDExtensionPropertyInfo prop{T_INT, &value.block, &empty_name.block, 0, &empty_string.block, 6};
    // The property names its setter and getter, so it follows the methods. The setter comes first
    // in this call.
    api.register_property(g_library, &n_probe->block, &prop, &setter.block, &getter.block);
    Name a("A"), b("B"), flags("Flags"), flag("FLAG");
    // An empty enum name makes A and B plain constants. FLAG belongs to Flags, and its last
    // argument, 1, marks that as a bit field.
    api.register_constant(g_library, &n_probe->block, &empty_name.block, &a.block, 1, 0);
    api.register_constant(g_library, &n_probe->block, &empty_name.block, &b.block, -2, 0);
    api.register_constant(g_library, &n_probe->block, &flags.block, &flag.block, 4, 1);
  }
}

// Levels end from high to low, so Probe goes before Counter. A class is unregistered before its
// method vector is deleted, because the engine holds pointers into it.
void deinitialize(void*, GDExtensionInitializationLevel level) {
  if (level == GDEXTENSION_INITIALIZATION_SCENE) {
    api.unregister_class(g_library, &n_probe->block);
    delete std::exchange(g_probe_methods, nullptr);
  }
  // The exchange clears the flag, so a later start does the core work again, and it skips this
  // block when that work never ran.
  if (level == GDEXTENSION_INITIALIZATION_CORE && std::exchange(g_core_done, false)) {
    api.unregister_class(g_library, &n_counter->block);
    delete std::exchange(g_counter_methods, nullptr);
    // The names go last, as unregistering a class needs them.
    delete std::exchange(n_probe, nullptr);
    delete std::exchange(n_counter, nullptr);
  }
}

}  // namespace

// Runs before any level starts: stores the library token, fetches the interface, fills the value
// tables and hands back the two level callbacks. A 0 refuses the load when a function is missing,
// before any table is filled.
extern "C" __attribute__((visibility("default"))) GDExtensionBool standin_test_entry(
    GDExtensionInterfaceGetProcAddress get_proc, GDExtensionClassLibraryPtr library,
    GDExtensionInitialization* init) {
  g_library = library;
  const bool ok =
      fetch(get_proc, "print_error", api.print_error) && fetch(get_proc, "variant_new_copy", api.variant_new_copy) &&
      fetch(get_proc, "variant_new_nil", api.variant_new_nil) &&
      fetch(get_proc, "variant_destroy", api.variant_destroy) &&
      fetch(get_proc, "variant_get_type", api.variant_get_type) &&
      fetch(get_proc, "get_variant_from_type_constructor", api.from_type) &&
      fetch(get_proc, "get_variant_to_type_constructor", api.to_type) &&
      fetch(get_proc, "variant_get_ptr_constructor", api.constructor) &&
      fetch(get_proc, "variant_get_ptr_destructor", api.destructor) &&
      fetch(get_proc, "variant_get_ptr_builtin_method", api.builtin_method) &&
      fetch(get_proc, "string_new_with_utf8_chars_and_len2", api.string_new) &&
      fetch(get_proc, "string_to_utf8_chars", api.string_to_utf8) &&
      fetch(get_proc, "string_name_new_with_utf8_chars_and_len", api.string_name_new) &&
      fetch(get_proc, "dictionary_operator_index", api.dictionary_index) &&
      fetch(get_proc, "packed_string_array_operator_index_const", api.packed_string_at) &&
      fetch(get_proc, "classdb_construct_object2", api.construct_object) &&
      fetch(get_proc, "classdb_get_method_bind", api.get_method_bind) &&
      fetch(get_proc, "classdb_register_extension_class4", api.register_class) &&
      fetch(get_proc, "classdb_register_extension_class_method", api.register_method) &&
      fetch(get_proc, "classdb_register_extension_class_property", api.register_property) &&
      fetch(get_proc, "classdb_register_extension_class_integer_constant", api.register_constant) &&
      fetch(get_proc, "classdb_unregister_extension_class", api.unregister_class) &&
      fetch(get_proc, "object_set_instance", api.object_set_instance) &&
      fetch(get_proc, "object_method_bind_ptrcall", api.ptrcall) &&
      fetch(get_proc, "global_get_singleton", api.get_singleton);
  if (!ok) return 0;
  for (auto t : {GDEXTENSION_VARIANT_TYPE_STRING, GDEXTENSION_VARIANT_TYPE_STRING_NAME,
                 GDEXTENSION_VARIANT_TYPE_DICTIONARY, GDEXTENSION_VARIANT_TYPE_PACKED_STRING_ARRAY}) {
    // Constructor 0 is the one without arguments, which makes an empty value.
    values.empty[t] = api.constructor(t, 0);
    values.destroy[t] = api.destructor(t);
  }
  // Ints and floats need converters but no constructor or destructor, so they appear here and not
  // in the loop above.
  for (auto t : {GDEXTENSION_VARIANT_TYPE_INT, GDEXTENSION_VARIANT_TYPE_FLOAT, GDEXTENSION_VARIANT_TYPE_STRING,
                 GDEXTENSION_VARIANT_TYPE_DICTIONARY, GDEXTENSION_VARIANT_TYPE_PACKED_STRING_ARRAY}) {
    values.from[t] = api.from_type(t);
    values.to[t] = api.to_type(t);
  }
  // Constructor 2 of String is the one that takes a StringName.
  values.string_from_name = api.constructor(GDEXTENSION_VARIANT_TYPE_STRING, 2);
  // With the scene level as the minimum, the library can be added to a running engine after the
  // core level has passed, which is the case initialize covers with g_core_done.
  init->minimum_initialization_level = GDEXTENSION_INITIALIZATION_SCENE;
  init->userdata = nullptr;
  init->initialize = initialize;
  init->deinitialize = deinitialize;
  return 1;
}
