#include "binding/variant.hpp"

#include <string>

#include "binding/core.hpp"

namespace zx {

void index_fatal(int64_t i, int64_t size) {
  fatal("index " + std::to_string(i) + " out of range (size " + std::to_string(size) + ")");
}

struct Array::Data : detail::Obj {
  std::vector<Variant> v;
};

struct Dictionary::Data : detail::Obj {
  std::vector<Variant> keys;
  std::vector<Variant> vals;
};

namespace {

template <class D>
void obj_retain(zx_obj* o) {
  ++static_cast<D*>(o)->refs;
}
template <class D>
void obj_release(zx_obj* o) {
  auto* d = static_cast<D*>(o);
  if (--d->refs == 0) delete d;
}
void no_get(const zx_obj*, int64_t, zx_variant* out) { *out = zx_variant{}; }

int64_t str_size(const zx_obj* o) { return int64_t(static_cast<const String::Data*>(o)->s.size()); }
const void* str_data(const zx_obj* o) { return static_cast<const String::Data*>(o)->s.data(); }
const zx_obj_ops kStringOps = {obj_retain<String::Data>, obj_release<String::Data>, str_size, str_data, no_get,
                               no_get};

int64_t arr_size(const zx_obj* o) { return int64_t(static_cast<const Array::Data*>(o)->v.size()); }
const void* no_data(const zx_obj*) { return nullptr; }
void arr_get(const zx_obj* o, int64_t i, zx_variant* out) {
  const auto& v = static_cast<const Array::Data*>(o)->v;
  if (i < 0 || size_t(i) >= v.size()) return no_get(o, i, out);
  v[size_t(i)].to_boundary(out);
}
const zx_obj_ops kArrayOps = {obj_retain<Array::Data>, obj_release<Array::Data>, arr_size, no_data, arr_get,
                              no_get};

int64_t dict_size(const zx_obj* o) { return int64_t(static_cast<const Dictionary::Data*>(o)->keys.size()); }
void dict_value(const zx_obj* o, int64_t i, zx_variant* out) {
  const auto& v = static_cast<const Dictionary::Data*>(o)->vals;
  if (i < 0 || size_t(i) >= v.size()) return no_get(o, i, out);
  v[size_t(i)].to_boundary(out);
}
void dict_key(const zx_obj* o, int64_t i, zx_variant* out) {
  const auto& k = static_cast<const Dictionary::Data*>(o)->keys;
  if (i < 0 || size_t(i) >= k.size()) return no_get(o, i, out);
  k[size_t(i)].to_boundary(out);
}
const zx_obj_ops kDictOps = {obj_retain<Dictionary::Data>, obj_release<Dictionary::Data>, dict_size, no_data,
                             dict_value, dict_key};

template <class T>
int64_t packed_size(const zx_obj* o) {
  return int64_t(static_cast<const detail::PackedData<T>*>(o)->v.size());
}
template <class T>
const void* packed_data(const zx_obj* o) {
  return static_cast<const detail::PackedData<T>*>(o)->v.data();
}
void packed_string_get(const zx_obj* o, int64_t i, zx_variant* out) {
  const auto& v = static_cast<const detail::PackedData<String>*>(o)->v;
  if (i < 0 || size_t(i) >= v.size()) return no_get(o, i, out);
  Variant(v[size_t(i)]).to_boundary(out);
}
template <class T>
constexpr zx_obj_ops packed_ops_of() {
  return {obj_retain<detail::PackedData<T>>, obj_release<detail::PackedData<T>>, packed_size<T>,
          packed_data<T>, no_get, no_get};
}
// Plain-element kinds, in the order of packed_ops below.
const zx_obj_ops kPackedOps[] = {packed_ops_of<uint8_t>(), packed_ops_of<int32_t>(), packed_ops_of<int64_t>(),
                                 packed_ops_of<float>(),   packed_ops_of<double>(),  packed_ops_of<Vector2>()};
const zx_obj_ops kPackedStringOps = {obj_retain<detail::PackedData<String>>,
                                     obj_release<detail::PackedData<String>>, packed_size<String>, no_data,
                                     packed_string_get, no_get};

String::Data* new_string(std::string_view s, uint32_t type = ZX_STRING) {
  auto* d = new String::Data();
  d->ops = &kStringOps;
  d->type = type;
  d->s.assign(s);
  return d;
}

// Releases a value the engine handed out (a reference it gave us).
void release_boundary(zx_variant& v) {
  if (Variant::is_object_type(v.type) && v.u.obj) v.u.obj->ops->release(v.u.obj);
  v = zx_variant{};
}

template <class T>
Variant import_pod(const zx_obj* o) {
  PackedArray<T> p;
  int64_t n = o->ops->size(o);
  const void* src = o->ops->data(o);
  if (n > 0 && src) {
    p.resize(n);
    std::memcpy(p.ptrw(), src, size_t(n) * sizeof(T));
  }
  return Variant(p);
}

}  // namespace

namespace detail {
const zx_obj_ops* packed_ops(uint32_t type) {
  switch (type) {
    case ZX_PACKED_BYTE_ARRAY: return &kPackedOps[0];
    case ZX_PACKED_INT32_ARRAY: return &kPackedOps[1];
    case ZX_PACKED_INT64_ARRAY: return &kPackedOps[2];
    case ZX_PACKED_FLOAT32_ARRAY: return &kPackedOps[3];
    case ZX_PACKED_FLOAT64_ARRAY: return &kPackedOps[4];
    case ZX_PACKED_STRING_ARRAY: return &kPackedStringOps;
    case ZX_PACKED_VECTOR2_ARRAY: return &kPackedOps[5];
    default: fatal("not a packed array type");
  }
}
}  // namespace detail

bool is_native(const zx_obj* o) {
  const zx_obj_ops* ops = o->ops;
  if (ops == &kStringOps || ops == &kArrayOps || ops == &kDictOps || ops == &kPackedStringOps) return true;
  for (const zx_obj_ops& p : kPackedOps)
    if (ops == &p) return true;
  return false;
}

Variant import_object(const zx_obj* o) {
  switch (o->type) {
    case ZX_STRING:
    case ZX_STRING_NAME: {
      int64_t n = o->ops->size(o);
      const char* p = static_cast<const char*>(o->ops->data(o));
      String s = (n > 0 && p) ? String(std::string_view(p, size_t(n))) : String();
      if (o->type == ZX_STRING_NAME) return Variant(StringName(s));
      return Variant(s);
    }
    case ZX_ARRAY: {
      Array a;
      int64_t n = o->ops->size(o);
      for (int64_t i = 0; i < n; ++i) {
        zx_variant e{};
        o->ops->get(o, i, &e);
        a.push_back(Variant::from_boundary(e));
        release_boundary(e);
      }
      return Variant(a);
    }
    case ZX_DICTIONARY: {
      Dictionary d;
      int64_t n = o->ops->size(o);
      for (int64_t i = 0; i < n; ++i) {
        zx_variant k{}, v{};
        o->ops->key(o, i, &k);
        o->ops->get(o, i, &v);
        d.set(Variant::from_boundary(k), Variant::from_boundary(v));
        release_boundary(k);
        release_boundary(v);
      }
      return Variant(d);
    }
    case ZX_PACKED_BYTE_ARRAY: return import_pod<uint8_t>(o);
    case ZX_PACKED_INT32_ARRAY: return import_pod<int32_t>(o);
    case ZX_PACKED_INT64_ARRAY: return import_pod<int64_t>(o);
    case ZX_PACKED_FLOAT32_ARRAY: return import_pod<float>(o);
    case ZX_PACKED_FLOAT64_ARRAY: return import_pod<double>(o);
    case ZX_PACKED_VECTOR2_ARRAY: return import_pod<Vector2>(o);
    case ZX_PACKED_STRING_ARRAY: {
      PackedStringArray p;
      int64_t n = o->ops->size(o);
      for (int64_t i = 0; i < n; ++i) {
        zx_variant e{};
        o->ops->get(o, i, &e);
        Variant s = Variant::from_boundary(e);
        release_boundary(e);
        p.push_back(s.as_string());
      }
      return Variant(p);
    }
    default: return Variant();
  }
}

// ---- String ----

String::String(std::string_view s) {
  if (!s.empty()) h_ = detail::Handle<Data>(new_string(s));
}

int64_t String::length() const {
  int64_t n = 0;
  for (unsigned char c : view())
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

String& String::operator+=(std::string_view s) {
  if (s.empty()) return *this;
  if (!h_.get() || h_.shared()) {
    std::string joined(view());
    joined += s;
    h_ = detail::Handle<Data>(new_string(joined));
  } else {
    h_->s += s;
  }
  return *this;
}

String String::num_int64(int64_t v) { return String(std::to_string(v)); }

zx_obj* String::obj() const { return h_.get(); }

String String::adopt(zx_obj* o) {
  String s;
  s.h_ = detail::Handle<Data>(static_cast<Data*>(o));
  return s;
}

// ---- Array ----

Array::Array() {
  auto* d = new Data();
  d->ops = &kArrayOps;
  d->type = ZX_ARRAY;
  h_ = detail::Handle<Data>(d);
}

Array::Array(const Array&) = default;
Array::Array(Array&&) noexcept = default;
Array& Array::operator=(const Array&) = default;
Array& Array::operator=(Array&&) noexcept = default;
Array::~Array() = default;
Array::Array(detail::Handle<Data> h) : h_(std::move(h)) {}

Array::Array(std::initializer_list<Variant> items) : Array() { h_->v.assign(items); }

int64_t Array::size() const { return int64_t(h_->v.size()); }
void Array::push_back(const Variant& v) { h_->v.push_back(v); }
void Array::resize(int64_t n) {
  if (n < 0) index_fatal(n, size());
  h_->v.resize(size_t(n));
}
void Array::clear() { h_->v.clear(); }
Variant& Array::operator[](int64_t i) {
  if (i < 0 || i >= size()) index_fatal(i, size());
  return h_->v[size_t(i)];
}
const Variant& Array::operator[](int64_t i) const {
  if (i < 0 || i >= size()) index_fatal(i, size());
  return h_->v[size_t(i)];
}
void Array::set(int64_t i, const Variant& v) { (*this)[i] = v; }
Variant Array::get(int64_t i) const { return (*this)[i]; }
Array Array::duplicate() const {
  Array a;
  a.h_->v = h_->v;
  return a;
}
zx_obj* Array::obj() const { return h_.get(); }
Array Array::adopt(zx_obj* o) { return Array(detail::Handle<Data>(static_cast<Data*>(o))); }

// ---- Dictionary ----

Dictionary::Dictionary() {
  auto* d = new Data();
  d->ops = &kDictOps;
  d->type = ZX_DICTIONARY;
  h_ = detail::Handle<Data>(d);
}

Dictionary::Dictionary(const Dictionary&) = default;
Dictionary::Dictionary(Dictionary&&) noexcept = default;
Dictionary& Dictionary::operator=(const Dictionary&) = default;
Dictionary& Dictionary::operator=(Dictionary&&) noexcept = default;
Dictionary::~Dictionary() = default;
Dictionary::Dictionary(detail::Handle<Data> h) : h_(std::move(h)) {}

int64_t Dictionary::size() const { return int64_t(h_->keys.size()); }

int64_t Dictionary::find(const Variant& key) const {
  const auto& keys = h_->keys;
  // Views build their dictionaries from string keys: compare those as text without the general rules.
  const uint32_t t = key.raw().type;
  if (t == ZX_STRING || t == ZX_STRING_NAME) {
    const zx_obj* ko = key.raw().u.obj;
    const std::string_view k = ko ? std::string_view(static_cast<const String::Data*>(ko)->s) : std::string_view();
    for (size_t i = 0; i < keys.size(); ++i) {
      const zx_variant& r = keys[i].raw();
      if (r.type != ZX_STRING && r.type != ZX_STRING_NAME) continue;
      const std::string_view o = r.u.obj ? std::string_view(static_cast<const String::Data*>(r.u.obj)->s) : "";
      if (o == k) return int64_t(i);
    }
    return -1;
  }
  for (size_t i = 0; i < keys.size(); ++i)
    if (keys[i] == key) return int64_t(i);
  return -1;
}

bool Dictionary::has(const Variant& key) const { return find(key) >= 0; }

Variant Dictionary::get(const Variant& key, const Variant& fallback) const {
  int64_t i = find(key);
  return i >= 0 ? h_->vals[size_t(i)] : fallback;
}

void Dictionary::set(const Variant& key, const Variant& value) { (*this)[key] = value; }

Variant& Dictionary::operator[](const Variant& key) {
  int64_t i = find(key);
  if (i >= 0) return h_->vals[size_t(i)];
  h_->keys.push_back(key);
  h_->vals.emplace_back();
  return h_->vals.back();
}

const Variant& Dictionary::operator[](const Variant& key) const {
  static const Variant kNil;
  int64_t i = find(key);
  return i >= 0 ? h_->vals[size_t(i)] : kNil;
}

bool Dictionary::erase(const Variant& key) {
  int64_t i = find(key);
  if (i < 0) return false;
  h_->keys.erase(h_->keys.begin() + i);
  h_->vals.erase(h_->vals.begin() + i);
  return true;
}

void Dictionary::clear() {
  h_->keys.clear();
  h_->vals.clear();
}

Array Dictionary::keys() const {
  Array a;
  for (const Variant& k : h_->keys) a.push_back(k);
  return a;
}

Array Dictionary::values() const {
  Array a;
  for (const Variant& v : h_->vals) a.push_back(v);
  return a;
}

const Variant& Dictionary::key_at(int64_t i) const {
  if (i < 0 || i >= size()) index_fatal(i, size());
  return h_->keys[size_t(i)];
}

const Variant& Dictionary::value_at(int64_t i) const {
  if (i < 0 || i >= size()) index_fatal(i, size());
  return h_->vals[size_t(i)];
}

Dictionary Dictionary::duplicate() const {
  Dictionary d;
  d.h_->keys = h_->keys;
  d.h_->vals = h_->vals;
  return d;
}

zx_obj* Dictionary::obj() const { return h_.get(); }
Dictionary Dictionary::adopt(zx_obj* o) { return Dictionary(detail::Handle<Data>(static_cast<Data*>(o))); }

// ---- Variant ----

bool Variant::is_object_type(uint32_t t) {
  return t == STRING || t == STRING_NAME || (t >= DICTIONARY && t < VARIANT_MAX);
}

const char* Variant::get_type_name(Type t) {
  static const char* const kNames[] = {"Nil",
                                       "bool",
                                       "int",
                                       "float",
                                       "String",
                                       "Vector2",
                                       "Rect2",
                                       "Vector3",
                                       "AABB",
                                       "Color",
                                       "StringName",
                                       "Object",
                                       "Dictionary",
                                       "Array",
                                       "PackedByteArray",
                                       "PackedInt32Array",
                                       "PackedInt64Array",
                                       "PackedFloat32Array",
                                       "PackedFloat64Array",
                                       "PackedStringArray",
                                       "PackedVector2Array"};
  static_assert(std::size(kNames) == ZX_TYPE_COUNT);
  return t < VARIANT_MAX ? kNames[t] : "unknown";
}

Variant::Variant(const String& s) : Variant() {
  set_type(STRING);
  v_.u.obj = s.obj();
  detail::retain(v_.u.obj);
}

Variant::Variant(const StringName& s) : Variant() {
  set_type(STRING_NAME);
  v_.u.obj = new_string(s.view(), ZX_STRING_NAME);
}

Variant::Variant(const Rect2& r) : Variant() {
  set_type(RECT2);
  v_.u.v[0] = r.position.x, v_.u.v[1] = r.position.y, v_.u.v[2] = r.size.x, v_.u.v[3] = r.size.y;
}

Variant::Variant(const Color& c) : Variant() {
  set_type(COLOR);
  v_.u.v[0] = c.r, v_.u.v[1] = c.g, v_.u.v[2] = c.b, v_.u.v[3] = c.a;
}

Variant::Variant(const AABB& b) : Variant() {
  set_type(AABB_TYPE);
  v_.u.v[0] = b.position.x, v_.u.v[1] = b.position.y, v_.u.v[2] = b.position.z;
  v_.u.v[3] = b.size.x, v_.u.v[4] = b.size.y, v_.u.v[5] = b.size.z;
}

Variant::Variant(const Array& a) : Variant() {
  set_type(ARRAY);
  v_.u.obj = a.obj();
  detail::retain(v_.u.obj);
}

Variant::Variant(const Dictionary& d) : Variant() {
  set_type(DICTIONARY);
  v_.u.obj = d.obj();
  detail::retain(v_.u.obj);
}

String Variant::as_string() const {
  if ((get_type() != STRING && get_type() != STRING_NAME) || !v_.u.obj) return String();
  if (get_type() == STRING_NAME) return String(std::string_view(static_cast<String::Data*>(v_.u.obj)->s));
  detail::retain(v_.u.obj);
  return String::adopt(v_.u.obj);
}

Array Variant::as_array() const {
  if (get_type() != ARRAY || !v_.u.obj) return Array();
  detail::retain(v_.u.obj);
  return Array::adopt(v_.u.obj);
}

Dictionary Variant::as_dictionary() const {
  if (get_type() != DICTIONARY || !v_.u.obj) return Dictionary();
  detail::retain(v_.u.obj);
  return Dictionary::adopt(v_.u.obj);
}

bool operator==(const Variant& a, const Variant& b) {
  using T = Variant::Type;
  T ta = a.get_type(), tb = b.get_type();
  bool a_str = ta == T::STRING || ta == T::STRING_NAME, b_str = tb == T::STRING || tb == T::STRING_NAME;
  if (a_str && b_str) {
    std::string_view x = a.v_.u.obj ? std::string_view(static_cast<String::Data*>(a.v_.u.obj)->s) : "";
    std::string_view y = b.v_.u.obj ? std::string_view(static_cast<String::Data*>(b.v_.u.obj)->s) : "";
    return x == y;
  }
  if (ta == T::INT && tb == T::FLOAT) return double(a.as_int()) == b.as_float();
  if (ta == T::FLOAT && tb == T::INT) return a.as_float() == double(b.as_int());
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
    case T::PACKED_BYTE_ARRAY: return a.as_packed<uint8_t>() == b.as_packed<uint8_t>();
    case T::PACKED_INT32_ARRAY: return a.as_packed<int32_t>() == b.as_packed<int32_t>();
    case T::PACKED_INT64_ARRAY: return a.as_packed<int64_t>() == b.as_packed<int64_t>();
    case T::PACKED_FLOAT32_ARRAY: return a.as_packed<float>() == b.as_packed<float>();
    case T::PACKED_FLOAT64_ARRAY: return a.as_packed<double>() == b.as_packed<double>();
    case T::PACKED_VECTOR2_ARRAY: return a.as_packed<Vector2>() == b.as_packed<Vector2>();
    case T::PACKED_STRING_ARRAY: return a.as_packed<String>() == b.as_packed<String>();
    default: return a.v_.u.obj == b.v_.u.obj;  // arrays and dictionaries: the same storage
  }
}

Variant Variant::from_boundary(const zx_variant& v) {
  Variant out;
  if (v.type >= VARIANT_MAX) return out;
  if (is_object_type(v.type)) {
    zx_obj* o = v.u.obj;
    if (!o) {
      // Absent storage is the empty value of the kind.
      if (v.type == ARRAY) return Variant(Array());
      if (v.type == DICTIONARY) return Variant(Dictionary());
      out.v_.type = v.type;
      return out;
    }
    if (!is_native(o) || o->type != v.type) return import_object(o);
    out.v_ = v;
    detail::retain(o);
    return out;
  }
  out.v_ = v;
  out.v_.pad = 0;
  return out;
}

void Variant::to_boundary(zx_variant* out) const {
  *out = v_;
  if (!is_object_type(v_.type)) return;
  if (v_.u.obj) {
    detail::retain(v_.u.obj);
    return;
  }
  // The engine always gets storage, the empty value of its kind.
  switch (v_.type) {
    case STRING: out->u.obj = new_string("", ZX_STRING); break;
    case STRING_NAME: out->u.obj = new_string("", ZX_STRING_NAME); break;
    case PACKED_BYTE_ARRAY: out->u.obj = detail::new_packed<uint8_t>(); break;
    case PACKED_INT32_ARRAY: out->u.obj = detail::new_packed<int32_t>(); break;
    case PACKED_INT64_ARRAY: out->u.obj = detail::new_packed<int64_t>(); break;
    case PACKED_FLOAT32_ARRAY: out->u.obj = detail::new_packed<float>(); break;
    case PACKED_FLOAT64_ARRAY: out->u.obj = detail::new_packed<double>(); break;
    case PACKED_STRING_ARRAY: out->u.obj = detail::new_packed<String>(); break;
    case PACKED_VECTOR2_ARRAY: out->u.obj = detail::new_packed<Vector2>(); break;
    default: break;
  }
}

}  // namespace zx
