// A tiny extension that speaks the C boundary directly, so the stand-in engine can be tested on its own.
// `Counter` (base RefCounted) appears at the core level, `Probe` (base MultiMeshInstance2D) at the scene
// level. Its values are objects of its own layout, so the engine can only read them through their ops.
#include "binding/zx_interface.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

zx_print_error_fn print_error;
zx_register_class_fn register_class;
zx_class_exists_fn class_exists;
zx_unregister_class_fn unregister_class;
zx_register_method_fn register_method;
zx_register_property_fn register_property;
zx_register_constant_fn register_constant;
zx_object_construct_fn object_construct;
zx_object_set_instance_fn object_set_instance;
zx_object_destroy_fn object_destroy;
zx_object_reference_fn object_reference;
zx_object_unreference_fn object_unreference;
zx_object_call_fn object_call;
zx_global_get_singleton_fn global_get_singleton;
void* g_library;
int64_t g_live;  // value objects of this library alive

// ---- values of our own layout ----

struct Text : zx_obj {
  std::string s;
  int64_t refs = 1;
};
struct Dict : zx_obj {
  std::vector<std::pair<std::string, zx_variant>> entries;  // plain values only
  int64_t refs = 1;
};

zx_variant nil() {
  zx_variant v;
  std::memset(&v, 0, sizeof v);
  return v;
}

zx_variant text_variant(std::string s);

const zx_obj_ops text_ops = {
    [](zx_obj* o) { ++static_cast<Text*>(o)->refs; },
    [](zx_obj* o) {
      if (--static_cast<Text*>(o)->refs == 0) {
        delete static_cast<Text*>(o);
        --g_live;
      }
    },
    [](const zx_obj* o) { return static_cast<int64_t>(static_cast<const Text*>(o)->s.size()); },
    [](const zx_obj* o) { return static_cast<const void*>(static_cast<const Text*>(o)->s.data()); },
    [](const zx_obj*, int64_t, zx_variant* out) { *out = nil(); },
    [](const zx_obj*, int64_t, zx_variant* out) { *out = nil(); }};

const zx_obj_ops dict_ops = {
    [](zx_obj* o) { ++static_cast<Dict*>(o)->refs; },
    [](zx_obj* o) {
      if (--static_cast<Dict*>(o)->refs == 0) {
        delete static_cast<Dict*>(o);
        --g_live;
      }
    },
    [](const zx_obj* o) { return static_cast<int64_t>(static_cast<const Dict*>(o)->entries.size()); },
    [](const zx_obj*) { return static_cast<const void*>(nullptr); },
    [](const zx_obj* o, int64_t i, zx_variant* out) { *out = static_cast<const Dict*>(o)->entries[static_cast<size_t>(i)].second; },
    [](const zx_obj* o, int64_t i, zx_variant* out) {
      *out = text_variant(static_cast<const Dict*>(o)->entries[static_cast<size_t>(i)].first);
    }};

zx_variant text_variant(std::string s) {
  auto* t = new Text;
  t->ops = &text_ops;
  t->type = ZX_STRING;
  t->s = std::move(s);
  ++g_live;
  zx_variant v = nil();
  v.type = ZX_STRING;
  v.u.obj = t;
  return v;
}

zx_variant int_variant(int64_t x) {
  zx_variant v = nil();
  v.type = ZX_INT;
  v.u.i = x;
  return v;
}

zx_variant float_variant(double x) {
  zx_variant v = nil();
  v.type = ZX_FLOAT;
  v.u.f = x;
  return v;
}

std::string read_text(const zx_obj* o) {
  if (o == nullptr) return {};
  return std::string(static_cast<const char*>(o->ops->data(o)), static_cast<size_t>(o->ops->size(o)));
}

void release(zx_variant& v) {
  if ((v.type == ZX_STRING || v.type == ZX_STRING_NAME || v.type >= ZX_DICTIONARY) && v.u.obj != nullptr)
    v.u.obj->ops->release(v.u.obj);
  v = nil();
}

// A call of an engine method with plain or engine-made arguments.
zx_variant engine(zx_object o, const char* method, std::vector<zx_variant> args = {}) {
  std::vector<const zx_variant*> ptrs;
  for (const zx_variant& a : args) ptrs.push_back(&a);
  zx_variant ret = nil();
  zx_call_error err{};
  object_call(o, method, ptrs.data(), static_cast<int64_t>(ptrs.size()), &ret, &err);
  return ret;
}

// ---- the classes ----

struct Probe {
  zx_object self = nullptr;
  int64_t value = 7;
  int64_t ready = 0, physics = 0, process = 0;
  double last_delta = 0.0;
};

struct Counter {
  int64_t count = 0;
  int64_t refs_seen = 0;
};

zx_object create_probe(void*) {
  auto* p = new Probe;
  p->self = object_construct("MultiMeshInstance2D");
  object_set_instance(p->self, "Probe", p);
  return p->self;
}

void free_probe(void*, void* instance) {
  auto* p = static_cast<Probe*>(instance);
  delete p;
}

zx_object create_counter(void*) {
  auto* c = new Counter;
  zx_object o = object_construct("RefCounted");
  object_set_instance(o, "Counter", c);
  return o;
}

void free_counter(void*, void* instance) { delete static_cast<Counter*>(instance); }

void probe_ready(void* instance, const void* const*, void*) { ++static_cast<Probe*>(instance)->ready; }
void probe_physics(void* instance, const void* const* args, void*) {
  auto* p = static_cast<Probe*>(instance);
  ++p->physics;
  p->last_delta = *static_cast<const double*>(args[0]);
}
void probe_process(void* instance, const void* const* args, void*) {
  auto* p = static_cast<Probe*>(instance);
  ++p->process;
  p->last_delta = *static_cast<const double*>(args[0]);
}

zx_virtual_fn probe_virtual(void*, const char* name, uint32_t hash) {
  if (std::strcmp(name, "_ready") == 0 && hash == 0xbfdd6d64u) return probe_ready;
  if (std::strcmp(name, "_physics_process") == 0 && hash == 0x1647d661u) return probe_physics;
  if (std::strcmp(name, "_process") == 0 && hash == 0x1647d661u) return probe_process;
  return nullptr;
}

// Each method has one body over variants; the checked entry hands it the arguments as they came, the
// direct entry wraps its raw values in variants first.
using Body = zx_variant (*)(void* instance, const zx_variant* const* args, zx_call_error* err);

struct MethodDef {
  const char* name;
  uint32_t flags;
  Body body;
  std::vector<zx_arg_info> args;
  bool has_return;
  uint32_t return_type;
};

void checked(void* userdata, void* instance, const zx_variant* const* args, int64_t argc, zx_variant* ret,
             zx_call_error* err) {
  const auto* def = static_cast<const MethodDef*>(userdata);
  if (argc != static_cast<int64_t>(def->args.size())) {
    err->error = argc < static_cast<int64_t>(def->args.size()) ? ZX_CALL_ERROR_TOO_FEW_ARGUMENTS
                                                              : ZX_CALL_ERROR_TOO_MANY_ARGUMENTS;
    err->expected = static_cast<int32_t>(def->args.size());
    return;
  }
  for (size_t k = 0; k < def->args.size(); ++k)
    if (def->args[k].type != ZX_NIL && args[k]->type != def->args[k].type) {
      *err = {ZX_CALL_ERROR_INVALID_ARGUMENT, static_cast<int32_t>(k), static_cast<int32_t>(def->args[k].type)};
      return;
    }
  *ret = def->body(instance, args, err);
}

void direct(void* userdata, void* instance, const void* const* args, void* ret) {
  const auto* def = static_cast<const MethodDef*>(userdata);
  std::vector<zx_variant> vars;
  for (size_t k = 0; k < def->args.size(); ++k) {
    uint32_t t = def->args[k].type;
    zx_variant v = nil();
    if (t == ZX_NIL) {
      v = *static_cast<const zx_variant*>(args[k]);
    } else {
      v.type = t;
      if (t == ZX_INT) v.u.i = *static_cast<const int64_t*>(args[k]);
      if (t == ZX_STRING || t >= ZX_DICTIONARY) v.u.obj = *static_cast<zx_obj* const*>(args[k]);
    }
    vars.push_back(v);
  }
  std::vector<const zx_variant*> ptrs;
  for (const zx_variant& v : vars) ptrs.push_back(&v);
  zx_call_error err{};
  zx_variant r = def->body(instance, ptrs.data(), &err);
  if (!def->has_return || err.error != 0) return release(r);
  uint32_t t = def->return_type;
  if (t == ZX_NIL) *static_cast<zx_variant*>(ret) = r;
  if (t == ZX_INT) *static_cast<int64_t*>(ret) = r.u.i;
  if (t == ZX_FLOAT) *static_cast<double*>(ret) = r.u.f;
  if (t == ZX_STRING || t >= ZX_DICTIONARY) *static_cast<zx_obj**>(ret) = r.u.obj;
}

Probe* probe(void* instance) { return static_cast<Probe*>(instance); }

std::vector<MethodDef> probe_methods() {
  return {
      {"get_value", 5, [](void* i, const zx_variant* const*, zx_call_error*) { return int_variant(probe(i)->value); },
       {}, true, ZX_INT},
      {"set_value", 1,
       [](void* i, const zx_variant* const* a, zx_call_error*) {
         probe(i)->value = a[0]->u.i;
         return nil();
       },
       {{ZX_INT, ZX_META_INT64, "value"}}, false, ZX_NIL},
      {"echo", 5,
       [](void*, const zx_variant* const* a, zx_call_error*) {
         zx_variant v = *a[0];
         if ((v.type == ZX_STRING || v.type == ZX_STRING_NAME || v.type >= ZX_DICTIONARY) && v.u.obj != nullptr)
           v.u.obj->ops->retain(v.u.obj);
         return v;
       },
       {{ZX_NIL, ZX_META_NONE, "x"}}, true, ZX_NIL},
      {"join", 5,
       [](void*, const zx_variant* const* a, zx_call_error*) {
         const zx_obj* o = a[0]->u.obj;
         std::string out;
         for (int64_t k = 0; o != nullptr && k < o->ops->size(o); ++k) {
           zx_variant e = nil();
           o->ops->get(o, k, &e);
           out += (k != 0 ? "+" : "") + read_text(e.u.obj);
           release(e);
         }
         return text_variant(out);
       },
       {{ZX_PACKED_STRING_ARRAY, ZX_META_NONE, "parts"}}, true, ZX_STRING},
      {"stats", 5,
       [](void* i, const zx_variant* const*, zx_call_error*) {
         auto* d = new Dict;
         d->ops = &dict_ops;
         d->type = ZX_DICTIONARY;
         ++g_live;
         d->entries = {{"ready", int_variant(probe(i)->ready)},
                       {"physics", int_variant(probe(i)->physics)},
                       {"process", int_variant(probe(i)->process)},
                       {"delta", float_variant(probe(i)->last_delta)}};
         zx_variant v = nil();
         v.type = ZX_DICTIONARY;
         v.u.obj = d;
         return v;
       },
       {}, true, ZX_DICTIONARY},
      {"twice", 33,
       [](void*, const zx_variant* const* a, zx_call_error*) { return int_variant(a[0]->u.i * 2); },
       {{ZX_INT, ZX_META_INT32, "x"}}, true, ZX_INT},
      {"fail", 1,
       [](void*, const zx_variant* const*, zx_call_error* err) {
         print_error("probe failed on purpose", "fail", __FILE__, __LINE__);
         *err = {ZX_CALL_ERROR_GUARD, 0, 0};
         return nil();
       },
       {}, false, ZX_NIL},
      {"setup_mesh", 1,
       [](void* i, const zx_variant* const* a, zx_call_error*) {
         zx_object mm = object_construct("MultiMesh");
         zx_variant b = nil();
         b.type = ZX_BOOL;
         b.u.b = 1;
         engine(mm, "set_use_colors", {b});
         engine(mm, "set_use_custom_data", {b});
         zx_object mesh = object_construct("PlaneMesh");
         zx_variant m = nil();
         m.type = ZX_OBJECT;
         m.u.object = mesh;
         engine(mm, "set_mesh", {m});
         object_unreference(mesh);
         engine(mm, "set_instance_count", {int_variant(a[0]->u.i)});
         zx_variant node = nil();
         node.type = ZX_OBJECT;
         node.u.object = mm;
         engine(probe(i)->self, "set_multimesh", {node});
         object_unreference(mm);
         return engine(mm, "get_instance_count");
       },
       {{ZX_INT, ZX_META_INT64, "count"}}, true, ZX_INT},
      {"frac", 5,
       [](void*, const zx_variant* const*, zx_call_error*) {
         return engine(global_get_singleton("Engine"), "get_physics_interpolation_fraction");
       },
       {}, true, ZX_FLOAT},
      {"userdir", 5,
       [](void*, const zx_variant* const*, zx_call_error*) {
         return engine(global_get_singleton("OS"), "get_user_data_dir");
       },
       {}, true, ZX_STRING},
      {"crash", 1,
       [](void*, const zx_variant* const* a, zx_call_error*) {
         zx_variant msg = *a[0];
         return engine(global_get_singleton("OS"), "crash", {msg});
       },
       {{ZX_STRING, ZX_META_NONE, "message"}}, false, ZX_NIL},
  };
}

std::vector<MethodDef> counter_methods() {
  return {{"bump", 1,
           [](void* i, const zx_variant* const*, zx_call_error*) {
             return int_variant(++static_cast<Counter*>(i)->count);
           },
           {}, true, ZX_INT}};
}

std::vector<MethodDef>* g_probe_methods;
std::vector<MethodDef>* g_counter_methods;

void register_methods(const char* cls, const std::vector<MethodDef>& defs) {
  for (const MethodDef& d : defs) {
    zx_method_info info{};
    info.name = d.name;
    info.method_userdata = const_cast<MethodDef*>(&d);
    info.call = checked;
    info.ptrcall = direct;
    info.flags = d.flags;
    info.has_return = d.has_return ? 1 : 0;
    info.return_info = {d.return_type, ZX_META_NONE, nullptr};
    info.argc = static_cast<uint32_t>(d.args.size());
    info.args = d.args.data();
    register_method(g_library, cls, &info);
  }
}

void initialize(void*, int32_t level) {
  if (level == ZX_LEVEL_CORE) {
    zx_class_info info{};
    info.is_exposed = 1;
    info.is_instantiable = 1;
    info.is_refcounted = 1;
    info.create_instance = create_counter;
    info.free_instance = free_counter;
    info.reference = [](void* i) { ++static_cast<Counter*>(i)->refs_seen; };
    info.unreference = [](void* i) { --static_cast<Counter*>(i)->refs_seen; };
    register_class(g_library, "Counter", "RefCounted", &info);
    g_counter_methods = new std::vector<MethodDef>(counter_methods());
    register_methods("Counter", *g_counter_methods);
  }
  if (level == ZX_LEVEL_SCENE) {
    zx_class_info info{};
    info.is_exposed = 1;
    info.is_instantiable = 1;
    info.create_instance = create_probe;
    info.free_instance = free_probe;
    info.get_virtual = probe_virtual;
    register_class(g_library, "Probe", "MultiMeshInstance2D", &info);
    if (!class_exists("Probe")) return;
    g_probe_methods = new std::vector<MethodDef>(probe_methods());
    register_methods("Probe", *g_probe_methods);
    zx_property_info prop{ZX_INT, "value", nullptr, 0, "", ZX_USAGE_DEFAULT};
    register_property(g_library, "Probe", &prop, "set_value", "get_value");
    register_constant(g_library, "Probe", "", "A", 1, 0);
    register_constant(g_library, "Probe", "", "B", -2, 0);
    register_constant(g_library, "Probe", "Flags", "FLAG", 4, 1);
  }
}

void deinitialize(void*, int32_t level) {
  if (level == ZX_LEVEL_SCENE) {
    unregister_class(g_library, "Probe");
    delete g_probe_methods;
    g_probe_methods = nullptr;
  }
  if (level == ZX_LEVEL_CORE) {
    unregister_class(g_library, "Counter");
    delete g_counter_methods;
    g_counter_methods = nullptr;
  }
}

template <class F>
bool fetch(zx_get_proc_fn get_proc, const char* name, F& into) {
  into = reinterpret_cast<F>(get_proc(name));
  return into != nullptr;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int64_t standin_test_live_objects() { return g_live; }

extern "C" __attribute__((visibility("default"))) uint8_t standin_test_entry(zx_get_proc_fn get_proc, void* library,
                                                                            zx_initialization* init) {
  g_library = library;
  bool ok = fetch(get_proc, "print_error", print_error) && fetch(get_proc, "classdb_register_class", register_class) &&
            fetch(get_proc, "classdb_class_exists", class_exists) &&
            fetch(get_proc, "classdb_unregister_class", unregister_class) &&
            fetch(get_proc, "classdb_register_method", register_method) &&
            fetch(get_proc, "classdb_register_property", register_property) &&
            fetch(get_proc, "classdb_register_integer_constant", register_constant) &&
            fetch(get_proc, "object_construct", object_construct) &&
            fetch(get_proc, "object_set_instance", object_set_instance) &&
            fetch(get_proc, "object_destroy", object_destroy) && fetch(get_proc, "object_reference", object_reference) &&
            fetch(get_proc, "object_unreference", object_unreference) && fetch(get_proc, "object_call", object_call) &&
            fetch(get_proc, "global_get_singleton", global_get_singleton);
  if (!ok) return 0;
  init->minimum_level = ZX_LEVEL_SCENE;
  init->userdata = nullptr;
  init->initialize = initialize;
  init->deinitialize = deinitialize;
  return 1;
}
