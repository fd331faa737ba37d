// The records the library fills for the engine and the values it shares with it, against the engine's
// layout (x86_64, 64-bit pointers, 32-bit reals): a member out of place would be read as another.
#include <gtest/gtest.h>

#include <cstddef>

#include "binding/extension_interface.h"
#include "binding/variant.hpp"

namespace zx {
namespace {

// Compares sizes, member offsets and type numbers, as the compiler sees them, with numbers written
// out by hand. Each comparison is one Fact, a label with an actual and an expected value, and the
// two macros build the label and the measured value from the same type and member names. The tests
// collect facts in tables and loop over them, so a new check is one more row. The expected numbers
// are the engine's side of the agreement: when a row fails, the declaration is what has to be
// brought back into line, not the number.
struct Fact {
  const char* what;
  size_t actual;
  size_t expected;
};

// The label is joined from the macro's arguments, so ZX_AT(Rect2, size, 8) becomes a Fact of
// "Rect2.size", the offset the compiler gives it, and 8.
#define ZX_AT(T, m, off) Fact{#T "." #m, offsetof(T, m), off}
#define ZX_SIZE(T, n) Fact{"sizeof " #T, sizeof(T), n}

// Offsets alone would miss a member added at the end, and a size alone would miss two members of
// equal width that changed places, so each record is checked for both.
TEST(InterfaceLayout, RecordsTheLibraryFills) {
  // Some gaps are padding. In GDExtensionClassCreationInfo4 four one-byte flags fill 0 to 3 and
  // the first pointer waits for offset 8; nineteen eight-byte members then run from 8 to 152 and
  // end at 160. A flag added after the fourth would fit in the gap and move nothing, so these rows
  // would not notice it.
  const Fact facts[] = {
      ZX_SIZE(GDExtensionCallError, 12),
      ZX_AT(GDExtensionCallError, error, 0),
      ZX_AT(GDExtensionCallError, argument, 4),
      ZX_AT(GDExtensionCallError, expected, 8),

      ZX_SIZE(GDExtensionPropertyInfo, 48),
      ZX_AT(GDExtensionPropertyInfo, type, 0),
      ZX_AT(GDExtensionPropertyInfo, name, 8),
      ZX_AT(GDExtensionPropertyInfo, class_name, 16),
      ZX_AT(GDExtensionPropertyInfo, hint, 24),
      ZX_AT(GDExtensionPropertyInfo, hint_string, 32),
      ZX_AT(GDExtensionPropertyInfo, usage, 40),

      ZX_SIZE(GDExtensionClassMethodInfo, 88),
      ZX_AT(GDExtensionClassMethodInfo, name, 0),
      ZX_AT(GDExtensionClassMethodInfo, method_userdata, 8),
      ZX_AT(GDExtensionClassMethodInfo, call_func, 16),
      ZX_AT(GDExtensionClassMethodInfo, ptrcall_func, 24),
      ZX_AT(GDExtensionClassMethodInfo, method_flags, 32),
      ZX_AT(GDExtensionClassMethodInfo, has_return_value, 36),
      ZX_AT(GDExtensionClassMethodInfo, return_value_info, 40),
      ZX_AT(GDExtensionClassMethodInfo, return_value_metadata, 48),
      ZX_AT(GDExtensionClassMethodInfo, argument_count, 52),
      ZX_AT(GDExtensionClassMethodInfo, arguments_info, 56),
      ZX_AT(GDExtensionClassMethodInfo, arguments_metadata, 64),
      ZX_AT(GDExtensionClassMethodInfo, default_argument_count, 72),
      ZX_AT(GDExtensionClassMethodInfo, default_arguments, 80),

      ZX_SIZE(GDExtensionClassCreationInfo4, 160),
      ZX_AT(GDExtensionClassCreationInfo4, is_virtual, 0),
      ZX_AT(GDExtensionClassCreationInfo4, is_abstract, 1),
      ZX_AT(GDExtensionClassCreationInfo4, is_exposed, 2),
      ZX_AT(GDExtensionClassCreationInfo4, is_runtime, 3),
      ZX_AT(GDExtensionClassCreationInfo4, icon_path, 8),
      ZX_AT(GDExtensionClassCreationInfo4, set_func, 16),
      ZX_AT(GDExtensionClassCreationInfo4, get_func, 24),
      ZX_AT(GDExtensionClassCreationInfo4, get_property_list_func, 32),
      ZX_AT(GDExtensionClassCreationInfo4, free_property_list_func, 40),
      ZX_AT(GDExtensionClassCreationInfo4, property_can_revert_func, 48),
      ZX_AT(GDExtensionClassCreationInfo4, property_get_revert_func, 56),
      ZX_AT(GDExtensionClassCreationInfo4, validate_property_func, 64),
      ZX_AT(GDExtensionClassCreationInfo4, notification_func, 72),
      ZX_AT(GDExtensionClassCreationInfo4, to_string_func, 80),
      ZX_AT(GDExtensionClassCreationInfo4, reference_func, 88),
      ZX_AT(GDExtensionClassCreationInfo4, unreference_func, 96),
      ZX_AT(GDExtensionClassCreationInfo4, create_instance_func, 104),
      ZX_AT(GDExtensionClassCreationInfo4, free_instance_func, 112),
      ZX_AT(GDExtensionClassCreationInfo4, recreate_instance_func, 120),
      ZX_AT(GDExtensionClassCreationInfo4, get_virtual_func, 128),
      ZX_AT(GDExtensionClassCreationInfo4, get_virtual_call_data_func, 136),
      ZX_AT(GDExtensionClassCreationInfo4, call_virtual_with_data_func, 144),
      ZX_AT(GDExtensionClassCreationInfo4, class_userdata, 152),

      ZX_SIZE(GDExtensionInitialization, 32),
      ZX_AT(GDExtensionInitialization, minimum_initialization_level, 0),
      ZX_AT(GDExtensionInitialization, userdata, 8),
      ZX_AT(GDExtensionInitialization, initialize, 16),
      ZX_AT(GDExtensionInitialization, deinitialize, 24),
  };
  // The expectation is not fatal, so one run lists every member that moved, each by its label.
  for (const Fact& f : facts) EXPECT_EQ(f.actual, f.expected) << f.what;
}

// The binding's classes must be exactly as large as the engine's values, so a data member added to
// one of them fails here. TypedArray has to stay the size of Array for the same reason.
TEST(InterfaceLayout, ValuesHaveTheEnginesSizes) {
  // The expected sizes follow from 32-bit reals: a Vector3 is three of them, 12 bytes, so an AABB
  // has its size at 12 and takes 24. With 64-bit reals these rows would be wrong.
  const Fact facts[] = {
      ZX_SIZE(String, 8),
      ZX_SIZE(StringName, 8),
      ZX_SIZE(Array, 8),
      ZX_SIZE(TypedArray<Rect2>, 8),
      ZX_SIZE(Dictionary, 8),
      ZX_SIZE(PackedByteArray, 16),
      ZX_SIZE(PackedInt32Array, 16),
      ZX_SIZE(PackedInt64Array, 16),
      ZX_SIZE(PackedFloat32Array, 16),
      ZX_SIZE(PackedFloat64Array, 16),
      ZX_SIZE(PackedStringArray, 16),
      ZX_SIZE(PackedVector2Array, 16),
      ZX_SIZE(Variant, 24),
      ZX_SIZE(Vector2, 8),
      ZX_SIZE(Rect2, 16),
      ZX_SIZE(Vector3, 12),
      ZX_SIZE(AABB, 24),
      ZX_SIZE(Color, 16),
      ZX_AT(Rect2, size, 8),
      ZX_AT(AABB, size, 12),
      ZX_AT(Color, a, 12),
  };
  for (const Fact& f : facts) EXPECT_EQ(f.actual, f.expected) << f.what;
  // The type numbers the library writes into records and reads from Variants.
  const Fact types[] = {
      {"NIL", Variant::NIL, 0},
      {"BOOL", Variant::BOOL, 1},
      {"INT", Variant::INT, 2},
      {"FLOAT", Variant::FLOAT, 3},
      {"STRING", Variant::STRING, 4},
      {"VECTOR2", Variant::VECTOR2, 5},
      {"RECT2", Variant::RECT2, 7},
      {"VECTOR3", Variant::VECTOR3, 9},
      {"AABB", Variant::AABB_TYPE, 16},
      {"COLOR", Variant::COLOR, 20},
      {"STRING_NAME", Variant::STRING_NAME, 21},
      {"OBJECT", Variant::OBJECT, 24},
      {"DICTIONARY", Variant::DICTIONARY, 27},
      {"ARRAY", Variant::ARRAY, 28},
      {"PACKED_BYTE_ARRAY", Variant::PACKED_BYTE_ARRAY, 29},
      {"PACKED_FLOAT32_ARRAY", Variant::PACKED_FLOAT32_ARRAY, 32},
      {"PACKED_STRING_ARRAY", Variant::PACKED_STRING_ARRAY, 34},
      {"PACKED_VECTOR2_ARRAY", Variant::PACKED_VECTOR2_ARRAY, 35},
  };
  // The same Fact serves for plain numbers, with the enumerator as the actual value. The numbers
  // have gaps, such as 5 to 7, so they cannot be had by counting the rows.
  for (const Fact& f : types) EXPECT_EQ(f.actual, f.expected) << f.what;
}

#undef ZX_AT
#undef ZX_SIZE

}  // namespace
}  // namespace zx
