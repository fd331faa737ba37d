// The binding layer's values are the engine's own: made, shared, copied on write and released by the
// engine (here the stand-in, linked in with the extension's entry).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "binding/classdb.hpp"
#include "binding/variant.hpp"
#include "client/entry.hpp"
#include "standin/engine.hpp"

namespace zx {
namespace {

class EngineValues : public ::testing::Test {
 protected:
  void SetUp() override {
    blocks_before_ = standin::live_value_objects();
    ASSERT_TRUE(engine.start_linked(&zun_extension_entry)) << engine.load_error();
  }
  void TearDown() override {
    engine.unload();
    // Every value the test and the library made is gone again: nothing leaked, nothing released twice.
    EXPECT_EQ(standin::live_value_objects(), blocks_before_);
  }
  standin::Engine engine;

 private:
  int64_t blocks_before_ = 0;
};

TEST_F(EngineValues, DictionaryKeepsInsertionOrderAndAKeySetAgainKeepsItsPlace) {
  Dictionary d;
  d["b"] = 1;
  d["a"] = 2;
  d["c"] = 3;
  d["a"] = 4;
  ASSERT_EQ(d.size(), 3);
  Array keys = d.keys();
  ASSERT_EQ(keys.size(), 3);
  EXPECT_EQ(keys[0].as_string(), "b");
  EXPECT_EQ(keys[1].as_string(), "a");
  EXPECT_EQ(keys[2].as_string(), "c");
  EXPECT_EQ(d["a"].as_int(), 4);
  EXPECT_TRUE(d.erase("b"));
  EXPECT_FALSE(d.erase("b"));
  EXPECT_EQ(d.keys()[0].as_string(), "a");
  // A missing key read through a const dictionary is Nil and adds nothing.
  const Dictionary& cd = d;
  EXPECT_EQ(cd["missing"].get_type(), Variant::NIL);
  EXPECT_EQ(d.get("missing", 7).as_int(), 7);
  EXPECT_EQ(d.size(), 2);
}

TEST_F(EngineValues, TextKeysAreTakenByTheirTextNotTheirAddress) {
  Dictionary d;
  char key[8] = "alpha";
  d[key] = 1;
  std::strcpy(key, "beta");  // the same address, other text
  d[key] = 2;
  d["alpha"] = 3;
  ASSERT_EQ(d.size(), 2);
  EXPECT_EQ(d[Variant("alpha")].as_int(), 3);
  EXPECT_EQ(d[Variant("beta")].as_int(), 2);
  // A String key and a text key are the same key.
  EXPECT_TRUE(d.has(String("beta")));
}

TEST_F(EngineValues, ArraysAndDictionariesAreSharedReferences) {
  Dictionary a;
  Dictionary b = a;
  b["k"] = true;
  EXPECT_TRUE(a.has("k"));
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == Dictionary());
  Variant v(a);
  v.as_dictionary()["via"] = 2;
  EXPECT_TRUE(a.has("via"));

  Array x;
  Array y = x;
  y.push_back(1);
  EXPECT_EQ(x.size(), 1);
  Array z = Variant(x).as_array();
  z[0] = "changed";
  EXPECT_EQ(x[0].as_string(), "changed");
  EXPECT_THROW(x[1], FatalError);
  // Moving hands the storage over; the source is an empty value of its own.
  Array moved = std::move(x);
  EXPECT_TRUE(moved == y);
  EXPECT_EQ(x.size(), 0);  // NOLINT: a moved-from value is valid and empty
}

TEST_F(EngineValues, PackedArraysAreValuesCopiedOnWrite) {
  PackedFloat32Array a;
  a.resize(3);
  a.ptrw()[0] = 1.5f;
  a.ptrw()[2] = 3.5f;
  PackedFloat32Array b = a;
  EXPECT_EQ(b.ptr(), a.ptr());  // shared until written
  b.set(0, 2.5f);
  EXPECT_NE(b.ptr(), a.ptr());
  EXPECT_EQ(a[0], 1.5f);
  EXPECT_EQ(b[0], 2.5f);
  EXPECT_EQ(&a[2], a.ptr() + 2);  // contiguous
  Variant v(a);
  PackedFloat32Array c = v.as_packed<float>();
  c.push_back(9.0f);
  EXPECT_EQ(a.size(), 3);
  EXPECT_EQ(c.size(), 4);
  EXPECT_EQ(c[3], 9.0f);
  EXPECT_THROW(a[3], FatalError);
  PackedStringArray s{String("x"), String("y\xC3\xA9")};
  ASSERT_EQ(s.size(), 2);
  EXPECT_EQ(s[1].utf8(), "y\xC3\xA9");
  String* w = s.ptrw();
  w[0] = String("z");
  EXPECT_EQ(s[0].utf8(), "z");
  PackedByteArray bytes{1, 255};
  EXPECT_EQ(bytes[1], 255);
  EXPECT_TRUE(bytes == (PackedByteArray{1, 255}));
  EXPECT_FALSE(bytes == (PackedByteArray{1}));
}

// An empty packed array has no element 0 to ask the engine for (the engine prints an error for each such
// request): its data pointer is null, its range empty and two of them equal without a single request.
TEST_F(EngineValues, EmptyPackedArraysAskTheEngineForNoElement) {
  engine.reset_counts();
  auto check = [&]<class T>(const std::string& kind) {
    const PackedArray<T> a, b;
    PackedArray<T> w;
    EXPECT_EQ(a.ptr(), nullptr) << kind;
    EXPECT_EQ(w.ptrw(), nullptr) << kind;
    EXPECT_TRUE(a.begin() == a.end()) << kind;
    EXPECT_TRUE(a == b) << kind;
    size_t visited = 0;
    for (const T& x : a) visited += sizeof x;
    EXPECT_EQ(visited, 0u) << kind;
    const std::string index = "packed_" + kind + "_array_operator_index";
    EXPECT_EQ(engine.service_calls(index), 0u) << kind;
    EXPECT_EQ(engine.service_calls(index + "_const"), 0u) << kind;
  };
  check.operator()<uint8_t>("byte");
  check.operator()<int32_t>("int32");
  check.operator()<int64_t>("int64");
  check.operator()<float>("float32");
  check.operator()<double>("float64");
  check.operator()<String>("string");
  check.operator()<Vector2>("vector2");
  EXPECT_TRUE(engine.errors().empty());
}

// An index outside an array is the library's own fatal error, found from the size; the engine is not
// asked for the element.
TEST_F(EngineValues, AnIndexOutsideAnArrayIsNeverAskedOfTheEngine) {
  Array a{1, 2};
  const Array& ca = a;
  PackedInt32Array p{1, 2};
  PackedVector2Array empty;
  engine.reset_counts();
  const std::function<void()> reads[] = {
      [&] { (void)a[2]; },         [&] { (void)ca[-1]; },       [&] { (void)a.get(5); },
      [&] { a.set(2, 0); },         [&] { (void)p[2]; },         [&] { (void)p.get(-1); },
      [&] { p.set(2, 0); },         [&] { (void)empty[0]; },
  };
  for (size_t k = 0; k < std::size(reads); ++k) {
    EXPECT_THROW(reads[k](), FatalError) << k;
    for (const char* f : {"array_operator_index", "array_operator_index_const", "packed_int32_array_operator_index",
                          "packed_int32_array_operator_index_const", "packed_vector2_array_operator_index_const"})
      EXPECT_EQ(engine.service_calls(f), 0u) << k << " " << f;
    // The one line is the library's own fatal message.
    const std::vector<standin::ErrorLine> e = engine.take_errors();
    ASSERT_EQ(e.size(), 1u) << k;
    EXPECT_EQ(e[0].message.rfind("fatal: index ", 0), 0u) << e[0].message;
  }
  EXPECT_EQ(a[1].as_int(), 2);
  EXPECT_EQ(p[1], 2);
}

// The engine's const subscript adds a missing key with Nil (4.4), so neither read adds one.
TEST_F(EngineValues, ReadingAMissingKeyLeavesTheDictionaryAsItWas) {
  Dictionary d;
  d["here"] = 1;
  const Dictionary& cd = d;
  EXPECT_EQ(d.get("gone", 7).as_int(), 7);
  EXPECT_EQ(d.get(Variant(int64_t(3)), "x").as_string(), "x");
  EXPECT_EQ(cd["gone"].get_type(), Variant::NIL);
  EXPECT_EQ(cd[Variant(int64_t(3))].get_type(), Variant::NIL);
  EXPECT_EQ(d.size(), 1);
  EXPECT_FALSE(d.has("gone"));
  EXPECT_EQ(d.get("here", 7).as_int(), 1);
  EXPECT_EQ(cd["here"].as_int(), 1);
  EXPECT_EQ(d.size(), 1);
  EXPECT_TRUE(engine.errors().empty());
}

// A TypedArray is typed by the engine: an element of another type is refused (with the engine's error),
// in every copy; a plain Array takes anything.
TEST_F(EngineValues, ATypedArrayTakesOnlyItsElementTypeInEveryCopy) {
  TypedArray<Rect2> t;
  t.push_back(Rect2(1, 2, 3, 4));
  Array copy = t;
  Variant v(t);
  Array through_variant = v.as_array();
  copy.push_back(Rect2(5, 6, 7, 8));
  EXPECT_TRUE(engine.errors().empty());
  copy.push_back(5);
  through_variant.push_back("text");
  t.push_back(Vector2(1, 2));
  EXPECT_EQ(engine.take_errors().size(), 3u);
  ASSERT_EQ(t.size(), 2);
  EXPECT_EQ(t[1].as_rect2(), Rect2(5, 6, 7, 8));
  Array plain;
  plain.push_back(5);
  plain.push_back(Rect2());
  EXPECT_EQ(plain.size(), 2);
  EXPECT_TRUE(engine.errors().empty());
}

TEST_F(EngineValues, StringsAreUtf8TextOfTheEngine) {
  String a("h\xC3\xA9llo");
  String b = a;
  b += "!";
  EXPECT_EQ(a.utf8(), "h\xC3\xA9llo");
  EXPECT_EQ(b.utf8(), "h\xC3\xA9llo!");
  EXPECT_EQ(a.length(), 5);  // code points
  EXPECT_TRUE(String().is_empty());
  EXPECT_FALSE(a.is_empty());
  const std::string long_text(1000, 'q');
  EXPECT_EQ(String(long_text).utf8(), long_text);
  // Bytes that are not UTF-8 become replacement characters.
  EXPECT_EQ(String(std::string_view("a\xFF" "b")).utf8(), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(StringName("name").str().utf8(), "name");
  EXPECT_EQ(Variant(StringName("sn")).as_string(), "sn");
}

TEST_F(EngineValues, VariantsHoldEachKindAndCompareAcrossNumbersAndStrings) {
  EXPECT_EQ(Variant(int64_t(2)), Variant(2.0));
  EXPECT_NE(Variant(int64_t(2)), Variant(true));
  EXPECT_EQ(Variant("x"), Variant(StringName("x")));
  EXPECT_EQ(Variant(Vector2(1, 2)).as_vector2(), Vector2(1, 2));
  EXPECT_EQ(Variant(Rect2(1, 2, 3, 4)).as_rect2(), Rect2(1, 2, 3, 4));
  EXPECT_EQ(Variant(Color(0.5f, 0.25f, 1, 0)).as_color(), Color(0.5f, 0.25f, 1, 0));
  EXPECT_EQ(Variant(AABB({1, 2, 3}, {4, 5, 6})).as_aabb(), AABB({1, 2, 3}, {4, 5, 6}));
  EXPECT_EQ(Variant(uint64_t(UINT64_MAX)).as_int(), -1);  // two's complement
  EXPECT_EQ(Variant(1.25f).as_float(), 1.25);
  EXPECT_EQ(Variant().get_type(), Variant::NIL);
  EXPECT_EQ(Variant::object(nullptr).get_type(), Variant::OBJECT);
  // A read of another kind gives the empty value of the kind asked for.
  EXPECT_EQ(Variant("7").as_int(), 0);
  EXPECT_EQ(Variant(7).as_string(), "");
  EXPECT_EQ(Variant(7).as_packed<int32_t>().size(), 0);
  engine.clear_errors();
}

TEST_F(EngineValues, TextOfEveryLengthReadsBackWhole) {
  EXPECT_FALSE(String("a").is_empty());
  EXPECT_FALSE(String("\xC3\xA9").is_empty());
  EXPECT_TRUE(String("").is_empty());
  // Around the size the text is first read into, and far beyond it.
  for (const size_t n : {size_t(1), size_t(127), size_t(128), size_t(129), size_t(4096)}) {
    std::string text(n, 'x');
    for (size_t k = 0; k < n; ++k) text[k] = char('a' + k % 26);
    const String s(text);
    EXPECT_EQ(s.utf8(), text) << n;
    EXPECT_EQ(s.length(), int64_t(n)) << n;
    EXPECT_EQ(StringName(std::string_view(text)).utf8(), text) << n;
  }
  // Between String and StringName the text stays.
  EXPECT_EQ(StringName(String("from a String")).utf8(), "from a String");
  EXPECT_EQ(StringName("from a name").str().utf8(), "from a name");
  EXPECT_EQ(Variant(StringName(String("v"))).as_string().utf8(), "v");
  EXPECT_TRUE(Variant(StringName("same")) == Variant(String("same")));
}

// The key made for a text is kept by the text's address, and never handed out for other text found there
// later, whatever its length.
TEST_F(EngineValues, AKeptTextKeyIsNeverReusedForOtherText) {
  Dictionary d;
  char key[8] = "alpha";
  const char* others[] = {"omega", "alphb", "Alpha", "alph", "alphas"};
  d[key] = 0;
  int64_t value = 1;
  for (const char* other : others) {
    std::strcpy(key, other);
    d[key] = value++;
  }
  ASSERT_EQ(d.size(), int64_t(std::size(others)) + 1);
  EXPECT_EQ(d.get(Variant("alpha"), -1).as_int(), 0);
  value = 1;
  for (const char* other : others) {
    EXPECT_EQ(d.get(Variant(other), -1).as_int(), value) << other;
    std::strcpy(key, other);
    const Dictionary& cd = d;
    EXPECT_EQ(cd[key].as_int(), value++) << other;
  }
}

TEST_F(EngineValues, AReadOutOfRangeIsAFatalErrorNamingTheIndex) {
  Array a{1, 2, 3};
  const Array& ca = a;
  for (const int64_t i : {int64_t(3), int64_t(-1), int64_t(1) << 40}) {
    const std::string index = "index " + std::to_string(i) + " ";
    try {
      (void)a[i];
      ADD_FAILURE() << "no fatal error for " << i;
    } catch (const FatalError& e) {
      EXPECT_NE(std::string(e.what()).find(index), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("size 3"), std::string::npos) << e.what();
    }
    try {
      (void)ca[i];
      ADD_FAILURE() << "no fatal error for " << i;
    } catch (const FatalError& e) {
      EXPECT_NE(std::string(e.what()).find(index), std::string::npos) << e.what();
    }
  }
  PackedInt32Array p{5, 6};
  try {
    (void)p[2];
    ADD_FAILURE() << "no fatal error";
  } catch (const FatalError& e) {
    EXPECT_NE(std::string(e.what()).find("index 2 "), std::string::npos) << e.what();
  }
  engine.clear_errors();
}

TEST_F(EngineValues, NumbersCompareByValueAndPackedArraysByElement) {
  struct Case {
    Variant a, b;
    bool equal;
  } cases[] = {
      {Variant(int64_t(3)), Variant(3.0), true},
      {Variant(3.0), Variant(int64_t(3)), true},
      {Variant(int64_t(2)), Variant(2.5), false},
      {Variant(2.5), Variant(int64_t(2)), false},
      {Variant(int64_t(-1)), Variant(-0.5), false},
      {Variant(PackedInt32Array{1, 2}), Variant(PackedInt32Array{1, 2}), true},
      {Variant(PackedInt32Array{1, 2}), Variant(PackedInt32Array{1, 3}), false},
      {Variant(PackedInt32Array{256}), Variant(PackedInt32Array{0}), false},
      {Variant(PackedInt32Array{-1}), Variant(PackedInt32Array{INT32_MAX}), false},
      {Variant(PackedInt32Array{1, 2}), Variant(PackedInt32Array{1}), false},
      {Variant(PackedInt32Array{1}), Variant(PackedInt64Array{1}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.a == c.b, c.equal) << &c - cases;
}

TEST_F(EngineValues, GetGivesAPresentKeysValue) {
  Dictionary d;
  d["here"] = 3;
  d[Variant(int64_t(4))] = "four";
  d["nil"] = Variant();
  EXPECT_EQ(d.get("here", 7).as_int(), 3);
  EXPECT_EQ(d.get(Variant(StringName("here")), 7).as_int(), 3);
  EXPECT_EQ(d.get(Variant(int64_t(4)), 7).as_string(), "four");
  EXPECT_EQ(d.get("nil", 7).get_type(), Variant::NIL);  // present, though Nil
  EXPECT_EQ(d.get("absent", 7).as_int(), 7);
  EXPECT_EQ(d.size(), 3);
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
