/*
 * Plays the engine's side of an extension library inside one process. A descriptor file is parsed
 * into a library path and an entry symbol, the library is opened and its entry fills a table of
 * callbacks, which are then run level by level on the way up and down. What the library registers
 * lands in one list of class records, and calls, property access and virtuals walk that list by
 * parent name to find a function pointer. Objects are known by their own address in one map, so a
 * handle is looked up before it is used. A load must succeed before levels do anything, and unload
 * frees the library's instances while its code is still mapped.
 */
#include "standin/internal.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace standin {

namespace {

// The one running Engine: set by the constructor, cleared last by the destructor. Code that has no
// Engine at hand reaches it through here.
Engine* g_engine = nullptr;

// Strips the carriage return too, so lines of a CRLF file parse like others. The result is a view
// into the argument's text and lives no longer than it.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Whether every dot-joined tag of a [libraries] key is a feature of this build.
bool tags_match(std::string_view key) {
  // Takes one tag per round: for "a.b" it tests "a", cuts the key to "b", then finds no dot, so
  // substr yields the whole rest and that tag decides.
  while (true) {
    const size_t dot = key.find('.');
    const std::string_view tag = key.substr(0, dot);
    bool known = false;
    for (const char* f : k_features) known = known || tag == f;
    if (!known) return false;
    if (dot == std::string_view::npos) return true;
    key.remove_prefix(dot + 1);
  }
}

// "4.4" or "4.4.1" as numbers; false for anything else.
bool parse_version(std::string_view text, std::array<int, 3>& out) {
  // Parts that are not given stay 0, so "4.4" becomes {4, 4, 0}.
  out = {0, 0, 0};
  for (size_t k = 0; k < 3; ++k) {
    const size_t dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    // from_chars skips no blanks and reports overflow through ec; comparing p with the end of the
    // part turns away trailing text such as "4x".
    auto [p, ec] = std::from_chars(part.data(), part.data() + part.size(), out[k]);
    if (part.empty() || ec != std::errc() || p != part.data() + part.size()) return false;
    // The last part must be at least the second: "4" ends at k = 0 and fails, "4.4" ends at k = 1
    // and passes.
    if (dot == std::string_view::npos) return k >= 1;
    text.remove_prefix(dot + 1);
  }
  return false;
}

}  // namespace

namespace blocks {

void report(const std::string& message, const char* function) {
  // The file and line passed on are those of this function, so only `function` tells where the
  // misuse happened.
  if (g_engine != nullptr)
    g_engine->print_error(message, function, __FILE__, __LINE__);
  else
    std::fprintf(stderr, "ERROR: %s\n   at: %s\n", message.c_str(), function);
}

}  // namespace blocks

// Size of one instance's record: 8 for transform format 0, otherwise 12, plus 4 for each optional
// block. Format 1 with both colours and custom data gives 12 + 4 + 4 = 20.
int64_t MultiMeshState::stride() const {
  return (transform_format == 0 ? 8 : 12) + (use_colors ? 4 : 0) + (use_custom_data ? 4 : 0);
}

// ---- descriptor ----

bool parse_descriptor(std::string_view text, const std::string& dir, Descriptor& out, std::string& why) {
  // Starts from an empty descriptor so nothing of an earlier parse survives. On failure `out` may
  // be partly filled; `why` then holds the reason.
  out = Descriptor{};
  std::string section;
  size_t line_no = 0;
  bool has_minimum = false;
  while (!text.empty()) {
    // Without a final newline nl is npos, so the line is the whole rest and the next statement
    // empties the text to end the loop.
    size_t nl = text.find('\n');
    std::string_view line = trim(text.substr(0, nl));
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    ++line_no;
    // Comments are recognised at the start of a line only; a ';' after a value stays part of the
    // value.
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      // A lone "[" fails here, so the line has at least two characters when the brackets are cut
      // off below and size() - 2 cannot wrap.
      if (line.back() != ']') {
        why = "descriptor line " + std::to_string(line_no) + ": unterminated section";
        return false;
      }
      section = std::string(line.substr(1, line.size() - 2));
      continue;
    }
    // The split is at the first '=', so a value may contain more of them. A line without one is an
    // error in any section, including those whose keys are ignored.
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      why = "descriptor line " + std::to_string(line_no) + ": expected key = value";
      return false;
    }
    std::string_view key = trim(line.substr(0, eq));
    std::string_view value = trim(line.substr(eq + 1));
    // The size test keeps a single quote character from counting as both the opening and the
    // closing one.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // A repeated entry_symbol or compatibility_minimum overwrites the earlier one, while for the
    // library the first match with a non-empty value stays.
    if (section == "configuration" && key == "entry_symbol") out.entry_symbol = value;
    if (section == "configuration" && key == "compatibility_minimum") {
      out.compatibility_minimum = value;
      has_minimum = true;
    }
    // The first line, top to bottom, whose tags all match this build.
    if (section == "libraries" && out.library.empty() && tags_match(key)) out.library = value;
  }
  // Required keys are checked after the whole text is read, so sections may come in any order.
  if (out.entry_symbol.empty()) {
    why = "descriptor names no entry_symbol in [configuration]";
    return false;
  }
  std::array<int, 3> v{};
  if (!has_minimum) {
    why = "descriptor names no compatibility_minimum in [configuration]";
    return false;
  }
  if (!parse_version(out.compatibility_minimum, v)) {
    why = "compatibility_minimum \"" + out.compatibility_minimum + "\" is not a version";
    return false;
  }
  // Arrays compare element by element from the left, so the major number decides before the minor.
  // The engine counts as patch 0: a minimum with its own major and minor but patch 1 is refused.
  if (v > std::array<int, 3>{k_version_major, k_version_minor, 0}) {
    why = "the library needs engine " + out.compatibility_minimum + "; this engine is " +
          std::to_string(k_version_major) + "." + std::to_string(k_version_minor);
    return false;
  }
  if (out.library.empty()) {
    why = "descriptor names no library in [libraries] for linux.debug.x86_64";
    return false;
  }
  // An absolute path is kept; any other is joined to the descriptor's directory, "/a" and "b.so"
  // giving "/a/b.so". The result contains a slash in every case, which makes dlopen open that path
  // and not search the system's library directories.
  if (out.library.front() != '/') out.library = (dir.empty() ? std::string(".") : dir) + "/" + out.library;
  return true;
}

// Reads the whole file, works out its directory for relative library paths and leaves the rest to
// parse_descriptor.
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
  // A descriptor in the root directory leaves an empty string here, which parse_descriptor would
  // take for the current directory.
  if (dir.empty()) dir = "/";
  return parse_descriptor(ss.str(), dir, out, why);
}

// ---- the engine ----

Engine::Engine() {
  // A second instance would overwrite g_engine and leave the library talking to the wrong one, so
  // this ends the process.
  if (g_engine != nullptr) {
    std::fprintf(stderr, "stand-in engine: a second Engine while one exists\n");
    std::abort();
  }
  g_engine = this;
  main_thread_ = std::this_thread::get_id();
  function_counts_.assign(k_function_count, 0);
  // The singletons are owned by their own members and not entered in objects_. They therefore stay
  // out of live_objects() and the leak count at unload, and find, destroy and reset_counts have to
  // treat them separately.
  auto singleton_object = [](int cls) {
    auto obj = std::make_unique<Object>();
    obj->engine_class = cls;
    obj->mask = class_mask(cls);
    obj->postinitialized = true;
    return obj;
  };
  os_ = singleton_object(CLS_OS);
  engine_singleton_ = singleton_object(CLS_ENGINE);
  classdb_ = singleton_object(CLS_CLASSDB);
}

Engine::~Engine() {
  // Goes first because the library's callbacks run in it and may call back into the engine, which
  // needs the object map and g_engine intact.
  unload();
  objects_.clear();
  g_engine = nullptr;
}

Engine* Engine::current() { return g_engine; }

bool Engine::load(const std::string& descriptor_path) {
  load_error_.clear();
  // One library at a time: library_ being non-null is the mark of a loaded one, and the level and
  // unload functions do nothing without it.
  if (library_ != nullptr) {
    load_error_ = "a library is already loaded";
    return false;
  }
  Descriptor d;
  if (!read_descriptor(descriptor_path, d, load_error_)) return false;
  // No RTLD_DEEPBIND: the sanitizer runtimes must stay the ones the program resolves.
  void* handle = dlopen(d.library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // dlerror clears its message when read and may return null, so it is fetched once and tested.
    const char* why = dlerror();
    load_error_ = "cannot open " + d.library + ": " + (why != nullptr ? why : "");
    return false;
  }
  auto entry = reinterpret_cast<EntryFn>(dlsym(handle, d.entry_symbol.c_str()));
  if (entry == nullptr) {
    load_error_ = "no entry symbol " + d.entry_symbol + " in " + d.library;
    dlclose(handle);
    return false;
  }
  // The thread that loads becomes the main thread that count() compares with, even if the Engine
  // was constructed on another.
  main_thread_ = std::this_thread::get_id();
  library_ = handle;
  engine_level_ = -1;  // the engine starts with the library: its first core classes only
  level_calls_.clear();
  init_ = GDExtensionInitialization{};
  // The entry gets the lookup function for interface calls and fills init_. library_ is already
  // set while it runs, so each failure path below has to reset it before returning.
  if (entry(&Engine::get_proc, handle, &init_) == 0) {
    load_error_ = "the entry of " + d.library + " returned false";
    library_ = nullptr;
    dlclose(handle);
    return false;
  }
  // Checked once here because initialize and deinitialize call both pointers without a test.
  if (init_.initialize == nullptr || init_.deinitialize == nullptr) {
    load_error_ = "the entry of " + d.library + " left the initialise or deinitialise callback null";
    library_ = nullptr;
    dlclose(handle);
    return false;
  }
  return true;
}

// The counterpart of load for an entry function already in the program: no descriptor, no version
// check and no dlopen. linked_ records this so that unload does not pass the handle to dlclose.
bool Engine::load_linked(EntryFn entry) {
  load_error_.clear();
  if (library_ != nullptr) {
    load_error_ = "a library is already loaded";
    return false;
  }
  // Static so its address is non-null and stays valid as long as the library counts as loaded.
  static int linked_handle;  // stands for the library handle of a library linked into the program
  main_thread_ = std::this_thread::get_id();
  library_ = &linked_handle;
  linked_ = true;
  engine_level_ = -1;
  level_calls_.clear();
  init_ = GDExtensionInitialization{};
  // The order matters: the entry is tested before it is called, and the callbacks are read only
  // after it has had the chance to fill them.
  if (entry == nullptr || entry(&Engine::get_proc, library_, &init_) == 0 || init_.initialize == nullptr ||
      init_.deinitialize == nullptr) {
    load_error_ = "the linked entry failed";
    library_ = nullptr;
    linked_ = false;
    return false;
  }
  return true;
}

// Stops at the scene level; the editor level is not run for a linked library.
bool Engine::start_linked(EntryFn entry) {
  if (!load_linked(entry)) return false;
  for (int32_t level = LEVEL_CORE; level <= LEVEL_SCENE; ++level) initialize(level);
  return true;
}

void Engine::initialize(int32_t level) {
  // Without a library init_ holds no callbacks to call.
  if (library_ == nullptr) return;
  // The engine brings itself up to a level before it calls the extension there (an unknown level counts
  // as the highest).
  if (level >= LEVEL_CORE) engine_level_ = std::max(engine_level_, std::min(level, LEVEL_EDITOR));
  // Names the level only while the callback runs and is -1 outside it. levels_ gets the level
  // afterwards, so during the callback the level is not yet listed as done.
  current_level_ = level;
  level_calls_.push_back({true, level});
  init_.initialize(init_.userdata, static_cast<GDExtensionInitializationLevel>(level));
  current_level_ = -1;
  levels_.push_back(level);
}

void Engine::deinitialize(int32_t level) {
  if (library_ == nullptr) return;
  // Removes the most recent entry of this level, searching from the back. The callback below runs
  // whether or not one was found.
  for (size_t k = levels_.size(); k-- > 0;)
    if (levels_[k] == level) {
      levels_.erase(levels_.begin() + static_cast<std::ptrdiff_t>(k));
      break;
    }
  current_level_ = level;
  level_calls_.push_back({false, level});
  // The library is called while engine_level_ is still at its old height; only after that is it
  // lowered to one below this level, and it is never raised here.
  init_.deinitialize(init_.userdata, static_cast<GDExtensionInitializationLevel>(level));
  current_level_ = -1;
  // and then takes that layer down
  if (level >= LEVEL_CORE) engine_level_ = std::min(engine_level_, std::min(level, LEVEL_EDITOR) - 1);
}

// Brings the levels up in rising order, through the editor level when `editor` is set and through
// the scene level otherwise. When loading fails no level runs and load_error_ tells why.
bool Engine::start(const std::string& descriptor_path, bool editor) {
  if (!load(descriptor_path)) return false;
  for (int32_t level = LEVEL_CORE; level <= (editor ? LEVEL_EDITOR : LEVEL_SCENE); ++level) initialize(level);
  return true;
}

bool Engine::start_in_running_editor(const std::string& descriptor_path) {
  if (library_ != nullptr) {
    load_error_ = "a library is already loaded";
    return false;
  }
  if (!load(descriptor_path)) return false;
  // Raised before the first callback, and initialize never lowers it, so even a callback for a low
  // level sees an engine that is fully up.
  engine_level_ = LEVEL_EDITOR;
  // Levels below the library's own minimum are skipped: a minimum of LEVEL_SCENE leads to the
  // scene and editor calls only. The clamp keeps a value outside the known levels from stretching
  // or emptying the loop.
  const int32_t first = std::clamp(static_cast<int32_t>(init_.minimum_initialization_level), LEVEL_CORE, LEVEL_EDITOR);
  for (int32_t level = first; level <= LEVEL_EDITOR; ++level) initialize(level);
  return true;
}

void Engine::unload() {
  if (library_ == nullptr) return;
  // The keys are gathered first because free_object erases from objects_, which would break an
  // iteration over the map.
  std::vector<const void*> keys;
  for (const auto& [key, obj] : objects_)
    if (obj->instance != nullptr) keys.push_back(key);
  for (const void* key : keys) {
    // Looked up again since freeing an earlier object may have freed this one as well.
    Object* obj = find(const_cast<void*>(key));
    if (obj == nullptr) continue;
    print_error("an object of class " + obj->ext_class + " is still alive at unload", "Engine::unload", __FILE__,
                __LINE__);
    // Calls the library's free function, so it has to happen before the levels go down and long
    // before dlclose.
    free_object(obj);
  }
  // Takes the start value once, because each deinitialize lowers engine_level_. A library that was
  // loaded but never initialised has level -1 and gets no call.
  for (int32_t level = engine_level_; level >= LEVEL_CORE; --level) deinitialize(level);
  levels_.clear();
  engine_level_ = -1;
  for (const auto& c : classes_)
    print_error("class " + c->name + " is still registered at unload", "Engine::unload", __FILE__, __LINE__);
  // The records hold function pointers into the library, so they are dropped before it is closed.
  classes_.clear();
  size_t leaked = 0;
  // Objects handed out by create have by_library cleared and are not counted. The counted ones are
  // only reported; they stay in objects_.
  for (const auto& [key, obj] : objects_) leaked += obj->by_library ? 1 : 0;
  if (leaked != 0)
    print_error(std::to_string(leaked) + " engine object(s) the library made are still alive at unload",
                "Engine::unload", __FILE__, __LINE__);
  if (!linked_) dlclose(library_);
  library_ = nullptr;
  linked_ = false;
  init_ = GDExtensionInitialization{};
}

// ---- class database ----

bool Engine::engine_class_up(int engine_class) const {
  // An unknown name arrives as -1, so the range is tested before the table is indexed. Core
  // classes are up from the start, the others wait for the scene classes.
  return engine_class >= 0 && engine_class < CLS_COUNT && (k_engine_classes[engine_class].core || scene_classes_up());
}

bool Engine::class_exists(std::string_view name) const {
  return engine_class_up(engine_class_index(name)) || find_class(name) != nullptr;
}

// The list owns its records through pointers, so a result stays valid while other classes are
// added and ends when its own class is removed.
const ClassRecord* Engine::find_class(std::string_view name) const {
  for (const auto& c : classes_)
    if (c->name == name) return c.get();
  return nullptr;
}

ClassRecord* Engine::find_class_mut(std::string_view name) {
  for (const auto& c : classes_)
    if (c->name == name) return c.get();
  return nullptr;
}

std::vector<std::string> Engine::class_names() const {
  std::vector<std::string> out;
  for (const auto& c : classes_) out.push_back(c->name);
  return out;
}

// Climbs the library's classes by parent name until it meets an engine class, whose mask then
// answers for all its ancestors at once. A class counts as derived from itself. The limit of 64
// steps ends the walk if parent names form a circle.
bool Engine::derives_from(std::string_view name, std::string_view base) const {
  std::string n(name);
  for (int depth = 0; depth < 64 && !n.empty(); ++depth) {
    if (n == base) return true;
    if (const ClassRecord* c = find_class(n)) {
      n = c->parent;
    } else {
      const int e = engine_class_index(n);
      if (e < 0) return false;
      const int b = engine_class_index(base);
      // The shift binds tighter than &, so this reads bit b of the mask. A base that is no engine
      // class gives false, since an engine class cannot descend from a library class.
      return b >= 0 && (class_mask(e) >> b & 1u) != 0;
    }
  }
  return false;
}

// Searches from the class upwards, so the nearest definition wins, and stops at the first parent
// the library did not register. The result points into the class record; callers copy what they
// need before library code runs.
const MethodRecord* Engine::find_method(std::string_view class_name, std::string_view method) const {
  const ClassRecord* c = find_class(class_name);
  for (int depth = 0; depth < 64 && c != nullptr; ++depth) {
    for (const MethodRecord& m : c->methods)
      if (m.name == method) return &m;
    c = find_class(c->parent);
  }
  return nullptr;
}

// Asks the library for the function behind a virtual, the class itself first and then its parents
// until one answers. The outcome is stored on the asked class under name and hash, null included,
// so the library is not asked again for the same pair.
GDExtensionClassCallVirtual Engine::get_virtual(std::string_view class_name, const char* name, uint32_t hash) const {
  const ClassRecord* asked = find_class(class_name);
  if (asked == nullptr || name == nullptr) return nullptr;
  for (const ClassRecord::VirtualAnswer& a : asked->virtual_answers)
    if (a.hash == hash && a.name == name) return a.fn;
  GDExtensionClassCallVirtual fn = nullptr;
  // A StringName block is just this pointer, so &sn is what the callback expects. The reference
  // made here is given back after the walk.
  blocks::Text* sn = blocks::text_new(name);  // the name as a StringName block
  const ClassRecord* c = asked;
  for (int depth = 0; depth < 64 && c != nullptr && fn == nullptr; ++depth) {
    if (c->info.get_virtual_func != nullptr) fn = c->info.get_virtual_func(c->info.class_userdata, &sn, hash);
    c = find_class(c->parent);
  }
  blocks::text_unref(sn);
  asked->virtual_answers.push_back({name, hash, fn});
  return fn;
}

// Direction counts: refusing one type to another leaves the reverse conversion alone.
bool Engine::conversion_refused(uint32_t from, uint32_t to) const {
  for (const auto& [f, t] : refused_conversions_)
    if (f == from && t == to) return true;
  return false;
}

void Engine::refuse_method_bind(std::string class_name, std::string method) {
  refused_binds_.emplace_back(std::move(class_name), std::move(method));
}

// ---- objects ----

Engine::Object* Engine::find(ObjectPtr o) const {
  // The handle is compared and looked up but never read through, so a pointer to a freed object
  // gives null, unless a newer object got the same address.
  if (o == nullptr) return nullptr;
  if (o == os_.get()) return os_.get();
  if (o == engine_singleton_.get()) return engine_singleton_.get();
  if (o == classdb_.get()) return classdb_.get();
  auto it = objects_.find(o);
  return it == objects_.end() ? nullptr : it->second.get();
}

Engine::Object* Engine::make_object(size_t engine_class) {
  auto obj = std::make_unique<Object>();
  obj->engine_class = static_cast<int>(engine_class);
  obj->mask = class_mask(obj->engine_class);
  obj->refcounted = obj->is_a(CLS_REF_COUNTED);
  Object* raw = obj.get();
  // The object's own address is its key and also the handle given out.
  objects_[raw] = std::move(obj);
  return raw;
}

void Engine::free_object(Object* obj) {
  // The library's free function may lead back here for the same object; the flag turns that second
  // call into a no-op.
  if (obj->dying) return;
  obj->dying = true;
  // The object is still in the map during this call, so the library can go on using its handle.
  // Only then are the references it holds dropped, which can cascade: a node's last reference to
  // its multimesh frees that, which in turn drops its mesh.
  if (obj->instance != nullptr && obj->free_fn != nullptr) obj->free_fn(obj->class_userdata, obj->instance);
  for (ObjectPtr held : {obj->mm.mesh, obj->node_mm})
    if (Object* h = find(held)) drop_reference(h);
  objects_.erase(obj);
}

void Engine::add_reference(Object* obj) {
  ++obj->refs;
  if (obj->instance != nullptr && obj->reference_fn != nullptr) obj->reference_fn(obj->instance);
}

// Returns true when the last reference went, and leaves the freeing to the caller. At a count of
// zero it reports an error and changes nothing, so the count cannot go negative and the library is
// not notified.
bool Engine::unreference(Object* obj) {
  if (obj->refs <= 0) {
    print_error(std::string("unreference of a ") + obj->engine_class_name() + " that holds no reference",
                "RefCounted.unreference", __FILE__, __LINE__);
    return false;
  }
  --obj->refs;
  if (obj->instance != nullptr && obj->unreference_fn != nullptr) obj->unreference_fn(obj->instance);
  return obj->refs == 0;
}

void Engine::drop_reference(Object* obj) {
  // An object being freed may still be released by its own free function; that is ignored and not
  // reported as a missing reference.
  if (obj->dying) return;
  if (unreference(obj)) free_object(obj);
}

ObjectPtr Engine::create(const std::string& class_name) {
  if (const ClassRecord* c = find_class(class_name)) {
    // A copy, because create_instance_func runs library code that may change the class database
    // and with it the record `c` points to.
    const GDExtensionClassCreationInfo4 info = c->info;
    if (info.is_abstract || info.is_virtual || info.create_instance_func == nullptr) {
      print_error("class " + class_name + " cannot be instantiated", "Engine::create", __FILE__, __LINE__);
      return nullptr;
    }
    ObjectPtr o = info.create_instance_func(info.class_userdata, 1);
    Object* obj = find(o);
    if (obj == nullptr || obj->ext_class != class_name) {
      print_error("create_instance of " + class_name + " did not return an object tied to an instance",
                  "Engine::create", __FILE__, __LINE__);
      return obj != nullptr ? o : nullptr;
    }
    obj->by_library = false;  // the caller's now
    obj->awaiting_init_ref = false;
    if (obj->refcounted) add_reference(obj);  // the first reference, the caller's
    return o;
  }
  const int e = engine_class_index(class_name);
  // engine_class_up rejects -1 first, so the table is not indexed with it.
  if (!engine_class_up(e) || !k_engine_classes[e].constructible) {
    print_error("cannot create an object of class " + class_name, "Engine::create", __FILE__, __LINE__);
    return nullptr;
  }
  Object* obj = make_object(static_cast<size_t>(e));
  obj->postinitialized = true;
  if (obj->refcounted) add_reference(obj);
  return obj;
}

void Engine::reference(ObjectPtr o) {
  Object* obj = find(o);
  if (obj == nullptr || !obj->refcounted)
    return print_error("reference of an object that is not reference-counted", "Engine::reference", __FILE__,
                       __LINE__);
  add_reference(obj);
}

// May free the object when the caller held the last reference; the handle must not be used after
// that without asking alive().
void Engine::release(ObjectPtr o) {
  Object* obj = find(o);
  if (obj == nullptr || !obj->refcounted)
    return print_error("release of an object that is not reference-counted", "Engine::release", __FILE__,
                       __LINE__);
  drop_reference(obj);
}

void Engine::destroy(ObjectPtr o) {
  Object* obj = find(o);
  // Reference-counted objects end through release. The singletons are found by find but belong to
  // the Engine, so they are turned away explicitly.
  if (obj == nullptr || obj->refcounted || obj->is_a(CLS_OS) || obj->is_a(CLS_ENGINE) || obj->is_a(CLS_CLASSDB))
    return print_error("destroy of an unknown, reference-counted or singleton object", "Engine::destroy", __FILE__,
                       __LINE__);
  free_object(obj);
}

bool Engine::alive(ObjectPtr o) const { return find(o) != nullptr; }
size_t Engine::live_objects() const { return objects_.size(); }

std::string Engine::class_of(ObjectPtr o) const {
  Object* obj = find(o);
  if (obj == nullptr) return {};
  return obj->ext_class.empty() ? obj->engine_class_name() : obj->ext_class;
}

void* Engine::instance_of(ObjectPtr o) const {
  Object* obj = find(o);
  return obj != nullptr ? obj->instance : nullptr;
}

// Zero stands for an unknown object and for one that is not reference-counted, as well as for a
// count of none.
int64_t Engine::reference_count(ObjectPtr o) const {
  Object* obj = find(o);
  return obj != nullptr && obj->refcounted ? obj->refs : 0;
}

bool Engine::postinitialized(ObjectPtr o) const {
  Object* obj = find(o);
  return obj != nullptr && obj->postinitialized;
}

// ---- calls into the library ----

void Engine::refuse(CallResult& r, int32_t code, int32_t argument, int32_t expected, const std::string& why) {
  // A refused call shows up twice: as the error code in the result and as a line in the error list
  // that take_errors returns.
  r.error = {code, argument, expected};
  print_error(why, "Engine::call", __FILE__, __LINE__);
}

// Calls through the entry that takes Variants. Argument count and types are not checked here; the
// library judges them and answers through `err`.
CallResult Engine::call_method(Object* obj, const MethodRecord& m, const std::vector<Value>& args) {
  CallResult r;
  if (m.call == nullptr) {
    refuse(r, CALL_ERROR_INVALID_METHOD, 0, 0, "method " + m.name + " has no checked entry");
    return r;
  }
  // `m` is not read once the library runs: it may change the class database during the call.
  const GDExtensionClassMethodCall entry = m.call;
  void* const userdata = m.userdata;
  // Both vectors have their full size before any address is taken, so the pointers in ptrs hold
  // during the call. The Var destructors release the arguments on return.
  std::vector<blocks::Var> vars(args.size());
  std::vector<const void*> ptrs(args.size());
  for (size_t k = 0; k < args.size(); ++k) {
    blocks::make_variant(args[k], vars[k].raw);  // over Nil
    ptrs[k] = &vars[k].raw;
  }
  // Begins as Nil so the library writes over a valid Variant, and is released on return, after its
  // content has been read into the result.
  blocks::Var ret;
  GDExtensionCallError err{GDEXTENSION_CALL_OK, 0, 0};
  entry(userdata, obj != nullptr ? obj->instance : nullptr, ptrs.data(), static_cast<GDExtensionInt>(ptrs.size()),
        &ret.raw, &err);
  // Read as the 4 bytes it is: a library may store a code of its own outside the enumeration.
  int32_t code = 0;
  static_assert(sizeof err.error == sizeof code);
  std::memcpy(&code, &err.error, sizeof code);
  r.error = {code, err.argument, err.expected};
  r.value = blocks::read_variant(ret.raw);
  return r;
}

// A method of the object's library class, inherited ones included, goes before an engine method of
// the same name. Objects without a library class go straight to engine_call.
CallResult Engine::call(ObjectPtr o, std::string_view method, const std::vector<Value>& args) {
  Object* obj = find(o);
  if (obj == nullptr) {
    CallResult r;
    refuse(r, CALL_ERROR_INSTANCE_IS_NULL, 0, 0, "call of " + std::string(method) + " on no object");
    return r;
  }
  if (!obj->ext_class.empty())
    if (const MethodRecord* m = find_method(obj->ext_class, method)) return call_method(obj, *m, args);
  return engine_call(o, method, args);
}

CallResult Engine::call_static(std::string_view class_name, std::string_view method, const std::vector<Value>& args) {
  CallResult r;
  const MethodRecord* m = find_method(class_name, method);
  if (m == nullptr) {
    refuse(r, CALL_ERROR_INVALID_METHOD, 0, 0, "no method " + std::string(class_name) + "." + std::string(method));
    return r;
  }
  if ((m->flags & METHOD_FLAG_STATIC) == 0) {
    refuse(r, CALL_ERROR_INSTANCE_IS_NULL, 0, 0,
           "method " + std::string(class_name) + "." + std::string(method) + " is not static");
    return r;
  }
  return call_method(nullptr, *m, args);
}

// Calls through the entry that takes raw values. That entry has no way to report an error, so
// count and types are checked and converted here first.
CallResult Engine::call_direct(ObjectPtr o, std::string_view method, const std::vector<Value>& args) {
  CallResult r;
  Object* obj = find(o);
  const MethodRecord* found = obj != nullptr ? find_method(obj->ext_class, method) : nullptr;
  if (found == nullptr || found->ptrcall == nullptr) {
    refuse(r, CALL_ERROR_INVALID_METHOD, 0, 0, "no direct entry " + std::string(method));
    return r;
  }
  // The whole record is copied because its types are still needed after the call, when the library
  // may already have changed the original.
  MethodRecord m = *found;
  if (args.size() != m.args.size()) {
    refuse(r, args.size() > m.args.size() ? CALL_ERROR_TOO_MANY_ARGUMENTS : CALL_ERROR_TOO_FEW_ARGUMENTS, 0,
           static_cast<int32_t>(m.args.size()), "wrong argument count for direct call of " + m.name);
    return r;
  }
  // Every argument is converted before the first raw slot is built, so the early return above this
  // point and inside the loop leaves no slot to release.
  std::vector<Value> converted;
  converted.reserve(args.size());
  for (size_t k = 0; k < args.size(); ++k) {
    const uint32_t t = m.args[k].type;
    // A parameter of TYPE_NIL is a Variant and takes the value as it is; other types go through
    // convert, which gives nothing when the value does not fit.
    std::optional<Value> v = t == TYPE_NIL ? std::optional<Value>(args[k]) : convert(args[k], t);
    if (!v) {
      refuse(r, CALL_ERROR_INVALID_ARGUMENT, static_cast<int32_t>(k), static_cast<int32_t>(t),
             "direct call of " + m.name + ": argument " + std::to_string(k) + " is not a " + type_name(t));
      return r;
    }
    converted.push_back(std::move(*v));
  }
  std::vector<blocks::RawSlot> raw(args.size());
  std::vector<const void*> ptrs(args.size());
  for (size_t k = 0; k < args.size(); ++k) {
    blocks::make_raw(m.args[k].type, converted[k], &raw[k]);
    ptrs[k] = &raw[k];
  }
  const uint32_t rt = m.has_return ? m.return_info.type : TYPE_NIL;
  blocks::RawSlot ret;
  // The library assigns over an existing value, so the slot must hold a constructed one. Without a
  // return type it is a Nil Variant and is not read back.
  blocks::make_empty_raw(rt, &ret);
  m.ptrcall(m.userdata, obj->instance, ptrs.data(), &ret);
  if (m.has_return) r.value = blocks::read_raw(rt, &ret);
  blocks::release_raw(rt, &ret);
  // A RefCounted result comes with the caller's reference (ref_set_object); a Value holds none.
  if (Object* h = rt == TYPE_OBJECT ? find(r.value.object) : nullptr; h != nullptr && h->refcounted)
    drop_reference(h);
  // The arguments are kept until the call is over, as the library gets only pointers to these
  // slots.
  for (size_t k = 0; k < args.size(); ++k) blocks::release_raw(m.args[k].type, &raw[k]);
  return r;
}

// Passes the caller's pointers on untouched: no count, type or conversion check. False means
// nothing was called and `ret` was not written; no error is reported.
bool Engine::ptrcall(ObjectPtr o, std::string_view method, const void* const* args, void* ret) {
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

CallResult Engine::get(ObjectPtr o, std::string_view property) {
  const PropertyRecord* p = find_property(*this, class_of(o), property);
  if (p == nullptr || p->getter.empty()) {
    CallResult r;
    refuse(r, CALL_ERROR_INVALID_METHOD, 0, 0, "no readable property " + std::string(property));
    return r;
  }
  // Copied because `p` points into a class record that the getter's own code could change. Setting
  // a property does the same with the setter's name.
  std::string getter = p->getter;
  return call(o, getter, {});
}

CallResult Engine::set(ObjectPtr o, std::string_view property, const Value& value) {
  const PropertyRecord* p = find_property(*this, class_of(o), property);
  if (p == nullptr || p->setter.empty()) {
    CallResult r;
    refuse(r, CALL_ERROR_INVALID_METHOD, 0, 0, "no writable property " + std::string(property));
    return r;
  }
  std::string setter = p->setter;
  return call(o, setter, {value});
}

bool Engine::call_virtual(ObjectPtr o, const char* name, uint32_t hash, const void* const* args, void* ret) {
  Object* obj = find(o);
  // An object without a library instance has nothing to receive the call. False here and below
  // means that no virtual ran, which is not reported as an error.
  if (obj == nullptr || obj->instance == nullptr) return false;
  GDExtensionClassCallVirtual fn = get_virtual(obj->ext_class, name, hash);
  if (fn == nullptr) return false;
  fn(obj->instance, args, ret);
  return true;
}

bool Engine::ready(ObjectPtr o) { return call_virtual(o, "_ready", k_hash_ready, nullptr, nullptr); }

bool Engine::physics_process(ObjectPtr o, double delta) {
  // A virtual receives the address of each raw argument, so the local `delta` serves directly.
  // _process uses the same hash, and the name tells the two apart.
  const void* args[] = {&delta};
  return call_virtual(o, "_physics_process", k_hash_process, args, nullptr);
}

bool Engine::process(ObjectPtr o, double delta) {
  const void* args[] = {&delta};
  return call_virtual(o, "_process", k_hash_process, args, nullptr);
}

// ---- engine classes ----

ObjectPtr Engine::singleton(std::string_view name) const {
  // Even a known name gives null until the scene classes are up.
  if (!scene_classes_up()) return nullptr;
  if (name == "OS") return os_.get();
  if (name == "Engine") return engine_singleton_.get();
  if (name == "ClassDB") return classdb_.get();
  return nullptr;
}

const MultiMeshState* Engine::multimesh(ObjectPtr o) const {
  Object* obj = find(o);
  // The pointer leads into the object itself and ends with it.
  return obj != nullptr && obj->engine_class == CLS_MULTIMESH ? &obj->mm : nullptr;
}

std::array<float, 2> Engine::plane_mesh_size(ObjectPtr o) const {
  Object* obj = find(o);
  return obj != nullptr ? obj->plane_size : std::array<float, 2>{0.0f, 0.0f};
}

int64_t Engine::plane_mesh_orientation(ObjectPtr o) const {
  Object* obj = find(o);
  return obj != nullptr ? obj->plane_orientation : 0;
}

ObjectPtr Engine::node_multimesh(ObjectPtr o) const {
  Object* obj = find(o);
  return obj != nullptr ? obj->node_mm : nullptr;
}

uint64_t Engine::redraws(ObjectPtr o) const {
  Object* obj = find(o);
  return obj != nullptr ? obj->redraws : 0;
}

// ---- counting and errors ----

void Engine::count(size_t function) {
  ++total_calls_;
  // The index is not checked: `function` must be below k_function_count.
  ++function_counts_[function];
  if (std::this_thread::get_id() != main_thread_) {
    ++off_thread_calls_;
    // Printed directly and not through print_error, so it does not appear in take_errors; the
    // off-thread counter is what a program can read.
    std::fprintf(stderr, "stand-in engine: %s called off the main thread\n", k_function_names[function]);
  }
}

uint64_t Engine::service_calls(std::string_view name) const {
  for (size_t k = 0; k < k_function_count; ++k)
    if (name == k_function_names[k]) return function_counts_[k];
  return 0;
}

uint64_t Engine::object_calls(ObjectPtr o, std::string_view method) const {
  Object* obj = find(o);
  uint64_t n = 0;
  if (obj != nullptr)
    for (const Bind& b : k_binds)
      if (method == b.method) n += obj->calls[static_cast<size_t>(b.id)];
  return n;
}

void Engine::reset_counts() {
  total_calls_ = 0;
  off_thread_calls_ = 0;
  function_counts_.assign(k_function_count, 0);
  for (auto& [key, obj] : objects_) obj->calls.fill(0);
  // The singletons are not in objects_, so the loop above misses them.
  for (Object* s : {os_.get(), engine_singleton_.get(), classdb_.get()}) s->calls.fill(0);
}

std::vector<ErrorLine> Engine::take_errors() {
  std::vector<ErrorLine> out;
  // The swap leaves the list empty, so an error is handed out once.
  out.swap(errors_);
  return out;
}

void Engine::print_error(std::string message, std::string function, std::string file, int32_t line, bool warning) {
  // Printed before the strings are moved into the list, since they are empty or unspecified
  // afterwards.
  std::fprintf(stderr, "%s: %s\n   at: %s (%s:%d)\n", warning ? "WARNING" : "ERROR", message.c_str(),
               function.c_str(), file.c_str(), static_cast<int>(line));
  errors_.push_back({std::move(message), std::move(function), std::move(file), line, warning});
}

}  // namespace standin
