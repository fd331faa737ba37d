/*
 * Turns the value types' methods into calls through the engine's function tables. Constructors,
 * destructors, conversions and builtin methods come from `values`, while element access and text
 * go through `fn`, and both work directly on the raw block each value holds. Making a value needs
 * a connected engine and is fatal without one, whereas destroying one is then skipped. Names,
 * strings, a shared Nil and dictionary text keys are kept in one `Held` store, which has to be
 * emptied by `release_held_values` while the engine can still destroy them.
 */
#include "binding/variant.hpp"

#include <map>
#include <memory>
#include <string>

#include "binding/api.hpp"
#include "binding/core.hpp"

namespace zx {

using api::fn;
using api::values;

void index_fatal(int64_t i, int64_t size) {
  fatal("index " + std::to_string(i) + " out of range (size " + std::to_string(size) + ")");
}

namespace {

[[noreturn]] void no_engine() { fatal("an engine value was made while no engine is connected"); }

// The table starts at the first packed type, so `type` has to be a packed array type; nothing here
// checks it.
const api::PackedMethods& packed_methods(uint32_t type) {
  return values.packed[type - uint32_t(api::kPackedFirst)];
}

// A builtin method's result of a plain type.
template <class R>
R call_builtin(GDExtensionPtrBuiltInMethod m, const void* base, const void* arg = nullptr) {
  // R has to be the type the engine writes for the result: int64_t for integers and error codes,
  // uint8_t for booleans. A null `arg` means a call with no arguments, so the count passed is then
  // 0.
  R r{};
  const void* args[1] = {arg};
  m(const_cast<void*>(base), args, &r, arg ? 1 : 0);
  return r;
}

}  // namespace

// ---- values with a destructor ----

namespace detail {

// `dst` is treated as raw storage. A live value there would be overwritten without its destructor
// running, which is why callers that refill a constructed value destroy it first.
void construct(uint32_t type, void* dst) {
  if (!engine_connected()) no_engine();
  values.ctor[type][0](dst, nullptr);
}

void copy_construct(uint32_t type, void* dst, const void* src) {
  if (!engine_connected()) no_engine();
  const void* args[1] = {src};
  values.ctor[type][1](dst, args);
}

void destroy(uint32_t type, void* p) {
  if (engine_connected()) values.dtor[type](p);
}

int64_t packed_size(uint32_t type, const void* p) { return call_builtin<int64_t>(packed_methods(type).size, p); }

void packed_resize(uint32_t type, void* p, int64_t n) {
  // The engine answers with an error code, 0 for success, and takes the new size by address as a
  // 64-bit integer.
  const int64_t error = call_builtin<int64_t>(packed_methods(type).resize, p, &n);
  if (error != 0) fatal("could not resize a packed array to " + std::to_string(n));
}

void packed_push_back(uint32_t type, void* p, const void* element) {
  // `element` has to be in the engine's argument form, not the array's storage form: a float
  // element arrives here as a double, because the engine reads eight bytes from the pointer.
  call_builtin<uint8_t>(packed_methods(type).push_back, p, element);
}

void packed_clear(uint32_t type, void* p) { packed_methods(type).clear(p, nullptr, nullptr, 0); }

void* packed_at(uint32_t type, void* p, int64_t i) {
  // The engine has a separate accessor for each element type, so a new PackedTypeOf specialisation
  // also needs a case here and in packed_at_const. Packed types without one, such as number 36,
  // end in the fatal default.
  switch (type) {
    case VariantTypes::PACKED_BYTE_ARRAY: return fn.packed_byte_array_operator_index(p, i);
    case VariantTypes::PACKED_INT32_ARRAY: return fn.packed_int32_array_operator_index(p, i);
    case VariantTypes::PACKED_INT64_ARRAY: return fn.packed_int64_array_operator_index(p, i);
    case VariantTypes::PACKED_FLOAT32_ARRAY: return fn.packed_float32_array_operator_index(p, i);
    case VariantTypes::PACKED_FLOAT64_ARRAY: return fn.packed_float64_array_operator_index(p, i);
    case VariantTypes::PACKED_STRING_ARRAY: return fn.packed_string_array_operator_index(p, i);
    case VariantTypes::PACKED_VECTOR2_ARRAY: return fn.packed_vector2_array_operator_index(p, i);
    default: fatal("not a packed array type");
  }
}

// The read-only twin of packed_at: it leaves storage shared with other copies as it is, so plain
// reads do not cause a copy.
const void* packed_at_const(uint32_t type, const void* p, int64_t i) {
  switch (type) {
    case VariantTypes::PACKED_BYTE_ARRAY: return fn.packed_byte_array_operator_index_const(p, i);
    case VariantTypes::PACKED_INT32_ARRAY: return fn.packed_int32_array_operator_index_const(p, i);
    case VariantTypes::PACKED_INT64_ARRAY: return fn.packed_int64_array_operator_index_const(p, i);
    case VariantTypes::PACKED_FLOAT32_ARRAY: return fn.packed_float32_array_operator_index_const(p, i);
    case VariantTypes::PACKED_FLOAT64_ARRAY: return fn.packed_float64_array_operator_index_const(p, i);
    case VariantTypes::PACKED_STRING_ARRAY: return fn.packed_string_array_operator_index_const(p, i);
    case VariantTypes::PACKED_VECTOR2_ARRAY: return fn.packed_vector2_array_operator_index_const(p, i);
    default: fatal("not a packed array type");
  }
}

// Builds a Variant in raw storage, so `dst` must not hold a live one; Variant::object destroys its
// Nil before coming here.
void variant_from(uint32_t type, void* dst, const void* value) {
  if (!engine_connected()) no_engine();
  values.from_type[type](dst, const_cast<void*>(value));
}

}  // namespace detail

// ---- String, StringName ----

String::String(std::string_view s) {
  if (!engine_connected()) no_engine();
  // Text that is not UTF-8 arrives with replacement characters; the engine says so, nothing else to do.
  (void)fn.string_new_with_utf8_chars_and_len2(b_, s.data(), GDExtensionInt(s.size()));
}

std::string String::utf8() const {
  char small[128];
  // The engine returns the full encoded length even when the buffer is too small, and writes no
  // terminator. A text of 128 bytes therefore still fits the stack buffer, while one of 200 bytes
  // gives n = 200 and is encoded a second time into a string of exactly that size.
  const int64_t n = fn.string_to_utf8_chars(b_, small, sizeof small);
  if (n <= int64_t(sizeof small)) return std::string(small, size_t(n));
  std::string out(size_t(n), '\0');
  fn.string_to_utf8_chars(b_, out.data(), n);
  return out;
}

bool String::is_empty() const { return length() == 0; }

int64_t String::length() const { return call_builtin<int64_t>(values.string_length, b_); }

String& String::operator+=(std::string_view s) {
  if (s.empty()) return *this;
  // Each append decodes the whole text and builds a new engine string, so the cost grows with the
  // total length. Long texts are cheaper to join in a std::string first.
  std::string joined = utf8();
  joined += s;
  *this = String(joined);
  return *this;
}

String String::num_int64(int64_t v) { return String(std::to_string(v)); }

StringName::StringName(std::string_view s) {
  if (!engine_connected()) no_engine();
  fn.string_name_new_with_utf8_chars_and_len(b_, s.data(), GDExtensionInt(s.size()));
}

StringName::StringName(const String& s) {
  if (!engine_connected()) no_engine();
  const void* args[1] = {s.native()};
  // Constructor 2 of StringName is the one that takes a String; StringName::str uses the reverse
  // one, constructor 2 of String.
  values.ctor[VariantTypes::STRING_NAME][2](b_, args);
}

String StringName::str() const {
  String s;
  // `s` is already a constructed empty String, and the constructor call below writes over its
  // block as if it were raw. Destroying it first keeps that from losing a live value.
  detail::destroy(VariantTypes::STRING, s.native());
  const void* args[1] = {b_};
  values.ctor[VariantTypes::STRING][2](s.native(), args);
  return s;
}

// ---- the values the binding layer keeps ----

namespace {

struct Held {
  // Names handed to the engine, alive for the library's life.
  std::map<std::string, std::unique_ptr<StringName>, std::less<>> names;
  // Same scheme as `names`. The transparent comparison lets a string_view be looked up without
  // building a std::string, and the reference handed out stays good while other entries are added.
  std::map<std::string, std::unique_ptr<String>, std::less<>> strings;
  std::unique_ptr<Variant> nil;
  // Text keys of dictionaries, by the address of their text (checked against a copy of the text, so an
  // address reused for other text is noticed).
  struct Key {
    const char* text = nullptr;
    std::string copy;
    std::unique_ptr<Variant> key;
  };
  // Each text address maps to exactly one slot, so the cache never grows; a new text simply
  // replaces what its slot held.
  static constexpr size_t kKeySlots = 512;
  Key keys[kKeySlots];
};

// Creating the store makes no engine value, since its maps and pointers start empty. It can
// therefore be reached before the engine is connected, and each entry is made on first use.
Held& held() {
  static Held h;
  return h;
}

const Variant& nil_variant() {
  Held& h = held();
  if (!h.nil) h.nil = std::make_unique<Variant>();
  return *h.nil;
}

// The result is good only for immediate use: on the main thread until another text takes the slot,
// on other threads until that thread's next call. The shared slots have no lock, so other threads
// use a single Variant of their own, rebuilt on every call.
const Variant& text_key(const char* text, size_t len) {
  if (!on_main_thread()) {
    thread_local std::unique_ptr<Variant> other;
    other = std::make_unique<Variant>(std::string_view(text, len));
    return *other;
  }
  // The low three address bits are dropped before the modulo, so texts 4096 bytes apart share a
  // slot: 0x1008 >> 3 is 513 and 0x2008 >> 3 is 1025, and both leave slot 1.
  Held::Key& k = held().keys[(reinterpret_cast<uintptr_t>(text) >> 3) % Held::kKeySlots];
  // The length is compared before the bytes, so memcmp stays within both texts.
  if (k.text != text || k.copy.size() != len || std::memcmp(k.copy.data(), text, len) != 0 || !k.key) {
    k.key = std::make_unique<Variant>(std::string_view(text, len));
    k.copy.assign(text, len);
    k.text = text;
  }
  return *k.key;
}

}  // namespace

namespace detail {

const StringName& intern(std::string_view name) {
  auto& names = held().names;
  auto it = names.find(name);
  // The engine name is made only on the first request; later calls with equal text return the same
  // object.
  if (it == names.end()) it = names.emplace(std::string(name), std::make_unique<StringName>(name)).first;
  return *it->second;
}

const String& held_string(std::string_view text) {
  auto& strings = held().strings;
  auto it = strings.find(text);
  if (it == strings.end()) it = strings.emplace(std::string(text), std::make_unique<String>(text)).first;
  return *it->second;
}

// Has to run while the engine is connected, because afterwards the destructors do nothing.
// References from intern and held_string dangle once this returns, though a later call would fill
// the store anew.
void release_held_values() {
  Held& h = held();
  h.names.clear();
  h.strings.clear();
  h.nil.reset();
  for (Held::Key& k : h.keys) k = Held::Key{};
}

}  // namespace detail

// ---- Array ----

Array::Array(std::initializer_list<Variant> items) : Array() {
  for (const Variant& v : items) push_back(v);
}

Array Array::typed(uint32_t element_type) {
  // The type is set on the array's storage, so copies, including the base of a TypedArray, share
  // it.
  Array a;
  // A builtin element type: no class name, no script.
  fn.array_set_typed(a.b_, api::vtype(element_type), detail::intern("").native(), nil_variant().native());
  return a;
}

int64_t Array::size() const { return call_builtin<int64_t>(values.array_size, b_); }

void Array::push_back(const Variant& v) {
  const void* args[1] = {v.native()};
  values.array_push_back(b_, args, nullptr, 1);
}

void Array::resize(int64_t n) {
  // A negative size is reported as a bad index: resizing an array of 4 to -1 stops with "index -1
  // out of range (size 4)".
  if (n < 0) index_fatal(n, size());
  if (call_builtin<int64_t>(values.array_resize, b_, &n) != 0) fatal("could not resize an array to " + std::to_string(n));
}

void Array::clear() { values.array_clear(b_, nullptr, nullptr, 0); }

// An index outside the array is a fatal error of ours; the engine is never asked for one.
Variant& Array::operator[](int64_t i) {
  if (const int64_t n = size(); i < 0 || i >= n) index_fatal(i, n);
  // The result points into the array's storage, so a reference to an element must not be kept
  // across push_back or resize.
  void* p = fn.array_operator_index(b_, i);
  if (!p) index_fatal(i, size());
  return *static_cast<Variant*>(p);
}

const Variant& Array::operator[](int64_t i) const {
  if (const int64_t n = size(); i < 0 || i >= n) index_fatal(i, n);
  const void* p = fn.array_operator_index_const(b_, i);
  if (!p) index_fatal(i, size());
  return *static_cast<const Variant*>(p);
}

// Replaces an existing element only; an index equal to size() is fatal, so growing takes push_back
// or resize.
void Array::set(int64_t i, const Variant& v) { (*this)[i] = v; }
Variant Array::get(int64_t i) const { return (*this)[i]; }

// ---- Dictionary ----

int64_t Dictionary::size() const { return call_builtin<int64_t>(values.dictionary_size, b_); }

bool Dictionary::has(const Variant& key) const {
  return call_builtin<uint8_t>(values.dictionary_has, b_, key.native()) != 0;
}

// The engine's const subscript adds a missing key (as Nil), so a read asks first.
Variant Dictionary::get(const Variant& key, const Variant& fallback) const {
  // The fallback stands for a missing key only. A key that is present with a Nil value gives Nil.
  if (!has(key)) return fallback;
  const void* p = fn.dictionary_operator_index_const(b_, key.native());
  return p ? *static_cast<const Variant*>(p) : fallback;
}

void Dictionary::set(const Variant& key, const Variant& value) { (*this)[key] = value; }

Variant& Dictionary::operator[](const Variant& key) {
  // A missing key is added with a Nil value, which is what lets set() insert by plain assignment.
  void* p = fn.dictionary_operator_index(b_, key.native());
  if (!p) fatal("the engine refused a dictionary key");
  return *static_cast<Variant*>(p);
}

const Variant& Dictionary::operator[](const Variant& key) const {
  // A missing key yields the shared Nil instead of being added, so reading a const dictionary
  // leaves its size unchanged.
  if (!has(key)) return nil_variant();
  const void* p = fn.dictionary_operator_index_const(b_, key.native());
  return p ? *static_cast<const Variant*>(p) : nil_variant();
}

// The cached key is used at once within this call, as text_key requires.
Variant& Dictionary::at_text(const char* key, size_t len) { return (*this)[text_key(key, len)]; }

const Variant& Dictionary::at_text_const(const char* key, size_t len) const { return (*this)[text_key(key, len)]; }

bool Dictionary::erase(const Variant& key) {
  return call_builtin<uint8_t>(values.dictionary_erase, b_, key.native()) != 0;
}

void Dictionary::clear() { values.dictionary_clear(b_, nullptr, nullptr, 0); }

Array Dictionary::keys() const {
  Array out;
  // The engine assigns its result to an array that must already be constructed, hence the
  // default-made `out`. The cast is needed because builtin methods take a mutable base even for
  // reads.
  values.dictionary_keys(const_cast<unsigned char*>(b_), nullptr, out.native(), 0);
  return out;
}

// ---- Variant ----

Variant::Variant() {
  // The move constructor starts from this Nil and then swaps, so a moved-from Variant still holds
  // a value its destructor can handle.
  if (!engine_connected()) no_engine();
  fn.variant_new_nil(b_);
}

Variant::Variant(bool b) {
  // The engine reads a boolean as one byte, so the value is first stored as exactly 0 or 1.
  const uint8_t v = b ? 1 : 0;
  detail::variant_from(BOOL, b_, &v);
}

Variant::Variant(long v) {
  // The unsigned constructors also end here, so the largest unsigned 64-bit value is stored as -1.
  const int64_t i = v;
  detail::variant_from(INT, b_, &i);
}

Variant::Variant(double v) { detail::variant_from(FLOAT, b_, &v); }

Variant Variant::object(ObjectPtr o) {
  Variant v;
  // The Nil made by the default constructor has to go before the conversion writes over its block.
  fn.variant_destroy(v.b_);
  detail::variant_from(OBJECT, v.b_, &o);
  return v;
}

Variant::Variant(const Variant& o) {
  if (!engine_connected()) no_engine();
  fn.variant_new_copy(b_, o.b_);
}

Variant::~Variant() {
  if (engine_connected()) fn.variant_destroy(b_);
}

Variant::Type Variant::get_type() const { return Type(fn.variant_get_type(b_)); }

const char* Variant::get_type_name(Type t) {
  // Indexed by the engine's type number, so the order matters and types absent from the enum keep
  // their place: Vector2i sits at 6 so that Rect2 falls on 7. The assertion below catches a wrong
  // count, not a wrong order.
  static const char* const kNames[] = {
      "Nil",        "bool",          "int",       "float",      "String",      "Vector2",
      "Vector2i",   "Rect2",         "Rect2i",    "Vector3",    "Vector3i",    "Transform2D",
      "Vector4",    "Vector4i",      "Plane",     "Quaternion", "AABB",        "Basis",
      "Transform3D", "Projection",   "Color",     "StringName", "NodePath",    "RID",
      "Object",     "Callable",      "Signal",    "Dictionary", "Array",       "PackedByteArray",
      "PackedInt32Array", "PackedInt64Array", "PackedFloat32Array", "PackedFloat64Array",
      "PackedStringArray", "PackedVector2Array", "PackedVector3Array", "PackedColorArray",
      "PackedVector4Array"};
  static_assert(std::size(kNames) == VARIANT_MAX);
  return t < VARIANT_MAX ? kNames[t] : "unknown";
}

bool Variant::read(uint32_t t, void* out) const {
  // On a mismatch `out` is left untouched, which is how the as_ methods come to return the default
  // they started with.
  if (uint32_t(get_type()) != t) return false;
  // These types own engine storage. `out` already holds a constructed value and the conversion
  // writes it as raw memory, so that value is destroyed first. The range from DICTIONARY (27) up
  // takes in arrays and all packed arrays; plain types such as VECTOR2 need nothing.
  const bool held_kind = t == STRING || t == STRING_NAME || t >= DICTIONARY;
  if (held_kind) detail::destroy(t, out);
  values.to_type[t](out, const_cast<unsigned char*>(b_));
  return true;
}

bool Variant::as_bool() const {
  uint8_t v = 0;
  read(BOOL, &v);
  return v != 0;
}

int64_t Variant::as_int() const {
  int64_t v = 0;
  // No conversion takes place: a Variant holding the float 2.5 reads as 0 here.
  read(INT, &v);
  return v;
}

double Variant::as_float() const {
  double v = 0;
  read(FLOAT, &v);
  return v;
}

Vector2 Variant::as_vector2() const {
  Vector2 v;
  read(VECTOR2, &v);
  return v;
}

Vector3 Variant::as_vector3() const {
  Vector3 v;
  read(VECTOR3, &v);
  return v;
}

Rect2 Variant::as_rect2() const {
  Rect2 v;
  read(RECT2, &v);
  return v;
}

Color Variant::as_color() const {
  Color v;
  read(COLOR, &v);
  return v;
}

AABB Variant::as_aabb() const {
  AABB v;
  read(AABB_TYPE, &v);
  return v;
}

ObjectPtr Variant::as_object() const {
  // A plain pointer that holds no reference, so it does not keep a counted object alive.
  ObjectPtr o = nullptr;
  read(OBJECT, &o);
  return o;
}

String Variant::as_string() const {
  String s;
  // The second read runs only for a Variant that is not a STRING. Other types, numbers included,
  // give an empty String rather than their text.
  if (!read(STRING, s.native())) {
    StringName n;
    if (read(STRING_NAME, n.native())) s = n.str();
  }
  return s;
}

Array Variant::as_array() const {
  Array a;
  // The result shares storage with the array in the Variant, so changes made through it show there
  // too; as_dictionary behaves the same way.
  read(ARRAY, a.native());
  return a;
}

Dictionary Variant::as_dictionary() const {
  Dictionary d;
  read(DICTIONARY, d.native());
  return d;
}

bool operator==(const Variant& a, const Variant& b) {
  using T = Variant::Type;
  const T ta = a.get_type(), tb = b.get_type();
  const bool a_str = ta == T::STRING || ta == T::STRING_NAME, b_str = tb == T::STRING || tb == T::STRING_NAME;
  // Text compares by content across both kinds, so a StringName equals a String with the same
  // characters.
  if (a_str && b_str) return a.as_string() == b.as_string();
  // Mixed numbers compare as doubles, so 2 equals 2.0. Integers beyond 2^53 lose precision on the
  // way: 9007199254740993 equals 9007199254740992.0, though the two as INT values differ.
  if (ta == T::INT && tb == T::FLOAT) return double(a.as_int()) == b.as_float();
  if (ta == T::FLOAT && tb == T::INT) return a.as_float() == double(b.as_int());
  // Has to follow the text and number cases, which are the only ones where different types can be
  // equal. A BOOL never equals an INT, even for true and 1.
  if (ta != tb) return false;
  switch (ta) {
    case T::NIL: return true;
    case T::BOOL: return a.as_bool() == b.as_bool();
    case T::INT: return a.as_int() == b.as_int();
    case T::FLOAT: return a.as_float() == b.as_float();
    case T::VECTOR2: return a.as_vector2() == b.as_vector2();
    case T::VECTOR3: return a.as_vector3() == b.as_vector3();
    case T::RECT2: return a.as_rect2() == b.as_rect2();
    case T::COLOR: return a.as_color() == b.as_color();
    case T::AABB_TYPE: return a.as_aabb() == b.as_aabb();
    case T::OBJECT: return a.as_object() == b.as_object();
    // Arrays and dictionaries are equal only when they share storage, so two built separately from
    // the same items differ. The packed arrays below compare element by element.
    case T::ARRAY: return a.as_array() == b.as_array();
    case T::DICTIONARY: return a.as_dictionary() == b.as_dictionary();
    case T::PACKED_BYTE_ARRAY: return a.as_packed<uint8_t>() == b.as_packed<uint8_t>();
    case T::PACKED_INT32_ARRAY: return a.as_packed<int32_t>() == b.as_packed<int32_t>();
    case T::PACKED_INT64_ARRAY: return a.as_packed<int64_t>() == b.as_packed<int64_t>();
    case T::PACKED_FLOAT32_ARRAY: return a.as_packed<float>() == b.as_packed<float>();
    case T::PACKED_FLOAT64_ARRAY: return a.as_packed<double>() == b.as_packed<double>();
    case T::PACKED_VECTOR2_ARRAY: return a.as_packed<Vector2>() == b.as_packed<Vector2>();
    case T::PACKED_STRING_ARRAY: return a.as_packed<String>() == b.as_packed<String>();
    // Types with no case here, such as Callable or Vector2i, are unequal even to a copy of the
    // same value.
    default: return false;
  }
}

}  // namespace zx
