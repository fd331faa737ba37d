// The engine's extension interface as the stand-in offers it: every interface function under its name and
// signature, and the functions those hand out for builtin values (constructors, destructors, builtin
// methods, Variant wrapping), which work on the stand-in's layouts directly and are not counted.
#include "standin/internal.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace standin {

using namespace blocks;

namespace {

// A null C string becomes an empty std::string, because building one from a null pointer is
// undefined. print_error and print_warning rely on this for their text arguments.
std::string str(const char* s) { return s != nullptr ? std::string(s) : std::string(); }

// The text of a StringName or String block.
std::string_view name_of(const void* block) {
  // A String or StringName block is a single pointer to a Text, so one reader serves both. A null
  // block reads as empty text, which lets callers pass on optional names unchecked. The view
  // borrows the characters: copy them into a std::string before the block can change or go away.
  return block != nullptr ? text_view(*static_cast<Text* const*>(block)) : std::string_view();
}

// Gives write access to the pointer in the block. Assigning through it releases nothing, so a
// block that already holds a text has to be unreferenced first, as text_destroy does.
Text*& text_slot(void* block) { return *static_cast<Text**>(block); }

template <class T>
T* as(void* p) {
  return static_cast<T*>(p);
}
template <class T>
const T* as(const void* p) {
  return static_cast<const T*>(p);
}

// ---- raw values by type ----

size_t raw_size(uint32_t type) {
  // The number of bytes a value takes in the caller's memory, outside a Variant. variant_from and
  // variant_to copy exactly this many, so a wrong size here would overrun the caller's block or
  // cut the value short. FLOAT is 8 bytes because it travels as a double; AABB is six floats, 6 *
  // 4 = 24; a type with two inline floats takes 2 * 4 = 8.
  switch (type) {
    case TYPE_BOOL: return 1;
    case TYPE_INT:
    case TYPE_FLOAT:
    case TYPE_STRING:
    case TYPE_STRING_NAME:
    case TYPE_OBJECT:
    case TYPE_ARRAY:
    case TYPE_DICTIONARY: return 8;
    case TYPE_AABB: return 24;
    default: return is_packed(type) ? 16 : inline_float_count(type) * sizeof(float);
  }
}

// ---- constructors and destructors ----

void text_default(void* base, const void* const*) { text_slot(base) = nullptr; }
// Copy, String from StringName and StringName from String: both hold the same kind of text.
void text_copy(void* base, const void* const* args) {
  // The text is shared, not duplicated: the new block takes a reference of its own, so source and
  // copy can be destroyed in either order. base is uninitialised memory, so nothing in it is
  // released.
  Text* t = *as<Text* const>(args[0]);
  text_ref(t);
  text_slot(base) = t;
}
// The slot is set to null before the reference is dropped, so the block is not left pointing at a
// text it no longer owns.
void text_destroy(void* base) { text_unref(std::exchange(text_slot(base), nullptr)); }

// A default Array gets a real, empty ArrayData instead of a null pointer. Arrays are shared by
// reference, so there has to be an object for later copies to share, and array_set_typed treats a
// null block as one that was never constructed.
void array_default(void* base, const void* const*) { *as<ArrayData*>(base) = array_new(); }
// Both blocks now name the same ArrayData, so an append through one is seen through the other.
// refs counts these holders, and array_set_typed reads it to refuse typing an Array that is
// shared.
void array_copy(void* base, const void* const* args) {
  ArrayData* a = *as<ArrayData* const>(args[0]);
  if (a != nullptr) ++a->refs;
  *as<ArrayData*>(base) = a;
}
void array_destroy(void* base) { array_unref(std::exchange(*as<ArrayData*>(base), nullptr)); }

// Wraps one packed element as a Variant, the opposite direction of element_of. The element type
// picks the Variant type at compile time: text gives STRING, a V2 gives VECTOR2, float and double
// give FLOAT, and the integer widths give INT, so a byte 200 becomes the INT 200.
template <class T>
Var element_variant(const T& x) {
  Var v;
  if constexpr (std::is_same_v<T, Str>) {
    v.raw.type = TYPE_STRING;
    // The Variant points at the same text as the packed element. It needs its own reference, since
    // the packed array keeps the one it has and may be destroyed first.
    v.raw.u.text = x.t;
    text_ref(x.t);
  } else if constexpr (std::is_same_v<T, V2>) {
    v.raw.type = TYPE_VECTOR2;
    v.raw.u.v[0] = x.x;
    v.raw.u.v[1] = x.y;
  } else if constexpr (std::is_floating_point_v<T>) {
    v.raw.type = TYPE_FLOAT;
    // Widening float to double is exact, so a float32 element set from 0.1 comes out as about
    // 0.100000001, not as the double 0.1.
    v.raw.u.f = static_cast<double>(x);
  } else {
    v.raw.type = TYPE_INT;
    v.raw.u.i = static_cast<int64_t>(x);
  }
  return v;
}

// An Array element as a packed element; false when its type does not convert.
template <class T>
bool element_of(const Variant& v, T& out) {
  if constexpr (std::is_same_v<T, Str>) {
    // Both text types are accepted because their payload is the same kind of Text pointer. Numbers
    // are not turned into text here; they count as refused.
    if (v.type != TYPE_STRING && v.type != TYPE_STRING_NAME) return false;
    // out is reset before its pointer is overwritten directly, and the text then gets a reference
    // for out, because v keeps the one it holds.
    out = Str();
    out.t = v.u.text;
    text_ref(out.t);
    return true;
  } else if constexpr (std::is_same_v<T, V2>) {
    if (v.type != TYPE_VECTOR2) return false;
    out = {v.u.v[0], v.u.v[1]};
    return true;
  } else {
    // Numbers take two steps: the payload is lifted into a Value, then converted to double or to a
    // 64-bit integer, and only then narrowed to the element's width. An INT 300 meant for a byte
    // element ends up as 44, which is 300 - 256. The results of convert are dereferenced without a
    // test, so this relies on INT, FLOAT and BOOL converting to both targets.
    Value x;
    if (v.type == TYPE_INT) x = Value::integer(v.u.i);
    else if (v.type == TYPE_FLOAT) x = Value::real(v.u.f);
    else if (v.type == TYPE_BOOL) x = Value::boolean(v.u.b != 0);
    else return false;
    if constexpr (std::is_floating_point_v<T>) {
      const double d = convert(x, TYPE_FLOAT)->f;
      // float elements are narrowed by to_float32, the same function packed_push_back uses, so a
      // number gives the same element whichever way it enters the array.
      out = std::is_same_v<T, float> ? static_cast<T>(to_float32(d)) : static_cast<T>(d);
    } else {
      // The engine keeps the low bits of an integer stored in a narrower element.
      out = static_cast<T>(convert(x, TYPE_INT)->i);
    }
    return true;
  }
}

template <uint32_t Type>
void array_from_packed(void* base, const void* const* args) {
  using T = typename PackedOf<Type>::T;
  // The result is an independent Array: elements are copied out one by one, and later changes to
  // the packed array do not reach it.
  ArrayData* a = array_new();
  // A default-constructed packed block has a null data pointer; the Array then simply stays empty.
  if (const auto* d = packed_data<T>(*as<const PackedBlock>(args[0]))) {
    a->items.reserve(d->items.size());
    for (const T& x : d->items) a->items.push_back(element_variant(x));
  }
  *as<ArrayData*>(base) = a;
}

void dict_default(void* base, const void* const*) { *as<DictData*>(base) = dict_new(); }
// Like an Array, a Dictionary is shared by reference: the copy raises the count and points at the
// same entries, so an insert through either block shows in both.
void dict_copy(void* base, const void* const* args) {
  DictData* d = *as<DictData* const>(args[0]);
  if (d != nullptr) ++d->refs;
  *as<DictData*>(base) = d;
}
void dict_destroy(void* base) { dict_unref(std::exchange(*as<DictData*>(base), nullptr)); }

// Nothing is allocated for an empty packed array: a null data pointer stands for it, and readers
// such as array_from_packed test for that.
template <uint32_t Type>
void packed_default(void* base, const void* const*) {
  *as<PackedBlock>(base) = PackedBlock{nullptr, 0};
}
// The copy shares the element storage and adds a reference, so it costs the same for any length.
// Unlike an Array it still behaves as a separate value, because the writing methods ask
// packed_unique for storage of their own before they change anything.
template <uint32_t Type>
void packed_copy(void* base, const void* const* args) {
  const PackedBlock& from = *as<const PackedBlock>(args[0]);
  packed_ref<typename PackedOf<Type>::T>(from);
  *as<PackedBlock>(base) = PackedBlock{from.data, 0};
}
template <uint32_t Type>
void packed_from_array(void* base, const void* const* args) {
  using T = typename PackedOf<Type>::T;
  // Elements are gathered in a plain vector first and handed to packed_new in one move, so the
  // destination block is written once, after the conversion is finished.
  std::vector<T> items;
  size_t refused = 0;
  if (const ArrayData* a = *as<ArrayData* const>(args[0])) {
    // The vector gets its full length up front, so a refused element leaves an empty one at its
    // own index and the later ones keep their positions. The INTs and text 1, "a", 3 turned into
    // an INT32 array give 1, 0, 3 with refused at 1.
    items.resize(a->items.size());
    for (size_t k = 0; k < a->items.size(); ++k) refused += element_of(a->items[k].raw, items[k]) ? 0 : 1;
  }
  // One report carries the total instead of one report per element, and the constructor still
  // delivers an array of the full length.
  if (refused != 0)
    report(std::to_string(refused) + " Array element(s) do not convert to " + type_name(Type) +
               " elements; they became empty ones",
           "variant_get_ptr_constructor");
  *as<PackedBlock>(base) = PackedBlock{packed_new(std::move(items)), 0};
}
template <uint32_t Type>
void packed_destroy(void* base) {
  packed_unref<typename PackedOf<Type>::T>(*as<PackedBlock>(base));
}

// with_packed turns the runtime type number into a compile-time constant, which the templates
// need. fn stays null for an index other than 0, 1 or 2, and also when the type is not a packed
// one and the lambda is not run.
GDExtensionPtrConstructor packed_constructor(uint32_t type, int32_t index) {
  GDExtensionPtrConstructor fn = nullptr;
  with_packed(type, [&](auto kind) {
    constexpr uint32_t T = decltype(kind)::value;
    if (index == 0) fn = &packed_default<T>;
    if (index == 1) fn = &packed_copy<T>;
    if (index == 2) fn = &packed_from_array<T>;
  });
  return fn;
}

// Maps a type and the interface's constructor index to a function, or to null where nothing is
// offered. The index is part of the contract with the caller, so existing numbers must not be
// shifted: Array goes from 1 straight to 3, and index 2 falls to the default. Types with no case
// of their own, such as INT, end in packed_constructor and come back as null.
GDExtensionPtrConstructor constructor_of(uint32_t type, int32_t index) {
  switch (type) {
    case TYPE_STRING:
    case TYPE_STRING_NAME:
      if (index == 0) return &text_default;
      if (index == 1 || index == 2) return &text_copy;  // 2: from StringName / from String
      return nullptr;
    case TYPE_ARRAY:
      switch (index) {
        case 0: return &array_default;
        case 1: return &array_copy;
        // Cases 3 to 9 pair one packed type with one index each; the order has to match the
        // numbering the caller uses, since nothing checks the source type when the constructor
        // runs.
        case 3: return &array_from_packed<TYPE_PACKED_BYTE_ARRAY>;
        case 4: return &array_from_packed<TYPE_PACKED_INT32_ARRAY>;
        case 5: return &array_from_packed<TYPE_PACKED_INT64_ARRAY>;
        case 6: return &array_from_packed<TYPE_PACKED_FLOAT32_ARRAY>;
        case 7: return &array_from_packed<TYPE_PACKED_FLOAT64_ARRAY>;
        case 8: return &array_from_packed<TYPE_PACKED_STRING_ARRAY>;
        case 9: return &array_from_packed<TYPE_PACKED_VECTOR2_ARRAY>;
        default: return nullptr;
      }
    case TYPE_DICTIONARY:
      if (index == 0) return &dict_default;
      if (index == 1) return &dict_copy;
      return nullptr;
    default: return packed_constructor(type, index);
  }
}

// Answers null for types that own nothing, such as INT or VECTOR2. Callers have to take null as
// "nothing to do" and must not call it.
GDExtensionPtrDestructor destructor_of(uint32_t type) {
  switch (type) {
    case TYPE_STRING:
    case TYPE_STRING_NAME: return &text_destroy;
    case TYPE_ARRAY: return &array_destroy;
    case TYPE_DICTIONARY: return &dict_destroy;
    default: {
      GDExtensionPtrDestructor fn = nullptr;
      with_packed(type, [&](auto kind) { fn = &packed_destroy<decltype(kind)::value>; });
      return fn;
    }
  }
}

// ---- Variant wrapping ----

template <uint32_t Type>
void variant_from(GDExtensionUninitializedVariantPtr var, GDExtensionTypePtr raw) {
  // var is uninitialised memory, so what it held before is overwritten and not released. Passing a
  // Variant that still owns something would lose that value.
  Variant& v = *as<Variant>(var);
  // The Variant is made a proper Nil first, which is the whole job for TYPE_NIL and a known
  // starting state for the other types.
  variant_nil(v);
  if constexpr (Type == TYPE_NIL) {
    (void)raw;
  } else if constexpr (Type == TYPE_AABB) {
    v.type = Type;
    // An AABB does not sit in the Variant itself: its six floats go into a heap box that belongs
    // to this Variant. g_live is raised together with the allocation, so code that frees a box has
    // to lower it for the count to stay level.
    v.u.box = new float[6];
    std::memcpy(v.u.box, raw, 6 * sizeof(float));
    ++g_live;
  } else {
    // The raw bytes pass through a zeroed Payload because raw_size may be smaller than the union:
    // a BOOL copies one byte and the rest stays zero. p is a plain view of the caller's value and
    // owns nothing, so it is not released; payload_copy makes the Variant's own copy.
    Payload p;
    std::memset(&p, 0, sizeof p);
    std::memcpy(&p, raw, raw_size(Type));
    v.type = Type;
    payload_copy(Type, v.u, p);
  }
}

template <uint32_t Type>
void variant_to(GDExtensionUninitializedTypePtr raw, GDExtensionVariantPtr var) {
  const Variant& v = *as<const Variant>(var);
  // The types must match exactly, as no conversion happens here. An INT Variant read as FLOAT is
  // reported and writes 0.0, so a caller that wants a conversion has to do it itself after
  // checking the type.
  if (v.type != Type) {
    // A null Object from a Nil is the one conversion a caller may count on; anything else is a misuse.
    if (!(Type == TYPE_OBJECT && v.type == TYPE_NIL))
      report(std::string("a Variant holding ") + type_name(v.type) + " read as " + type_name(Type) +
                 "; the empty value was written",
             "get_variant_to_type_constructor");
    // Zero bytes will do as the empty value of the other types, but an Array or Dictionary needs a
    // real container: a null block would later be rejected by array_set_typed or dict_at as never
    // constructed.
    if (Type == TYPE_ARRAY || Type == TYPE_DICTIONARY)
      make_empty_raw(Type, raw);
    else
      std::memset(raw, 0, raw_size(Type));
    return;
  }
  if constexpr (Type == TYPE_AABB) {
    // An AABB Variant may have no box; it then reads as six zeros.
    if (v.u.box != nullptr)
      std::memcpy(raw, v.u.box, 6 * sizeof(float));
    else
      std::memset(raw, 0, 6 * sizeof(float));
  } else {
    // The copy is made into p and then moved into raw byte by byte. Whatever payload_copy acquired
    // belongs to raw from then on, so p is not released and the caller has to destroy raw with the
    // function from destructor_of.
    Payload p;
    std::memset(&p, 0, sizeof p);
    payload_copy(Type, p, v.u);
    std::memcpy(raw, &p, raw_size(Type));
  }
}

// Turns a runtime type number into the matching template instance: Pick is FromType or ToType, and
// its fn is the function for one type. A type without a case gives null, which the callers report.
// A new type needs a case here and a size in raw_size. The return type comes from
// Pick<TYPE_NIL>::fn, so the Nil instance has to compile for both, even though the ToType lookup
// does not hand it out.
template <template <uint32_t> class Pick>
auto by_type(uint32_t type) -> std::remove_const_t<decltype(Pick<TYPE_NIL>::fn)> {
  switch (type) {
    case TYPE_NIL: return Pick<TYPE_NIL>::fn;
    case TYPE_BOOL: return Pick<TYPE_BOOL>::fn;
    case TYPE_INT: return Pick<TYPE_INT>::fn;
    case TYPE_FLOAT: return Pick<TYPE_FLOAT>::fn;
    case TYPE_STRING: return Pick<TYPE_STRING>::fn;
    case TYPE_VECTOR2: return Pick<TYPE_VECTOR2>::fn;
    case TYPE_RECT2: return Pick<TYPE_RECT2>::fn;
    case TYPE_VECTOR3: return Pick<TYPE_VECTOR3>::fn;
    case TYPE_AABB: return Pick<TYPE_AABB>::fn;
    case TYPE_COLOR: return Pick<TYPE_COLOR>::fn;
    case TYPE_STRING_NAME: return Pick<TYPE_STRING_NAME>::fn;
    case TYPE_OBJECT: return Pick<TYPE_OBJECT>::fn;
    case TYPE_DICTIONARY: return Pick<TYPE_DICTIONARY>::fn;
    case TYPE_ARRAY: return Pick<TYPE_ARRAY>::fn;
    case TYPE_PACKED_BYTE_ARRAY: return Pick<TYPE_PACKED_BYTE_ARRAY>::fn;
    case TYPE_PACKED_INT32_ARRAY: return Pick<TYPE_PACKED_INT32_ARRAY>::fn;
    case TYPE_PACKED_INT64_ARRAY: return Pick<TYPE_PACKED_INT64_ARRAY>::fn;
    case TYPE_PACKED_FLOAT32_ARRAY: return Pick<TYPE_PACKED_FLOAT32_ARRAY>::fn;
    case TYPE_PACKED_FLOAT64_ARRAY: return Pick<TYPE_PACKED_FLOAT64_ARRAY>::fn;
    case TYPE_PACKED_STRING_ARRAY: return Pick<TYPE_PACKED_STRING_ARRAY>::fn;
    case TYPE_PACKED_VECTOR2_ARRAY: return Pick<TYPE_PACKED_VECTOR2_ARRAY>::fn;
    default: return nullptr;
  }
}

// A struct is needed around the function pointer because a function template cannot be passed as a
// template template argument to by_type.
template <uint32_t Type>
struct FromType {
  static constexpr GDExtensionVariantFromTypeConstructorFunc fn = &variant_from<Type>;
};
template <uint32_t Type>
struct ToType {
  static constexpr GDExtensionTypeFromVariantConstructorFunc fn = &variant_to<Type>;
};

// ---- builtin methods ----

int64_t int_arg(const void* const* args, int k) { return *as<const int64_t>(args[k]); }

// ret may be null when the caller does not want the result. Integers cross this interface as 64
// bits whatever their meaning, so a narrower write would leave part of the caller's value unset.
void set_int(void* ret, int64_t x) {
  if (ret != nullptr) *as<int64_t>(ret) = x;
}
// A bool is one byte here, the same size raw_size gives for TYPE_BOOL.
void set_bool(void* ret, bool x) {
  if (ret != nullptr) *as<uint8_t>(ret) = x ? 1 : 0;
}

// What the resize methods answer to a negative length; 0 means success.
constexpr int64_t k_err_invalid_parameter = 31;

// Reads the pointer out of the block without taking a reference. It is null for a block that was
// not constructed, which the callers below test for.
ArrayData* array_of(void* base) { return *as<ArrayData*>(base); }
DictData* dict_of(void* base) { return *as<DictData*>(base); }

void array_size(void* base, const void* const*, void* ret, int) {
  const ArrayData* a = array_of(base);
  set_int(ret, a != nullptr ? static_cast<int64_t>(a->items.size()) : 0);
}
void array_resize(void* base, const void* const* args, void* ret, int) {
  ArrayData* a = array_of(base);
  const int64_t n = int_arg(args, 0);
  // The sign has to be tested before the cast to size_t, where -1 would turn into an enormous
  // length.
  if (a == nullptr || n < 0) {
    report("Array.resize to " + std::to_string(n), "Array.resize");
    return set_int(ret, k_err_invalid_parameter);
  }
  // The old length marks where the new slots begin. Growing an INT Array from 2 to 5 fills slots
  // 2, 3 and 4 with the type's empty value; when shrinking, old is already past the end and the
  // loop does not run. Slots of an untyped or Object Array stay Nil.
  const size_t old = a->items.size();
  a->items.resize(static_cast<size_t>(n));
  // A typed Array's new slots hold its type's empty value.
  if (a->element_type != TYPE_NIL && a->element_type != TYPE_OBJECT)
    for (size_t k = old; k < a->items.size(); ++k) variant_default(a->element_type, a->items[k].raw);  // over Nil
  set_int(ret, 0);
}
void array_append(void* base, const void* const* args, void*, int) {
  ArrayData* a = array_of(base);
  if (a == nullptr) return;
  // The value is copied into a local Var before it is checked, so fit_element works on the copy
  // and the caller's Variant keeps its type and value. The Var reaches the Array only if it fits
  // the element type.
  Var v;
  variant_copy(v.raw, *as<const Variant>(args[0]));  // over Nil
  if (!fit_element(a->element_type, v.raw))
    return report(std::string("a ") + type_name(v.raw.type) + " cannot go into an Array typed to " +
                      type_name(a->element_type) + "; nothing was added",
                  "Array.push_back");
  a->items.push_back(std::move(v));
}
// Clears the shared ArrayData in place, so other blocks holding the same Array see it empty too.
// The element type stays set.
void array_clear(void* base, const void* const*, void*, int) {
  if (ArrayData* a = array_of(base)) a->items.clear();
}

void dict_size(void* base, const void* const*, void* ret, int) {
  const DictData* d = dict_of(base);
  set_int(ret, d != nullptr ? d->count : 0);
}
// Builds a fresh Array of copied keys, in the order of the Dictionary's positions. Later changes
// to the Dictionary do not show in it, so a caller can walk the keys while erasing entries.
void dict_keys(void* base, const void* const*, void* ret, int) {
  const DictData* d = dict_of(base);
  ArrayData* keys = array_new();
  if (d != nullptr) {
    keys->items.resize(static_cast<size_t>(d->count));
    for (int64_t k = 0; k < d->count; ++k) variant_copy(keys->items[static_cast<size_t>(k)].raw, d->at(k).key.raw);
  }
  // With nobody to take the result, the reference from array_new has to be dropped here or the
  // Array would leak.
  if (ret == nullptr) return array_unref(keys);
  // Unlike a constructor's base, ret must be a constructed Array or a null block: what it holds is
  // released before the new pointer goes in. Uninitialised memory would be read as a pointer.
  array_unref(*as<ArrayData*>(ret));
  *as<ArrayData*>(ret) = keys;
}
void dict_has(void* base, const void* const* args, void* ret, int) {
  const DictData* d = dict_of(base);
  // find answers a position, negative when the key is absent, so position 0 counts as found. A
  // null Dictionary has no keys.
  set_bool(ret, d != nullptr && d->find(*as<const Variant>(args[0])) >= 0);
}
void dict_clear(void* base, const void* const*, void*, int) {
  if (DictData* d = dict_of(base)) d->clear();
}
void dict_erase(void* base, const void* const* args, void* ret, int) {
  DictData* d = dict_of(base);
  set_bool(ret, d != nullptr && d->erase(*as<const Variant>(args[0])));
}

// The length is counted in code points, while string_to_utf8_chars answers in bytes: a lone "é"
// has length 1 here and takes 2 bytes there.
void string_length(void* base, const void* const*, void* ret, int) { set_int(ret, code_points(name_of(base))); }

template <uint32_t Type>
void packed_size_method(void* base, const void* const*, void* ret, int) {
  set_int(ret, static_cast<int64_t>(packed_size<typename PackedOf<Type>::T>(*as<PackedBlock>(base))));
}
template <uint32_t Type>
void packed_resize(void* base, const void* const* args, void* ret, int) {
  const int64_t n = int_arg(args, 0);
  // The length is refused before packed_unique runs, so a failed resize neither copies shared
  // storage nor changes the array.
  if (n < 0) {
    report(std::string(type_name(Type)) + ".resize to " + std::to_string(n), "resize");
    return set_int(ret, k_err_invalid_parameter);
  }
  // packed_unique gives this block storage that no other block shares, so copies keep their old
  // length. Element pointers handed out earlier by packed_at must not be used after a resize, as
  // the vector may move its elements.
  packed_unique<typename PackedOf<Type>::T>(*as<PackedBlock>(base)).resize(static_cast<size_t>(n));
  set_int(ret, 0);
}
// Appends one element read from args[0], whose layout depends on the element type: a Text pointer
// for strings, a V2 for vectors, a double for both float widths and an int64_t for the integer
// widths. Reading a float argument as float would pick up half of the double.
template <uint32_t Type>
void packed_push_back(void* base, const void* const* args, void* ret, int) {
  using T = typename PackedOf<Type>::T;
  // As in packed_resize, the storage is made unshared before it is changed, so copies of this
  // array do not gain the element.
  std::vector<T>& items = packed_unique<T>(*as<PackedBlock>(base));
  if constexpr (std::is_same_v<T, Str>) {
    // The element needs its own reference to the text, since the caller keeps and later destroys
    // the argument. Moving s into the vector passes that reference on.
    Str s;
    s.t = *as<Text* const>(args[0]);
    text_ref(s.t);
    items.push_back(std::move(s));
  } else if constexpr (std::is_same_v<T, V2>) {
    items.push_back(*as<const V2>(args[0]));
  } else if constexpr (std::is_same_v<T, float>) {
    items.push_back(to_float32(*as<const double>(args[0])));
  } else if constexpr (std::is_same_v<T, double>) {
    items.push_back(*as<const double>(args[0]));
  } else {
    // For a byte array, -1 is stored as 255.
    items.push_back(static_cast<T>(int_arg(args, 0)));  // the low bits, as the engine keeps them
  }
  set_bool(ret, false);  // the engine's push_back answers false when it succeeded
}
// Clearing lets go of the storage instead of emptying it, so other blocks that share it keep their
// elements. The caller goes on using the block, which therefore has to be left as a valid empty
// array by packed_unref.
template <uint32_t Type>
void packed_clear(void* base, const void* const*, void*, int) {
  packed_unref<typename PackedOf<Type>::T>(*as<PackedBlock>(base));
}

// One row of the lookup table: type and name choose the method, and hash confirms that the caller
// was built against the same signature. The functions ignore the argument count they are given, so
// the caller must supply every argument the method reads.
struct BuiltinMethod {
  uint32_t type;
  const char* name;
  int64_t hash;
  GDExtensionPtrBuiltInMethod fn;
};

constexpr int64_t k_hash_size = 3173160232;
constexpr int64_t k_hash_resize = 848867239;
constexpr int64_t k_hash_clear = 3218959716;

// Makes the five rows of one packed type. The hash for adding an element is a parameter because it
// differs with the element's argument type; push_back and append are two names for one function.
#define STANDIN_PACKED_METHODS(TYPE, PUSH_HASH)                     \
  {TYPE, "size", k_hash_size, &packed_size_method<TYPE>},          \
      {TYPE, "resize", k_hash_resize, &packed_resize<TYPE>},       \
      {TYPE, "push_back", PUSH_HASH, &packed_push_back<TYPE>},     \
      {TYPE, "append", PUSH_HASH, &packed_push_back<TYPE>},        \
      {TYPE, "clear", k_hash_clear, &packed_clear<TYPE>}

// variant_get_ptr_builtin_method stops at the first row whose type and name match, whatever its
// hash. A second row for the same method with another hash would not be reached.
const BuiltinMethod k_builtin_methods[] = {
    {TYPE_ARRAY, "size", k_hash_size, &array_size},
    {TYPE_ARRAY, "resize", k_hash_resize, &array_resize},
    {TYPE_ARRAY, "append", 3316032543, &array_append},
    {TYPE_ARRAY, "push_back", 3316032543, &array_append},
    {TYPE_ARRAY, "clear", k_hash_clear, &array_clear},
    {TYPE_DICTIONARY, "size", k_hash_size, &dict_size},
    {TYPE_DICTIONARY, "keys", 4144163970, &dict_keys},
    {TYPE_DICTIONARY, "has", 3680194679, &dict_has},
    {TYPE_DICTIONARY, "clear", k_hash_clear, &dict_clear},
    {TYPE_DICTIONARY, "erase", 1776646889, &dict_erase},
    {TYPE_STRING, "length", k_hash_size, &string_length},
    STANDIN_PACKED_METHODS(TYPE_PACKED_BYTE_ARRAY, 694024632),
    STANDIN_PACKED_METHODS(TYPE_PACKED_INT32_ARRAY, 694024632),
    STANDIN_PACKED_METHODS(TYPE_PACKED_INT64_ARRAY, 694024632),
    STANDIN_PACKED_METHODS(TYPE_PACKED_FLOAT32_ARRAY, 4094791666),
    STANDIN_PACKED_METHODS(TYPE_PACKED_FLOAT64_ARRAY, 4094791666),
    STANDIN_PACKED_METHODS(TYPE_PACKED_STRING_ARRAY, 816187996),
    STANDIN_PACKED_METHODS(TYPE_PACKED_VECTOR2_ARRAY, 4188891560),
};
#undef STANDIN_PACKED_METHODS

}  // namespace

// ---- the interface functions ----

struct Engine::Interface {
  // The common entry of the interface functions: it finds the running engine and counts the call
  // under f. Without an engine there is nothing to report through, so the message goes to stderr
  // and the caller gets null, for which it has to answer with an empty result. Values of Fn index
  // both the counters and k_function_names, so the two must keep the same order.
  static Engine* enter(Fn f) {
    Engine* e = g_engine();
    if (e == nullptr) {
      std::fprintf(stderr, "stand-in engine: %s called with no engine\n", k_function_names[static_cast<size_t>(f)]);
      return nullptr;
    }
    e->count(static_cast<size_t>(f));
    return e;
  }
  static Engine* g_engine() { return Engine::current(); }

  // Reports under the name of the interface function f. The file and line passed along are those
  // of this helper and the same for all its callers, so the function name and the message are what
  // tell reports apart.
  static void error(Engine* e, const std::string& message, Fn f) {
    e->print_error(message, k_function_names[static_cast<size_t>(f)], __FILE__, __LINE__);
  }

  // -- errors --

  static void print_error(const char* p_description, const char* p_function, const char* p_file, int32_t p_line,
                          GDExtensionBool) {
    // The pointers may be null and are turned into empty strings by str. The last interface
    // argument is not used.
    if (Engine* e = enter(Fn::print_error)) e->print_error(str(p_description), str(p_function), str(p_file), p_line);
  }
  static void print_warning(const char* p_description, const char* p_function, const char* p_file, int32_t p_line,
                            GDExtensionBool) {
    // Takes the same path as print_error; the trailing true is what marks the message as a
    // warning.
    if (Engine* e = enter(Fn::print_warning))
      e->print_error(str(p_description), str(p_function), str(p_file), p_line, true);
  }

  // -- Variant --

  static void variant_new_copy(GDExtensionUninitializedVariantPtr r_dest, GDExtensionConstVariantPtr p_src) {
    if (enter(Fn::variant_new_copy) != nullptr) variant_copy(*as<Variant>(r_dest), *as<const Variant>(p_src));
  }
  static void variant_new_nil(GDExtensionUninitializedVariantPtr r_dest) {
    if (enter(Fn::variant_new_nil) != nullptr) variant_nil(*as<Variant>(r_dest));
  }
  static void variant_destroy(GDExtensionVariantPtr p_self) {
    if (enter(Fn::variant_destroy) != nullptr) variant_release(*as<Variant>(p_self));
  }
  static GDExtensionVariantType variant_get_type(GDExtensionConstVariantPtr p_self) {
    // The result of enter is not needed, since the type is read straight from the Variant. The
    // call is still made so that it is counted.
    enter(Fn::variant_get_type);
    return static_cast<GDExtensionVariantType>(as<const Variant>(p_self)->type);
  }
  static GDExtensionBool variant_can_convert(GDExtensionVariantType p_from, GDExtensionVariantType p_to) {
    Engine* e = enter(Fn::variant_can_convert);
    if (e == nullptr) return 0;
    const auto from = static_cast<uint32_t>(p_from), to = static_cast<uint32_t>(p_to);
    // Both tests must agree: conversion_refused can switch off a pair that can_convert allows, but
    // it cannot add one.
    return can_convert(from, to) && !e->conversion_refused(from, to) ? 1 : 0;
  }
  static GDExtensionVariantFromTypeConstructorFunc get_variant_from_type_constructor(GDExtensionVariantType p_type) {
    Engine* e = enter(Fn::get_variant_from_type_constructor);
    if (e == nullptr) return nullptr;
    // Nil is a valid source here and yields a constructor that writes a Nil Variant, unlike in
    // get_variant_to_type_constructor.
    auto fn = by_type<FromType>(static_cast<uint32_t>(p_type));
    if (fn == nullptr)
      error(e, std::string("no Variant constructor from ") + type_name(p_type), Fn::get_variant_from_type_constructor);
    return fn;
  }
  static GDExtensionTypeFromVariantConstructorFunc get_variant_to_type_constructor(GDExtensionVariantType p_type) {
    Engine* e = enter(Fn::get_variant_to_type_constructor);
    if (e == nullptr) return nullptr;
    // Nil is ruled out before the lookup because there is no raw Nil value to write, while by_type
    // would return a function for it.
    auto fn = p_type == GDEXTENSION_VARIANT_TYPE_NIL ? nullptr : by_type<ToType>(static_cast<uint32_t>(p_type));
    if (fn == nullptr)
      error(e, std::string("no constructor of ") + type_name(p_type) + " from a Variant",
            Fn::get_variant_to_type_constructor);
    return fn;
  }

  // -- builtin types --

  static GDExtensionPtrConstructor variant_get_ptr_constructor(GDExtensionVariantType p_type, int32_t p_constructor) {
    Engine* e = enter(Fn::variant_get_ptr_constructor);
    if (e == nullptr) return nullptr;
    GDExtensionPtrConstructor fn = constructor_of(static_cast<uint32_t>(p_type), p_constructor);
    // A missing constructor is reported as an error, while a missing destructor is an ordinary
    // answer: many types have nothing to destroy, but a caller asks for a constructor by an index
    // it expects to exist.
    if (fn == nullptr)
      error(e, std::string("no constructor ") + std::to_string(p_constructor) + " of " + type_name(p_type),
            Fn::variant_get_ptr_constructor);
    return fn;
  }
  static GDExtensionPtrDestructor variant_get_ptr_destructor(GDExtensionVariantType p_type) {
    // Types without a destructor answer null, as the engine's do.
    return enter(Fn::variant_get_ptr_destructor) != nullptr ? destructor_of(static_cast<uint32_t>(p_type)) : nullptr;
  }
  static GDExtensionPtrBuiltInMethod variant_get_ptr_builtin_method(GDExtensionVariantType p_type,
                                                                    GDExtensionConstStringNamePtr p_method,
                                                                    GDExtensionInt p_hash) {
    Engine* e = enter(Fn::variant_get_ptr_builtin_method);
    if (e == nullptr) return nullptr;
    const std::string_view name = name_of(p_method);
    const auto type = static_cast<uint32_t>(p_type);
    bool refused = false;
    // The refused list names methods as pairs of type name and method name. A refused method skips
    // the rows below and ends in the last error, so to the caller it looks as if it did not exist.
    for (const auto& [t, m] : e->refused_builtins_) refused = refused || (t == type_name(type) && m == name);
    for (const BuiltinMethod& m : k_builtin_methods) {
      if (refused || m.type != type || name != m.name) continue;
      // A known name with another hash gets its own message and ends the search, which tells a
      // changed signature apart from an unknown method.
      if (m.hash == p_hash) return m.fn;
      error(e,
            std::string(type_name(type)) + "." + std::string(name) + " has no signature with hash " +
                std::to_string(p_hash),
            Fn::variant_get_ptr_builtin_method);
      return nullptr;
    }
    error(e, std::string("no builtin method ") + type_name(type) + "." + std::string(name) + " with hash " +
                 std::to_string(p_hash),
          Fn::variant_get_ptr_builtin_method);
    return nullptr;
  }

  // -- String and StringName --

  // Engine error ERR_INVALID_DATA: the bytes were not all UTF-8.
  static constexpr GDExtensionInt k_err_invalid_data = 30;

  // Builds the text of a String or StringName into an uninitialised block and returns 0, or
  // k_err_invalid_data if bytes had to be replaced. dest holds a usable text in both cases, so the
  // caller has to destroy it even after an error.
  static GDExtensionInt new_text(void* dest, const char* bytes, GDExtensionInt size) {
    // This must come first: a negative size means a null-terminated string to be measured with
    // strlen, and setting size to 0 for null bytes keeps strlen away from a null pointer.
    if (bytes == nullptr) size = 0;
    const std::string_view in(bytes != nullptr ? bytes : "",
                              size < 0 ? std::strlen(bytes) : static_cast<size_t>(size));
    if (is_valid_utf8(in)) {
      text_slot(dest) = text_new(in);
      return 0;
    }
    // Bytes that are not UTF-8 do not make the call fail: a cleaned copy is stored and the return
    // value alone tells of it.
    std::string clean;
    clean_utf8(in, clean);
    text_slot(dest) = text_new(clean);
    return k_err_invalid_data;
  }
  static GDExtensionInt string_new_with_utf8_chars_and_len2(GDExtensionUninitializedStringPtr r_dest,
                                                            const char* p_contents, GDExtensionInt p_size) {
    if (enter(Fn::string_new_with_utf8_chars_and_len2) == nullptr) {
      // The block is uninitialised, so it is set to the null of an empty string even without an
      // engine. The caller may read or destroy it without looking at the result.
      text_slot(r_dest) = nullptr;
      return k_err_invalid_data;
    }
    return new_text(r_dest, p_contents, p_size);
  }
  static GDExtensionInt string_to_utf8_chars(GDExtensionConstStringPtr p_self, char* r_text,
                                             GDExtensionInt p_max_write_length) {
    enter(Fn::string_to_utf8_chars);
    const std::string_view s = name_of(p_self);
    // Copies at most p_max_write_length bytes and adds no terminator. The return value is the full
    // length in bytes, however much was written: a 5-byte text and a limit of 3 copy 3 bytes and
    // return 5. A caller can therefore pass a null buffer to learn the size and call again. A
    // short limit may cut a multi-byte character in two.
    if (r_text != nullptr && p_max_write_length > 0 && !s.empty())
      std::memcpy(r_text, s.data(), std::min(s.size(), static_cast<size_t>(p_max_write_length)));
    return static_cast<GDExtensionInt>(s.size());
  }
  static void string_name_new_with_utf8_chars_and_len(GDExtensionUninitializedStringNamePtr r_dest,
                                                      const char* p_contents, GDExtensionInt p_size) {
    // Written before enter, so that the block is an empty name if there is no engine. The
    // interface function returns nothing, so the error code of new_text is dropped and the name
    // holds the cleaned text.
    text_slot(r_dest) = nullptr;
    if (enter(Fn::string_name_new_with_utf8_chars_and_len) != nullptr) new_text(r_dest, p_contents, p_size);
  }

  // -- Array and Dictionary --

  static Variant* array_at(Fn f, const void* p_self, GDExtensionInt p_index) {
    // Both Array subscripts end here; f decides under which name the call is counted and an error
    // is reported.
    Engine* e = enter(f);
    if (e == nullptr) return nullptr;
    ArrayData* a = *as<ArrayData* const>(p_self);
    // A null block counts as an Array of size 0, so every index is out of range and a is not
    // dereferenced below.
    const size_t size = a != nullptr ? a->items.size() : 0;
    // The negative case is tested before the cast to unsigned. With 3 elements, 0 to 2 pass, while
    // 3 and -1 are reported and answer null.
    if (p_index < 0 || static_cast<uint64_t>(p_index) >= size) {
      error(e, "index " + std::to_string(p_index) + " out of an Array of " + std::to_string(size), f);
      return nullptr;
    }
    // The pointer leads into the Array's own vector. An append or resize may move the elements, so
    // it must be used before the Array changes.
    return &a->items[static_cast<size_t>(p_index)].raw;
  }
  static GDExtensionVariantPtr array_operator_index(GDExtensionTypePtr p_self, GDExtensionInt p_index) {
    return array_at(Fn::array_operator_index, p_self, p_index);
  }
  // Does the same as the non-const subscript, and its result is writable as well. Arrays are
  // shared by reference, so there is no copy to detach and a write shows in every block that holds
  // the Array.
  static GDExtensionVariantPtr array_operator_index_const(GDExtensionConstTypePtr p_self, GDExtensionInt p_index) {
    return array_at(Fn::array_operator_index_const, p_self, p_index);
  }
  static void array_set_typed(GDExtensionTypePtr p_self, GDExtensionVariantType p_type,
                              GDExtensionConstStringNamePtr p_class_name, GDExtensionConstVariantPtr p_script) {
    const Fn f = Fn::array_set_typed;
    Engine* e = enter(f);
    if (e == nullptr) return;
    // A null p_self and a block holding null are treated alike, as an Array without data.
    ArrayData* a = p_self != nullptr ? *as<ArrayData*>(p_self) : nullptr;
    const auto type = static_cast<uint32_t>(p_type);
    const Variant* script = as<const Variant>(p_script);
    if (a == nullptr) return error(e, "an Array block that was never constructed", f);
    // The engine's refusals, in its order.
    if (!a->items.empty()) return error(e, "an Array can be typed only while it is empty", f);
    // Sharing blocks would otherwise find their Array typed without having asked for it.
    if (a->refs > 1) return error(e, "an Array can be typed only while nothing else shares it", f);
    if (a->element_type != TYPE_NIL)
      return error(e, std::string("the Array is typed already (to ") + type_name(a->element_type) + ")", f);
    // type is unsigned, so a negative enum value becomes a large number and is caught by the same
    // test.
    if (type >= TYPE_MAX) return error(e, "no variant type " + std::to_string(type), f);
    // The stand-in has no scripts and types Arrays to builtin types only.
    if (!name_of(p_class_name).empty())
      return error(e, "class name " + std::string(name_of(p_class_name)) + " for a typed Array", f);
    // A null pointer and a Nil Variant both mean that no script is given.
    if (script != nullptr && script->type != TYPE_NIL) return error(e, "a script for a typed Array", f);
    // From here on array_append fits values to this type and array_resize fills new slots with its
    // empty value. No existing elements need converting because the Array is known to be empty.
    a->element_type = type;
  }
  // Both subscripts insert a missing key with Nil: the const one too, as 4.4 does.
  static Variant* dict_at(Fn f, const void* p_self, GDExtensionConstVariantPtr p_key) {
    Engine* e = enter(f);
    if (e == nullptr) return nullptr;
    DictData* d = *as<DictData* const>(p_self);
    // A key can only be inserted into an existing DictData, so a null block is an error here,
    // whereas dict_size and dict_has treat it as empty.
    if (d == nullptr) {
      error(e, "a Dictionary block that was never constructed", f);
      return nullptr;
    }
    // The result refers to the stored value, so writing through it sets the entry. A mere lookup
    // of a missing key adds it and raises the count; use the has method to test for a key.
    return &d->get_or_insert(*as<const Variant>(p_key));
  }
  static GDExtensionVariantPtr dictionary_operator_index(GDExtensionTypePtr p_self, GDExtensionConstVariantPtr p_key) {
    return dict_at(Fn::dictionary_operator_index, p_self, p_key);
  }
  static GDExtensionVariantPtr dictionary_operator_index_const(GDExtensionConstTypePtr p_self,
                                                               GDExtensionConstVariantPtr p_key) {
    return dict_at(Fn::dictionary_operator_index_const, p_self, p_key);
  }

  // -- packed arrays --

  template <uint32_t Type, bool Writable>
  static auto* packed_at(Fn f, const void* p_self, GDExtensionInt p_index) {
    using T = typename PackedOf<Type>::T;
    // The shared body of the packed subscripts below. Type fixes the element type, and Writable
    // tells whether the caller may change the element. The answer is null without an engine or for
    // an index out of range.
    Engine* e = enter(f);
    T* at = nullptr;
    if (e != nullptr) {
      // The block is taken as non-const so that one body can serve both kinds; it is modified only
      // in the Writable case.
      auto& block = *const_cast<PackedBlock*>(as<const PackedBlock>(p_self));
      const size_t size = packed_size<T>(block);
      if (p_index >= 0 && static_cast<uint64_t>(p_index) < size) {
        // Detaching has to come before the address is taken. In the other order the pointer would
        // lead into storage that other copies still share, and a write would change them too.
        if constexpr (Writable) packed_unique<T>(block);  // copy on write
        at = packed_data<T>(block)->items.data() + p_index;
      } else {
        error(e,
              "index " + std::to_string(p_index) + " is out of bounds of a " + type_name(Type) + " of size " +
                  std::to_string(size),
              f);
      }
    }
    return at;
  }
  // The writable subscripts detach shared storage even if the caller then just reads, so the const
  // ones are cheaper for reading. The pointer is good until the array is next resized, appended to
  // or cleared.
  static uint8_t* packed_byte_array_operator_index(GDExtensionTypePtr s, GDExtensionInt i) {
    return packed_at<TYPE_PACKED_BYTE_ARRAY, true>(Fn::packed_byte_array_operator_index, s, i);
  }
  static const uint8_t* packed_byte_array_operator_index_const(GDExtensionConstTypePtr s, GDExtensionInt i) {
    return packed_at<TYPE_PACKED_BYTE_ARRAY, false>(Fn::packed_byte_array_operator_index_const, s, i);
  }
  static int32_t* packed_int32_array_operator_index(GDExtensionTypePtr s, GDExtensionInt i) {
    return packed_at<TYPE_PACKED_INT32_ARRAY, true>(Fn::packed_int32_array_operator_index, s, i);
  }
  static const int32_t* packed_int32_array_operator_index_const(GDExtensionConstTypePtr s, GDExtensionInt i) {
    return packed_at<TYPE_PACKED_INT32_ARRAY, false>(Fn::packed_int32_array_operator_index_const, s, i);
  }
  static int64_t* packed_int64_array_operator_index(GDExtensionTypePtr s, GDExtensionInt i) {
    return packed_at<TYPE_PACKED_INT64_ARRAY, true>(Fn::packed_int64_array_operator_index, s, i);
  }
  static const int64_t* packed_int64_array_operator_index_const(GDExtensionConstTypePtr s, GDExtensionInt i) {
    return packed_at<TYPE_PACKED_INT64_ARRAY, false>(Fn::packed_int64_array_operator_index_const, s, i);
  }
  static float* packed_float32_array_operator_index(GDExtensionTypePtr s, GDExtensionInt i) {
    return packed_at<TYPE_PACKED_FLOAT32_ARRAY, true>(Fn::packed_float32_array_operator_index, s, i);
  }
  static const float* packed_float32_array_operator_index_const(GDExtensionConstTypePtr s, GDExtensionInt i) {
    return packed_at<TYPE_PACKED_FLOAT32_ARRAY, false>(Fn::packed_float32_array_operator_index_const, s, i);
  }
  static double* packed_float64_array_operator_index(GDExtensionTypePtr s, GDExtensionInt i) {
    return packed_at<TYPE_PACKED_FLOAT64_ARRAY, true>(Fn::packed_float64_array_operator_index, s, i);
  }
  static const double* packed_float64_array_operator_index_const(GDExtensionConstTypePtr s, GDExtensionInt i) {
    return packed_at<TYPE_PACKED_FLOAT64_ARRAY, false>(Fn::packed_float64_array_operator_index_const, s, i);
  }
  // The element is handed out as a String block, which relies on Str being laid out as a single
  // Text pointer. The array owns that text, so the caller must not destroy the block.
  static GDExtensionStringPtr packed_string_array_operator_index(GDExtensionTypePtr s, GDExtensionInt i) {
    return packed_at<TYPE_PACKED_STRING_ARRAY, true>(Fn::packed_string_array_operator_index, s, i);
  }
  // The interface gives this a non-const pointer type, but the storage may be shared with other
  // arrays, so the result is for reading.
  static GDExtensionStringPtr packed_string_array_operator_index_const(GDExtensionConstTypePtr s, GDExtensionInt i) {
    return packed_at<TYPE_PACKED_STRING_ARRAY, false>(Fn::packed_string_array_operator_index_const, s, i);
  }
  static GDExtensionTypePtr packed_vector2_array_operator_index(GDExtensionTypePtr s, GDExtensionInt i) {
    return packed_at<TYPE_PACKED_VECTOR2_ARRAY, true>(Fn::packed_vector2_array_operator_index, s, i);
  }
  static GDExtensionTypePtr packed_vector2_array_operator_index_const(GDExtensionConstTypePtr s, GDExtensionInt i) {
    return packed_at<TYPE_PACKED_VECTOR2_ARRAY, false>(Fn::packed_vector2_array_operator_index_const, s, i);
  }

  // -- ClassDB --

  static bool own_library(Engine* e, void* library, Fn f) {
    // Registration calls must bring the handle this engine knows its library by; it is compared as
    // a pointer and not looked into.
    if (library == e->library_) return true;
    error(e, "unknown library handle", f);
    return false;
  }

  static ClassRecord* extension_class(Engine* e, GDExtensionConstStringNamePtr name, Fn f) {
    // Finds extension classes registered by the library, for adding members to them. A miss is
    // reported here under the caller's function, so callers simply return on null.
    if (ClassRecord* c = e->find_class_mut(name_of(name))) return c;
    error(e, "class " + std::string(name_of(name)) + " is not a registered extension class", f);
    return nullptr;
  }

  static GDExtensionObjectPtr classdb_construct_object2(GDExtensionConstStringNamePtr p_classname) {
    Engine* e = enter(Fn::classdb_construct_object2);
    if (e == nullptr) return nullptr;
    const std::string_view n = name_of(p_classname);
    const int c = engine_class_index(n);
    // The order matters: engine_class_up has to reject an unknown class before c is used as an
    // index into k_engine_classes. A known class also fails if it is not up yet or cannot be
    // constructed.
    if (!e->engine_class_up(c) || !k_engine_classes[c].constructible) {
      error(e, "cannot construct an object of class " + std::string(n), Fn::classdb_construct_object2);
      return nullptr;
    }
    // What is made here is the plain engine object. An instance of an extension class is built by
    // constructing its engine ancestor and then tying the two together with object_set_instance.
    Object* obj = e->make_object(static_cast<size_t>(c));
    obj->by_library = true;
    // Only refcounted objects wait for a first reference; the flag is false for the rest.
    obj->awaiting_init_ref = obj->refcounted;
    return obj;
  }

  static GDExtensionMethodBindPtr classdb_get_method_bind(GDExtensionConstStringNamePtr p_classname,
                                                          GDExtensionConstStringNamePtr p_methodname,
                                                          GDExtensionInt p_hash) {
    Engine* e = enter(Fn::classdb_get_method_bind);
    if (e == nullptr) return nullptr;
    const std::string_view cls = name_of(p_classname);
    const std::string_view method = name_of(p_methodname);
    bool refused = false;
    // A refused pair of class and method skips the table rows below and is reported as if no such
    // method existed.
    for (const auto& [rc, rm] : e->refused_binds_) refused = refused || (rc == cls && rm == method);
    // A class that is not in the database yet has no binds (the scene classes come after the servers level).
    if (!e->engine_class_up(engine_class_index(cls))) {
      error(e,
            "no method " + std::string(cls) + "." + std::string(method) + " with hash " + std::to_string(p_hash) +
                ": class " + std::string(cls) + " is not in the class database (yet)",
            Fn::classdb_get_method_bind);
      return nullptr;
    }
    for (const Bind& b : k_binds) {
      // Both names must match the row exactly, so a method has to be asked for under the class it
      // is listed with; the search does not climb to parent classes.
      if (refused || cls != b.class_name || method != b.method) continue;
      // The handle is the address of the row in k_binds. object_method_bind_ptrcall relies on this
      // when it checks that a handle lies within the table.
      if (b.hash == p_hash) return &b;
      error(e,
            "method " + std::string(cls) + "." + std::string(method) + " has no signature with hash " +
                std::to_string(p_hash),
            Fn::classdb_get_method_bind);
      return nullptr;
    }
    error(e, "no method " + std::string(cls) + "." + std::string(method) + " with hash " + std::to_string(p_hash),
          Fn::classdb_get_method_bind);
    return nullptr;
  }

  // Non-null once the database holds the class; an extension class answers with its engine ancestor's tag.
  static void* classdb_get_class_tag(GDExtensionConstStringNamePtr p_classname) {
    Engine* e = enter(Fn::classdb_get_class_tag);
    if (e == nullptr) return nullptr;
    std::string n(name_of(p_classname));
    // Each round replaces an extension class by its parent until the name is no longer an
    // extension class. With B extending A and A extending Node, the name goes from B to A to Node,
    // and the third round answers Node's tag. The limit of 64 ends the walk with null should the
    // chain not come to an end.
    for (int depth = 0; depth < 64; ++depth) {
      if (const ClassRecord* c = e->find_class(n)) {
        n = c->parent;
        continue;
      }
      const int k = engine_class_index(n);
      // An unknown class and one that is not up yet both give null, and nothing is reported, so
      // callers can use this as a test.
      return e->engine_class_up(k) ? const_cast<EngineClass*>(&k_engine_classes[k]) : nullptr;
    }
    return nullptr;
  }

  static void classdb_register_extension_class4(GDExtensionClassLibraryPtr p_library,
                                                GDExtensionConstStringNamePtr p_class_name,
                                                GDExtensionConstStringNamePtr p_parent_class_name,
                                                const GDExtensionClassCreationInfo4* p_extension_funcs) {
    const Fn f = Fn::classdb_register_extension_class4;
    Engine* e = enter(f);
    if (e == nullptr || !own_library(e, p_library, f)) return;
    // The names are copied because the StringName blocks belong to the caller and may be destroyed
    // right after the call.
    const std::string name(name_of(p_class_name));
    const std::string parent(name_of(p_parent_class_name));
    if (name.empty() || p_extension_funcs == nullptr) return error(e, "class registered with no name or record", f);
    // Parents must be registered before their children, and a name can be taken once, by either an
    // engine class or an extension class. This gives every accepted class a known parent at the
    // time it is added.
    if (e->class_exists(name)) return error(e, "class " + name + " is already registered", f);
    if (!e->class_exists(parent)) return error(e, "parent class " + parent + " of " + name + " is not known", f);
    // The record lives on the heap, so pointers to it from the class lookups stay good when
    // classes_ grows and moves its entries.
    auto rec = std::make_unique<ClassRecord>();
    rec->name = name;
    rec->parent = parent;
    // The struct is copied, but the functions and the userdata it points to are still the
    // library's and have to stay valid while the class is in use.
    rec->info = *p_extension_funcs;
    rec->level = e->current_level_;
    e->classes_.push_back(std::move(rec));
  }

  static ArgRecord arg_record(const GDExtensionPropertyInfo& info, GDExtensionClassMethodArgumentMetadata meta) {
    // Takes copies of all the text, so nothing in the record points back into the caller's info.
    // hint_string is a String and the other two are StringNames; name_of reads both.
    ArgRecord a;
    a.type = static_cast<uint32_t>(info.type);
    a.meta = static_cast<uint32_t>(meta);
    a.name = std::string(name_of(info.name));
    a.class_name = std::string(name_of(info.class_name));
    a.hint = info.hint;
    a.hint_string = std::string(name_of(info.hint_string));
    a.usage = info.usage;
    return a;
  }

  static void classdb_register_extension_class_method(GDExtensionClassLibraryPtr p_library,
                                                      GDExtensionConstStringNamePtr p_class_name,
                                                      const GDExtensionClassMethodInfo* p_method_info) {
    const Fn f = Fn::classdb_register_extension_class_method;
    Engine* e = enter(f);
    if (e == nullptr || !own_library(e, p_library, f)) return;
    ClassRecord* c = extension_class(e, p_class_name, f);
    if (c == nullptr) return;
    const GDExtensionClassMethodInfo* info = p_method_info;
    // Argument infos are required as soon as there is an argument, while a count of 0 may come
    // with a null pointer.
    if (info == nullptr || name_of(info->name).empty() || (info->argument_count > 0 && info->arguments_info == nullptr))
      return error(e, "method of " + c->name + " registered with no name or no argument infos", f);
    // The record is filled in locally and added at the very end, so a refused registration leaves
    // the class unchanged.
    MethodRecord m;
    m.name = std::string(name_of(info->name));
    for (const MethodRecord& other : c->methods)
      if (other.name == m.name) return error(e, "method " + c->name + "." + m.name + " is already registered", f);
    m.userdata = info->method_userdata;
    m.call = info->call_func;
    m.ptrcall = info->ptrcall_func;
    m.flags = info->method_flags;
    m.has_return = info->has_return_value != 0;
    // A method may announce a return value without describing it; return_info then keeps its
    // defaults while has_return is set.
    if (m.has_return && info->return_value_info != nullptr)
      m.return_info = arg_record(*info->return_value_info, info->return_value_metadata);
    // The metadata array is optional as a whole: without it each argument is recorded with the
    // NONE value.
    for (uint32_t k = 0; k < info->argument_count; ++k)
      m.args.push_back(arg_record(info->arguments_info[k], info->arguments_metadata != nullptr
                                                               ? info->arguments_metadata[k]
                                                               : GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE));
    // The number of defaults is kept, not their values.
    m.default_count = info->default_argument_count;
    c->methods.push_back(std::move(m));
  }

  static void classdb_register_extension_class_property(GDExtensionClassLibraryPtr p_library,
                                                        GDExtensionConstStringNamePtr p_class_name,
                                                        const GDExtensionPropertyInfo* p_info,
                                                        GDExtensionConstStringNamePtr p_setter,
                                                        GDExtensionConstStringNamePtr p_getter) {
    const Fn f = Fn::classdb_register_extension_class_property;
    Engine* e = enter(f);
    if (e == nullptr || !own_library(e, p_library, f)) return;
    ClassRecord* c = extension_class(e, p_class_name, f);
    if (c == nullptr) return;
    if (p_info == nullptr || name_of(p_info->name).empty())
      return error(e, "property of " + c->name + " registered without a name", f);
    PropertyRecord p;
    p.name = std::string(name_of(p_info->name));
    for (const PropertyRecord& other : c->properties)
      if (other.name == p.name) return error(e, "property " + c->name + "." + p.name + " is already registered", f);
    p.setter = std::string(name_of(p_setter));
    // Either accessor may be empty, and only the ones that are named get checked. Methods
    // therefore have to be registered before the properties that use them.
    p.getter = std::string(name_of(p_getter));
    // The engine refuses a property whose accessors are not methods of the class yet.
    for (const std::string& accessor : {p.setter, p.getter})
      if (!accessor.empty() && e->find_method(c->name, accessor) == nullptr)
        return error(e, "property " + c->name + "." + p.name + ": accessor " + accessor +
                            " is not a method of the class",
                     f);
    p.type = static_cast<uint32_t>(p_info->type);
    p.class_name = std::string(name_of(p_info->class_name));
    p.hint = p_info->hint;
    p.hint_string = std::string(name_of(p_info->hint_string));
    p.usage = p_info->usage;
    c->properties.push_back(std::move(p));
  }

  static void classdb_register_extension_class_integer_constant(GDExtensionClassLibraryPtr p_library,
                                                                GDExtensionConstStringNamePtr p_class_name,
                                                                GDExtensionConstStringNamePtr p_enum_name,
                                                                GDExtensionConstStringNamePtr p_constant_name,
                                                                GDExtensionInt p_constant_value,
                                                                GDExtensionBool p_is_bitfield) {
    const Fn f = Fn::classdb_register_extension_class_integer_constant;
    Engine* e = enter(f);
    if (e == nullptr || !own_library(e, p_library, f)) return;
    ClassRecord* c = extension_class(e, p_class_name, f);
    if (c == nullptr) return;
    // The constant's own name is what must be present and unique within the class. The enum name
    // is stored but not compared, so two enums of one class cannot both have a constant of the
    // same name.
    const std::string name(name_of(p_constant_name));
    if (name.empty()) return error(e, "constant of " + c->name + " registered without a name", f);
    for (const ConstantRecord& k : c->constants)
      if (k.name == name) return error(e, "constant " + c->name + "." + name + " is already registered", f);
    c->constants.push_back({std::string(name_of(p_enum_name)), name, p_constant_value, p_is_bitfield != 0});
  }

  static void classdb_unregister_extension_class(GDExtensionClassLibraryPtr p_library,
                                                 GDExtensionConstStringNamePtr p_class_name) {
    const Fn f = Fn::classdb_unregister_extension_class;
    Engine* e = enter(f);
    if (e == nullptr || !own_library(e, p_library, f)) return;
    const std::string n(name_of(p_class_name));
    for (size_t k = 0; k < e->classes_.size(); ++k) {
      if (e->classes_[k]->name != n) continue;
      // This has to run before the record is erased, because derives_from needs it to follow the
      // chain. Each living object of the class or of a class derived from it gives one error, but
      // the class is removed all the same.
      for (const auto& [key, obj] : e->objects_)
        if (!obj->ext_class.empty() && e->derives_from(obj->ext_class, n))
          error(e, "class " + n + " unregistered while an instance is alive", f);
      e->classes_.erase(e->classes_.begin() + static_cast<std::ptrdiff_t>(k));
      // The erase has shifted the later entries, so the loop must not go on; as names are unique
      // there is nothing more to find.
      return;
    }
    error(e, "class " + n + " is not registered", f);
  }

  // -- objects --

  static void object_set_instance(GDExtensionObjectPtr p_o, GDExtensionConstStringNamePtr p_classname,
                                  GDExtensionClassInstancePtr p_instance) {
    const Fn f = Fn::object_set_instance;
    Engine* e = enter(f);
    if (e == nullptr) return;
    Object* obj = e->find(p_o);
    const std::string n(name_of(p_classname));
    const ClassRecord* c = e->find_class(n);
    // The class must be registered and must descend from the object's engine class: a class
    // extending Node can be tied to a Node object, but not to an unrelated one.
    if (obj == nullptr || c == nullptr || !e->derives_from(n, obj->engine_class_name()))
      return error(e, "cannot tie an instance of " + n + " to this object", f);
    obj->ext_class = n;
    obj->instance = p_instance;
    // The callbacks and userdata are copied into the object, so using them later does not depend
    // on the class record still being there.
    obj->reference_fn = c->info.reference_func;
    obj->unreference_fn = c->info.unreference_func;
    obj->free_fn = c->info.free_instance_func;
    obj->class_userdata = c->info.class_userdata;
  }

  static void object_destroy(GDExtensionObjectPtr p_o) {
    const Fn f = Fn::object_destroy;
    Engine* e = enter(f);
    if (e == nullptr) return;
    Object* obj = e->find(p_o);
    // This test comes first so that a repeated destroy while the object is being freed is passed
    // over in silence, instead of freeing it twice or reporting an error.
    if (obj != nullptr && obj->dying) return;  // already on its way out
    if (obj == nullptr) return error(e, "object_destroy of an unknown object", f);
    if (obj->is_a(CLS_OS) || obj->is_a(CLS_ENGINE) || obj->is_a(CLS_CLASSDB))
      return error(e, std::string("object_destroy of the singleton ") + obj->engine_class_name(), f);
    // A refcounted object may be destroyed directly only when no references are left; with refs at
    // 1 the call is reported and the object stays alive.
    if (obj->refcounted && obj->refs > 0)
      return error(e,
                   "object_destroy of a " + e->class_of(p_o) + " still holding " + std::to_string(obj->refs) +
                       " reference(s)",
                   f);
    e->free_object(obj);
  }

  static void object_method_bind_ptrcall(GDExtensionMethodBindPtr p_method_bind, GDExtensionObjectPtr p_instance,
                                         const GDExtensionConstTypePtr* p_args, GDExtensionTypePtr r_ret) {
    const Fn f = Fn::object_method_bind_ptrcall;
    Engine* e = enter(f);
    if (e == nullptr) return;
    const auto* b = static_cast<const Bind*>(p_method_bind);
    // The handle must lie within k_binds, and this is checked before b is dereferenced. Handles
    // from classdb_get_method_bind satisfy it.
    if (b < k_binds || b >= k_binds + k_bind_count) return error(e, "not a method bind of this engine", f);
    Object* obj = e->find(p_instance);
    // The object has to be alive and of the bind's class or one derived from it, because the call
    // will treat it as that class.
    if (obj == nullptr || !obj->is_a(b->class_index))
      return error(e,
                   std::string(b->class_name) + "." + b->method + " called on " +
                       (obj == nullptr ? std::string("no object") : "a " + e->class_of(p_instance)),
                   f);
    // The call is counted before it is made, and obj is not touched after bind_call returns.
    ++obj->calls[static_cast<size_t>(b->id)];
    e->bind_call(obj, *b, p_args, r_ret);
  }

  static GDExtensionObjectPtr global_get_singleton(GDExtensionConstStringNamePtr p_name) {
    Engine* e = enter(Fn::global_get_singleton);
    if (e == nullptr) return nullptr;
    // A singleton set to be refused is answered like one that does not exist, with the same error
    // and a null result.
    ObjectPtr o = name_of(p_name) == e->refused_singleton_ ? nullptr : e->singleton(name_of(p_name));
    if (o == nullptr)
      error(e, "Failed to retrieve non-existent singleton '" + std::string(name_of(p_name)) + "'",
            Fn::global_get_singleton);
    return o;
  }
};

// The lookup a library uses to get the interface functions by name. An unknown name gives null
// without an error, so the library has to test each result. The table also works while no engine
// is running; the functions then complain when they are called, through enter.
GDExtensionInterfaceFunctionPtr Engine::get_proc(const char* name) {
  // One name and its function, cast to the generic pointer type. The caller must cast it back to
  // the right signature before calling it.
  struct Entry {
    const char* name;
    GDExtensionInterfaceFunctionPtr fn;
  };
  // The cast through each function's typedef keeps every entry to its interface signature.
  static const Entry table[] = {
#define STANDIN_FN_ENTRY(fn_name, type) \
  {#fn_name, reinterpret_cast<GDExtensionInterfaceFunctionPtr>(static_cast<type>(&Interface::fn_name))},
      STANDIN_INTERFACE_FUNCTIONS(STANDIN_FN_ENTRY)
#undef STANDIN_FN_ENTRY
  };
  if (name == nullptr) return nullptr;
  if (Engine* e = current()) {
    // The name is recorded before the refusals are looked at, so the list also contains names that
    // were refused or are not in the table.
    e->asked_functions_.emplace_back(name);
    for (const std::string& refused : e->refused_functions_)
      if (refused == name) return nullptr;
  }
  for (const Entry& e : table)
    if (std::strcmp(name, e.name) == 0) return e.fn;
  return nullptr;
}

}  // namespace standin
