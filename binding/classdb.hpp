#pragma once
// Class, method, property and constant registration, and the call guard every engine call into the
// library passes: argument count and conversion, the instance borrow, fatal errors caught and reported.
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "binding/core.hpp"
#include "binding/object.hpp"
#include "binding/variant.hpp"

namespace zx {

// ---- how a C++ type travels ----

// Rounds to the nearest 32-bit float; beyond the largest finite one it goes to infinity instead of an
// out-of-range conversion.
inline float to_f32(double d) {
  constexpr double kLimit = 0x1.ffffffp127;  // halfway between the largest float and 2^128
  if (d >= kLimit) return std::numeric_limits<float>::infinity();
  if (d <= -kLimit) return -std::numeric_limits<float>::infinity();
  if (d > double(std::numeric_limits<float>::max())) return std::numeric_limits<float>::max();
  if (d < -double(std::numeric_limits<float>::max())) return -std::numeric_limits<float>::max();
  return float(d);
}

// How a number is held behind its engine type (the engine's argument metadata).
enum Meta : uint32_t { META_NONE = 0, META_INT32 = 3, META_INT64 = 4, META_FLOAT32 = 9 };

// Each C++ type a method takes or returns: its engine type and metadata, its value read from a converted
// Variant (`get`), and the direct-call form (`from_ptr` reads the raw argument, `to_ptr` writes the raw
// result): bool one byte, every integer 64-bit, every float a double, vectors and colours their floats,
// the other kinds their engine block.
template <class T, class = void>
struct Caster;

template <>
struct Caster<bool> {
  static constexpr uint32_t type = Variant::BOOL;
  static constexpr uint32_t meta = META_NONE;
  static bool get(const Variant& v) { return v.as_bool(); }
  static bool from_ptr(const void* p) { return *static_cast<const uint8_t*>(p) != 0; }
  static void to_ptr(bool v, void* r) { *static_cast<uint8_t*>(r) = v ? 1 : 0; }
};

template <>
struct Caster<int64_t> {
  static constexpr uint32_t type = Variant::INT;
  static constexpr uint32_t meta = META_INT64;
  static int64_t get(const Variant& v) { return v.as_int(); }
  static int64_t from_ptr(const void* p) { return *static_cast<const int64_t*>(p); }
  static void to_ptr(int64_t v, void* r) { *static_cast<int64_t*>(r) = v; }
};

// A 32-bit integer parameter: the guard has refused values outside its range.
template <>
struct Caster<int32_t> {
  static constexpr uint32_t type = Variant::INT;
  static constexpr uint32_t meta = META_INT32;
  static int32_t get(const Variant& v) { return int32_t(v.as_int()); }
  static int32_t from_ptr(const void* p) {
    int64_t v = *static_cast<const int64_t*>(p);
    if (v < INT32_MIN || v > INT32_MAX) fatal("argument out of range for a 32-bit integer");
    return int32_t(v);
  }
  static void to_ptr(int32_t v, void* r) { *static_cast<int64_t*>(r) = v; }
};

template <>
struct Caster<double> {
  static constexpr uint32_t type = Variant::FLOAT;
  static constexpr uint32_t meta = META_NONE;
  static double get(const Variant& v) { return v.as_float(); }
  static double from_ptr(const void* p) { return *static_cast<const double*>(p); }
  static void to_ptr(double v, void* r) { *static_cast<double*>(r) = v; }
};

template <>
struct Caster<float> {
  static constexpr uint32_t type = Variant::FLOAT;
  static constexpr uint32_t meta = META_FLOAT32;
  static float get(const Variant& v) { return to_f32(v.as_float()); }
  static float from_ptr(const void* p) { return to_f32(*static_cast<const double*>(p)); }
  static void to_ptr(float v, void* r) { *static_cast<double*>(r) = v; }
};

template <class T, uint32_t Type>
struct FloatsCaster {
  static constexpr uint32_t type = Type;
  static constexpr uint32_t meta = META_NONE;
  static T from_ptr(const void* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  static void to_ptr(const T& v, void* r) { std::memcpy(r, &v, sizeof v); }
};
template <>
struct Caster<Vector2> : FloatsCaster<Vector2, Variant::VECTOR2> {
  static Vector2 get(const Variant& v) { return v.as_vector2(); }
};
template <>
struct Caster<Vector3> : FloatsCaster<Vector3, Variant::VECTOR3> {
  static Vector3 get(const Variant& v) { return v.as_vector3(); }
};
template <>
struct Caster<Rect2> : FloatsCaster<Rect2, Variant::RECT2> {
  static Rect2 get(const Variant& v) { return v.as_rect2(); }
};
template <>
struct Caster<Color> : FloatsCaster<Color, Variant::COLOR> {
  static Color get(const Variant& v) { return v.as_color(); }
};
template <>
struct Caster<AABB> : FloatsCaster<AABB, Variant::AABB_TYPE> {
  static AABB get(const Variant& v) { return v.as_aabb(); }
};

// Engine blocks: an argument is copied from the engine's block; a result replaces the constructed value
// the engine handed in (it is released, ours moved in).
template <class T, uint32_t Type>
struct BlockCaster {
  static constexpr uint32_t type = Type;
  static constexpr uint32_t meta = META_NONE;
  static T from_ptr(const void* p) { return *static_cast<const T*>(p); }
  static void to_ptr(T v, void* r) { *static_cast<T*>(r) = std::move(v); }
};
template <>
struct Caster<String> : BlockCaster<String, Variant::STRING> {
  static String get(const Variant& v) { return v.as_string(); }
};
template <>
struct Caster<Array> : BlockCaster<Array, Variant::ARRAY> {
  static Array get(const Variant& v) { return v.as_array(); }
};
// The engine's property hint that tells the element type of an Array.
constexpr uint32_t PROPERTY_HINT_ARRAY_TYPE = 31;

// A typed Array carries its element type's name as the hint (a script sees `Array[Rect2]`).
template <class E>
struct Caster<TypedArray<E>> {
  static constexpr uint32_t type = Variant::ARRAY;
  static constexpr uint32_t meta = META_NONE;
  static constexpr uint32_t hint = PROPERTY_HINT_ARRAY_TYPE;
  static const char* hint_string() { return Variant::get_type_name(Variant::Type(ElementTypeOf<E>::value)); }
  static TypedArray<E> get(const Variant& v) { return TypedArray<E>(v.as_array()); }
  static TypedArray<E> from_ptr(const void* p) { return TypedArray<E>(*static_cast<const Array*>(p)); }
  static void to_ptr(Array v, void* r) { *static_cast<Array*>(r) = std::move(v); }
};
template <>
struct Caster<Dictionary> : BlockCaster<Dictionary, Variant::DICTIONARY> {
  static Dictionary get(const Variant& v) { return v.as_dictionary(); }
};
template <class E>
struct Caster<PackedArray<E>> : BlockCaster<PackedArray<E>, PackedTypeOf<E>::value> {
  static PackedArray<E> get(const Variant& v) { return v.as_packed<E>(); }
};
template <>
struct Caster<Variant> : BlockCaster<Variant, Variant::NIL> {
  static Variant get(const Variant& v) { return v; }
};

template <class T>
using Decay = std::remove_cv_t<std::remove_reference_t<T>>;
template <class T>
using CastOf = Caster<Decay<T>>;

// ---- methods ----

struct MethodDefinition {
  const char* name;
  std::vector<const char*> args;
};

template <class... A>
MethodDefinition D_METHOD(const char* name, A... args) {
  return MethodDefinition{name, {args...}};
}

enum class Access { none, shared, exclusive };

// A parameter or result: engine type, metadata, name, property hint and hint string.
struct ArgInfo {
  uint32_t type;
  uint32_t meta;
  const char* name;
  uint32_t hint;
  const char* hint_string;
};

class MethodBind {
 public:
  virtual ~MethodBind() = default;
  const std::string& class_name() const { return class_name_; }
  const std::string& name() const { return name_; }
  uint32_t flags() const { return flags_; }
  size_t arg_count() const { return args_.size(); }
  Access access() const { return access_; }
  const ArgInfo& arg(size_t i) const { return args_[i]; }

  void register_with_engine();

  // Checked call: the converted arguments; the result goes into the engine's Variant at `ret`.
  virtual void invoke(Wrapped* self, const Variant* args, void* ret) = 0;
  // Direct call: raw arguments and raw result storage.
  virtual void invoke_ptr(Wrapped* self, const void* const* args, void* ret) = 0;

 protected:
  MethodBind(const char* cls, const MethodDefinition& def, uint32_t flags, Access access, bool has_return,
             ArgInfo ret, std::vector<ArgInfo> args);

 private:
  std::string class_name_, name_;
  uint32_t flags_;
  Access access_;
  bool has_return_;
  ArgInfo ret_;
  std::vector<ArgInfo> args_;
  std::vector<std::string> arg_names_;
};

// Runs `body` under the guard: main thread, borrow, every exception caught. A failure is printed once
// naming the class and method; returns false then.
bool run_guarded(const char* cls, const char* method, Access access, Wrapped* self, void (*body)(void*),
                 void* ctx);
template <class F>
bool guarded(const char* cls, const char* method, Access access, Wrapped* self, F&& f) {
  return run_guarded(
      cls, method, access, self, [](void* c) { (*static_cast<std::remove_reference_t<F>*>(c))(); },
      const_cast<void*>(static_cast<const void*>(&f)));
}
// One failed call, printed with the place in the guard that refused it.
void report_call_failure(const char* cls, const char* method, const std::string& reason,
                         const char* function = __builtin_FUNCTION(), const char* file = __builtin_FILE(),
                         int line = __builtin_LINE());

namespace detail {

// How a value of type T is described to the engine (no hint unless its caster has one).
template <class T>
ArgInfo info_of() {
  using C = CastOf<T>;
  if constexpr (requires { C::hint; })
    return ArgInfo{C::type, C::meta, "", C::hint, C::hint_string()};
  else
    return ArgInfo{C::type, C::meta, "", 0, ""};
}

template <class R>
ArgInfo ret_info() {
  if constexpr (std::is_void_v<R>)
    return ArgInfo{Variant::NIL, META_NONE, "", 0, ""};
  else
    return info_of<R>();
}

template <class... A>
std::vector<ArgInfo> arg_infos() {
  return {info_of<A>()...};
}

// F is a callable taking (Wrapped*, A...) and returning R.
template <class R, class F, class... A>
class MethodBindT : public MethodBind {
 public:
  MethodBindT(const char* cls, const MethodDefinition& def, uint32_t flags, Access access, F f)
      : MethodBind(cls, def, flags, access, !std::is_void_v<R>, ret_info<R>(), arg_infos<A...>()),
        f_(std::move(f)) {}

  void invoke(Wrapped* self, const Variant* args, void* ret) override {
    invoke_v(self, args, ret, std::index_sequence_for<A...>{});
  }
  void invoke_ptr(Wrapped* self, const void* const* args, void* ret) override {
    invoke_p(self, args, ret, std::index_sequence_for<A...>{});
  }

 private:
  template <size_t... I>
  void invoke_v([[maybe_unused]] Wrapped* self, [[maybe_unused]] const Variant* args, void* ret,
                std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) {
      f_(self, CastOf<A>::get(args[I])...);
    } else {
      Variant r(f_(self, CastOf<A>::get(args[I])...));
      if (ret) *static_cast<Variant*>(ret) = std::move(r);
    }
  }
  template <size_t... I>
  void invoke_p([[maybe_unused]] Wrapped* self, [[maybe_unused]] const void* const* args, void* ret,
                std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) {
      f_(self, CastOf<A>::from_ptr(args[I])...);
    } else {
      R r = f_(self, CastOf<A>::from_ptr(args[I])...);
      if (ret) CastOf<R>::to_ptr(std::move(r), ret);
    }
  }
  F f_;
};

MethodBind* keep(std::unique_ptr<MethodBind> m);

}  // namespace detail

class ClassDB {
 public:
  // A member function: const ones are queries (flags 5, shared borrow), others actions (flags 1).
  template <class C, class R, class... A>
  static MethodBind* bind_method(const MethodDefinition& d, R (C::*m)(A...)) {
    auto f = [m](Wrapped* self, Decay<A>... a) -> Decay<R> { return (static_cast<C*>(self)->*m)(std::move(a)...); };
    return add<Decay<R>, decltype(f), Decay<A>...>(C::get_class_static(), d, 1, Access::exclusive, std::move(f));
  }
  template <class C, class R, class... A>
  static MethodBind* bind_method(const MethodDefinition& d, R (C::*m)(A...) const) {
    auto f = [m](Wrapped* self, Decay<A>... a) -> Decay<R> {
      return (static_cast<const C*>(self)->*m)(std::move(a)...);
    };
    return add<Decay<R>, decltype(f), Decay<A>...>(C::get_class_static(), d, 5, Access::shared, std::move(f));
  }
  // A free function taking the instance first: `const C&` makes a query, `C&` an action.
  template <class Self, class R, class... A>
  static MethodBind* bind_method(const MethodDefinition& d, R (*fn)(Self&, A...)) {
    using C = std::remove_const_t<Self>;
    constexpr bool query = std::is_const_v<Self>;
    auto f = [fn](Wrapped* self, Decay<A>... a) -> Decay<R> {
      return fn(*static_cast<C*>(self), std::move(a)...);
    };
    return add<Decay<R>, decltype(f), Decay<A>...>(C::get_class_static(), d, query ? 5 : 1,
                                                    query ? Access::shared : Access::exclusive, std::move(f));
  }
  // A function of the class that needs no instance (flags 33).
  template <class R, class... A>
  static MethodBind* bind_static_method(const char* cls, const MethodDefinition& d, R (*fn)(A...)) {
    auto f = [fn](Wrapped*, Decay<A>... a) -> Decay<R> { return fn(std::move(a)...); };
    return add<Decay<R>, decltype(f), Decay<A>...>(cls, d, 33, Access::none, std::move(f));
  }

  static void add_property(const char* cls, uint32_t type, const char* name, const char* setter,
                           const char* getter);
  static void bind_integer_constant(const char* cls, const char* enum_name, const char* name, int64_t value,
                                    bool is_bitfield = false);

 private:
  template <class R, class F, class... A>
  static MethodBind* add(const char* cls, const MethodDefinition& d, uint32_t flags, Access access, F f) {
    if (d.args.size() != sizeof...(A)) fatal(std::string("parameter names do not match for ") + d.name);
    auto* m = detail::keep(std::make_unique<detail::MethodBindT<R, F, A...>>(cls, d, flags, access, std::move(f)));
    m->register_with_engine();
    return m;
  }
};

// ---- classes and their records ----

// The engine's initialisation levels.
enum Level : int32_t { LEVEL_CORE = 0, LEVEL_SERVERS = 1, LEVEL_SCENE = 2, LEVEL_EDITOR = 3 };

// A virtual method's implementation: arguments and result raw, as in a direct call.
using VirtualCall = void (*)(void* instance, const void* const* args, void* ret);

// Stops the process: an instance was freed while a call into it was running.
[[noreturn]] void crash_borrowed(const char* cls);

// Instance callbacks of an extension class T (T has get_class_static and parent_class_static).
template <class T>
struct InstanceCallbacks {
  static T* make() {
    try {
      return new T();
    } catch (...) {
      print_error(std::string("could not create an instance of ") + T::get_class_static());
      return nullptr;
    }
  }
  // The engine base object first, then our record tied to it.
  static ObjectPtr create(void*, uint8_t notify_postinitialize) {
    ObjectPtr o = detail::construct_object(T::parent_class_static());
    if (!o) return nullptr;
    T* t = make();
    if (!t) {
      detail::destroy_object(o);
      return nullptr;
    }
    t->_owner = o;
    detail::set_instance(o, T::get_class_static(), static_cast<Wrapped*>(t));
    if (notify_postinitialize) detail::send_postinitialize(o);
    return o;
  }
  static void* recreate(void*, ObjectPtr o) {
    T* t = make();
    if (!t) return nullptr;
    t->_owner = o;
    detail::set_instance(o, T::get_class_static(), static_cast<Wrapped*>(t));
    return static_cast<Wrapped*>(t);
  }
  static void free(void*, void* instance) {
    auto* w = static_cast<Wrapped*>(instance);
    if (w->_shared > 0 || w->_exclusive) crash_borrowed(T::get_class_static());
    delete static_cast<T*>(w);
  }
};

struct ClassRecord {
  const char* name;
  const char* base;
  int32_t level;
  ObjectPtr (*create)(void*, uint8_t notify_postinitialize);
  void* (*recreate)(void*, ObjectPtr);
  void (*free)(void*, void*);
  void (*reference)(void*);
  void (*unreference)(void*);
  void (*property_registrar)();
  // Whether the engine gave every method bind the class's instances call.
  bool (*binds_ready)();
};

struct MethodBlock {
  const char* class_name;
  void (*methods)();
  void (*constants)();
};

// The class's answer to the engine's virtual lookup: the method's name as text and its signature hash.
struct VirtualRecord {
  const char* class_name;
  VirtualCall (*lookup)(void* class_userdata, const char* name, uint32_t hash);
};

template <class T>
ClassRecord class_record(int32_t level, void (*property_registrar)() = nullptr,
                         void (*reference)(void*) = nullptr, void (*unreference)(void*) = nullptr) {
  return ClassRecord{T::get_class_static(),         T::parent_class_static(),    level,
                     &InstanceCallbacks<T>::create, &InstanceCallbacks<T>::recreate, &InstanceCallbacks<T>::free,
                     reference,                     unreference,                 property_registrar,
                     &T::engine_binds_ready};
}

// The library's records, filled once at the extension entry and sent to the engine level by level.
namespace registry {
void clear();
void add_class(const ClassRecord& r);
void add_method_record(const char* class_name);
void add_virtual_record(const VirtualRecord& r);
void add_block(const MethodBlock& b);
size_t record_count();
// The level callbacks (unknown levels warn and count as scene).
void initialize(int32_t level);
void deinitialize(int32_t level);
}  // namespace registry

// A virtual method's entry: the exclusive borrow, then the member function.
template <class C, auto M, const char* Name>
void virtual_no_args(void* instance, const void* const*, void*) {
  auto* self = static_cast<C*>(static_cast<Wrapped*>(instance));
  guarded(C::get_class_static(), Name, Access::exclusive, self, [self] { (self->*M)(); });
}
template <class C, auto M, const char* Name>
void virtual_delta(void* instance, const void* const* args, void*) {
  auto* self = static_cast<C*>(static_cast<Wrapped*>(instance));
  double delta = args && args[0] ? *static_cast<const double*>(args[0]) : 0.0;
  guarded(C::get_class_static(), Name, Access::exclusive, self, [self, delta] { (self->*M)(delta); });
}

}  // namespace zx
