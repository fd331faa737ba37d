#pragma once
// Engine objects as the game code sees them: the bases of our extension classes, counted references to
// engine resources, and the handful of engine classes and singletons the node uses. Every call goes to the
// engine by method name.
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "binding/core.hpp"
#include "binding/variant.hpp"

namespace zx {

// Calls an engine method of an engine object; a failed call gives Nil (the engine has printed why).
Variant call_engine(zx_object o, const char* method, std::initializer_list<Variant> args = {});

// The base of every extension class instance: its engine object and the borrow bookkeeping of the guard.
class Wrapped {
 public:
  zx_object _owner = nullptr;
  int32_t _shared = 0;
  bool _exclusive = false;
};

class Object : public Wrapped {
 public:
  static const char* get_class_static() { return "Object"; }
  static constexpr bool is_refcounted_static() { return false; }
  zx_object get_owner() const { return _owner; }
};

class RefCounted : public Object {
 public:
  static const char* get_class_static() { return "RefCounted"; }
  static constexpr bool is_refcounted_static() { return true; }
};

class Node : public Object {
 public:
  static const char* get_class_static() { return "Node"; }
};

class Node2D : public Node {
 public:
  static const char* get_class_static() { return "Node2D"; }
};

// An engine object we hold but did not define (a resource or a singleton).
class EngineObject {
 public:
  EngineObject() = default;
  explicit EngineObject(zx_object o) : obj_(o) {}
  zx_object handle() const { return obj_; }
  Variant call(const char* method, std::initializer_list<Variant> args = {}) const {
    return call_engine(obj_, method, args);
  }

 protected:
  zx_object obj_ = nullptr;
  template <class T>
  friend class Ref;
};

// A counted reference to an engine resource.
template <class T>
class Ref {
 public:
  Ref() = default;
  // Takes a new reference to an existing object.
  static Ref from_object(zx_object o) {
    Ref r;
    if (o) {
      engine().object_reference(o);
      r.t_.obj_ = o;
    }
    return r;
  }
  Ref(const Ref& o) : t_(o.t_) {
    if (t_.obj_) engine().object_reference(t_.obj_);
  }
  Ref(Ref&& o) noexcept : t_(o.t_) { o.t_.obj_ = nullptr; }
  Ref& operator=(Ref o) noexcept {
    std::swap(t_.obj_, o.t_.obj_);
    return *this;
  }
  ~Ref() { unref(); }
  void instantiate() {
    unref();
    t_.obj_ = engine_connected() ? engine().object_construct(T::kClass) : nullptr;
  }
  void unref() {
    if (t_.obj_ && engine_connected()) engine().object_unreference(t_.obj_);
    t_.obj_ = nullptr;
  }
  bool is_valid() const { return t_.obj_ != nullptr; }
  bool is_null() const { return t_.obj_ == nullptr; }
  T* operator->() { return &t_; }
  const T* operator->() const { return &t_; }
  T* ptr() { return t_.obj_ ? &t_ : nullptr; }

 private:
  T t_;
};

class Mesh : public EngineObject {
 public:
  static constexpr const char* kClass = "Mesh";
};

class PlaneMesh : public Mesh {
 public:
  static constexpr const char* kClass = "PlaneMesh";
  void set_size(Vector2 s) { call("set_size", {s}); }
};

class MultiMesh : public EngineObject {
 public:
  static constexpr const char* kClass = "MultiMesh";
  enum TransformFormat { TRANSFORM_2D = 0, TRANSFORM_3D = 1 };
  void set_transform_format(TransformFormat f) { call("set_transform_format", {int64_t(f)}); }
  void set_use_colors(bool on) { call("set_use_colors", {on}); }
  void set_use_custom_data(bool on) { call("set_use_custom_data", {on}); }
  template <class M>
  void set_mesh(const Ref<M>& m) {
    call("set_mesh", {Variant::object(m->handle())});
  }
  void set_instance_count(int64_t n) { call("set_instance_count", {n}); }
  int64_t get_instance_count() const { return call("get_instance_count").as_int(); }
  void set_custom_aabb(const AABB& b) { call("set_custom_aabb", {b}); }
  void set_buffer(const PackedFloat32Array& b) { call("set_buffer", {b}); }
};

class MultiMeshInstance2D : public Node2D {
 public:
  static const char* get_class_static() { return "MultiMeshInstance2D"; }
  void set_multimesh(const Ref<MultiMesh>& m) {
    call_engine(_owner, "set_multimesh", {Variant::object(m.is_valid() ? m->handle() : nullptr)});
  }
  Ref<MultiMesh> get_multimesh() const {
    return Ref<MultiMesh>::from_object(call_engine(_owner, "get_multimesh").as_object());
  }
  void queue_redraw() { call_engine(_owner, "queue_redraw"); }
};

class OS : public EngineObject {
 public:
  static OS* get_singleton();
  String get_user_data_dir() const { return call("get_user_data_dir").as_string(); }
  void crash(const String& message) { call("crash", {message}); }
};

class Engine : public EngineObject {
 public:
  static Engine* get_singleton();
  double get_physics_interpolation_fraction() const {
    return call("get_physics_interpolation_fraction").as_float();
  }
};

}  // namespace zx
