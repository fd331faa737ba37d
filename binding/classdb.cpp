#include "binding/classdb.hpp"

#include <cstdio>
#include <mutex>
#include <new>

namespace zx {

// ---- engine objects ----

Variant call_engine(zx_object o, const char* method, std::initializer_list<Variant> args) {
  if (!o || !engine_connected()) return Variant();
  const zx_variant* ptrs[8];
  if (args.size() > std::size(ptrs)) fatal("too many arguments for an engine call");
  size_t n = 0;
  for (const Variant& a : args) ptrs[n++] = &a.raw();
  zx_variant ret{};
  zx_call_error err{};
  engine().object_call(o, method, ptrs, int64_t(n), &ret, &err);
  Variant out = Variant::from_boundary(ret);
  if (Variant::is_object_type(ret.type) && ret.u.obj) ret.u.obj->ops->release(ret.u.obj);
  if (err.error != ZX_CALL_OK) return Variant();
  return out;
}

OS* OS::get_singleton() {
  static OS os;
  if (engine_connected()) os.obj_ = engine().global_get_singleton("OS");
  return &os;
}

Engine* Engine::get_singleton() {
  static Engine e;
  if (engine_connected()) e.obj_ = engine().global_get_singleton("Engine");
  return &e;
}

void crash_borrowed(const char* cls) {
  std::string m = std::string("an instance of ") + cls + " was destroyed while a borrow of it was active";
  std::fprintf(stderr, "%s\n", m.c_str());
  OS::get_singleton()->crash(String(m));
  std::abort();  // the engine's crash does not return; make sure
}

// ---- the guard ----

void report_call_failure(const char* cls, const char* method, const std::string& reason) {
  print_error(std::string(cls) + "." + method + ": " + reason, method, __FILE__, __LINE__);
}

bool run_guarded(const char* cls, const char* method, Access access, Wrapped* self, void (*body)(void*),
                 void* ctx) {
  std::string failure;
  bool shared = false, exclusive = false;
  try {
    if (!on_main_thread()) fatal("called from a thread other than the engine's main thread");
    if (access != Access::none) {
      if (!self) fatal("call without an instance");
      if (self->_exclusive || (access == Access::exclusive && self->_shared > 0)) {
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
    failure = "out of memory";
  } catch (const std::exception& e) {
    failure = std::string("exception: ") + e.what();
  } catch (...) {
    failure = "unknown exception";
  }
  if (shared) --self->_shared;
  if (exclusive) self->_exclusive = false;
  if (failure.empty()) return true;
  report_call_failure(cls, method, failure);
  return false;
}

namespace {

bool in_range_i64(double d) { return d >= -0x1p63 && d < 0x1p63; }

// Converts between types the engine says may be converted; false when the value itself does not fit.
bool convert_value(const Variant& v, uint32_t to, Variant& out) {
  using T = Variant::Type;
  T from = v.get_type();
  switch (to) {
    case ZX_BOOL:
      if (from == T::INT) return out = Variant(v.as_int() != 0), true;
      if (from == T::FLOAT) return out = Variant(v.as_float() != 0.0), true;
      return false;
    case ZX_INT:
      if (from == T::BOOL) return out = Variant(int64_t(v.as_bool() ? 1 : 0)), true;
      if (from == T::FLOAT) {
        double d = v.as_float();
        if (!std::isfinite(d) || !in_range_i64(d)) return false;
        return out = Variant(int64_t(d)), true;
      }
      return false;
    case ZX_FLOAT:
      if (from == T::BOOL) return out = Variant(v.as_bool() ? 1.0 : 0.0), true;
      if (from == T::INT) return out = Variant(double(v.as_int())), true;
      return false;
    case ZX_STRING:
      if (from == T::STRING_NAME) return out = Variant(v.as_string()), true;
      return false;
    case ZX_STRING_NAME:
      if (from == T::STRING) return out = Variant(StringName(v.as_string())), true;
      return false;
    case ZX_OBJECT:
      if (from == T::NIL) return out = Variant::object(nullptr), true;
      return false;
    default: break;
  }
  if (to == ZX_ARRAY && from >= T::PACKED_BYTE_ARRAY && from < T::VARIANT_MAX) {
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
  if (from == T::ARRAY && to >= ZX_PACKED_BYTE_ARRAY && to < ZX_TYPE_COUNT) {
    Array a = v.as_array();
    int64_t n = a.size();
    auto fill = [&](auto sample, auto elem) -> bool {
      PackedArray<decltype(sample)> p;
      p.reserve(n);
      for (int64_t i = 0; i < n; ++i) {
        decltype(sample) e{};
        if (!elem(a[i], e)) return false;
        p.push_back(e);
      }
      out = Variant(p);
      return true;
    };
    auto as_i64 = [](const Variant& e, int64_t& r) {
      if (e.get_type() == T::INT) return r = e.as_int(), true;
      Variant c;
      if (!convert_value(e, ZX_INT, c)) return false;
      return r = c.as_int(), true;
    };
    auto as_f64 = [](const Variant& e, double& r) {
      if (e.get_type() == T::FLOAT) return r = e.as_float(), true;
      if (e.get_type() == T::INT) return r = double(e.as_int()), true;
      return false;
    };
    switch (to) {
      case ZX_PACKED_BYTE_ARRAY:
        return fill(uint8_t{}, [&](const Variant& e, uint8_t& r) {
          int64_t x;
          if (!as_i64(e, x) || x < 0 || x > 255) return false;
          return r = uint8_t(x), true;
        });
      case ZX_PACKED_INT32_ARRAY:
        return fill(int32_t{}, [&](const Variant& e, int32_t& r) {
          int64_t x;
          if (!as_i64(e, x) || x < INT32_MIN || x > INT32_MAX) return false;
          return r = int32_t(x), true;
        });
      case ZX_PACKED_INT64_ARRAY: return fill(int64_t{}, as_i64);
      case ZX_PACKED_FLOAT32_ARRAY:
        return fill(float{}, [&](const Variant& e, float& r) {
          double x;
          if (!as_f64(e, x)) return false;
          return r = to_f32(x), true;
        });
      case ZX_PACKED_FLOAT64_ARRAY: return fill(double{}, as_f64);
      case ZX_PACKED_STRING_ARRAY:
        return fill(String{}, [](const Variant& e, String& r) {
          if (e.get_type() != T::STRING && e.get_type() != T::STRING_NAME) return false;
          return r = e.as_string(), true;
        });
      case ZX_PACKED_VECTOR2_ARRAY:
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
bool convert_arg(const zx_variant* in, const zx_arg_info& p, size_t position, Variant& out, std::string& why) {
  Variant v = in ? Variant::from_boundary(*in) : Variant();
  uint32_t from = v.get_type();
  std::string where = "argument " + std::to_string(position + 1) + " (" + p.name + ")";
  if (p.type == ZX_NIL) {
    out = v;
    return true;
  }
  if (from == p.type) {
    out = std::move(v);
  } else if (!engine().variant_can_convert(from, p.type) || !convert_value(v, p.type, out)) {
    why = "cannot convert " + where + " from " + type_name(from) + " to " + type_name(p.type);
    return false;
  }
  if (p.type == ZX_INT && p.meta == ZX_META_INT32) {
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

std::vector<std::unique_ptr<MethodBind>>& method_binds() {
  static std::vector<std::unique_ptr<MethodBind>> binds;
  return binds;
}

}  // namespace

namespace detail {
MethodBind* keep(std::unique_ptr<MethodBind> m) {
  method_binds().push_back(std::move(m));
  return method_binds().back().get();
}
}  // namespace detail

MethodBind::MethodBind(const char* cls, const MethodDefinition& def, uint32_t flags, Access access,
                       bool has_return, zx_arg_info ret, std::vector<zx_arg_info> args)
    : class_name_(cls), name_(def.name), flags_(flags), access_(access), has_return_(has_return), ret_(ret),
      args_(std::move(args)) {
  for (const char* a : def.args) arg_names_.emplace_back(a);
  for (size_t i = 0; i < args_.size(); ++i) args_[i].name = arg_names_[i].c_str();
}

void MethodBind::register_with_engine() {
  zx_method_info info{};
  info.name = name_.c_str();
  info.method_userdata = this;
  info.call = &MethodBind::call_entry;
  info.ptrcall = &MethodBind::ptrcall_entry;
  info.flags = flags_;
  info.has_return = has_return_ ? 1 : 0;
  info.return_info = ret_;
  info.argc = uint32_t(args_.size());
  info.args = args_.data();
  info.default_count = 0;
  engine().register_method(engine().library, class_name_.c_str(), &info);
}

void MethodBind::call_entry(void* method, void* instance, const zx_variant* const* args, int64_t argc,
                            zx_variant* ret, zx_call_error* err) {
  auto* m = static_cast<MethodBind*>(method);
  const char* cls = m->class_name_.c_str();
  const char* name = m->name_.c_str();
  if (err) *err = zx_call_error{ZX_CALL_OK, 0, 0};
  auto fail = [&](const std::string& why) {
    report_call_failure(cls, name, why);
    if (err) *err = zx_call_error{ZX_CALL_ERROR_GUARD, 0, 0};
  };
  size_t n = m->args_.size();
  if (argc < 0 || size_t(argc) != n) {
    size_t got = argc < 0 ? 0 : size_t(argc);
    return fail("function has " + plural(n, "parameter") + ", but received " + plural(got, "argument"));
  }
  Variant converted[8];
  if (n > std::size(converted)) return fail("too many parameters");
  try {
    for (size_t i = 0; i < n; ++i) {
      std::string why;
      if (!convert_arg(args ? args[i] : nullptr, m->args_[i], i, converted[i], why)) return fail(why);
    }
  } catch (const std::bad_alloc&) {
    return fail("out of memory");
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  Variant result;
  auto* self = static_cast<Wrapped*>(instance);
  bool ok = guarded(cls, name, m->access_, self, [&] { m->invoke(self, converted, &result); });
  if (!ok) {
    if (err) *err = zx_call_error{ZX_CALL_ERROR_GUARD, 0, 0};
    return;
  }
  if (ret) result.to_boundary(ret);
}

void MethodBind::ptrcall_entry(void* method, void* instance, const void* const* args, void* ret) {
  auto* m = static_cast<MethodBind*>(method);
  auto* self = static_cast<Wrapped*>(instance);
  guarded(m->class_name_.c_str(), m->name_.c_str(), m->access_, self, [&] { m->invoke_ptr(self, args, ret); });
}

void ClassDB::add_property(const char* cls, uint32_t type, const char* name, const char* setter,
                           const char* getter) {
  zx_property_info info{type, name, "", 0, "", ZX_USAGE_DEFAULT};
  engine().register_property(engine().library, cls, &info, setter, getter);
}

void ClassDB::bind_integer_constant(const char* cls, const char* enum_name, const char* name, int64_t value,
                                    bool is_bitfield) {
  engine().register_constant(engine().library, cls, enum_name, name, value, is_bitfield ? 1 : 0);
}

// ---- records and levels ----

namespace registry {
namespace {

struct State {
  std::mutex classes_lock, methods_lock, virtuals_lock, blocks_lock;
  std::vector<ClassRecord> classes;
  std::vector<const char*> method_records;
  std::vector<VirtualRecord> virtuals;
  std::vector<MethodBlock> blocks;
  bool core_done = false;
  std::vector<std::pair<const char*, int32_t>> registered;  // in registration order
};

State& state() {
  static State s;
  return s;
}

bool same(const char* a, const char* b) { return std::string_view(a) == std::string_view(b); }

void register_one(const ClassRecord& r) {
  State& s = state();
  zx_class_info info{};
  info.is_exposed = 1;
  info.is_instantiable = 1;
  info.is_refcounted = r.refcounted ? 1 : 0;
  info.create_instance = r.create;
  info.recreate_instance = r.recreate;
  info.free_instance = r.free;
  info.reference = r.reference;
  info.unreference = r.unreference;
  for (const VirtualRecord& v : s.virtuals)
    if (same(v.class_name, r.name)) info.get_virtual = v.lookup;
  info.class_userdata = nullptr;
  engine().register_class(engine().library, r.name, r.base, &info);
  if (!engine().class_exists(r.name)) {
    print_error(std::string("Failed to register class `") + r.name +
                "`; check preceding Godot stderr messages.");
    return;
  }
  s.registered.emplace_back(r.name, r.level);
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
    std::lock_guard<std::mutex> g(state().classes_lock);
    classes = state().classes;
  }
  for (const ClassRecord& r : classes)
    if (r.level == level) {
      try {
        register_one(r);
      } catch (const std::exception& e) {
        print_error(std::string("registering ") + r.name + ": " + e.what());
      }
    }
}

int32_t known_level(int32_t level) {
  if (level >= ZX_LEVEL_CORE && level <= ZX_LEVEL_EDITOR) return level;
  std::fprintf(stderr, "WARNING: unknown initialization level %d\n", int(level));
  return ZX_LEVEL_SCENE;
}

}  // namespace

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
size_t record_count() {
  State& s = state();
  return s.classes.size() + s.method_records.size() + s.virtuals.size() + s.blocks.size();
}

void initialize(int32_t level) {
  level = known_level(level);
  State& s = state();
  switch (level) {
    case ZX_LEVEL_CORE:
      s.core_done = true;
      register_level(ZX_LEVEL_CORE);
      break;
    case ZX_LEVEL_SERVERS: register_level(ZX_LEVEL_SERVERS); break;
    case ZX_LEVEL_SCENE:
      if (!s.core_done) {
        s.core_done = true;
        register_level(ZX_LEVEL_CORE);
        register_level(ZX_LEVEL_SERVERS);
      }
      register_level(ZX_LEVEL_SCENE);
      break;
    default: register_level(ZX_LEVEL_EDITOR); break;
  }
}

void deinitialize(int32_t level) {
  level = known_level(level);
  State& s = state();
  for (size_t i = s.registered.size(); i-- > 0;) {
    if (s.registered[i].second != level) continue;
    const char* name = s.registered[i].first;
    engine().unregister_class(engine().library, name);
    auto& binds = method_binds();
    std::erase_if(binds, [name](const std::unique_ptr<MethodBind>& m) { return m->class_name() == name; });
    s.registered.erase(s.registered.begin() + std::ptrdiff_t(i));
  }
  if (level == ZX_LEVEL_CORE) {
    s.core_done = false;
    method_binds().clear();
  }
}

}  // namespace registry

}  // namespace zx
