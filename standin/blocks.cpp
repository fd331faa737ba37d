/*
 * Manages the heap blocks behind variant values and the operations that choose their behaviour by
 * type tag. Copying a payload shares counted storage or duplicates a box, and releasing it undoes
 * exactly that, so the two switches must stay in step. Dictionaries keep their entries in
 * insertion order and find keys by a short scan or, once larger, through a hash index. That index
 * depends on key_hash and key_equal agreeing: keys that compare equal must hash alike. Creation
 * and release also keep one shared count of live blocks.
 */
#include "standin/blocks.hpp"

#include <cmath>
#include <new>

namespace standin::blocks {

// Rises with each text, array, dictionary and box made here and falls when a text or box is freed.
// A path that does only one half leaves the count off for good.
int64_t g_live = 0;

// ---- text ----

Text* text_new(std::string_view utf8) {
  // Empty text is a null pointer with no block and no count, which is why the text functions here
  // accept null.
  if (utf8.empty()) return nullptr;
  // Header and bytes share one allocation, so a single delete in text_unref frees both.
  void* mem = ::operator new(sizeof(Text) + utf8.size());
  auto* t = new (mem) Text{1, static_cast<int64_t>(utf8.size()), 0};
  std::memcpy(t->data(), utf8.data(), utf8.size());
  ++g_live;
  return t;
}

void text_unref(Text* t) {
  if (t == nullptr || --t->refs != 0) return;
  ::operator delete(t);
  --g_live;
}

namespace {

constexpr uint64_t k_fnv_basis = 0xcbf29ce484222325ull;

uint64_t fnv(std::string_view s) {
  uint64_t h = k_fnv_basis;
  for (char c : s) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ull;
  }
  // Zero in a text's hash field means not computed yet, so a real hash of zero is moved to 1 to
  // keep the cache working.
  return h == 0 ? 1 : h;
}

}  // namespace

// Returns the byte length of the sequence at the front of s, or 0 if it is malformed or cut short.
// The text must not be empty, because the first byte is read unchecked. The narrowed second-byte
// ranges refuse overlong forms: E0 needs at least A0 next, so E0 80 80 gives 0 while E2 82 AC
// gives 3.
size_t utf8_sequence_length(std::string_view s) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const auto cont = [&](size_t k, unsigned lo = 0x80, unsigned hi = 0xbf) {
    return k < s.size() && b(k) >= lo && b(k) <= hi;
  };
  const unsigned c = b(0);
  if (c < 0x80) return 1;
  if (c >= 0xc2 && c <= 0xdf) return cont(1) ? 2 : 0;
  if (c == 0xe0) return cont(1, 0xa0) && cont(2) ? 3 : 0;
  if (c == 0xed) return cont(1, 0x80, 0x9f) && cont(2) ? 3 : 0;  // no surrogates
  if (c >= 0xe1 && c <= 0xef) return cont(1) && cont(2) ? 3 : 0;
  if (c == 0xf0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
  if (c >= 0xf1 && c <= 0xf3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
  if (c == 0xf4) return cont(1, 0x80, 0x8f) && cont(2) && cont(3) ? 4 : 0;  // up to U+10FFFF
  return 0;
}

uint64_t text_hash(Text* t) {
  if (t == nullptr) return k_fnv_basis;
  if (t->hash == 0) t->hash = fnv(text_view(t));
  return t->hash;
}

bool is_valid_utf8(std::string_view bytes) {
  for (size_t k = 0; k < bytes.size();) {
    size_t n = utf8_sequence_length(bytes.substr(k));
    if (n == 0) return false;
    k += n;
  }
  return true;
}

// Returns whether the input was valid already; out receives usable text in both cases. The bytes
// must not be a view into out, which is cleared before they are read.
bool clean_utf8(std::string_view bytes, std::string& out) {
  out.clear();
  if (is_valid_utf8(bytes)) {
    out.assign(bytes);
    return true;
  }
  out.reserve(bytes.size() + 8);
  for (size_t k = 0; k < bytes.size();) {
    size_t n = utf8_sequence_length(bytes.substr(k));
    if (n == 0) {
      out += "\xef\xbf\xbd";  // U+FFFD
      // Moves on by one byte only, so a good character right after a broken sequence survives. E2
      // 82 41 becomes two replacement characters and then A.
      ++k;
    } else {
      out.append(bytes.substr(k, n));
      k += n;
    }
  }
  return false;
}

int64_t code_points(std::string_view utf8) {
  int64_t n = 0;
  // Continuation bytes have the form 10xxxxxx, so counting the others counts the characters of
  // valid UTF-8.
  for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xc0) != 0x80 ? 1 : 0;
  return n;
}

// ---- arrays and dictionaries ----

ArrayData* array_new() {
  ++g_live;
  return new ArrayData;
}

void array_unref(ArrayData* a) { unref_storage(a); }

DictData* dict_new() {
  ++g_live;
  return new DictData;
}

void dict_unref(DictData* d) { unref_storage(d); }

namespace {

constexpr int64_t k_scan_limit = 8;  // up to this many keys a scan beats hashing

}  // namespace

// Returns the entry's position, or -1. An index slot stores the position plus one, leaving 0 to
// mean free. Probing steps to the next slot until it meets the key or a free slot, and it ends
// because the index is kept at most half full.
int64_t DictData::find(const Variant& key) const {
  if (index.empty()) {
    for (int64_t i = 0; i < count; ++i)
      if (key_equal(at(i).key.raw, key)) return i;
    return -1;
  }
  const size_t mask = index.size() - 1;
  for (size_t slot = key_hash(key) & mask;; slot = (slot + 1) & mask) {
    const int32_t e = index[slot];
    if (e == 0) return -1;
    if (key_equal(at(e - 1).key.raw, key)) return e - 1;
  }
}

void DictData::index_add(int64_t entry) {
  const size_t mask = index.size() - 1;
  size_t slot = key_hash(at(entry).key.raw) & mask;
  while (index[slot] != 0) slot = (slot + 1) & mask;
  index[slot] = static_cast<int32_t>(entry + 1);
}

void DictData::rebuild_index() {
  index.clear();
  if (count <= k_scan_limit) return;
  // The size must be a power of two for the masks to work. Nine keys give 36, rounded up to 64
  // slots, which last until the 33rd key asks for a new index of 256.
  index.assign(std::bit_ceil(static_cast<uint64_t>(count) * 4), 0);
  for (int64_t i = 0; i < count; ++i) index_add(i);
}

Variant& DictData::get_or_insert(const Variant& key) {
  if (int64_t i = find(key); i >= 0) return at(i).value.raw;
  // Chunks hold 8, 16, 32 and so on entries, so positions 0 to 7 are in chunk 0, 8 to 23 in chunk
  // 1, and 24 starts chunk 2. Growth adds a chunk and moves no existing entry, so references
  // returned earlier survive later insertions.
  const auto k = static_cast<size_t>(std::bit_width(static_cast<uint64_t>(count >> 3) + 1) - 1);
  if (k >= chunks.size()) chunks.push_back(std::make_unique<Entry[]>(size_t{8} << k));
  Entry& e = at(count);
  variant_copy(e.key.raw, key);  // the slot held Nil
  ++count;
  if (count > k_scan_limit) {
    if (index.size() < static_cast<size_t>(count) * 2)
      rebuild_index();
    else
      index_add(count - 1);
  }
  return e.value.raw;
}

bool DictData::erase(const Variant& key) {
  const int64_t i = find(key);
  if (i < 0) return false;
  // Swaps the doomed pair to the end one step at a time, which keeps the others in insertion
  // order. References to later values then see a different entry.
  for (int64_t k = i; k + 1 < count; ++k) {
    std::swap(at(k).key.raw, at(k + 1).key.raw);
    std::swap(at(k).value.raw, at(k + 1).value.raw);
  }
  Entry& last = at(count - 1);
  variant_release(last.key.raw);
  variant_release(last.value.raw);
  --count;
  // Each entry after the erased one has a new position, so the stored positions are stale and the
  // index is built afresh, or dropped at eight keys or fewer.
  rebuild_index();
  return true;
}

void DictData::clear() {
  chunks.clear();
  index.clear();
  count = 0;
}

// ---- payloads ----

void payload_copy(uint32_t type, Payload& dst, const Payload& src) {
  // The old content of dst is overwritten without being released, so dst must own nothing on
  // entry.
  switch (type) {
    case TYPE_STRING:
    case TYPE_STRING_NAME:
      dst.text = src.text;
      text_ref(dst.text);
      return;
    case TYPE_ARRAY:
      dst.array = src.array;
      if (dst.array != nullptr) ++dst.array->refs;
      return;
    case TYPE_DICTIONARY:
      dst.dict = src.dict;
      if (dst.dict != nullptr) ++dst.dict->refs;
      return;
    // A box has no reference count, so each payload owns its own six floats and a copy allocates
    // new ones.
    case TYPE_AABB:
      dst.box = nullptr;
      if (src.box != nullptr) {
        dst.box = new float[6];
        std::memcpy(dst.box, src.box, 6 * sizeof(float));
        ++g_live;
      }
      return;
    default:
      if (with_packed(type, [&](auto kind) {
            dst.packed = src.packed;
            packed_ref<typename PackedOf<decltype(kind)::value>::T>(dst.packed);
          }))
        return;
      std::memcpy(&dst, &src, sizeof(Payload));
      return;
  }
}

void payload_release(uint32_t type, Payload& p) {
  switch (type) {
    case TYPE_STRING:
    // The pointer is set to null as it is handed over, so releasing the same payload again does
    // nothing.
    case TYPE_STRING_NAME: text_unref(std::exchange(p.text, nullptr)); return;
    case TYPE_ARRAY: array_unref(std::exchange(p.array, nullptr)); return;
    case TYPE_DICTIONARY: dict_unref(std::exchange(p.dict, nullptr)); return;
    case TYPE_AABB:
      if (p.box != nullptr) {
        delete[] std::exchange(p.box, nullptr);
        --g_live;
      }
      return;
    default:
      with_packed(type, [&](auto kind) { packed_unref<typename PackedOf<decltype(kind)::value>::T>(p.packed); });
      return;
  }
}

// ---- typed arrays ----

void variant_default(uint32_t type, Variant& out) {
  variant_nil(out);
  // An unknown type leaves the result Nil.
  if (!is_known_type(type)) return;
  out.type = type;
  switch (type) {
    case TYPE_ARRAY: out.u.array = array_new(); return;
    case TYPE_DICTIONARY: out.u.dict = dict_new(); return;
    case TYPE_AABB:
      out.u.box = new float[6]{};
      ++g_live;
      return;
    default: return;  // zero payload: false, 0, 0.0, empty text, empty packed array, null object
  }
}

// Tries to make v acceptable to a typed array, changing it in place, and leaves it untouched when
// it returns false. An int 3 becomes 3.0 for a float array, but a float is refused by an int
// array. An object array takes Nil as it is.
bool fit_element(uint32_t element_type, Variant& v) {
  if (element_type == TYPE_NIL || v.type == element_type) return true;
  if (element_type == TYPE_OBJECT) return v.type == TYPE_NIL;
  if (element_type == TYPE_FLOAT && v.type == TYPE_INT) {
    const double x = static_cast<double>(v.u.i);
    v.type = TYPE_FLOAT;
    v.u.f = x;
    return true;
  }
  if ((element_type == TYPE_STRING && v.type == TYPE_STRING_NAME) ||
      (element_type == TYPE_STRING_NAME && v.type == TYPE_STRING)) {
    v.type = element_type;  // the same text either way
    return true;
  }
  return false;
}

// ---- keys ----

namespace {

bool is_text(uint32_t t) { return t == TYPE_STRING || t == TYPE_STRING_NAME; }

// NaN counts as equal to itself here, or a NaN key could be stored but never found again.
bool same_float(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool same_floats(const float* a, const float* b, size_t n) {
  for (size_t k = 0; k < n; ++k)
    if (!same_float(a[k], b[k])) return false;
  return true;
}

// Slots are picked from the low bits alone, while the type salt sits in the top byte; the mixing
// carries high bits down so that they matter.
uint64_t mix(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ull;
  x ^= x >> 33;
  return x;
}

// Bits of a float that equal floats share: one zero, one NaN.
uint64_t float_bits(double x) {
  if (x == 0.0) return 0;
  if (std::isnan(x)) return 0x7ff8000000000000ull;
  return std::bit_cast<uint64_t>(x);
}

template <class T>
bool same_element(const T& a, const T& b) {
  if constexpr (std::is_same_v<T, Str>)
    return text_equal(a.t, b.t);
  else if constexpr (std::is_same_v<T, V2>)
    return same_float(a.x, b.x) && same_float(a.y, b.y);
  else if constexpr (std::is_floating_point_v<T>)
    return same_float(a, b);
  else
    return a == b;
}

}  // namespace

bool key_equal(const Variant& a, const Variant& b) {
  // Both text types are one key when their text matches, so key_hash must leave the type out for
  // them. Other types must match exactly: int 1 and float 1.0 are separate keys.
  if (is_text(a.type) && is_text(b.type)) return text_equal(a.u.text, b.u.text);
  if (a.type != b.type) return false;
  switch (a.type) {
    case TYPE_NIL: return true;
    case TYPE_BOOL: return a.u.b == b.u.b;
    case TYPE_INT: return a.u.i == b.u.i;
    case TYPE_FLOAT: return same_float(a.u.f, b.u.f);
    case TYPE_OBJECT: return a.u.object == b.u.object;
    case TYPE_AABB:
      if (a.u.box == nullptr || b.u.box == nullptr) return a.u.box == b.u.box;
      return same_floats(a.u.box, b.u.box, 6);
    case TYPE_ARRAY: {
      if (a.u.array == b.u.array) return true;
      if (a.u.array == nullptr || b.u.array == nullptr) return false;
      const auto& x = a.u.array->items;
      const auto& y = b.u.array->items;
      if (x.size() != y.size()) return false;
      for (size_t k = 0; k < x.size(); ++k)
        if (!key_equal(x[k].raw, y[k].raw)) return false;
      return true;
    }
    case TYPE_DICTIONARY: {
      if (a.u.dict == b.u.dict) return true;
      if (a.u.dict == nullptr || b.u.dict == nullptr || a.u.dict->count != b.u.dict->count) return false;
      for (int64_t k = 0; k < a.u.dict->count; ++k)
        if (!key_equal(a.u.dict->at(k).key.raw, b.u.dict->at(k).key.raw) ||
            !key_equal(a.u.dict->at(k).value.raw, b.u.dict->at(k).value.raw))
          return false;
      return true;
    }
    default: {
      if (size_t n = inline_float_count(a.type); n != 0) return same_floats(a.u.v, b.u.v, n);
      bool same = false;
      with_packed(a.type, [&](auto kind) {
        using T = typename PackedOf<decltype(kind)::value>::T;
        const auto* x = packed_data<T>(a.u.packed);
        const auto* y = packed_data<T>(b.u.packed);
        const size_t n = x != nullptr ? x->items.size() : 0;
        // A missing block counts as an empty one, and a shared block is equal without a look at
        // its elements.
        same = x == y || n == (y != nullptr ? y->items.size() : 0);
        for (size_t k = 0; same && x != y && k < n; ++k) same = same_element(x->items[k], y->items[k]);
      });
      return same;
    }
  }
}

uint64_t key_hash(const Variant& v) {
  if (is_text(v.type)) return text_hash(v.u.text);
  const uint64_t salt = static_cast<uint64_t>(v.type) << 56;
  switch (v.type) {
    case TYPE_NIL: return mix(salt);
    case TYPE_BOOL: return mix(salt ^ v.u.b);
    case TYPE_INT: return mix(salt ^ static_cast<uint64_t>(v.u.i));
    case TYPE_FLOAT: return mix(salt ^ float_bits(v.u.f));
    case TYPE_OBJECT: return mix(salt ^ reinterpret_cast<uintptr_t>(v.u.object));
    // Hashing just the length is enough for correctness: [1, 2] and [3, 4] collide, and key_equal
    // then tells them apart.
    case TYPE_ARRAY: return mix(salt ^ (v.u.array != nullptr ? v.u.array->items.size() : 0));
    case TYPE_DICTIONARY: return mix(salt ^ static_cast<uint64_t>(v.u.dict != nullptr ? v.u.dict->count : 0));
    default: {
      const float* xs = v.type == TYPE_AABB ? v.u.box : v.u.v;
      const size_t n = v.type == TYPE_AABB ? (xs != nullptr ? 6 : 0) : inline_float_count(v.type);
      uint64_t h = mix(salt);
      for (size_t k = 0; k < n; ++k) h = mix(h ^ float_bits(xs[k]));
      // Types made of floats are finished here. What goes on is hashed by its packed size, where a
      // missing block must give the same result as an empty one.
      if (n != 0) return h;
      size_t size = 0;
      with_packed(v.type, [&](auto kind) {
        size = packed_size<typename PackedOf<decltype(kind)::value>::T>(v.u.packed);
      });
      return mix(h ^ size);
    }
  }
}

}  // namespace standin::blocks
