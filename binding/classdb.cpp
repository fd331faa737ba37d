/*
 * Registers the library's classes, methods and properties with the engine and answers the calls
 * the engine then makes into them. Class, method and virtual records are gathered first by the
 * registry's add functions; initialize walks them level by level, and deinitialize undoes a level
 * in reverse. Each MethodBind hands its own address to the engine, which gives it back to
 * call_entry or ptrcall_entry. Both run the method through run_guarded, which keeps the borrow
 * counts and turns exceptions into printed errors. Because the engine holds raw pointers to binds
 * and Registered entries, both stay in owning lists until their class is unregistered.
 */
#include "binding/classdb.hpp"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "binding/api.hpp"

namespace zx {

using api::fn;

// Does not return. The text goes to stderr first, so it appears even when no engine is connected;
// the OS singleton is reached only while one is.
void crash_borrowed(const char* cls) {
  std::string m = std::string("an instance of ") + cls + " was destroyed while a borrow of it was active";
  std::fprintf(stderr, "%s\n", m.c_str());
  if (engine_connected()) OS::get_singleton()->crash(String(m));
  std::abort();  // the engine's crash does not return; make sure
}

// ---- the guard ----

void report_call_failure(const char* cls, const char* method, const std::string& reason, const char* function,
                         const char* file, int line) {
  print_error(std::string(cls) + "." + method + ": " + reason, function, file, line);
}

// Runs body(ctx) under the instance's borrow rules and returns true only if it finished without a
// failure. A refused borrow, a fatal error or an exception is printed once and gives false, so
// nothing thrown by the body reaches the engine's C frames.
bool run_guarded(const char* cls, const char* method, Access access, Wrapped* self, void (*body)(void*),
                 void* ctx) {
  std::string failure;
  bool shared = false, exclusive = false;
  try {
    // These checks sit inside the try so that what they raise is reported like a failure of the
    // body.
    if (!on_main_thread()) fatal("called from a thread other than the engine's main thread");
    if (access != Access::none) {
      if (!self) fatal("call without an instance");
      // Many shared borrows may overlap, but an exclusive one tolerates no other. With _shared at
      // 2, a third shared call goes in and an exclusive one is refused; with _exclusive set, both
      // kinds are refused. This catches a method that re-enters its own instance through the
      // engine.
      if (self->_exclusive || (access == Access::exclusive && self->_shared > 0)) {
        // A refusal leaves both local flags false, so the cleanup below does not release the
        // borrow that belongs to the outer call.
        failure = std::string("the instance of ") + cls + " is already bound";
      } else if (access == Access::shared) {
        ++self->_shared;
        shared = true;
      } else {
        self->_exclusive = true;
        exclusive = true;
      }
    }
    if (failure.empty()) body(ctx);
  } catch (const FatalError& e) {
    failure = std::string("fatal error: ") + e.what();
  } catch (const std::bad_alloc&) {
    // Must stand before the std::exception handler, which would otherwise take it, and assigns a
    // short fixed text.
    failure = "out of memory";
  } catch (const std::exception& e) {
    failure = std::string("exception: ") + e.what();
  } catch (...) {
    failure = "unknown exception";
  }
  // Reached after a normal return and after every handler, so a body that throws still gives its
  // borrow back. The borrow ends before the failure is printed.
  if (shared) --self->_shared;
  if (exclusive) self->_exclusive = false;
  if (failure.empty()) return true;
  report_call_failure(cls, method, failure);
  return false;
}

namespace {

// The upper bound is exclusive because 2^63 is a double but one more than the largest int64_t,
// while -2^63 fits exactly.
bool in_range_i64(double d) { return d >= -0x1p63 && d < 0x1p63; }

// Converts between types the engine says may be converted; false when the value itself does not fit.
bool convert_value(const Variant& v, uint32_t to, Variant& out) {
  using T = Variant::Type;
  // Pairs of the same type are not handled here and mostly give false; callers test for equality
  // first. The returns below use the comma operator: assign `out`, then yield true.
  T from = v.get_type();
  switch (to) {
    case Variant::BOOL:
      if (from == T::INT) return out = Variant(v.as_int() != 0), true;
      if (from == T::FLOAT) return out = Variant(v.as_float() != 0.0), true;
      return false;
    case Variant::INT:
      if (from == T::BOOL) return out = Variant(int64_t(v.as_bool() ? 1 : 0)), true;
      if (from == T::FLOAT) {
        double d = v.as_float();
        // Casting NaN, an infinity or a value outside the range to int64_t is undefined, so these
        // are refused. Others lose their fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
        if (!std::isfinite(d) || !in_range_i64(d)) return false;
        return out = Variant(int64_t(d)), true;
      }
      return false;
    case Variant::FLOAT:
      if (from == T::BOOL) return out = Variant(v.as_bool() ? 1.0 : 0.0), true;
      // Integers beyond 2^53 in size may be rounded, and this is not treated as a refusal.
      if (from == T::INT) return out = Variant(double(v.as_int())), true;
      return false;
    case Variant::STRING:
      if (from == T::STRING_NAME) return out = Variant(v.as_string()), true;
      return false;
    case Variant::STRING_NAME:
      if (from == T::STRING) return out = Variant(StringName(v.as_string())), true;
      return false;
    case Variant::OBJECT:
      if (from == T::NIL) return out = Variant::object(nullptr), true;
      return false;
    default: break;
  }
  // The range covers every packed kind of the engine; those without a case in the switch below are
  // refused by its default.
  if (to == Variant::ARRAY && from >= T::PACKED_BYTE_ARRAY && from < T::VARIANT_MAX) {
    Array a;
    auto add_all = [&a](const auto& p) {
      for (int64_t i = 0; i < p.size(); ++i) a.push_back(Variant(p[i]));
    };
    switch (from) {
      case T::PACKED_BYTE_ARRAY: add_all(v.as_packed<uint8_t>()); break;
      case T::PACKED_INT32_ARRAY: add_all(v.as_packed<int32_t>()); break;
      case T::PACKED_INT64_ARRAY: add_all(v.as_packed<int64_t>()); break;
      case T::PACKED_FLOAT32_ARRAY: add_all(v.as_packed<float>()); break;
      case T::PACKED_FLOAT64_ARRAY: add_all(v.as_packed<double>()); break;
      case T::PACKED_STRING_ARRAY: add_all(v.as_packed<String>()); break;
      case T::PACKED_VECTOR2_ARRAY: add_all(v.as_packed<Vector2>()); break;
      default: return false;
    }
    return out = Variant(a), true;
  }
  if (from == T::ARRAY && to >= Variant::PACKED_BYTE_ARRAY && to <= Variant::PACKED_VECTOR2_ARRAY) {
    Array a = v.as_array();
    int64_t n = a.size();
    // `sample` only carries the element type. The array is built aside and stored in `out` after
    // the last element converts, so one bad element refuses the whole array and leaves `out` as it
    // was.
    auto fill = [&](auto sample, auto elem) -> bool {
      PackedArray<decltype(sample)> p;
      for (int64_t i = 0; i < n; ++i) {
        decltype(sample) e{};
        if (!elem(a[i], e)) return false;
        p.push_back(e);
      }
      out = Variant(p);
      return true;
    };
    // Elements that are not integers go through the scalar rules above, so a bool or a finite
    // float is accepted: [true, 2.7] becomes 1, 2.
    auto as_i64 = [](const Variant& e, int64_t& r) {
      if (e.get_type() == T::INT) return r = e.as_int(), true;
      Variant c;
      if (!convert_value(e, Variant::INT, c)) return false;
      return r = c.as_int(), true;
    };
    // Narrower than as_i64: a bool element is refused here.
    auto as_f64 = [](const Variant& e, double& r) {
      if (e.get_type() == T::FLOAT) return r = e.as_float(), true;
      if (e.get_type() == T::INT) return r = double(e.as_int()), true;
      return false;
    };
    switch (to) {
      case Variant::PACKED_BYTE_ARRAY:
        return fill(uint8_t{}, [&](const Variant& e, uint8_t& r) {
          int64_t x;
          // The order matters: x has no value until as_i64 succeeds. 255 is kept and 256 refuses
          // the array; nothing wraps or is clamped.
          if (!as_i64(e, x) || x < 0 || x > 255) return false;
          return r = uint8_t(x), true;
        });
      case Variant::PACKED_INT32_ARRAY:
        return fill(int32_t{}, [&](const Variant& e, int32_t& r) {
          int64_t x;
          if (!as_i64(e, x) || x < INT32_MIN || x > INT32_MAX) return false;
          return r = int32_t(x), true;
        });
      case Variant::PACKED_INT64_ARRAY: return fill(int64_t{}, as_i64);
      case Variant::PACKED_FLOAT32_ARRAY:
        return fill(float{}, [&](const Variant& e, float& r) {
          double x;
          if (!as_f64(e, x)) return false;
          return r = to_f32(x), true;
        });
      case Variant::PACKED_FLOAT64_ARRAY: return fill(double{}, as_f64);
      case Variant::PACKED_STRING_ARRAY:
        return fill(String{}, [](const Variant& e, String& r) {
          if (e.get_type() != T::STRING && e.get_type() != T::STRING_NAME) return false;
          return r = e.as_string(), true;
        });
      case Variant::PACKED_VECTOR2_ARRAY:
        return fill(Vector2{}, [](const Variant& e, Vector2& r) {
          if (e.get_type() != T::VECTOR2) return false;
          return r = e.as_vector2(), true;
        });
      default: return false;
    }
  }
  return false;
}

std::string type_name(uint32_t t) { return Variant::get_type_name(Variant::Type(t)); }

// One argument to its parameter's type; on refusal `why` says which and why.
bool convert_arg(const void* in, const ArgInfo& p, size_t position, Variant& out, std::string& why) {
  // A null argument pointer counts as Nil. The value is a copy, so the caller's Variant is not
  // changed by the moves below.
  Variant v = in ? *static_cast<const Variant*>(in) : Variant();
  uint32_t from = v.get_type();
  std::string where = "argument " + std::to_string(position + 1) + " (" + p.name + ")";
  // A parameter declared as NIL takes a Variant of any type, so the value passes through
  // unconverted.
  if (p.type == Variant::NIL) {
    out = std::move(v);
    return true;
  }
  if (from == p.type) {
    out = std::move(v);
  } else if (!fn.variant_can_convert(api::vtype(from), api::vtype(p.type)) || !convert_value(v, p.type, out)) {
    why = "cannot convert " + where + " from " + type_name(from) + " to " + type_name(p.type);
    return false;
  }
  // The engine's int is 64 bits wide, so a parameter marked as 32-bit needs its own check, made
  // after conversion to cover floats too. For example, 3000000000 is refused because it exceeds
  // 2147483647.
  if (p.type == Variant::INT && p.meta == META_INT32) {
    int64_t x = out.as_int();
    if (x < INT32_MIN || x > INT32_MAX) {
      why = "cannot convert " + where + " from " + type_name(from) + " to int: " + std::to_string(x) +
            " is outside the 32-bit range";
      return false;
    }
  }
  return true;
}

std::string plural(size_t n, const char* word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// Owns every bind. The unique_ptr keeps each one at a fixed address while the vector grows, which
// the engine's stored pointers rely on.
std::vector<std::unique_ptr<MethodBind>>& method_binds() {
  static std::vector<std::unique_ptr<MethodBind>> binds;
  return binds;
}

// Does nothing when the caller passed no error record.
void set_error(GDExtensionCallError* err, int32_t code) {
  if (!err) return;
  // The guard's own code is not one of the enumeration's: write the four bytes as they are.
  std::memcpy(&err->error, &code, sizeof code);
  err->argument = 0;
  err->expected = 0;
}
// Shared by all failures of call_entry; the particular reason is only in the printed message.
constexpr int32_t kGuardError = 1337;

// Up to eight converted arguments, made only as far as needed.
class Arguments {
 public:
  // add does not check this limit, so call_entry compares the parameter count with it before
  // converting anything.
  static constexpr size_t kMax = 8;
  // Only the slots made so far are destroyed. If the third of five arguments is refused, three
  // Variants exist and three are released.
  ~Arguments() {
    for (size_t i = 0; i < made_; ++i) at(i)->~Variant();
  }
  Variant* add() {
    // The count rises after construction, so a slot whose constructor throws is never destroyed.
    Variant* v = new (storage_[made_]) Variant();
    ++made_;
    return v;
  }
  // The slots are exactly sizeof(Variant) apart, so the pointer can be indexed as an array of the
  // converted arguments.
  const Variant* data() const { return made_ ? at(0) : nullptr; }

 private:
  // The storage is raw bytes, and launder is what makes the pointer to the Variant built in them
  // valid to use.
  Variant* at(size_t i) const { return std::launder(reinterpret_cast<Variant*>(const_cast<unsigned char*>(storage_[i]))); }
  alignas(Variant) unsigned char storage_[kMax][sizeof(Variant)];
  size_t made_ = 0;
};

// The engine's entry for calls with Variant arguments. It checks the count, converts each argument
// to its parameter's type, then invokes under the guard. The error record starts as OK and is
// overwritten on any failure.
void call_entry(void* method, GDExtensionClassInstancePtr instance, const GDExtensionConstVariantPtr* args,
                GDExtensionInt argc, GDExtensionVariantPtr ret, GDExtensionCallError* err) {
  auto* m = static_cast<MethodBind*>(method);
  const char* cls = m->class_name().c_str();
  const char* name = m->name().c_str();
  set_error(err, GDEXTENSION_CALL_OK);
  // The default argument is evaluated where fail is called, so the report names the line of the
  // check that failed, not of this lambda.
  auto fail = [&](const std::string& why, int line = __builtin_LINE()) {
    report_call_failure(cls, name, why, "call_entry", __FILE__, line);
    set_error(err, kGuardError);
  };
  size_t n = m->arg_count();
  // The count must match exactly, since methods are registered with no default arguments. A
  // negative count is reported as 0.
  if (argc < 0 || size_t(argc) != n) {
    size_t got = argc < 0 ? 0 : size_t(argc);
    return fail("function has " + plural(n, "parameter") + ", but received " + plural(got, "argument"));
  }
  if (n > Arguments::kMax) return fail("too many parameters");
  Arguments converted;
  // Conversion happens before run_guarded is entered, so it needs handlers of its own to keep
  // exceptions from crossing into the engine.
  try {
    for (size_t i = 0; i < n; ++i) {
      std::string why;
      if (!convert_arg(args ? args[i] : nullptr, m->arg(i), i, *converted.add(), why)) return fail(why);
    }
  } catch (const std::bad_alloc&) {
    return fail("out of memory");
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  auto* self = static_cast<Wrapped*>(instance);
  if (!guarded(cls, name, m->access(), self, [&] { m->invoke(self, converted.data(), ret); }))
    set_error(err, kGuardError);
}

// The engine's entry for calls with already typed pointers: no count is given and nothing is
// converted. There is no error record either, so a failure shows only as the message the guard
// prints.
void ptrcall_entry(void* method, GDExtensionClassInstancePtr instance, const GDExtensionConstTypePtr* args,
                   GDExtensionTypePtr ret) {
  auto* m = static_cast<MethodBind*>(method);
  auto* self = static_cast<Wrapped*>(instance);
  guarded(m->class_name().c_str(), m->name().c_str(), m->access(), self, [&] { m->invoke_ptr(self, args, ret); });
}

// A property info as the engine reads it: the type and name, no class, the hint, the default usage.
GDExtensionPropertyInfo property_info(uint32_t type, const char* name, uint32_t hint = 0,
                                      const char* hint_string = "") {
  constexpr uint32_t kUsageDefault = 6;  // stored and shown in the editor
  // The structure holds pointers, not copies, so the names and hint come from the tables of kept
  // strings. The casts are there because the C interface declares these fields without const.
  return GDExtensionPropertyInfo{api::vtype(type), const_cast<StringName*>(&detail::intern(name)),
                                 const_cast<StringName*>(&detail::intern("")), hint,
                                 const_cast<String*>(&detail::held_string(hint_string)), kUsageDefault};
}

GDExtensionClassMethodArgumentMetadata metadata(uint32_t meta) {
  return static_cast<GDExtensionClassMethodArgumentMetadata>(meta);
}

}  // namespace

namespace detail {
// The returned pointer is borrowed; it ends when deinitialize removes the binds of its class.
MethodBind* keep(std::unique_ptr<MethodBind> m) {
  method_binds().push_back(std::move(m));
  return method_binds().back().get();
}
}  // namespace detail

MethodBind::MethodBind(const char* cls, const MethodDefinition& def, uint32_t flags, Access access,
                       bool has_return, ArgInfo ret, std::vector<ArgInfo> args)
    : class_name_(cls), name_(def.name), flags_(flags), access_(access), has_return_(has_return), ret_(ret),
      args_(std::move(args)) {
  // All names are added before any pointer to them is taken, because growth of the vector can move
  // the strings. `def.args` must hold at least as many names as there are parameters.
  for (const char* a : def.args) arg_names_.emplace_back(a);
  for (size_t i = 0; i < args_.size(); ++i) args_[i].name = arg_names_[i].c_str();
}

// `args`, `metas` and `ret` are locals that `info` points into, so they have to outlive the
// registration call at the end.
void MethodBind::register_with_engine() {
  GDExtensionPropertyInfo ret = property_info(ret_.type, "", ret_.hint, ret_.hint_string);
  std::vector<GDExtensionPropertyInfo> args;
  std::vector<GDExtensionClassMethodArgumentMetadata> metas;
  for (const ArgInfo& a : args_) {
    args.push_back(property_info(a.type, a.name, a.hint, a.hint_string));
    metas.push_back(metadata(a.meta));
  }
  GDExtensionClassMethodInfo info{};
  info.name = const_cast<StringName*>(&detail::intern(name_));
  // The engine returns this pointer on each call, so the bind must stay alive and in place while
  // its class is registered.
  info.method_userdata = this;
  info.call_func = &call_entry;
  info.ptrcall_func = &ptrcall_entry;
  info.method_flags = flags_;
  info.has_return_value = has_return_ ? 1 : 0;
  info.return_value_info = &ret;
  info.return_value_metadata = metadata(ret_.meta);
  info.argument_count = uint32_t(args_.size());
  info.arguments_info = args.empty() ? nullptr : args.data();
  info.arguments_metadata = metas.empty() ? nullptr : metas.data();
  info.default_argument_count = 0;
  info.default_arguments = nullptr;
  fn.classdb_register_extension_class_method(library(), &detail::intern(class_name_), &info);
}

void ClassDB::add_property(const char* cls, uint32_t type, const char* name, const char* setter,
                           const char* getter) {
  const GDExtensionPropertyInfo info = property_info(type, name);
  fn.classdb_register_extension_class_property(library(), &detail::intern(cls), &info, &detail::intern(setter),
                                               &detail::intern(getter));
}

void ClassDB::bind_integer_constant(const char* cls, const char* enum_name, const char* name, int64_t value,
                                    bool is_bitfield) {
  fn.classdb_register_extension_class_integer_constant(library(), &detail::intern(cls), &detail::intern(enum_name),
                                                       &detail::intern(name), value, is_bitfield ? 1 : 0);
}

// ---- records and levels ----

namespace registry {
namespace {

// A class as registered with the engine: its record and virtual lookup, handed back as class user data.
struct Registered {
  // A copy, so it stays usable whatever happens to the list of records it came from.
  ClassRecord record;
  VirtualCall (*lookup)(void*, const char*, uint32_t) = nullptr;
};

// Each list of records has its own lock. `core_done` and `registered` have none and are touched
// only by the registry's start, stop and clear paths.
struct State {
  std::mutex classes_lock, methods_lock, virtuals_lock, blocks_lock;
  std::vector<ClassRecord> classes;
  std::vector<const char*> method_records;
  std::vector<VirtualRecord> virtuals;
  std::vector<MethodBlock> blocks;
  // Tells the scene level whether the core level has already run.
  bool core_done = false;
  std::vector<std::unique_ptr<Registered>> registered;  // in registration order
};

State& state() {
  // Built on first use, so records can be added from static initializers in any order.
  static State s;
  return s;
}

// Compares text, since equal literals in different translation units may have different addresses.
bool same(const char* a, const char* b) { return std::string_view(a) == std::string_view(b); }

// The engine asks by a StringName; the class's lookup takes the name as text.
GDExtensionClassCallVirtual get_virtual(void* class_userdata, GDExtensionConstStringNamePtr name, uint32_t hash) {
  auto* r = static_cast<Registered*>(class_userdata);
  // A null answer tells the engine that the class does not implement this virtual.
  if (!r || !r->lookup || !name) return nullptr;
  const std::string text = static_cast<const StringName*>(name)->utf8();
  return r->lookup(class_userdata, text.c_str(), hash);
}

// Registers one class in a fixed order: the class itself, its methods, its constants, then its
// properties. Properties come last because they name their setter and getter methods.
void register_one(const ClassRecord& r) {
  State& s = state();
  if (!r.binds_ready()) {
    print_error(std::string("class `") + r.name + "` is not registered: the engine lacks methods it calls");
    return;
  }
  // Stored before the engine is told, because `class_userdata` points at this entry. It is held by
  // unique_ptr, so later registrations do not move it.
  Registered& reg = *s.registered.emplace_back(std::make_unique<Registered>());
  reg.record = r;
  // If several records name the class, the last one added wins.
  for (const VirtualRecord& v : s.virtuals)
    if (same(v.class_name, r.name)) reg.lookup = v.lookup;
  GDExtensionClassCreationInfo4 info{};
  info.is_virtual = 0;
  info.is_abstract = 0;
  info.is_exposed = 1;
  info.is_runtime = 1;  // not a tool class: the editor holds a placeholder, the game runs only in the game
  info.icon_path = nullptr;
  info.reference_func = r.reference;
  info.unreference_func = r.unreference;
  info.create_instance_func = r.create;
  info.free_instance_func = r.free;
  info.recreate_instance_func = r.recreate;
  info.get_virtual_func = reg.lookup ? &get_virtual : nullptr;
  info.class_userdata = &reg;
  fn.classdb_register_extension_class4(library(), &detail::intern(r.name), &detail::intern(r.base), &info);
  // The registration call returns nothing, so success is found by asking whether the class now
  // exists. On failure the entry just added is the last one, and removing it keeps deinitialize
  // from unregistering a class the engine never had.
  if (!detail::class_exists(r.name)) {
    print_error(std::string("Failed to register class `") + r.name +
                "`; check preceding Godot stderr messages.");
    s.registered.pop_back();
    return;
  }
  // Blocks run only for a class that also has a method record; without one, its methods and
  // constants are both passed over.
  bool has_method_record = false;
  for (const char* m : s.method_records) has_method_record |= same(m, r.name);
  if (has_method_record) {
    for (const MethodBlock& b : s.blocks)
      if (same(b.class_name, r.name) && b.methods) b.methods();
    for (const MethodBlock& b : s.blocks)
      if (same(b.class_name, r.name) && b.constants) b.constants();
  }
  if (r.property_registrar) r.property_registrar();
}

void register_level(int32_t level) {
  // Copy first: a registrar that fails must not leave the list half-walked.
  std::vector<ClassRecord> classes;
  {
    // Held only for the copy. The mutex is not recursive, so a registrar that added a class while
    // it was held would deadlock.
    std::lock_guard<std::mutex> g(state().classes_lock);
    classes = state().classes;
  }
  for (const ClassRecord& r : classes)
    if (r.level == level) {
      // One class that fails does not stop the rest. If it threw after the engine accepted it, its
      // entry remains and is unregistered with the level.
      try {
        register_one(r);
      } catch (const std::exception& e) {
        print_error(std::string("registering ") + r.name + ": " + e.what());
      }
    }
}

// An out-of-range level is treated as the scene level. Both initialize and deinitialize pass
// through here, so such a level is undone the same way it was set up.
int32_t known_level(int32_t level) {
  if (level >= LEVEL_CORE && level <= LEVEL_EDITOR) return level;
  std::fprintf(stderr, "WARNING: unknown initialization level %d\n", int(level));
  return LEVEL_SCENE;
}

// The core level's work: the engine's core methods and singletons, then the core classes.
void initialize_core() {
  state().core_done = true;
  detail::fetch_core_binds();
  register_level(LEVEL_CORE);
}

}  // namespace

// Forgets the records without telling the engine, so levels must be deinitialized first: the
// entries dropped here are the engine's class user data. It takes no lock and needs to run while
// nothing is adding records.
void clear() {
  State& s = state();
  s.classes.clear();
  s.method_records.clear();
  s.virtuals.clear();
  s.blocks.clear();
  s.core_done = false;
  s.registered.clear();
}

void add_class(const ClassRecord& r) {
  std::lock_guard<std::mutex> g(state().classes_lock);
  state().classes.push_back(r);
}
void add_method_record(const char* class_name) {
  std::lock_guard<std::mutex> g(state().methods_lock);
  state().method_records.push_back(class_name);
}
void add_virtual_record(const VirtualRecord& r) {
  std::lock_guard<std::mutex> g(state().virtuals_lock);
  state().virtuals.push_back(r);
}
void add_block(const MethodBlock& b) {
  std::lock_guard<std::mutex> g(state().blocks_lock);
  state().blocks.push_back(b);
}
// Counts the four record lists, not the classes already registered.
size_t record_count() {
  State& s = state();
  return s.classes.size() + s.method_records.size() + s.virtuals.size() + s.blocks.size();
}

void initialize(int32_t level) {
  level = known_level(level);
  State& s = state();
  switch (level) {
    case LEVEL_CORE: initialize_core(); break;
    case LEVEL_SERVERS: register_level(LEVEL_SERVERS); break;
    case LEVEL_SCENE:
      // Covers a host that starts at the scene level: core and servers are then run first, so base
      // classes from those levels exist. If the core level was already initialized, this is
      // skipped and nothing is registered twice.
      if (!s.core_done) {
        initialize_core();
        register_level(LEVEL_SERVERS);
      }
      detail::fetch_scene_binds();
      register_level(LEVEL_SCENE);
      break;
    default: register_level(LEVEL_EDITOR); break;
  }
}

void deinitialize(int32_t level) {
  level = known_level(level);
  State& s = state();
  // Goes backwards so that a class registered after its base is removed before it. Erasing at i
  // shifts only entries already visited. The test is made before the decrement takes effect, so
  // three entries give 2, 1, 0 without wrapping.
  for (size_t i = s.registered.size(); i-- > 0;) {
    if (s.registered[i]->record.level != level) continue;
    const char* name = s.registered[i]->record.name;
    // The engine lets go of the class first; only then are its binds and its entry freed, as the
    // engine held pointers to both.
    fn.classdb_unregister_extension_class(library(), &detail::intern(name));
    auto& binds = method_binds();
    std::erase_if(binds, [name](const std::unique_ptr<MethodBind>& m) { return m->class_name() == name; });
    s.registered.erase(s.registered.begin() + std::ptrdiff_t(i));
  }
  // Core is the last level to go down, so any bind still kept is released here, whatever its
  // class.
  if (level == LEVEL_CORE) {
    s.core_done = false;
    method_binds().clear();
  }
}

}  // namespace registry

}  // namespace zx
