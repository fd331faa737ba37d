/*
 * Carries out engine calls for the wrapper classes and the object lifetime helpers. Method handles
 * and singletons are looked up into one shared record, g, first for the core level and then for
 * the scene level, and are dropped together by forget_engine_objects. A wrapper method collects
 * the addresses of its arguments and goes through call, which skips the engine when the
 * connection, handle or object is missing, so results keep the value they were given beforehand.
 */
#include "binding/object.hpp"

#include <string>

#include "binding/api.hpp"

namespace zx {

using api::fn;

namespace {

// The engine methods the library calls, each looked up on the class that declares it with the hash of its
// signature. Before the scene level the engine has binds of its first core classes only (Object and
// RefCounted here); the rest, and the singletons, are fetched when the scene level is initialised.
enum Bind {
  NOTIFICATION,
  INIT_REF,
  REFERENCE,
  UNREFERENCE,
  GET_USER_DATA_DIR,  // first scene-level bind
  CRASH,
  GET_PHYSICS_INTERPOLATION_FRACTION,
  SET_TRANSFORM_FORMAT,
  SET_USE_COLORS,
  SET_USE_CUSTOM_DATA,
  SET_MESH,
  SET_INSTANCE_COUNT,
  SET_CUSTOM_AABB,
  SET_BUFFER,
  SET_SIZE,
  SET_ORIENTATION,
  SET_MULTIMESH,
  GET_MULTIMESH,
  QUEUE_REDRAW,
  BIND_COUNT
};
// Splits the table: indexes 0 to 3 are fetched for the core level, 4 to 18 for the scene level.
constexpr int kFirstSceneBind = GET_USER_DATA_DIR;

struct BindSpec {
  const char* class_name;
  const char* method;
  // A method whose signature has changed is not found under the old hash, which avoids calling it
  // with a wrong argument layout.
  int64_t hash;
};
// Indexed by Bind, so the rows must keep the enum's order; two swapped rows would still resolve,
// but to each other's method.
const BindSpec kBinds[BIND_COUNT] = {
    {"Object", "notification", 4023243586},
    {"RefCounted", "init_ref", 2240911060},
    {"RefCounted", "reference", 2240911060},
    {"RefCounted", "unreference", 2240911060},
    {"OS", "get_user_data_dir", 201670096},
    {"OS", "crash", 83702148},
    {"Engine", "get_physics_interpolation_fraction", 1740695150},
    {"MultiMesh", "set_transform_format", 2404750322},
    {"MultiMesh", "set_use_colors", 2586408642},
    {"MultiMesh", "set_use_custom_data", 2586408642},
    {"MultiMesh", "set_mesh", 194775623},
    {"MultiMesh", "set_instance_count", 1286410249},
    {"MultiMesh", "set_custom_aabb", 259215842},
    {"MultiMesh", "set_buffer", 2899603908},
    {"PlaneMesh", "set_size", 743155724},
    {"PlaneMesh", "set_orientation", 2751399687},
    {"MultiMeshInstance2D", "set_multimesh", 2246127404},
    {"MultiMeshInstance2D", "get_multimesh", 1385450523},
    {"CanvasItem", "queue_redraw", 3218959716},
};

struct EngineObjects {
  GDExtensionMethodBindPtr binds[BIND_COUNT] = {};
  ObjectPtr os = nullptr, engine = nullptr;
  // These record that a fetch was tried, not that it succeeded; the readiness tests look at the
  // handles too.
  bool core_fetched = false, scene_fetched = false;
};
EngineObjects g;

bool fetch_binds(int from, int to) {
  bool ok = true;
  // Goes on after a miss, so one start reports all the missing methods of the range.
  for (int b = from; b < to; ++b) {
    const BindSpec& s = kBinds[b];
    g.binds[b] = fn.classdb_get_method_bind(&detail::intern(s.class_name), &detail::intern(s.method), s.hash);
    if (!g.binds[b]) {
      print_error(std::string("the engine has no method ") + s.class_name + "." + s.method + " with hash " +
                  std::to_string(s.hash) + "; the classes that call it are not registered");
      ok = false;
    }
  }
  return ok;
}

// Only ever clears ok, so an earlier failure in the caller survives a successful lookup.
ObjectPtr fetch_singleton(const char* name, bool& ok) {
  ObjectPtr o = fn.global_get_singleton(&detail::intern(name));
  if (!o) {
    print_error(std::string("the engine has no singleton ") + name + "; the classes that use it are not registered");
    ok = false;
  }
  return o;
}

bool have(int from, int to) {
  for (int b = from; b < to; ++b)
    if (!g.binds[b]) return false;
  return true;
}

// One call of an engine method; nothing when the engine is gone or the method was refused.
void call(Bind b, ObjectPtr o, std::initializer_list<const void*> args, void* ret) {
  // ret is left untouched on this path, which is why callers set their result variable first.
  if (!engine_connected() || !g.binds[b] || !o) return;
  fn.object_method_bind_ptrcall(g.binds[b], o, args.size() ? args.begin() : nullptr, ret);
}

}  // namespace

namespace detail {

bool fetch_core_binds() {
  const bool ok = fetch_binds(0, kFirstSceneBind);
  g.core_fetched = true;
  return ok;
}

bool fetch_scene_binds() {
  bool ok = fetch_binds(kFirstSceneBind, BIND_COUNT);
  g.os = fetch_singleton("OS", ok);
  g.engine = fetch_singleton("Engine", ok);
  g.scene_fetched = true;
  return ok;
}

bool class_binds_ready() { return g.core_fetched && g.binds[NOTIFICATION]; }

bool node_binds_ready() { return g.core_fetched && g.scene_fetched && have(0, BIND_COUNT) && g.os && g.engine; }

// Clears the flags with the handles, so both readiness tests fail until the binds are fetched
// again.
void forget_engine_objects() { g = EngineObjects{}; }

ObjectPtr construct_object(const char* engine_class) { return fn.classdb_construct_object2(&intern(engine_class)); }

// classdb_construct_object2 does not send this notification, so a newly built object needs it sent
// separately.
void send_postinitialize(ObjectPtr o) {
  const int64_t what = 0;  // NOTIFICATION_POSTINITIALIZE
  const uint8_t reversed = 0;
  call(NOTIFICATION, o, {&what, &reversed}, nullptr);
}

void set_instance(ObjectPtr o, const char* class_name, void* instance) {
  fn.object_set_instance(o, &intern(class_name), instance);
}

void destroy_object(ObjectPtr o) {
  if (engine_connected() && o) fn.object_destroy(o);
}

// The class tag answers at every level (ClassDB's own class_exists only from the scene level on).
bool class_exists(const char* class_name) {
  return engine_connected() && fn.classdb_get_class_tag(&intern(class_name)) != nullptr;
}

// A new RefCounted already starts with a count of 1; init_ref claims that one instead of adding a
// second.
void ref_first(ObjectPtr o) {
  uint8_t ok = 0;
  call(INIT_REF, o, {}, &ok);
}

void ref_add(ObjectPtr o) {
  uint8_t ok = 0;
  call(REFERENCE, o, {}, &ok);
}

// The engine answers non-zero when the count reaches 0: going from 2 to 1 leaves the object alone,
// going from 1 to 0 destroys it. A skipped call keeps last at 0, so nothing is destroyed.
void ref_drop(ObjectPtr o) {
  uint8_t last = 0;
  call(UNREFERENCE, o, {}, &last);
  if (last) destroy_object(o);
}

}  // namespace detail

void PlaneMesh::set_size(Vector2 s) { call(SET_SIZE, obj_, {&s}, nullptr); }
void PlaneMesh::set_orientation(Orientation o) {
  // Typed calls read an enum as 64 bits, so passing the address of the enum itself could make the
  // engine read past it.
  const int64_t v = o;
  call(SET_ORIENTATION, obj_, {&v}, nullptr);
}

void MultiMesh::set_transform_format(TransformFormat f) {
  const int64_t v = f;
  call(SET_TRANSFORM_FORMAT, obj_, {&v}, nullptr);
}

void MultiMesh::set_use_colors(bool on) {
  const uint8_t v = on ? 1 : 0;
  call(SET_USE_COLORS, obj_, {&v}, nullptr);
}

void MultiMesh::set_use_custom_data(bool on) {
  const uint8_t v = on ? 1 : 0;
  call(SET_USE_CUSTOM_DATA, obj_, {&v}, nullptr);
}

void MultiMesh::set_mesh_object(ObjectPtr mesh) { call(SET_MESH, obj_, {&mesh}, nullptr); }

void MultiMesh::set_instance_count(int64_t n) { call(SET_INSTANCE_COUNT, obj_, {&n}, nullptr); }

void MultiMesh::set_custom_aabb(const AABB& b) { call(SET_CUSTOM_AABB, obj_, {&b}, nullptr); }

// The buffer's own block: the engine reads the floats where they are.
void MultiMesh::set_buffer(const PackedFloat32Array& b) { call(SET_BUFFER, obj_, {b.native()}, nullptr); }

void MultiMeshInstance2D::set_multimesh(const Ref<MultiMesh>& m) {
  // An empty Ref is sent as a null object, which takes the mesh off the node.
  ObjectPtr mesh = m.is_valid() ? m->handle() : nullptr;
  call(SET_MULTIMESH, _owner, {&mesh}, nullptr);
}

Ref<MultiMesh> MultiMeshInstance2D::get_multimesh() const {
  // The engine assigns a counted reference into this variable, so it must start as null; a stray
  // value would be released as the old reference.
  ObjectPtr mesh = nullptr;
  call(GET_MULTIMESH, _owner, {}, &mesh);
  return Ref<MultiMesh>::adopt(mesh);
}

void MultiMeshInstance2D::queue_redraw() { call(QUEUE_REDRAW, _owner, {}, nullptr); }

OS* OS::get_singleton() {
  static OS os;
  // Refreshed on each request, so after forget_engine_objects the wrapper gets null and its calls
  // do nothing.
  os.obj_ = g.os;
  return &os;
}

String OS::get_user_data_dir() const {
  // Built before the call because the engine assigns to an existing String; it is returned as it
  // is if the call is skipped.
  String dir;
  call(GET_USER_DATA_DIR, obj_, {}, dir.native());
  return dir;
}

void OS::crash(const String& message) { call(CRASH, obj_, {message.native()}, nullptr); }

Engine* Engine::get_singleton() {
  static Engine e;
  e.obj_ = g.engine;
  return &e;
}

double Engine::get_physics_interpolation_fraction() const {
  // A double, as typed calls return reals in 64 bits; a float here would be overrun.
  double f = 0.0;
  call(GET_PHYSICS_INTERPOLATION_FRACTION, obj_, {}, &f);
  return f;
}

}  // namespace zx
