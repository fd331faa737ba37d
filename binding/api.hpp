#pragma once
// The binding layer's private view of the engine: the interface functions fetched by name at the entry,
// and the constructors, destructors, Variant conversions and builtin methods of the value types. Included
// by binding/ sources and the extension entry only.
#include <cstdint>
#include <string_view>

#include "binding/extension_interface.h"

namespace zx::api {

// Every interface function the library calls, fetched by its interface name at the entry.
struct Functions {
  GDExtensionInterfacePrintError print_error;
  GDExtensionInterfacePrintWarning print_warning;
  GDExtensionInterfaceVariantNewCopy variant_new_copy;
  GDExtensionInterfaceVariantNewNil variant_new_nil;
  GDExtensionInterfaceVariantDestroy variant_destroy;
  GDExtensionInterfaceVariantGetType variant_get_type;
  GDExtensionInterfaceVariantCanConvert variant_can_convert;
  GDExtensionInterfaceGetVariantFromTypeConstructor get_variant_from_type_constructor;
  GDExtensionInterfaceGetVariantToTypeConstructor get_variant_to_type_constructor;
  GDExtensionInterfaceVariantGetPtrConstructor variant_get_ptr_constructor;
  GDExtensionInterfaceVariantGetPtrDestructor variant_get_ptr_destructor;
  GDExtensionInterfaceVariantGetPtrBuiltinMethod variant_get_ptr_builtin_method;
  GDExtensionInterfaceStringNewWithUtf8CharsAndLen2 string_new_with_utf8_chars_and_len2;
  GDExtensionInterfaceStringToUtf8Chars string_to_utf8_chars;
  GDExtensionInterfaceStringNameNewWithUtf8CharsAndLen string_name_new_with_utf8_chars_and_len;
  GDExtensionInterfaceArrayOperatorIndex array_operator_index;
  GDExtensionInterfaceArrayOperatorIndexConst array_operator_index_const;
  GDExtensionInterfaceArraySetTyped array_set_typed;
  GDExtensionInterfaceDictionaryOperatorIndex dictionary_operator_index;
  GDExtensionInterfaceDictionaryOperatorIndexConst dictionary_operator_index_const;
  GDExtensionInterfacePackedByteArrayOperatorIndex packed_byte_array_operator_index;
  GDExtensionInterfacePackedByteArrayOperatorIndexConst packed_byte_array_operator_index_const;
  GDExtensionInterfacePackedInt32ArrayOperatorIndex packed_int32_array_operator_index;
  GDExtensionInterfacePackedInt32ArrayOperatorIndexConst packed_int32_array_operator_index_const;
  GDExtensionInterfacePackedInt64ArrayOperatorIndex packed_int64_array_operator_index;
  GDExtensionInterfacePackedInt64ArrayOperatorIndexConst packed_int64_array_operator_index_const;
  GDExtensionInterfacePackedFloat32ArrayOperatorIndex packed_float32_array_operator_index;
  GDExtensionInterfacePackedFloat32ArrayOperatorIndexConst packed_float32_array_operator_index_const;
  GDExtensionInterfacePackedFloat64ArrayOperatorIndex packed_float64_array_operator_index;
  GDExtensionInterfacePackedFloat64ArrayOperatorIndexConst packed_float64_array_operator_index_const;
  GDExtensionInterfacePackedStringArrayOperatorIndex packed_string_array_operator_index;
  GDExtensionInterfacePackedStringArrayOperatorIndexConst packed_string_array_operator_index_const;
  GDExtensionInterfacePackedVector2ArrayOperatorIndex packed_vector2_array_operator_index;
  GDExtensionInterfacePackedVector2ArrayOperatorIndexConst packed_vector2_array_operator_index_const;
  GDExtensionInterfaceClassdbConstructObject2 classdb_construct_object2;
  GDExtensionInterfaceClassdbGetMethodBind classdb_get_method_bind;
  GDExtensionInterfaceClassdbGetClassTag classdb_get_class_tag;
  GDExtensionInterfaceClassdbRegisterExtensionClass4 classdb_register_extension_class4;
  GDExtensionInterfaceClassdbRegisterExtensionClassMethod classdb_register_extension_class_method;
  GDExtensionInterfaceClassdbRegisterExtensionClassProperty classdb_register_extension_class_property;
  GDExtensionInterfaceClassdbRegisterExtensionClassIntegerConstant classdb_register_extension_class_integer_constant;
  GDExtensionInterfaceClassdbUnregisterExtensionClass classdb_unregister_extension_class;
  GDExtensionInterfaceObjectSetInstance object_set_instance;
  GDExtensionInterfaceObjectDestroy object_destroy;
  GDExtensionInterfaceObjectMethodBindPtrcall object_method_bind_ptrcall;
  GDExtensionInterfaceGlobalGetSingleton global_get_singleton;
};

constexpr int kTypes = GDEXTENSION_VARIANT_TYPE_VARIANT_MAX;
constexpr int kPackedFirst = GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY;
constexpr int kPackedCount = 7;  // bytes .. Vector2, the kinds the game uses

// Builtin methods of a packed array kind, by name and hash.
struct PackedMethods {
  GDExtensionPtrBuiltInMethod size, resize, push_back, clear;
};

// The value types' operations, fetched at the entry once the interface functions are there.
struct Values {
  // Constructor 0 (empty), 1 (copy) and 2 (String from StringName, StringName from String) per type.
  GDExtensionPtrConstructor ctor[kTypes][3];
  GDExtensionPtrDestructor dtor[kTypes];
  GDExtensionVariantFromTypeConstructorFunc from_type[kTypes];
  GDExtensionTypeFromVariantConstructorFunc to_type[kTypes];
  GDExtensionPtrBuiltInMethod array_size, array_resize, array_push_back, array_clear;
  GDExtensionPtrBuiltInMethod dictionary_size, dictionary_keys, dictionary_has, dictionary_clear, dictionary_erase;
  GDExtensionPtrBuiltInMethod string_length;
  PackedMethods packed[kPackedCount];
};

extern Functions fn;
extern Values values;

// Fills `fn` through the lookup. False (with one error printed, naming every missing function) when the
// engine lacks one.
bool fetch_functions(GDExtensionInterfaceGetProcAddress lookup);
// Fills `values`; false (one error printed) when the engine refuses one of them.
bool fetch_values();
void clear();

inline GDExtensionVariantType vtype(uint32_t t) { return static_cast<GDExtensionVariantType>(t); }

}  // namespace zx::api

namespace zx {

// Links the library to the engine: every interface function and value operation it uses. False, with
// one error printed, when the engine lacks one; the library then holds nothing of the engine.
bool connect_engine(GDExtensionInterfaceGetProcAddress lookup, GDExtensionClassLibraryPtr library);
// Releases every engine value the binding layer holds and forgets the engine.
void disconnect_engine();
GDExtensionClassLibraryPtr library();

class String;
class StringName;

namespace detail {
// A StringName of the text, made on first use and kept for the library's life (class, method, argument
// and property names the engine may read at any time).
const StringName& intern(std::string_view name);
// A String of the text kept likewise (hint strings).
const String& held_string(std::string_view text);
// Releases what the binding layer keeps (names, cached keys, the Nil it answers with) while the engine
// is still there.
void release_held_values();
// The engine objects the library reaches (method binds, singletons): forgotten at disconnection.
void forget_engine_objects();
}  // namespace detail

}  // namespace zx
