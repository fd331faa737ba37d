// The stand-in engine: loads an extension library through its descriptor the way the engine does, keeps
// what the library registers, creates and frees its objects, calls into it, and answers the engine
// services the library calls back (the names at the end of binding/zx_interface.h) with the engine's rules.
//
// Test support only; it is never linked into the extension.
//
// Typical use:
//   standin::Engine engine;
//   ASSERT_TRUE(engine.start(descriptor_path)) << engine.load_error();   // levels 0, 1, 2
//   zx_object h = engine.create("Horde");
//   auto r = engine.call(h, "get_mob_count", {});                         // r.ok(), r.value.i
//   engine.ready(h); engine.physics_process(h, 1.0 / 30); engine.process(h, 1.0 / 30);
//   engine.destroy(h);                                                    // release() for RefCounted
//   engine.unload();                                                      // levels 2, 1, 0, dlclose
//
// Conventions of the boundary as the stand-in keeps them:
// - `object_construct` returns an object holding one reference, owned by the caller; for a reference-
//   counted class that is the first count (`object_unreference` frees it), for any other class
//   `object_destroy` frees it. `create` hands the reference its `create_instance` returned to the test.
// - An Object inside a variant carries no reference.
// - One Engine exists at a time (the services are plain C functions); its main thread is the one that
//   constructed it and loaded the library.
#pragma once

#include "standin/value.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace standin {

// The engine's signature hashes of the three virtual methods it calls.
inline constexpr uint32_t k_hash_ready = 0xbfdd6d64u;
inline constexpr uint32_t k_hash_process = 0x1647d661u;  // `_process` and `_physics_process`

struct ErrorLine {
  std::string message;
  std::string function;
  std::string file;
  int32_t line = 0;
};

struct Descriptor {
  std::string entry_symbol;
  std::string compatibility_minimum;
  std::string library;  // the linux.x86_64 path, resolved against the descriptor's folder
};

// Parses the text of an extension descriptor; `dir` is the folder relative paths are taken from.
// Returns false with the reason in `why`.
bool parse_descriptor(std::string_view text, const std::string& dir, Descriptor& out, std::string& why);
bool read_descriptor(const std::string& path, Descriptor& out, std::string& why);

struct ArgRecord {
  uint32_t type = ZX_NIL;
  uint32_t meta = ZX_META_NONE;
  std::string name;
};

struct MethodRecord {
  std::string name;
  void* userdata = nullptr;
  zx_method_call_fn call = nullptr;
  zx_method_ptrcall_fn ptrcall = nullptr;
  uint32_t flags = 0;
  bool has_return = false;
  ArgRecord return_info;
  std::vector<ArgRecord> args;
  uint32_t default_count = 0;
};

struct PropertyRecord {
  uint32_t type = ZX_NIL;
  std::string name;
  std::string class_name;
  uint32_t hint = 0;
  std::string hint_string;
  uint32_t usage = 0;
  std::string setter;
  std::string getter;
};

struct ConstantRecord {
  std::string enum_name;
  std::string name;
  int64_t value = 0;
  bool is_bitfield = false;
};

struct ClassRecord {
  std::string name;
  std::string parent;
  zx_class_info info{};
  int32_t level = -1;  // the initialisation level running when the class was registered (-1: none)
  std::vector<MethodRecord> methods;        // registration order
  std::vector<PropertyRecord> properties;   // registration order
  std::vector<ConstantRecord> constants;    // registration order
};

struct CallResult {
  Value value;
  zx_call_error error{};
  bool ok() const { return error.error == ZX_CALL_OK; }
};

// What a MultiMesh holds. Transform formats: 0 two-dimensional (8 floats), 1 three-dimensional (12).
struct MultiMeshState {
  int64_t transform_format = 0;
  bool use_colors = false;
  bool use_custom_data = false;
  zx_object mesh = nullptr;  // holds a reference
  int64_t instance_count = 0;
  std::array<float, 6> custom_aabb{};
  std::vector<float> buffer;
  uint64_t buffer_sets = 0;  // accepted set_buffer calls
  int64_t stride() const;    // floats per instance
};

class Engine {
 public:
  Engine();
  ~Engine();  // unloads
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // ---- loading ----
  // Reads the descriptor, opens the library, calls its entry. No level is initialised yet.
  bool load(const std::string& descriptor_path);
  // The same for an extension linked into the test program: its entry is called directly (no descriptor,
  // no dlopen), so a test can reach the instances' own state through `instance_of`.
  bool load_linked(zx_entry_fn entry);
  bool start_linked(zx_entry_fn entry);
  // Initialises one level (calls the library's initialise callback with it).
  void initialize(int32_t level);
  // De-initialises one level.
  void deinitialize(int32_t level);
  // load, then levels 0, 1, 2 and, with `editor`, 3.
  bool start(const std::string& descriptor_path, bool editor = false);
  // Frees every object still holding an extension instance (each printed as an error), de-initialises the
  // initialised levels in reverse and closes the library. Nothing when not loaded.
  void unload();
  bool loaded() const { return library_ != nullptr; }
  const std::string& load_error() const { return load_error_; }
  const zx_initialization& initialization() const { return init_; }
  const std::vector<int32_t>& initialized_levels() const { return levels_; }
  std::thread::id main_thread() const { return main_thread_; }
  static Engine* current();
  // The lookup handed to the entry; null for an unknown name.
  static zx_proc get_proc(const char* name);

  // ---- class database ----
  // Registered extension classes and the engine classes the stand-in knows.
  bool class_exists(std::string_view name) const;
  bool is_engine_class(std::string_view name) const;
  // Whether `name` is `base` or derives from it (extension and engine classes).
  bool derives_from(std::string_view name, std::string_view base) const;
  const ClassRecord* find_class(std::string_view name) const;
  std::vector<std::string> class_names() const;  // extension classes, registration order
  // The method of the class or of an extension class it derives from.
  const MethodRecord* find_method(std::string_view class_name, std::string_view method) const;
  // Asks the class for a virtual method by name and signature hash; null when it does not answer.
  zx_virtual_fn get_virtual(std::string_view class_name, const char* name, uint32_t hash) const;

  // ---- objects ----
  // An instance of an extension class (through its create callback) or an object of an engine class.
  // Null, with an error printed, when it cannot be made. A reference-counted object comes with one
  // reference held by the caller.
  zx_object create(const std::string& class_name);
  void reference(zx_object o);
  void release(zx_object o);  // the last reference frees the object
  void destroy(zx_object o);  // frees an object that is not reference-counted
  bool alive(zx_object o) const;
  size_t live_objects() const;  // singletons not counted
  std::string class_of(zx_object o) const;  // extension class when it has an instance, else engine class
  void* instance_of(zx_object o) const;
  int64_t reference_count(zx_object o) const;  // 0 for an object that is not reference-counted

  // ---- calls into the library ----
  // Checked call by name with variants; a method of the engine base class answers when the extension
  // class has none of that name.
  CallResult call(zx_object o, std::string_view method, const std::vector<Value>& args);
  // A call of a method of the class without an instance (null instance).
  CallResult call_static(std::string_view class_name, std::string_view method, const std::vector<Value>& args);
  // Direct call: each argument converted to its registered type and passed raw, the result read raw. A
  // refused argument or an unknown method is refused by the stand-in before the library is called.
  CallResult call_direct(zx_object o, std::string_view method, const std::vector<Value>& args);
  // Direct call with the caller's raw values.
  bool ptrcall(zx_object o, std::string_view method, const void* const* args, void* ret);
  // Property access through the registered getter or setter.
  CallResult get(zx_object o, std::string_view property);
  CallResult set(zx_object o, std::string_view property, const Value& value);
  // Virtual calls the engine makes; false when the class does not answer the name and hash.
  bool ready(zx_object o);
  bool physics_process(zx_object o, double delta);
  bool process(zx_object o, double delta);
  bool call_virtual(zx_object o, const char* name, uint32_t hash, const void* const* args, void* ret);

  // ---- engine classes and singletons ----
  // The engine's own method of an engine object by name, exactly what the library's `object_call` gets.
  CallResult engine_call(zx_object o, std::string_view method, const std::vector<Value>& args);
  zx_object singleton(std::string_view name) const;  // "OS", "Engine"; else null
  const MultiMeshState* multimesh(zx_object o) const;  // null when `o` is no MultiMesh
  std::array<float, 2> plane_mesh_size(zx_object o) const;
  zx_object node_multimesh(zx_object o) const;  // a MultiMeshInstance2D's multimesh
  uint64_t redraws(zx_object o) const;          // queue_redraw calls on a node
  void set_user_data_dir(std::string dir) { user_data_dir_ = std::move(dir); }
  void set_interpolation_fraction(double f) { fraction_ = f; }

  // ---- counting ----
  // Every service call of the library and every engine object call (the lookup itself is not counted).
  uint64_t engine_calls() const { return total_calls_; }
  uint64_t service_calls(std::string_view service) const;
  uint64_t object_calls(zx_object o, std::string_view method) const;
  uint64_t off_thread_calls() const { return off_thread_calls_; }
  void reset_counts();

  // ---- error output ----
  const std::vector<ErrorLine>& errors() const { return errors_; }
  std::vector<ErrorLine> take_errors();
  void clear_errors() { errors_.clear(); }
  // Appends to the captured list and writes the line to standard error.
  void print_error(std::string message, std::string function, std::string file, int32_t line);

  struct Object;  // an engine object
  struct Services;

 private:
  Object* find(zx_object o) const;
  Object* make_object(const std::string& engine_class);
  void free_object(Object* obj);
  void add_reference(Object* obj);
  void drop_reference(Object* obj);
  void count(const char* service);
  CallResult call_method(Object* obj, const MethodRecord& m, const std::vector<Value>& args);
  CallResult object_method(Object* obj, std::string_view method, const std::vector<Value>& args);
  void refuse(CallResult& r, int32_t code, int32_t argument, int32_t expected, const std::string& why);

  void* library_ = nullptr;
  bool linked_ = false;  // the extension is part of the program, not a loaded library
  std::string load_error_;
  zx_initialization init_{};
  std::vector<int32_t> levels_;
  int32_t current_level_ = -1;
  std::thread::id main_thread_;
  std::vector<ClassRecord> classes_;
  std::map<const void*, std::unique_ptr<Object>> objects_;
  std::unique_ptr<Object> os_;
  std::unique_ptr<Object> engine_singleton_;
  std::string user_data_dir_;
  double fraction_ = 1.0;
  uint64_t total_calls_ = 0;
  uint64_t off_thread_calls_ = 0;
  std::map<std::string, uint64_t, std::less<>> service_counts_;
  std::map<std::pair<const void*, std::string>, uint64_t, std::less<>> object_counts_;
  std::vector<ErrorLine> errors_;
};

}  // namespace standin
