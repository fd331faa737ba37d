// The stand-in engine: loads an extension library through its descriptor the way the engine does, offers it
// the engine's extension interface (the functions declared in binding/extension_interface.h, under their
// interface names, through the lookup handed to the entry), keeps what the library registers, creates and
// frees its objects, calls into it, and answers the engine methods and builtin-value functions the library
// uses with the engine's rules.
//
// Test support only; it is never linked into the extension.
//
// Typical use:
//   standin::Engine engine;
//   ASSERT_TRUE(engine.start(descriptor_path)) << engine.load_error();   // levels 0, 1, 2
//   standin::ObjectPtr h = engine.create("Horde");
//   auto r = engine.call(h, "get_mob_count", {});                         // r.ok(), r.value.i
//   engine.ready(h); engine.physics_process(h, 1.0 / 30); engine.process(h, 1.0 / 30);
//   engine.destroy(h);                                                    // release() for RefCounted
//   engine.unload();                                                      // levels 2, 1, 0, dlclose
//
// Conventions the stand-in keeps:
// - `classdb_construct_object2` gives an object no reference: a RefCounted one starts at count 0 until its
//   holder calls `RefCounted.init_ref`; when `unreference` answers true the holder calls `object_destroy`.
//   `create` hands the test one reference to a RefCounted object (taken by the stand-in).
// - An Object inside a Variant carries no reference.
// - One Engine exists at a time (the interface functions are plain C functions); its main thread is the one
//   that constructed it and loaded the library.
#pragma once

#include "binding/extension_interface.h"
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

using EntryFn = GDExtensionInitializationFunction;

inline constexpr int32_t LEVEL_CORE = 0;
inline constexpr int32_t LEVEL_SERVERS = 1;
inline constexpr int32_t LEVEL_SCENE = 2;
inline constexpr int32_t LEVEL_EDITOR = 3;

inline constexpr int32_t CALL_OK = 0;
inline constexpr int32_t CALL_ERROR_INVALID_METHOD = 1;
inline constexpr int32_t CALL_ERROR_INVALID_ARGUMENT = 2;
inline constexpr int32_t CALL_ERROR_TOO_MANY_ARGUMENTS = 3;
inline constexpr int32_t CALL_ERROR_TOO_FEW_ARGUMENTS = 4;
inline constexpr int32_t CALL_ERROR_INSTANCE_IS_NULL = 5;
inline constexpr int32_t CALL_ERROR_METHOD_NOT_CONST = 6;
inline constexpr int32_t CALL_ERROR_GUARD = 1337;  // the binding layer's code for a call its guard failed

inline constexpr uint32_t META_NONE = 0;
inline constexpr uint32_t META_INT32 = 3;
inline constexpr uint32_t META_INT64 = 4;
inline constexpr uint32_t META_FLOAT = 9;
inline constexpr uint32_t META_DOUBLE = 10;

inline constexpr uint32_t METHOD_FLAG_STATIC = 32;
inline constexpr uint32_t USAGE_DEFAULT = 6;

// The engine's signature hashes of the three virtual methods it calls.
inline constexpr uint32_t k_hash_ready = 0xbfdd6d64u;
inline constexpr uint32_t k_hash_process = 0x1647d661u;  // `_process` and `_physics_process`

// The engine version the stand-in plays; a descriptor asking for a newer one is refused.
inline constexpr int k_version_major = 4;
inline constexpr int k_version_minor = 4;

struct ErrorLine {
  std::string message;
  std::string function;
  std::string file;
  int32_t line = 0;
  bool warning = false;  // from print_warning
};

struct Descriptor {
  std::string entry_symbol;
  std::string compatibility_minimum;
  std::string library;  // the first [libraries] path whose tags all match, resolved against the folder
};

// The feature tags of the running build a [libraries] key is matched against.
inline constexpr const char* k_features[] = {"linux", "x86_64", "debug"};

// Parses the text of an extension descriptor; `dir` is the folder relative paths are taken from.
// Returns false with the reason in `why`.
bool parse_descriptor(std::string_view text, const std::string& dir, Descriptor& out, std::string& why);
bool read_descriptor(const std::string& path, Descriptor& out, std::string& why);

// A copied property info (of a method's result or argument, or of a property).
struct ArgRecord {
  uint32_t type = TYPE_NIL;
  uint32_t meta = META_NONE;
  std::string name;
  std::string class_name;
  uint32_t hint = 0;
  std::string hint_string;
  uint32_t usage = 0;
};

struct MethodRecord {
  std::string name;
  void* userdata = nullptr;
  GDExtensionClassMethodCall call = nullptr;
  GDExtensionClassMethodPtrCall ptrcall = nullptr;
  uint32_t flags = 0;
  bool has_return = false;
  ArgRecord return_info;
  std::vector<ArgRecord> args;
  uint32_t default_count = 0;
};

struct PropertyRecord {
  uint32_t type = TYPE_NIL;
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
  GDExtensionClassCreationInfo4 info{};
  int32_t level = -1;  // the initialisation level running when the class was registered (-1: none)
  std::vector<MethodRecord> methods;        // registration order
  std::vector<PropertyRecord> properties;   // registration order
  std::vector<ConstantRecord> constants;    // registration order
  // The virtual lookups asked so far, with their answers (the engine asks once per name and hash).
  struct VirtualAnswer {
    std::string name;
    uint32_t hash;
    GDExtensionClassCallVirtual fn;
  };
  mutable std::vector<VirtualAnswer> virtual_answers;
};

// The interface's call-error record.
struct CallError {
  int32_t error = CALL_OK;
  int32_t argument = 0;
  int32_t expected = 0;
};

struct CallResult {
  Value value;
  CallError error{};
  bool ok() const { return error.error == CALL_OK; }
};

// What a MultiMesh holds. Transform formats: 0 two-dimensional (8 floats), 1 three-dimensional (12).
struct MultiMeshState {
  int64_t transform_format = 0;
  bool use_colors = false;
  bool use_custom_data = false;
  ObjectPtr mesh = nullptr;  // holds a reference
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
  bool load_linked(EntryFn entry);
  bool start_linked(EntryFn entry);
  // Initialises one level (calls the library's initialise callback with it).
  void initialize(int32_t level);
  // De-initialises one level.
  void deinitialize(int32_t level);
  // The engine starting a project with the library: load, then levels 0 and 1, then the engine registers its
  // singletons and scene classes, then level 2 and, with `editor`, 3.
  bool start(const std::string& descriptor_path, bool editor = false);
  // The library added to an editor that is already running (everything the engine has exists): load, then
  // every level from the library's minimum up to the editor's.
  bool start_in_running_editor(const std::string& descriptor_path);
  // How far the engine has brought itself up: -1 before the core level, else the highest level it has
  // initialised and not yet gone below. Unloading de-initialises every level from here down to core.
  int32_t engine_level() const { return engine_level_; }
  // Whether the engine's singletons and every class after the first core ones exist yet. With no library
  // loaded the stand-in is an engine that is up.
  bool scene_classes_up() const { return library_ == nullptr || engine_level_ >= LEVEL_SCENE; }
  // Frees every object still holding an extension instance (each printed as an error), de-initialises every
  // level from the engine's current one down to core (each once, initialised for the library or not) and
  // closes the library. Nothing when not loaded.
  void unload();
  bool loaded() const { return library_ != nullptr; }
  const std::string& load_error() const { return load_error_; }
  const GDExtensionInitialization& initialization() const { return init_; }
  const std::vector<int32_t>& initialized_levels() const { return levels_; }
  // Every initialise (`up`) and de-initialise call the library got, in order, since it was loaded.
  struct LevelCall {
    bool up;
    int32_t level;
    bool operator==(const LevelCall&) const = default;
  };
  const std::vector<LevelCall>& level_calls() const { return level_calls_; }
  std::thread::id main_thread() const { return main_thread_; }
  static Engine* current();
  // The lookup handed to the entry: the interface function of that name, null for any other name.
  static GDExtensionInterfaceFunctionPtr get_proc(const char* name);

  // ---- class database ----
  // Registered extension classes and the engine classes in the database so far.
  bool class_exists(std::string_view name) const;
  // Whether the engine class (an index of the stand-in's table) is in the database yet.
  bool engine_class_up(int engine_class) const;
  // Whether `name` is `base` or derives from it (extension and engine classes).
  bool derives_from(std::string_view name, std::string_view base) const;
  const ClassRecord* find_class(std::string_view name) const;
  std::vector<std::string> class_names() const;  // extension classes, registration order
  // The method of the class or of an extension class it derives from.
  const MethodRecord* find_method(std::string_view class_name, std::string_view method) const;
  // Asks the class (then its extension bases) for a virtual method by name and signature hash; null when
  // it does not answer. The answer is kept, as the engine keeps it.
  GDExtensionClassCallVirtual get_virtual(std::string_view class_name, const char* name, uint32_t hash) const;
  // Makes `classdb_get_method_bind` answer null for this one method (so a test sees the library report it).
  void refuse_method_bind(std::string class_name, std::string method);
  // Makes `global_get_singleton` answer null (with its error line) for this singleton.
  void refuse_singleton(std::string name) { refused_singleton_ = std::move(name); }
  // Makes the lookup answer null for this interface function too, as an engine that lacks it would.
  void refuse_function(std::string name) { refused_functions_.push_back(std::move(name)); }
  // Makes `variant_get_ptr_builtin_method` answer null (with its error line) for this method of a builtin
  // type, named as "String" and "length".
  void refuse_builtin_method(std::string type, std::string method) {
    refused_builtins_.emplace_back(std::move(type), std::move(method));
  }
  // Makes `variant_can_convert` answer false for this pair of types too (an engine with stricter rules).
  void refuse_conversion(uint32_t from, uint32_t to) { refused_conversions_.emplace_back(from, to); }
  bool conversion_refused(uint32_t from, uint32_t to) const;
  // Every name the library asked the lookup for, in order.
  const std::vector<std::string>& asked_functions() const { return asked_functions_; }

  // ---- objects ----
  // An instance of an extension class (through its create callback) or an object of an engine class.
  // Null, with an error printed, when it cannot be made. A reference-counted object comes with one
  // reference held by the caller.
  ObjectPtr create(const std::string& class_name);
  void reference(ObjectPtr o);
  void release(ObjectPtr o);  // the last reference frees the object
  void destroy(ObjectPtr o);  // frees an object that is not reference-counted
  bool alive(ObjectPtr o) const;
  size_t live_objects() const;  // singletons not counted
  std::string class_of(ObjectPtr o) const;  // extension class when it has an instance, else engine class
  void* instance_of(ObjectPtr o) const;
  int64_t reference_count(ObjectPtr o) const;  // 0 for an object that is not reference-counted
  // Whether the object got the post-initialise notification (0).
  bool postinitialized(ObjectPtr o) const;

  // ---- calls into the library ----
  // Checked call by name with Variants; a method of the engine base class answers when the extension
  // class has none of that name.
  CallResult call(ObjectPtr o, std::string_view method, const std::vector<Value>& args);
  // A call of a method of the class without an instance (null instance).
  CallResult call_static(std::string_view class_name, std::string_view method, const std::vector<Value>& args);
  // Direct call: each argument converted to its registered type and passed raw, the result read raw. A
  // refused argument or an unknown method is refused by the stand-in before the library is called.
  CallResult call_direct(ObjectPtr o, std::string_view method, const std::vector<Value>& args);
  // Direct call with the caller's raw values (`ret` a constructed value of the result type).
  bool ptrcall(ObjectPtr o, std::string_view method, const void* const* args, void* ret);
  // Property access through the registered getter or setter.
  CallResult get(ObjectPtr o, std::string_view property);
  CallResult set(ObjectPtr o, std::string_view property, const Value& value);
  // Virtual calls the engine makes; false when the class does not answer the name and hash.
  bool ready(ObjectPtr o);
  bool physics_process(ObjectPtr o, double delta);
  bool process(ObjectPtr o, double delta);
  bool call_virtual(ObjectPtr o, const char* name, uint32_t hash, const void* const* args, void* ret);

  // ---- engine classes and singletons ----
  // The engine's own method of an engine object by name, with Values (the method binds the library
  // reaches through `object_method_bind_ptrcall`, argument types checked and converted).
  CallResult engine_call(ObjectPtr o, std::string_view method, const std::vector<Value>& args);
  // "OS", "Engine", "ClassDB" once the engine has registered them (from the scene level on); else null.
  ObjectPtr singleton(std::string_view name) const;
  const MultiMeshState* multimesh(ObjectPtr o) const;  // null when `o` is no MultiMesh
  std::array<float, 2> plane_mesh_size(ObjectPtr o) const;
  int64_t plane_mesh_orientation(ObjectPtr o) const;  // 0 FACE_X, 1 FACE_Y (the default), 2 FACE_Z
  ObjectPtr node_multimesh(ObjectPtr o) const;  // a MultiMeshInstance2D's multimesh
  uint64_t redraws(ObjectPtr o) const;          // queue_redraw calls on a node
  void set_user_data_dir(std::string dir) { user_data_dir_ = std::move(dir); }
  void set_interpolation_fraction(double f) { fraction_ = f; }

  // ---- counting ----
  // Every interface function the library calls and every engine method it calls through a bind (the
  // lookup itself, and the functions the interface hands out for builtin values, are not counted).
  uint64_t engine_calls() const { return total_calls_; }
  // Calls of one interface function by its interface name.
  uint64_t service_calls(std::string_view name) const;
  // Engine method calls on one object (through binds and `engine_call`), while it lives.
  uint64_t object_calls(ObjectPtr o, std::string_view method) const;
  uint64_t off_thread_calls() const { return off_thread_calls_; }
  void reset_counts();

  // ---- error output ----
  const std::vector<ErrorLine>& errors() const { return errors_; }
  std::vector<ErrorLine> take_errors();
  void clear_errors() { errors_.clear(); }
  // Appends to the captured list and writes the line to standard error.
  void print_error(std::string message, std::string function, std::string file, int32_t line,
                   bool warning = false);

  struct Object;     // an engine object
  struct Interface;  // the interface functions and method binds
  struct Bind;       // an engine method bind

 private:
  Object* find(ObjectPtr o) const;
  ClassRecord* find_class_mut(std::string_view name);
  Object* make_object(size_t engine_class);
  void free_object(Object* obj);
  void add_reference(Object* obj);
  void drop_reference(Object* obj);  // the last one frees
  bool unreference(Object* obj);     // true when the count reached 0; the object stays
  void count(size_t function);
  CallResult call_method(Object* obj, const MethodRecord& m, const std::vector<Value>& args);
  void refuse(CallResult& r, int32_t code, int32_t argument, int32_t expected, const std::string& why);
  void bind_call(Object* obj, const Bind& b, const void* const* args, void* ret);

  void* library_ = nullptr;
  bool linked_ = false;  // the extension is part of the program, not a loaded library
  std::string load_error_;
  GDExtensionInitialization init_{};
  std::vector<int32_t> levels_;
  std::vector<LevelCall> level_calls_;
  int32_t current_level_ = -1;
  int32_t engine_level_ = -1;
  std::thread::id main_thread_;
  std::vector<std::unique_ptr<ClassRecord>> classes_;
  std::map<const void*, std::unique_ptr<Object>> objects_;
  std::unique_ptr<Object> os_;
  std::unique_ptr<Object> engine_singleton_;
  std::unique_ptr<Object> classdb_;
  std::vector<std::pair<std::string, std::string>> refused_binds_;
  std::vector<std::string> refused_functions_;
  std::string refused_singleton_;
  std::vector<std::pair<uint32_t, uint32_t>> refused_conversions_;
  std::vector<std::pair<std::string, std::string>> refused_builtins_;
  std::vector<std::string> asked_functions_;
  std::string user_data_dir_;
  double fraction_ = 1.0;
  uint64_t total_calls_ = 0;
  uint64_t off_thread_calls_ = 0;
  std::vector<uint64_t> function_counts_;  // by interface function
  std::vector<ErrorLine> errors_;
};

}  // namespace standin
