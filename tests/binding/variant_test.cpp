#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "binding/classdb.hpp"
#include "binding/variant.hpp"

namespace zx {
namespace {

TEST(Dictionary, KeepsInsertionOrderAndAKeySetAgainKeepsItsPlace) {
  Dictionary d;
  d["b"] = 1;
  d["a"] = 2;
  d["c"] = 3;
  d["a"] = 4;
  ASSERT_EQ(d.size(), 3);
  EXPECT_EQ(d.key_at(0).as_string(), "b");
  EXPECT_EQ(d.key_at(1).as_string(), "a");
  EXPECT_EQ(d.value_at(1).as_int(), 4);
  EXPECT_EQ(d.key_at(2).as_string(), "c");
  EXPECT_TRUE(d.erase("b"));
  EXPECT_EQ(d.key_at(0).as_string(), "a");
}

TEST(Dictionary, CopiesShareOneStorage) {
  Dictionary a;
  Dictionary b = a;
  b["k"] = true;
  EXPECT_TRUE(a.has("k"));
  EXPECT_EQ(a, b);
  Dictionary c = a.duplicate();
  c["other"] = 1;
  EXPECT_FALSE(a.has("other"));
  EXPECT_NE(a, c);
  // Through a Variant the same storage travels.
  Variant v(a);
  v.as_dictionary()["via"] = 2;
  EXPECT_TRUE(a.has("via"));
}

TEST(Array, CopiesShareOneStorage) {
  Array a;
  Array b = a;
  b.push_back(1);
  EXPECT_EQ(a.size(), 1);
  Array c = a.duplicate();
  c.push_back(2);
  EXPECT_EQ(a.size(), 1);
}

TEST(PackedArray, CopiesAreValuesCopiedOnWrite) {
  PackedFloat32Array a;
  a.resize(3);
  a.ptrw()[0] = 1.5f;
  PackedFloat32Array b = a;
  EXPECT_EQ(b.ptr(), a.ptr());  // shared until written
  b.set(0, 2.5f);
  EXPECT_EQ(a[0], 1.5f);
  EXPECT_EQ(b[0], 2.5f);
  Variant v(a);
  PackedFloat32Array c = v.as_packed<float>();
  c.push_back(9.0f);
  EXPECT_EQ(a.size(), 3);
}

TEST(String, ValueSemanticsAndCodePointLength) {
  String a("h\xC3\xA9llo");
  String b = a;
  b += "!";
  EXPECT_EQ(a.utf8(), "h\xC3\xA9llo");
  EXPECT_EQ(b.utf8(), "h\xC3\xA9llo!");
  EXPECT_EQ(a.length(), 5);
  EXPECT_TRUE(String().is_empty());
}

TEST(Variant, EqualityAcrossNumbersAndStrings) {
  EXPECT_EQ(Variant(int64_t(2)), Variant(2.0));
  EXPECT_NE(Variant(int64_t(2)), Variant(true));
  EXPECT_EQ(Variant("x"), Variant(StringName("x")));
  EXPECT_EQ(Variant(Vector2(1, 2)), Variant(Vector2(1, 2)));
}

// An object the "engine" made: our side reads it through its operations only.
struct ForeignBytes : zx_obj {
  std::vector<uint8_t> bytes;
  int refs = 1;
};
const zx_obj_ops kForeignOps = {
    [](zx_obj* o) { ++static_cast<ForeignBytes*>(o)->refs; },
    [](zx_obj* o) { --static_cast<ForeignBytes*>(o)->refs; },
    [](const zx_obj* o) { return int64_t(static_cast<const ForeignBytes*>(o)->bytes.size()); },
    [](const zx_obj* o) -> const void* { return static_cast<const ForeignBytes*>(o)->bytes.data(); },
    nullptr,
    nullptr};

TEST(Variant, AForeignValueIsCopiedIntoStorageOfOurOwn) {
  ForeignBytes f;
  f.ops = &kForeignOps;
  f.type = ZX_PACKED_BYTE_ARRAY;
  f.bytes = {1, 2, 3};
  zx_variant raw{};
  raw.type = ZX_PACKED_BYTE_ARRAY;
  raw.u.obj = &f;
  Variant v = Variant::from_boundary(raw);
  EXPECT_EQ(f.refs, 1);  // not held
  PackedByteArray p = v.as_packed<uint8_t>();
  ASSERT_EQ(p.size(), 3);
  EXPECT_EQ(p[2], 3);
  EXPECT_TRUE(is_native(p.obj()));
}

TEST(Variant, EmptyStorageReachesTheEngineAsAnEmptyValue) {
  zx_variant out{};
  Variant(PackedInt32Array()).to_boundary(&out);
  ASSERT_NE(out.u.obj, nullptr);
  EXPECT_EQ(out.u.obj->ops->size(out.u.obj), 0);
  out.u.obj->ops->release(out.u.obj);
}

TEST(Float32, RoundsToNearestAndSaturatesToInfinity) {
  EXPECT_EQ(double(to_f32(0.1)), 0.10000000149011612);
  EXPECT_EQ(to_f32(1e300), std::numeric_limits<float>::infinity());
  EXPECT_EQ(to_f32(-1e300), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(to_f32(double(std::numeric_limits<float>::max())), std::numeric_limits<float>::max());
  EXPECT_TRUE(std::isnan(to_f32(std::nan(""))));
}

}  // namespace
}  // namespace zx
