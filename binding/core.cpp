/*
 * Connects the library to the engine and holds what it got there in two global tables, fn for
 * interface functions and values for constructors, destructors, conversions and builtin methods.
 * connect_engine fills fn first, because values is fetched through it, and marks the library
 * connected only when both succeeded; a failed fetch leaves both tables empty. disconnect_engine
 * runs the other way, releasing held engine values while the pointers still work and then clearing
 * the tables. The printing functions fall back to stderr while fn is empty, so they can be called
 * before, during and after a connection.
 */
#include "binding/core.hpp"

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "binding/api.hpp"
#include "binding/variant.hpp"

namespace zx {

namespace api {

// A null entry means not fetched; the printing functions below test for that before they call.
Functions fn{};
Values values{};

namespace {

// Pairs an engine function's name with a setter for its member of fn. The setter is a plain
// function pointer, which works because the lambdas behind it capture nothing.
struct FunctionSlot {
  const char* name;
  void (*set)(GDExtensionInterfaceFunctionPtr);
};

// The member name doubles as the lookup text, so a member of Functions must be spelled exactly as
// the engine spells the function. The cast gives the untyped pointer that member's own signature.
#define ZX_FN(n) FunctionSlot{#n, [](GDExtensionInterfaceFunctionPtr p) { fn.n = reinterpret_cast<decltype(fn.n)>(p); }}
// print_error first: a later failure is reported through it.
const FunctionSlot kFunctions[] = {
    ZX_FN(print_error),
    ZX_FN(print_warning),
    ZX_FN(variant_new_copy),
    ZX_FN(variant_new_nil),
    ZX_FN(variant_destroy),
    ZX_FN(variant_get_type),
    ZX_FN(variant_can_convert),
    ZX_FN(get_variant_from_type_constructor),
    ZX_FN(get_variant_to_type_constructor),
    ZX_FN(variant_get_ptr_constructor),
    ZX_FN(variant_get_ptr_destructor),
    ZX_FN(variant_get_ptr_builtin_method),
    ZX_FN(string_new_with_utf8_chars_and_len2),
    ZX_FN(string_to_utf8_chars),
    ZX_FN(string_name_new_with_utf8_chars_and_len),
    ZX_FN(array_operator_index),
    ZX_FN(array_operator_index_const),
    ZX_FN(array_set_typed),
    ZX_FN(dictionary_operator_index),
    ZX_FN(dictionary_operator_index_const),
    ZX_FN(packed_byte_array_operator_index),
    ZX_FN(packed_byte_array_operator_index_const),
    ZX_FN(packed_int32_array_operator_index),
    ZX_FN(packed_int32_array_operator_index_const),
    ZX_FN(packed_int64_array_operator_index),
    ZX_FN(packed_int64_array_operator_index_const),
    ZX_FN(packed_float32_array_operator_index),
    ZX_FN(packed_float32_array_operator_index_const),
    ZX_FN(packed_float64_array_operator_index),
    ZX_FN(packed_float64_array_operator_index_const),
    ZX_FN(packed_string_array_operator_index),
    ZX_FN(packed_string_array_operator_index_const),
    ZX_FN(packed_vector2_array_operator_index),
    ZX_FN(packed_vector2_array_operator_index_const),
    ZX_FN(classdb_construct_object2),
    ZX_FN(classdb_get_method_bind),
    ZX_FN(classdb_get_class_tag),
    ZX_FN(classdb_register_extension_class4),
    ZX_FN(classdb_register_extension_class_method),
    ZX_FN(classdb_register_extension_class_property),
    ZX_FN(classdb_register_extension_class_integer_constant),
    ZX_FN(classdb_unregister_extension_class),
    ZX_FN(object_set_instance),
    ZX_FN(object_destroy),
    ZX_FN(object_method_bind_ptrcall),
    ZX_FN(global_get_singleton),
};
#undef ZX_FN

// The separator goes before each name but the first: the names a and b give "a", "b".
std::string quoted_list(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "\"" : ", \"") + n + "\"";
  return out;
}

// The value types the game uses: the kinds with a destructor, and the kinds that cross in Variants.
constexpr uint32_t kHeldTypes[] = {
    GDEXTENSION_VARIANT_TYPE_STRING, GDEXTENSION_VARIANT_TYPE_STRING_NAME, GDEXTENSION_VARIANT_TYPE_DICTIONARY,
    GDEXTENSION_VARIANT_TYPE_ARRAY,  GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY,
    GDEXTENSION_VARIANT_TYPE_PACKED_INT32_ARRAY, GDEXTENSION_VARIANT_TYPE_PACKED_INT64_ARRAY,
    GDEXTENSION_VARIANT_TYPE_PACKED_FLOAT32_ARRAY, GDEXTENSION_VARIANT_TYPE_PACKED_FLOAT64_ARRAY,
    GDEXTENSION_VARIANT_TYPE_PACKED_STRING_ARRAY, GDEXTENSION_VARIANT_TYPE_PACKED_VECTOR2_ARRAY};
// These need conversions to and from Variant only; no constructor or destructor is fetched for
// them.
constexpr uint32_t kPlainTypes[] = {GDEXTENSION_VARIANT_TYPE_BOOL,    GDEXTENSION_VARIANT_TYPE_INT,
                                    GDEXTENSION_VARIANT_TYPE_FLOAT,   GDEXTENSION_VARIANT_TYPE_VECTOR2,
                                    GDEXTENSION_VARIANT_TYPE_RECT2,   GDEXTENSION_VARIANT_TYPE_VECTOR3,
                                    GDEXTENSION_VARIANT_TYPE_AABB,    GDEXTENSION_VARIANT_TYPE_COLOR,
                                    GDEXTENSION_VARIANT_TYPE_OBJECT};

std::string type_text(uint32_t t) { return Variant::get_type_name(Variant::Type(t)); }

// The slot points into the global values table, which is reset by assignment and never moves, so
// the address stays good.
struct BuiltinSpec {
  uint32_t type;
  const char* name;
  int64_t hash;
  GDExtensionPtrBuiltInMethod* slot;
};

}  // namespace

// Fills fn completely or leaves it empty; false means the reason has been printed.
bool fetch_functions(GDExtensionInterfaceGetProcAddress lookup) {
  fn = Functions{};
  std::vector<std::string> missing;
  if (!lookup) {
    std::fprintf(stderr, "ERROR: the engine handed the extension no function lookup\n");
    return false;
  }
  // A missing name doesn't end the loop, so a single message can list them all.
  for (const FunctionSlot& s : kFunctions) {
    GDExtensionInterfaceFunctionPtr p = lookup(s.name);
    if (p)
      s.set(p);
    else
      missing.emplace_back(s.name);
  }
  if (missing.empty()) return true;
  const std::string m = std::string("the engine lacks the interface function") + (missing.size() > 1 ? "s " : " ") +
                        quoted_list(missing) + "; the extension cannot start";
  // print_error can itself be among the missing names, and then stderr is the only way out.
  if (fn.print_error)
    fn.print_error(m.c_str(), "zun_extension_entry", __FILE__, __LINE__, 0);
  else
    std::fprintf(stderr, "ERROR: %s\n", m.c_str());
  // Cleared only after the message, which goes out through this same table.
  fn = Functions{};
  return false;
}

// Needs a filled fn. Gathers all gaps before reporting, and on failure empties values but leaves
// fn to the caller.
bool fetch_values() {
  values = Values{};
  std::vector<std::string> missing;
  for (uint32_t t : kHeldTypes) {
    // Constructor 0 makes an empty value and 1 copies; for String and StringName, 2 converts from
    // the other of the two.
    const int ctors = (t == GDEXTENSION_VARIANT_TYPE_STRING || t == GDEXTENSION_VARIANT_TYPE_STRING_NAME) ? 3 : 2;
    for (int i = 0; i < ctors; ++i) {
      values.ctor[t][i] = fn.variant_get_ptr_constructor(vtype(t), i);
      if (!values.ctor[t][i]) missing.push_back("constructor " + std::to_string(i) + " of " + type_text(t));
    }
    values.dtor[t] = fn.variant_get_ptr_destructor(vtype(t));
    if (!values.dtor[t]) missing.push_back("the destructor of " + type_text(t));
  }
  // Fetches both directions for one type; lacking either one adds a single entry to the list.
  auto conversions = [&missing](uint32_t t) {
    values.from_type[t] = fn.get_variant_from_type_constructor(vtype(t));
    values.to_type[t] = fn.get_variant_to_type_constructor(vtype(t));
    if (!values.from_type[t] || !values.to_type[t]) missing.push_back("the Variant conversions of " + type_text(t));
  };
  for (uint32_t t : kHeldTypes) conversions(t);
  for (uint32_t t : kPlainTypes) conversions(t);
  // The lookups below build and destroy a StringName, so they run only once its destructor is
  // known to be present.
  if (missing.empty()) {
    // Builtin methods are looked up by a StringName of their name.
    std::vector<BuiltinSpec> specs = {
        {GDEXTENSION_VARIANT_TYPE_ARRAY, "size", 3173160232, &values.array_size},
        {GDEXTENSION_VARIANT_TYPE_ARRAY, "resize", 848867239, &values.array_resize},
        {GDEXTENSION_VARIANT_TYPE_ARRAY, "push_back", 3316032543, &values.array_push_back},
        {GDEXTENSION_VARIANT_TYPE_ARRAY, "clear", 3218959716, &values.array_clear},
        {GDEXTENSION_VARIANT_TYPE_DICTIONARY, "size", 3173160232, &values.dictionary_size},
        {GDEXTENSION_VARIANT_TYPE_DICTIONARY, "keys", 4144163970, &values.dictionary_keys},
        {GDEXTENSION_VARIANT_TYPE_DICTIONARY, "has", 3680194679, &values.dictionary_has},
        {GDEXTENSION_VARIANT_TYPE_DICTIONARY, "clear", 3218959716, &values.dictionary_clear},
        {GDEXTENSION_VARIANT_TYPE_DICTIONARY, "erase", 1776646889, &values.dictionary_erase},
        {GDEXTENSION_VARIANT_TYPE_STRING, "length", 3173160232, &values.string_length},
    };
    // push_back's hash follows the element: int for bytes and integers, float, String, Vector2.
    const int64_t push_hash[kPackedCount] = {694024632, 694024632, 694024632, 4094791666,
                                             4094791666, 816187996, 4188891560};
    // The hash stands for a method's signature, so size, resize and clear share theirs across the
    // packed kinds. push_hash is indexed by k and must keep the order of the engine's consecutive
    // packed types from kPackedFirst.
    for (int k = 0; k < kPackedCount; ++k) {
      const uint32_t t = uint32_t(kPackedFirst + k);
      specs.push_back({t, "size", 3173160232, &values.packed[k].size});
      specs.push_back({t, "resize", 848867239, &values.packed[k].resize});
      specs.push_back({t, "push_back", push_hash[k], &values.packed[k].push_back});
      specs.push_back({t, "clear", 3218959716, &values.packed[k].clear});
    }
    for (const BuiltinSpec& s : specs) {
      // Raw storage for one StringName: the engine constructs it in place, so it must be destroyed
      // by hand in the same pass or its reference leaks.
      alignas(8) unsigned char name[8];
      fn.string_name_new_with_utf8_chars_and_len(name, s.name, GDExtensionInt(std::char_traits<char>::length(s.name)));
      *s.slot = fn.variant_get_ptr_builtin_method(vtype(s.type), name, s.hash);
      values.dtor[GDEXTENSION_VARIANT_TYPE_STRING_NAME](name);
      if (!*s.slot)
        missing.push_back("the builtin method " + type_text(s.type) + "." + s.name + " (hash " +
                          std::to_string(s.hash) + ")");
    }
  }
  if (missing.empty()) return true;
  std::string m = "the engine lacks value operations the extension needs: ";
  for (size_t i = 0; i < missing.size(); ++i) m += (i ? "; " : "") + missing[i];
  fn.print_error(m.c_str(), "zun_extension_entry", __FILE__, __LINE__, 0);
  values = Values{};
  return false;
}

void clear() {
  fn = Functions{};
  values = Values{};
}

}  // namespace api

namespace {

bool g_connected = false;
GDExtensionClassLibraryPtr g_library = nullptr;
// Until mark_main_thread runs this id matches no thread, so on_main_thread answers false
// everywhere.
std::thread::id g_main;

}  // namespace

bool engine_connected() { return g_connected; }
GDExtensionClassLibraryPtr library() { return g_library; }

// Connecting again first drops the old connection, so values held from it are released through the
// old pointers before the tables are overwritten.
bool connect_engine(GDExtensionInterfaceGetProcAddress lookup, GDExtensionClassLibraryPtr lib) {
  if (g_connected) disconnect_engine();
  if (!api::fetch_functions(lookup)) return false;
  if (!api::fetch_values()) {
    // An engine that refuses the library may go away: keep no pointer into it.
    api::clear();
    return false;
  }
  g_library = lib;
  g_connected = true;
  return true;
}

void disconnect_engine() {
  // Must come before api::clear, since releasing engine values needs the destructors in the
  // tables. Without a connection this is skipped, and calling twice does no harm.
  if (g_connected) {
    detail::release_held_values();
    detail::forget_engine_objects();
  }
  api::clear();
  g_library = nullptr;
  g_connected = false;
}

void print_error(std::string_view message, const char* function, const char* file, int line) {
  // A string_view need not end in a null character, but the engine and fprintf expect one, hence
  // the copy.
  std::string m(message);
  if (api::fn.print_error)
    api::fn.print_error(m.c_str(), function, file, int32_t(line), 0);
  else
    std::fprintf(stderr, "ERROR: %s\n", m.c_str());
}

void print_warning(std::string_view message, const char* function, const char* file, int line) {
  std::string m(message);
  if (api::fn.print_warning)
    api::fn.print_warning(m.c_str(), function, file, int32_t(line), 0);
  else
    std::fprintf(stderr, "WARNING: %s\n", m.c_str());
}

// Never returns: it reports, then throws FatalError, which the call guard catches. Code outside a
// guarded call must expect the exception itself.
void fatal(std::string_view message, const char* file, int line, const char* function) {
  std::string m = std::string(message) + " at " + file + ":" + std::to_string(line);
  std::fprintf(stderr, "fatal: %s\n", m.c_str());
  // Flushed before the engine is called, so the text is out even if the process dies in the next
  // step.
  std::fflush(stderr);
  if (api::fn.print_error) api::fn.print_error(("fatal: " + m).c_str(), function, file, int32_t(line), 0);
  throw FatalError(m);
}

// Must be called on the main thread itself, as it records whichever thread runs it.
void mark_main_thread() { g_main = std::this_thread::get_id(); }
bool on_main_thread() { return std::this_thread::get_id() == g_main; }

}  // namespace zx
