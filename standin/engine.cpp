#include "standin/engine.hpp"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace standin {

struct Engine::Object {
  std::string engine_class;
  std::string ext_class;
  void* instance = nullptr;
  bool refcounted = false;
  bool by_library = false;  // made through object_construct
  bool dying = false;
  int64_t refs = 1;
  MultiMeshState mm;
  std::array<float, 2> plane_size{2.0f, 2.0f};
  zx_object node_mm = nullptr;  // holds a reference
  uint64_t redraws = 0;
};

namespace {

Engine* g_engine = nullptr;

struct EngineClass {
  const char* name;
  const char* parent;
};

constexpr EngineClass k_engine_classes[] = {
    {"Object", ""},        {"RefCounted", "Object"}, {"Node", "Object"},         {"Node2D", "Node"},
    {"MultiMeshInstance2D", "Node2D"}, {"Resource", "RefCounted"}, {"Mesh", "Resource"},
    {"PlaneMesh", "Mesh"}, {"MultiMesh", "Resource"}, {"OS", "Object"},           {"Engine", "Object"}};

const EngineClass* engine_class(std::string_view name) {
  for (const EngineClass& c : k_engine_classes)
    if (name == c.name) return &c;
  return nullptr;
}

std::string str(const char* s) { return s != nullptr ? std::string(s) : std::string(); }

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

int64_t MultiMeshState::stride() const {
  return (transform_format == 0 ? 8 : 12) + (use_colors ? 4 : 0) + (use_custom_data ? 4 : 0);
}

// ---- descriptor ----

bool parse_descriptor(std::string_view text, const std::string& dir, Descriptor& out, std::string& why) {
  out = Descriptor{};
  std::string section;
  size_t line_no = 0;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = trim(text.substr(0, nl));
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    ++line_no;
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      if (line.back() != ']') {
        why = "descriptor line " + std::to_string(line_no) + ": unterminated section";
        return false;
      }
      section = std::string(line.substr(1, line.size() - 2));
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      why = "descriptor line " + std::to_string(line_no) + ": expected key = value";
      return false;
    }
    std::string_view key = trim(line.substr(0, eq));
    std::string_view value = trim(line.substr(eq + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (section == "configuration" && key == "entry_symbol") out.entry_symbol = value;
    if (section == "configuration" && key == "compatibility_minimum") out.compatibility_minimum = value;
    if (section == "libraries" && key == "linux.x86_64") out.library = value;
  }
  if (out.entry_symbol.empty()) {
    why = "descriptor names no entry_symbol in [configuration]";
    return false;
  }
  if (out.library.empty()) {
    why = "descriptor names no linux.x86_64 library in [libraries]";
    return false;
  }
  if (out.library.front() != '/') out.library = (dir.empty() ? std::string(".") : dir) + "/" + out.library;
  return true;
}

bool read_descriptor(const std::string& path, Descriptor& out, std::string& why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = "cannot read descriptor " + path;
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  if (dir.empty()) dir = "/";
  return parse_descriptor(ss.str(), dir, out, why);
}

// ---- the services the library fetches by name ----

struct Engine::Services {
  static Engine* enter(const char* service) {
    Engine* e = g_engine;
    if (e == nullptr) {
      std::fprintf(stderr, "stand-in engine: %s called with no engine\n", service);
      return nullptr;
    }
    e->count(service);
    return e;
  }

  static bool own_library(Engine* e, void* library, const char* service) {
    if (library == e->library_) return true;
    e->print_error("unknown library handle", service, __FILE__, __LINE__);
    return false;
  }

  static void print_error(const char* message, const char* function, const char* file, int32_t line) {
    if (Engine* e = enter("print_error")) e->print_error(str(message), str(function), str(file), line);
  }

  static uint8_t variant_can_convert(uint32_t from, uint32_t to) {
    if (enter("variant_can_convert") == nullptr) return 0;
    return can_convert(from, to) ? 1 : 0;
  }

  static void register_class(void* library, const char* name, const char* parent, const zx_class_info* info) {
    Engine* e = enter("classdb_register_class");
    if (e == nullptr || !own_library(e, library, "classdb_register_class")) return;
    if (name == nullptr || parent == nullptr || info == nullptr)
      return e->print_error("class registered with a null name, parent or record", "classdb_register_class",
                            __FILE__, __LINE__);
    if (e->class_exists(name))
      return e->print_error(std::string("class ") + name + " is already registered", "classdb_register_class",
                            __FILE__, __LINE__);
    if (!e->class_exists(parent))
      return e->print_error(std::string("parent class ") + parent + " of " + name + " is not known",
                            "classdb_register_class", __FILE__, __LINE__);
    ClassRecord rec;
    rec.name = name;
    rec.parent = parent;
    rec.info = *info;
    rec.level = e->current_level_;
    e->classes_.push_back(std::move(rec));
  }

  static uint8_t class_exists(const char* name) {
    Engine* e = enter("classdb_class_exists");
    return e != nullptr && name != nullptr && e->class_exists(name) ? 1 : 0;
  }

  static void unregister_class(void* library, const char* name) {
    Engine* e = enter("classdb_unregister_class");
    if (e == nullptr || !own_library(e, library, "classdb_unregister_class")) return;
    std::string n = str(name);
    for (size_t k = 0; k < e->classes_.size(); ++k) {
      if (e->classes_[k].name != n) continue;
      for (const auto& [key, obj] : e->objects_)
        if (!obj->ext_class.empty() && e->derives_from(obj->ext_class, n))
          e->print_error("class " + n + " unregistered while an instance is alive", "classdb_unregister_class",
                         __FILE__, __LINE__);
      e->classes_.erase(e->classes_.begin() + static_cast<std::ptrdiff_t>(k));
      return;
    }
    e->print_error("class " + n + " is not registered", "classdb_unregister_class", __FILE__, __LINE__);
  }

  static ClassRecord* extension_class(Engine* e, const char* name, const char* service) {
    for (ClassRecord& c : e->classes_)
      if (name != nullptr && c.name == name) return &c;
    e->print_error("class " + str(name) + " is not a registered extension class", service, __FILE__, __LINE__);
    return nullptr;
  }

  static void register_method(void* library, const char* class_name, const zx_method_info* info) {
    Engine* e = enter("classdb_register_method");
    if (e == nullptr || !own_library(e, library, "classdb_register_method")) return;
    ClassRecord* c = extension_class(e, class_name, "classdb_register_method");
    if (c == nullptr) return;
    if (info == nullptr || info->name == nullptr || (info->argc > 0 && info->args == nullptr))
      return e->print_error("method of " + c->name + " registered with a null name or arguments",
                            "classdb_register_method", __FILE__, __LINE__);
    for (const MethodRecord& m : c->methods)
      if (m.name == info->name)
        return e->print_error("method " + c->name + "." + info->name + " is already registered",
                              "classdb_register_method", __FILE__, __LINE__);
    MethodRecord m;
    m.name = info->name;
    m.userdata = info->method_userdata;
    m.call = info->call;
    m.ptrcall = info->ptrcall;
    m.flags = info->flags;
    m.has_return = info->has_return != 0;
    m.return_info = {info->return_info.type, info->return_info.meta, str(info->return_info.name)};
    for (uint32_t k = 0; k < info->argc; ++k)
      m.args.push_back({info->args[k].type, info->args[k].meta, str(info->args[k].name)});
    m.default_count = info->default_count;
    c->methods.push_back(std::move(m));
  }

  static void register_property(void* library, const char* class_name, const zx_property_info* info,
                                const char* setter, const char* getter) {
    Engine* e = enter("classdb_register_property");
    if (e == nullptr || !own_library(e, library, "classdb_register_property")) return;
    ClassRecord* c = extension_class(e, class_name, "classdb_register_property");
    if (c == nullptr) return;
    if (info == nullptr || info->name == nullptr)
      return e->print_error("property of " + c->name + " registered without a name", "classdb_register_property",
                            __FILE__, __LINE__);
    for (const PropertyRecord& p : c->properties)
      if (p.name == info->name)
        return e->print_error("property " + c->name + "." + info->name + " is already registered",
                              "classdb_register_property", __FILE__, __LINE__);
    // The engine refuses a property whose accessors are not methods of the class yet.
    for (const char* accessor : {setter, getter}) {
      if (accessor == nullptr || *accessor == '\0') continue;
      if (e->find_method(c->name, accessor) == nullptr)
        return e->print_error("property " + c->name + "." + info->name + ": accessor " + accessor +
                                  " is not a method of the class",
                              "classdb_register_property", __FILE__, __LINE__);
    }
    PropertyRecord p;
    p.type = info->type;
    p.name = info->name;
    p.class_name = str(info->class_name);
    p.hint = info->hint;
    p.hint_string = str(info->hint_string);
    p.usage = info->usage;
    p.setter = str(setter);
    p.getter = str(getter);
    c->properties.push_back(std::move(p));
  }

  static void register_constant(void* library, const char* class_name, const char* enum_name, const char* name,
                                int64_t value, uint8_t is_bitfield) {
    Engine* e = enter("classdb_register_integer_constant");
    if (e == nullptr || !own_library(e, library, "classdb_register_integer_constant")) return;
    ClassRecord* c = extension_class(e, class_name, "classdb_register_integer_constant");
    if (c == nullptr) return;
    if (name == nullptr)
      return e->print_error("constant of " + c->name + " registered without a name",
                            "classdb_register_integer_constant", __FILE__, __LINE__);
    for (const ConstantRecord& k : c->constants)
      if (k.name == name)
        return e->print_error("constant " + c->name + "." + name + " is already registered",
                              "classdb_register_integer_constant", __FILE__, __LINE__);
    c->constants.push_back({str(enum_name), name, value, is_bitfield != 0});
  }

  static zx_object object_construct(const char* class_name) {
    Engine* e = enter("object_construct");
    if (e == nullptr) return nullptr;
    std::string n = str(class_name);
    if (!e->is_engine_class(n) || n == "OS" || n == "Engine") {
      e->print_error("cannot construct an object of class " + n, "object_construct", __FILE__, __LINE__);
      return nullptr;
    }
    Object* obj = e->make_object(n);
    obj->by_library = true;
    return obj;
  }

  static void object_set_instance(zx_object object, const char* class_name, void* instance) {
    Engine* e = enter("object_set_instance");
    if (e == nullptr) return;
    Object* obj = e->find(object);
    std::string n = str(class_name);
    if (obj == nullptr || e->find_class(n) == nullptr || !e->derives_from(n, obj->engine_class))
      return e->print_error("cannot tie an instance of " + n + " to this object", "object_set_instance", __FILE__,
                            __LINE__);
    obj->ext_class = n;
    obj->instance = instance;
  }

  static void object_destroy(zx_object object) {
    Engine* e = enter("object_destroy");
    if (e == nullptr) return;
    Object* obj = e->find(object);
    if (obj != nullptr && obj->dying) return;
    if (obj == nullptr || obj->refcounted || obj == e->os_.get() || obj == e->engine_singleton_.get())
      return e->print_error("object_destroy of an unknown, reference-counted or singleton object", "object_destroy",
                            __FILE__, __LINE__);
    e->free_object(obj);
  }

  static Object* counted(Engine* e, zx_object object, const char* service) {
    Object* obj = e->find(object);
    if (obj != nullptr && obj->refcounted) return obj->dying ? nullptr : obj;
    e->print_error("not a live reference-counted object", service, __FILE__, __LINE__);
    return nullptr;
  }

  static void object_reference(zx_object object) {
    Engine* e = enter("object_reference");
    if (e == nullptr) return;
    if (Object* obj = counted(e, object, "object_reference")) e->add_reference(obj);
  }

  static void object_unreference(zx_object object) {
    Engine* e = enter("object_unreference");
    if (e == nullptr) return;
    if (Object* obj = counted(e, object, "object_unreference")) e->drop_reference(obj);
  }

  static void object_call(zx_object object, const char* method, const zx_variant* const* args, int64_t argc,
                          zx_variant* ret, zx_call_error* err) {
    Engine* e = enter("object_call");
    if (e == nullptr) return;
    // A multimesh's buffer arrives every drawn frame: read straight into the multimesh, as an engine keeps
    // one buffer per multimesh, so the stand-in's own copying does not weigh on the frame's figures.
    if (std::string_view(method ? method : "") == "set_buffer" && argc == 1 && args != nullptr &&
        args[0] != nullptr && args[0]->type == ZX_PACKED_FLOAT32_ARRAY && args[0]->u.obj != nullptr)
      if (Object* obj = e->find(object); obj != nullptr && obj->engine_class == "MultiMesh") {
        ++e->object_counts_[{object, "set_buffer"}];
        const zx_obj* o = args[0]->u.obj;
        const auto n = static_cast<size_t>(o->ops->size(o));
        const auto* data = static_cast<const float*>(o->ops->data(o));
        const auto expected = static_cast<size_t>(obj->mm.instance_count * obj->mm.stride());
        if (ret != nullptr) *ret = zx_variant{};
        if (err != nullptr) *err = zx_call_error{};
        if (n != expected) {
          e->print_error("MultiMesh.set_buffer: buffer of " + std::to_string(n) + " floats for " +
                             std::to_string(obj->mm.instance_count) + " instances of " +
                             std::to_string(obj->mm.stride()) + " floats",
                         "object_call", __FILE__, __LINE__);
          return;
        }
        obj->mm.buffer.assign(data, data + n);
        ++obj->mm.buffer_sets;
        return;
      }
    std::vector<Value> values;
    for (int64_t k = 0; k < argc && args != nullptr; ++k)
      values.push_back(args[k] != nullptr ? read_variant(*args[k]) : Value{});
    CallResult r = e->engine_call(object, str(method), values);
    if (ret != nullptr) *ret = to_variant(r.value);
    if (err != nullptr) *err = r.error;
  }

  static const char* object_get_class(zx_object object) {
    Engine* e = enter("object_get_class");
    Object* obj = e != nullptr ? e->find(object) : nullptr;
    if (obj == nullptr) return nullptr;
    return obj->ext_class.empty() ? obj->engine_class.c_str() : obj->ext_class.c_str();
  }

  static zx_object global_get_singleton(const char* name) {
    Engine* e = enter("global_get_singleton");
    if (e == nullptr) return nullptr;
    zx_object o = e->singleton(str(name));
    if (o == nullptr) e->print_error("no singleton named " + str(name), "global_get_singleton", __FILE__, __LINE__);
    return o;
  }
};

zx_proc Engine::get_proc(const char* name) {
  struct Entry {
    const char* name;
    zx_proc fn;
  };
  static const Entry table[] = {
      {"print_error", reinterpret_cast<zx_proc>(&Services::print_error)},
      {"variant_can_convert", reinterpret_cast<zx_proc>(&Services::variant_can_convert)},
      {"classdb_register_class", reinterpret_cast<zx_proc>(&Services::register_class)},
      {"classdb_class_exists", reinterpret_cast<zx_proc>(&Services::class_exists)},
      {"classdb_unregister_class", reinterpret_cast<zx_proc>(&Services::unregister_class)},
      {"classdb_register_method", reinterpret_cast<zx_proc>(&Services::register_method)},
      {"classdb_register_property", reinterpret_cast<zx_proc>(&Services::register_property)},
      {"classdb_register_integer_constant", reinterpret_cast<zx_proc>(&Services::register_constant)},
      {"object_construct", reinterpret_cast<zx_proc>(&Services::object_construct)},
      {"object_set_instance", reinterpret_cast<zx_proc>(&Services::object_set_instance)},
      {"object_destroy", reinterpret_cast<zx_proc>(&Services::object_destroy)},
      {"object_reference", reinterpret_cast<zx_proc>(&Services::object_reference)},
      {"object_unreference", reinterpret_cast<zx_proc>(&Services::object_unreference)},
      {"object_call", reinterpret_cast<zx_proc>(&Services::object_call)},
      {"object_get_class", reinterpret_cast<zx_proc>(&Services::object_get_class)},
      {"global_get_singleton", reinterpret_cast<zx_proc>(&Services::global_get_singleton)},
  };
  for (const Entry& e : table)
    if (name != nullptr && std::strcmp(name, e.name) == 0) return e.fn;
  return nullptr;
}

// ---- the engine ----

Engine::Engine() {
  if (g_engine != nullptr) {
    std::fprintf(stderr, "stand-in engine: a second Engine while one exists\n");
    std::abort();
  }
  g_engine = this;
  main_thread_ = std::this_thread::get_id();
  os_ = std::make_unique<Object>();
  os_->engine_class = "OS";
  engine_singleton_ = std::make_unique<Object>();
  engine_singleton_->engine_class = "Engine";
}

Engine::~Engine() {
  unload();
  objects_.clear();
  g_engine = nullptr;
}

Engine* Engine::current() { return g_engine; }

bool Engine::load(const std::string& descriptor_path) {
  load_error_.clear();
  if (library_ != nullptr) {
    load_error_ = "a library is already loaded";
    return false;
  }
  Descriptor d;
  if (!read_descriptor(descriptor_path, d, load_error_)) return false;
  // No RTLD_DEEPBIND: the sanitizer runtimes must stay the ones the program resolves.
  void* handle = dlopen(d.library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    load_error_ = "cannot open " + d.library + ": " + str(why);
    return false;
  }
  auto entry = reinterpret_cast<zx_entry_fn>(dlsym(handle, d.entry_symbol.c_str()));
  if (entry == nullptr) {
    load_error_ = "no entry symbol " + d.entry_symbol + " in " + d.library;
    dlclose(handle);
    return false;
  }
  main_thread_ = std::this_thread::get_id();
  library_ = handle;
  init_ = zx_initialization{};
  if (entry(&Engine::get_proc, handle, &init_) == 0) {
    load_error_ = "the entry of " + d.library + " returned false";
    library_ = nullptr;
    dlclose(handle);
    return false;
  }
  if (init_.initialize == nullptr || init_.deinitialize == nullptr) {
    load_error_ = "the entry of " + d.library + " left the initialise or deinitialise callback null";
    library_ = nullptr;
    dlclose(handle);
    return false;
  }
  return true;
}

bool Engine::load_linked(zx_entry_fn entry) {
  load_error_.clear();
  if (library_ != nullptr) {
    load_error_ = "a library is already loaded";
    return false;
  }
  static int linked_handle;  // stands for the library handle of a library linked into the program
  main_thread_ = std::this_thread::get_id();
  library_ = &linked_handle;
  linked_ = true;
  init_ = zx_initialization{};
  if (entry == nullptr || entry(&Engine::get_proc, library_, &init_) == 0 || init_.initialize == nullptr ||
      init_.deinitialize == nullptr) {
    load_error_ = "the linked entry failed";
    library_ = nullptr;
    linked_ = false;
    return false;
  }
  return true;
}

bool Engine::start_linked(zx_entry_fn entry) {
  if (!load_linked(entry)) return false;
  for (int32_t level = ZX_LEVEL_CORE; level <= ZX_LEVEL_SCENE; ++level) initialize(level);
  return true;
}

void Engine::initialize(int32_t level) {
  if (library_ == nullptr) return;
  current_level_ = level;
  init_.initialize(init_.userdata, level);
  current_level_ = -1;
  levels_.push_back(level);
}

void Engine::deinitialize(int32_t level) {
  if (library_ == nullptr) return;
  for (size_t k = levels_.size(); k-- > 0;)
    if (levels_[k] == level) {
      levels_.erase(levels_.begin() + static_cast<std::ptrdiff_t>(k));
      break;
    }
  current_level_ = level;
  init_.deinitialize(init_.userdata, level);
  current_level_ = -1;
}

bool Engine::start(const std::string& descriptor_path, bool editor) {
  if (!load(descriptor_path)) return false;
  for (int32_t level = ZX_LEVEL_CORE; level <= (editor ? ZX_LEVEL_EDITOR : ZX_LEVEL_SCENE); ++level)
    initialize(level);
  return true;
}

void Engine::unload() {
  if (library_ == nullptr) return;
  std::vector<const void*> keys;
  for (const auto& [key, obj] : objects_)
    if (obj->instance != nullptr) keys.push_back(key);
  for (const void* key : keys) {
    Object* obj = find(const_cast<void*>(key));
    if (obj == nullptr) continue;
    print_error("an object of class " + obj->ext_class + " is still alive at unload", "Engine::unload", __FILE__,
                __LINE__);
    free_object(obj);
  }
  while (!levels_.empty()) deinitialize(levels_.back());
  for (const ClassRecord& c : classes_)
    print_error("class " + c.name + " is still registered at unload", "Engine::unload", __FILE__, __LINE__);
  classes_.clear();
  size_t leaked = 0;
  for (const auto& [key, obj] : objects_) leaked += obj->by_library ? 1 : 0;
  if (leaked != 0)
    print_error(std::to_string(leaked) + " engine object(s) the library made are still alive at unload",
                "Engine::unload", __FILE__, __LINE__);
  if (!linked_) dlclose(library_);
  library_ = nullptr;
  linked_ = false;
  init_ = zx_initialization{};
}

// ---- class database ----

bool Engine::is_engine_class(std::string_view name) const { return engine_class(name) != nullptr; }

bool Engine::class_exists(std::string_view name) const {
  return is_engine_class(name) || find_class(name) != nullptr;
}

const ClassRecord* Engine::find_class(std::string_view name) const {
  for (const ClassRecord& c : classes_)
    if (c.name == name) return &c;
  return nullptr;
}

std::vector<std::string> Engine::class_names() const {
  std::vector<std::string> out;
  for (const ClassRecord& c : classes_) out.push_back(c.name);
  return out;
}

bool Engine::derives_from(std::string_view name, std::string_view base) const {
  std::string n(name);
  for (int depth = 0; depth < 64 && !n.empty(); ++depth) {
    if (n == base) return true;
    if (const ClassRecord* c = find_class(n))
      n = c->parent;
    else if (const EngineClass* ec = engine_class(n))
      n = ec->parent;
    else
      return false;
  }
  return false;
}

const MethodRecord* Engine::find_method(std::string_view class_name, std::string_view method) const {
  const ClassRecord* c = find_class(class_name);
  for (int depth = 0; depth < 64 && c != nullptr; ++depth) {
    for (const MethodRecord& m : c->methods)
      if (m.name == method) return &m;
    c = find_class(c->parent);
  }
  return nullptr;
}

zx_virtual_fn Engine::get_virtual(std::string_view class_name, const char* name, uint32_t hash) const {
  const ClassRecord* c = find_class(class_name);
  for (int depth = 0; depth < 64 && c != nullptr; ++depth) {
    if (c->info.get_virtual != nullptr)
      if (zx_virtual_fn fn = c->info.get_virtual(c->info.class_userdata, name, hash)) return fn;
    c = find_class(c->parent);
  }
  return nullptr;
}

// ---- objects ----

Engine::Object* Engine::find(zx_object o) const {
  if (o == nullptr) return nullptr;
  if (o == os_.get()) return os_.get();
  if (o == engine_singleton_.get()) return engine_singleton_.get();
  auto it = objects_.find(o);
  return it == objects_.end() ? nullptr : it->second.get();
}

Engine::Object* Engine::make_object(const std::string& engine_class_name) {
  auto obj = std::make_unique<Object>();
  obj->engine_class = engine_class_name;
  obj->refcounted = derives_from(engine_class_name, "RefCounted");
  Object* raw = obj.get();
  objects_[raw] = std::move(obj);
  return raw;
}

void Engine::free_object(Object* obj) {
  if (obj->dying) return;
  obj->dying = true;
  if (obj->instance != nullptr)
    if (const ClassRecord* c = find_class(obj->ext_class); c != nullptr && c->info.free_instance != nullptr) {
      zx_class_info info = c->info;
      info.free_instance(info.class_userdata, obj->instance);
    }
  for (zx_object held : {obj->mm.mesh, obj->node_mm})
    if (Object* h = find(held)) drop_reference(h);
  objects_.erase(obj);
}

void Engine::add_reference(Object* obj) {
  ++obj->refs;
  if (obj->instance != nullptr)
    if (const ClassRecord* c = find_class(obj->ext_class); c != nullptr && c->info.reference != nullptr)
      c->info.reference(obj->instance);
}

void Engine::drop_reference(Object* obj) {
  if (obj->dying) return;
  if (obj->instance != nullptr)
    if (const ClassRecord* c = find_class(obj->ext_class); c != nullptr && c->info.unreference != nullptr)
      c->info.unreference(obj->instance);
  if (--obj->refs <= 0) free_object(obj);
}

zx_object Engine::create(const std::string& class_name) {
  if (const ClassRecord* c = find_class(class_name)) {
    zx_class_info info = c->info;
    if (!info.is_instantiable || info.is_abstract || info.create_instance == nullptr) {
      print_error("class " + class_name + " cannot be instantiated", "Engine::create", __FILE__, __LINE__);
      return nullptr;
    }
    zx_object o = info.create_instance(info.class_userdata);
    Object* obj = find(o);
    if (obj == nullptr || obj->ext_class != class_name) {
      print_error("create_instance of " + class_name + " did not return an object tied to an instance",
                  "Engine::create", __FILE__, __LINE__);
      return obj != nullptr ? o : nullptr;
    }
    obj->by_library = false;  // the reference is the caller's now
    return o;
  }
  if (!is_engine_class(class_name) || class_name == "OS" || class_name == "Engine") {
    print_error("cannot create an object of class " + class_name, "Engine::create", __FILE__, __LINE__);
    return nullptr;
  }
  return make_object(class_name);
}

void Engine::reference(zx_object o) {
  Object* obj = find(o);
  if (obj == nullptr || !obj->refcounted)
    return print_error("reference of an object that is not reference-counted", "Engine::reference", __FILE__,
                       __LINE__);
  add_reference(obj);
}

void Engine::release(zx_object o) {
  Object* obj = find(o);
  if (obj == nullptr || !obj->refcounted)
    return print_error("release of an object that is not reference-counted", "Engine::release", __FILE__,
                       __LINE__);
  drop_reference(obj);
}

void Engine::destroy(zx_object o) {
  Object* obj = find(o);
  if (obj == nullptr || obj->refcounted || obj == os_.get() || obj == engine_singleton_.get())
    return print_error("destroy of an unknown, reference-counted or singleton object", "Engine::destroy", __FILE__,
                       __LINE__);
  free_object(obj);
}

bool Engine::alive(zx_object o) const { return find(o) != nullptr; }
size_t Engine::live_objects() const { return objects_.size(); }

std::string Engine::class_of(zx_object o) const {
  Object* obj = find(o);
  if (obj == nullptr) return {};
  return obj->ext_class.empty() ? obj->engine_class : obj->ext_class;
}

void* Engine::instance_of(zx_object o) const {
  Object* obj = find(o);
  return obj != nullptr ? obj->instance : nullptr;
}

int64_t Engine::reference_count(zx_object o) const {
  Object* obj = find(o);
  return obj != nullptr && obj->refcounted ? obj->refs : 0;
}

// ---- calls into the library ----

void Engine::refuse(CallResult& r, int32_t code, int32_t argument, int32_t expected, const std::string& why) {
  r.error = {code, argument, expected};
  print_error(why, "Engine::call", __FILE__, __LINE__);
}

CallResult Engine::call_method(Object* obj, const MethodRecord& m, const std::vector<Value>& args) {
  CallResult r;
  if (m.call == nullptr) {
    refuse(r, ZX_CALL_ERROR_INVALID_METHOD, 0, 0, "method " + m.name + " has no checked entry");
    return r;
  }
  std::vector<zx_variant> vars;
  vars.reserve(args.size());
  for (const Value& a : args) vars.push_back(to_variant(a));
  std::vector<const zx_variant*> ptrs;
  for (const zx_variant& v : vars) ptrs.push_back(&v);
  zx_variant ret;
  std::memset(&ret, 0, sizeof ret);
  m.call(m.userdata, obj != nullptr ? obj->instance : nullptr, ptrs.data(), static_cast<int64_t>(ptrs.size()),
         &ret, &r.error);
  r.value = take_variant(ret);
  for (zx_variant& v : vars) release_variant(v);
  return r;
}

CallResult Engine::call(zx_object o, std::string_view method, const std::vector<Value>& args) {
  Object* obj = find(o);
  if (obj == nullptr) {
    CallResult r;
    refuse(r, ZX_CALL_ERROR_INSTANCE_IS_NULL, 0, 0, "call of " + std::string(method) + " on no object");
    return r;
  }
  if (!obj->ext_class.empty())
    if (const MethodRecord* m = find_method(obj->ext_class, method)) {
      MethodRecord copy = *m;  // the library may change the class database during the call
      return call_method(obj, copy, args);
    }
  return engine_call(o, method, args);
}

CallResult Engine::call_static(std::string_view class_name, std::string_view method, const std::vector<Value>& args) {
  CallResult r;
  const MethodRecord* m = find_method(class_name, method);
  if (m == nullptr) {
    refuse(r, ZX_CALL_ERROR_INVALID_METHOD, 0, 0, "no method " + std::string(class_name) + "." + std::string(method));
    return r;
  }
  if ((m->flags & ZX_METHOD_FLAG_STATIC) == 0) {
    refuse(r, ZX_CALL_ERROR_INSTANCE_IS_NULL, 0, 0,
           "method " + std::string(class_name) + "." + std::string(method) + " is not static");
    return r;
  }
  MethodRecord copy = *m;
  return call_method(nullptr, copy, args);
}

CallResult Engine::call_direct(zx_object o, std::string_view method, const std::vector<Value>& args) {
  CallResult r;
  Object* obj = find(o);
  const MethodRecord* found = obj != nullptr ? find_method(obj->ext_class, method) : nullptr;
  if (found == nullptr || found->ptrcall == nullptr) {
    refuse(r, ZX_CALL_ERROR_INVALID_METHOD, 0, 0, "no direct entry " + std::string(method));
    return r;
  }
  MethodRecord m = *found;
  if (args.size() != m.args.size()) {
    refuse(r, args.size() > m.args.size() ? ZX_CALL_ERROR_TOO_MANY_ARGUMENTS : ZX_CALL_ERROR_TOO_FEW_ARGUMENTS, 0,
           static_cast<int32_t>(m.args.size()), "wrong argument count for direct call of " + m.name);
    return r;
  }
  std::vector<zx_variant> vars;
  vars.reserve(args.size());
  std::vector<const void*> ptrs;
  for (size_t k = 0; k < args.size(); ++k) {
    uint32_t t = m.args[k].type;
    std::optional<Value> v = t == ZX_NIL ? std::optional<Value>(args[k]) : convert(args[k], t);
    if (!v) {
      for (zx_variant& var : vars) release_variant(var);
      refuse(r, ZX_CALL_ERROR_INVALID_ARGUMENT, static_cast<int32_t>(k), static_cast<int32_t>(t),
             "direct call of " + m.name + ": argument " + std::to_string(k) + " is not a " + type_name(t));
      return r;
    }
    vars.push_back(to_variant(*v));
  }
  for (size_t k = 0; k < vars.size(); ++k)
    ptrs.push_back(m.args[k].type == ZX_NIL ? static_cast<const void*>(&vars[k]) : &vars[k].u);
  zx_variant ret;
  std::memset(&ret, 0, sizeof ret);
  uint32_t rt = m.has_return ? m.return_info.type : uint32_t{ZX_NIL};
  ret.type = rt;
  m.ptrcall(m.userdata, obj->instance, ptrs.data(), rt == ZX_NIL ? static_cast<void*>(&ret) : &ret.u);
  if (m.has_return && !(is_refcounted_kind(rt) && ret.u.obj == nullptr)) r.value = take_variant(ret);
  for (zx_variant& var : vars) release_variant(var);
  return r;
}

bool Engine::ptrcall(zx_object o, std::string_view method, const void* const* args, void* ret) {
  Object* obj = find(o);
  const MethodRecord* m = obj != nullptr ? find_method(obj->ext_class, method) : nullptr;
  if (m == nullptr || m->ptrcall == nullptr) return false;
  MethodRecord copy = *m;
  copy.ptrcall(copy.userdata, obj->instance, args, ret);
  return true;
}

namespace {

const PropertyRecord* find_property(const Engine& e, std::string_view class_name, std::string_view property) {
  const ClassRecord* c = e.find_class(class_name);
  for (int depth = 0; depth < 64 && c != nullptr; ++depth) {
    for (const PropertyRecord& p : c->properties)
      if (p.name == property) return &p;
    c = e.find_class(c->parent);
  }
  return nullptr;
}

}  // namespace

CallResult Engine::get(zx_object o, std::string_view property) {
  const PropertyRecord* p = find_property(*this, class_of(o), property);
  if (p == nullptr || p->getter.empty()) {
    CallResult r;
    refuse(r, ZX_CALL_ERROR_INVALID_METHOD, 0, 0, "no readable property " + std::string(property));
    return r;
  }
  std::string getter = p->getter;
  return call(o, getter, {});
}

CallResult Engine::set(zx_object o, std::string_view property, const Value& value) {
  const PropertyRecord* p = find_property(*this, class_of(o), property);
  if (p == nullptr || p->setter.empty()) {
    CallResult r;
    refuse(r, ZX_CALL_ERROR_INVALID_METHOD, 0, 0, "no writable property " + std::string(property));
    return r;
  }
  std::string setter = p->setter;
  return call(o, setter, {value});
}

bool Engine::call_virtual(zx_object o, const char* name, uint32_t hash, const void* const* args, void* ret) {
  Object* obj = find(o);
  if (obj == nullptr || obj->instance == nullptr) return false;
  zx_virtual_fn fn = get_virtual(obj->ext_class, name, hash);
  if (fn == nullptr) return false;
  fn(obj->instance, args, ret);
  return true;
}

bool Engine::ready(zx_object o) { return call_virtual(o, "_ready", k_hash_ready, nullptr, nullptr); }

bool Engine::physics_process(zx_object o, double delta) {
  const void* args[] = {&delta};
  return call_virtual(o, "_physics_process", k_hash_process, args, nullptr);
}

bool Engine::process(zx_object o, double delta) {
  const void* args[] = {&delta};
  return call_virtual(o, "_process", k_hash_process, args, nullptr);
}

// ---- engine classes ----

zx_object Engine::singleton(std::string_view name) const {
  if (name == "OS") return os_.get();
  if (name == "Engine") return engine_singleton_.get();
  return nullptr;
}

const MultiMeshState* Engine::multimesh(zx_object o) const {
  Object* obj = find(o);
  return obj != nullptr && obj->engine_class == "MultiMesh" ? &obj->mm : nullptr;
}

std::array<float, 2> Engine::plane_mesh_size(zx_object o) const {
  Object* obj = find(o);
  return obj != nullptr ? obj->plane_size : std::array<float, 2>{0.0f, 0.0f};
}

zx_object Engine::node_multimesh(zx_object o) const {
  Object* obj = find(o);
  return obj != nullptr ? obj->node_mm : nullptr;
}

uint64_t Engine::redraws(zx_object o) const {
  Object* obj = find(o);
  return obj != nullptr ? obj->redraws : 0;
}

CallResult Engine::engine_call(zx_object o, std::string_view method, const std::vector<Value>& args) {
  ++object_counts_[{o, std::string(method)}];
  Object* obj = find(o);
  CallResult r;
  if (obj == nullptr) {
    r.error = {ZX_CALL_ERROR_INSTANCE_IS_NULL, 0, 0};
    print_error("engine call " + std::string(method) + " on no object", "object_call", __FILE__, __LINE__);
    return r;
  }
  return object_method(obj, method, args);
}

CallResult Engine::object_method(Object* obj, std::string_view method, const std::vector<Value>& args) {
  CallResult r;
  const std::string where = obj->engine_class + "." + std::string(method);
  auto error = [&](const std::string& why) { print_error(where + ": " + why, "object_call", __FILE__, __LINE__); };
  // Checks the argument list against the parameter types and converts it; false refuses the call.
  std::vector<Value> a;
  auto want = [&](std::initializer_list<uint32_t> types) {
    if (args.size() != types.size()) {
      r.error = {args.size() > types.size() ? ZX_CALL_ERROR_TOO_MANY_ARGUMENTS : ZX_CALL_ERROR_TOO_FEW_ARGUMENTS, 0,
                 static_cast<int32_t>(types.size())};
      error("expected " + std::to_string(types.size()) + " argument(s), got " + std::to_string(args.size()));
      return false;
    }
    size_t k = 0;
    for (uint32_t t : types) {
      std::optional<Value> v = convert(args[k], t);
      if (!v || (t == ZX_OBJECT && v->object != nullptr && find(v->object) == nullptr)) {
        r.error = {ZX_CALL_ERROR_INVALID_ARGUMENT, static_cast<int32_t>(k), static_cast<int32_t>(t)};
        error("argument " + std::to_string(k) + " should be " + type_name(t) + ", got " + type_name(args[k].type));
        return false;
      }
      a.push_back(*v);
      ++k;
    }
    return true;
  };
  // Replaces a held reference with a new one (or none).
  auto hold = [&](zx_object& slot, zx_object next) {
    if (next != nullptr) add_reference(find(next));
    zx_object old = slot;
    slot = next;
    if (Object* h = find(old)) drop_reference(h);
  };
  const std::string& cls = obj->engine_class;
  MultiMeshState& mm = obj->mm;
  auto format_locked = [&] {
    if (mm.instance_count == 0) return false;
    error("the format cannot change while the instance count is " + std::to_string(mm.instance_count));
    return true;
  };

  if (derives_from(cls, "MultiMeshInstance2D")) {
    if (method == "set_multimesh") {
      if (!want({ZX_OBJECT})) return r;
      if (a[0].object != nullptr && !derives_from(find(a[0].object)->engine_class, "MultiMesh"))
        error("not a MultiMesh");
      else
        hold(obj->node_mm, a[0].object);
      return r;
    }
    if (method == "get_multimesh") {
      if (want({})) r.value = Value::object_ref(obj->node_mm);
      return r;
    }
    if (method == "queue_redraw") {
      if (want({})) ++obj->redraws;
      return r;
    }
  } else if (cls == "MultiMesh") {
    if (method == "set_transform_format") {
      if (!want({ZX_INT}) || format_locked()) return r;
      if (a[0].i != 0 && a[0].i != 1)
        error("unknown transform format " + std::to_string(a[0].i));
      else
        mm.transform_format = a[0].i;
      return r;
    }
    if (method == "set_use_colors" || method == "set_use_custom_data") {
      if (!want({ZX_BOOL}) || format_locked()) return r;
      (method == "set_use_colors" ? mm.use_colors : mm.use_custom_data) = a[0].b;
      return r;
    }
    if (method == "set_mesh") {
      if (!want({ZX_OBJECT})) return r;
      if (a[0].object != nullptr && !derives_from(find(a[0].object)->engine_class, "Mesh"))
        error("not a Mesh");
      else
        hold(mm.mesh, a[0].object);
      return r;
    }
    if (method == "set_instance_count") {
      if (!want({ZX_INT})) return r;
      if (a[0].i < 0 || a[0].i > (int64_t{1} << 24)) {
        error("instance count " + std::to_string(a[0].i) + " out of range");
        return r;
      }
      mm.instance_count = a[0].i;
      mm.buffer.assign(static_cast<size_t>(mm.instance_count * mm.stride()), 0.0f);
      return r;
    }
    if (method == "get_instance_count") {
      if (want({})) r.value = Value::integer(mm.instance_count);
      return r;
    }
    if (method == "set_custom_aabb") {
      if (want({ZX_AABB})) mm.custom_aabb = a[0].v;
      return r;
    }
    if (method == "set_buffer") {
      if (!want({ZX_PACKED_FLOAT32_ARRAY})) return r;
      auto expected = static_cast<size_t>(mm.instance_count * mm.stride());
      if (a[0].f32.size() != expected) {
        error("buffer of " + std::to_string(a[0].f32.size()) + " floats for " + std::to_string(mm.instance_count) +
              " instances of " + std::to_string(mm.stride()) + " floats");
        return r;
      }
      mm.buffer = a[0].f32;
      ++mm.buffer_sets;
      return r;
    }
    if (method == "get_buffer") {
      if (want({})) r.value = Value::packed_float32(mm.buffer);
      return r;
    }
  } else if (cls == "PlaneMesh") {
    if (method == "set_size") {
      if (want({ZX_VECTOR2})) obj->plane_size = {a[0].v[0], a[0].v[1]};
      return r;
    }
    if (method == "get_size") {
      if (want({})) r.value = Value::vector2(obj->plane_size[0], obj->plane_size[1]);
      return r;
    }
  } else if (cls == "OS") {
    if (method == "get_user_data_dir") {
      if (want({})) r.value = Value::string(user_data_dir_);
      return r;
    }
    if (method == "crash") {
      if (!want({ZX_STRING})) return r;
      print_error(a[0].s, "OS::crash", __FILE__, __LINE__);
      std::fflush(stderr);
      std::abort();
    }
  } else if (cls == "Engine") {
    if (method == "get_physics_interpolation_fraction") {
      if (want({})) r.value = Value::real(fraction_);
      return r;
    }
  }
  r.error = {ZX_CALL_ERROR_INVALID_METHOD, 0, 0};
  error("no such method");
  return r;
}

// ---- counting and errors ----

void Engine::count(const char* service) {
  ++total_calls_;
  ++service_counts_[service];
  if (std::this_thread::get_id() != main_thread_) {
    ++off_thread_calls_;
    std::fprintf(stderr, "stand-in engine: %s called off the main thread\n", service);
  }
}

uint64_t Engine::service_calls(std::string_view service) const {
  auto it = service_counts_.find(service);
  return it == service_counts_.end() ? 0 : it->second;
}

uint64_t Engine::object_calls(zx_object o, std::string_view method) const {
  auto it = object_counts_.find(std::pair<const void*, std::string>(o, std::string(method)));
  return it == object_counts_.end() ? 0 : it->second;
}

void Engine::reset_counts() {
  total_calls_ = 0;
  off_thread_calls_ = 0;
  service_counts_.clear();
  object_counts_.clear();
}

std::vector<ErrorLine> Engine::take_errors() {
  std::vector<ErrorLine> out;
  out.swap(errors_);
  return out;
}

void Engine::print_error(std::string message, std::string function, std::string file, int32_t line) {
  std::fprintf(stderr, "ERROR: %s\n   at: %s (%s:%d)\n", message.c_str(), function.c_str(), file.c_str(),
               static_cast<int>(line));
  errors_.push_back({std::move(message), std::move(function), std::move(file), line});
}

}  // namespace standin
