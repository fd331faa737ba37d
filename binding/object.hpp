#pragma once
// Engine objects as the game code sees them: the bases of our extension classes, counted references to
// engine resources, and the handful of engine classes and singletons the node uses. Every engine method is
// reached through a method bind the engine gave for the method's name and signature hash.
#include <cstdint>
#include <utility>

#include "binding/core.hpp"
#include "binding/variant.hpp"

namespace zx {

namespace detail {
// A new object of an engine class (no notification sent yet); null when the engine cannot make one.
ObjectPtr construct_object(const char* engine_class);
// The post-initialise notification the engine expects after construction.
void send_postinitialize(ObjectPtr o);
// Ties an instance of one of our classes to its engine object.
void set_instance(ObjectPtr o, const char* class_name, void* instance);
void destroy_object(ObjectPtr o);
// Whether the engine's class database knows the class.
bool class_exists(const char* class_name);
// Reference counting of an engine RefCounted: the first reference, another one, and dropping one (the
// last one destroys the object).
void ref_first(ObjectPtr o);
void ref_add(ObjectPtr o);
void ref_drop(ObjectPtr o);
// The engine's method binds and singletons, per initialisation level: at core only those of Object and
// RefCounted, at scene the rest and the singletons; false (each missing one printed) when the engine
// refuses one.
bool fetch_core_binds();
bool fetch_scene_binds();
// What creating an instance of any class needs (the post-initialise notification).
bool class_binds_ready();
// Everything a node of ours calls.
bool node_binds_ready();
}  // namespace detail

// The base of every extension class instance: its engine object and the borrow bookkeeping of the guard.
class Wrapped {
 public:
  ObjectPtr _owner = nullptr;
  int32_t _shared = 0;
  bool _exclusive = false;
};

class Object : public Wrapped {
 public:
  static const char* get_class_static() { return "Object"; }
  static constexpr bool is_refcounted_static() { return false; }
  static bool engine_binds_ready() { return detail::class_binds_ready(); }
  ObjectPtr get_owner() const { return _owner; }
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
  explicit EngineObject(ObjectPtr o) : obj_(o) {}
  ObjectPtr handle() const { return obj_; }

 protected:
  ObjectPtr obj_ = nullptr;
  template <class T>
  friend class Ref;
};

// A counted reference to an engine resource.
template <class T>
class Ref {
 public:
  Ref() = default;
  // Takes over a reference the engine added for us (an object result of an engine method).
  static Ref adopt(ObjectPtr o) {
    Ref r;
    r.t_.obj_ = o;
    return r;
  }
  Ref(const Ref& o) : t_(o.t_) {
    if (t_.obj_) detail::ref_add(t_.obj_);
  }
  Ref(Ref&& o) noexcept : t_(o.t_) { o.t_.obj_ = nullptr; }
  Ref& operator=(Ref o) noexcept {
    std::swap(t_.obj_, o.t_.obj_);
    return *this;
  }
  ~Ref() { unref(); }
  // A new object of the class, holding its first reference.
  void instantiate() {
    unref();
    ObjectPtr o = engine_connected() ? detail::construct_object(T::kClass) : nullptr;
    if (o) {
      detail::send_postinitialize(o);
      detail::ref_first(o);
    }
    t_.obj_ = o;
  }
  void unref() {
    if (t_.obj_ && engine_connected()) detail::ref_drop(t_.obj_);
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
  enum Orientation { FACE_X = 0, FACE_Y = 1, FACE_Z = 2 };
  void set_size(Vector2 s);
  void set_orientation(Orientation o);
};

class MultiMesh : public EngineObject {
 public:
  static constexpr const char* kClass = "MultiMesh";
  enum TransformFormat { TRANSFORM_2D = 0, TRANSFORM_3D = 1 };
  void set_transform_format(TransformFormat f);
  void set_use_colors(bool on);
  void set_use_custom_data(bool on);
  template <class M>
  void set_mesh(const Ref<M>& m) {
    set_mesh_object(m->handle());
  }
  void set_instance_count(int64_t n);
  void set_custom_aabb(const AABB& b);
  void set_buffer(const PackedFloat32Array& b);

 private:
  void set_mesh_object(ObjectPtr mesh);
};

class MultiMeshInstance2D : public Node2D {
 public:
  static const char* get_class_static() { return "MultiMeshInstance2D"; }
  static bool engine_binds_ready() { return detail::node_binds_ready(); }
  void set_multimesh(const Ref<MultiMesh>& m);
  Ref<MultiMesh> get_multimesh() const;
  void queue_redraw();
};

class OS : public EngineObject {
 public:
  static OS* get_singleton();
  String get_user_data_dir() const;
  void crash(const String& message);
};

class Engine : public EngineObject {
 public:
  static Engine* get_singleton();
  double get_physics_interpolation_fraction() const;
};

}  // namespace zx
