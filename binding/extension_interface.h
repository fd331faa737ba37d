/* The engine's extension interface (version 4.4), as far as this library uses it: the types, records and
 * function-pointer types under the interface's own names. Written from the interface's documented facts
 * (parameters and members in their order; sizes for x86_64 with 64-bit pointers and 32-bit reals).
 *
 * Only binding/, the extension entry and the stand-in engine include this header; game code speaks the
 * binding layer's value types.
 */
#ifndef ZUN_EXTENSION_INTERFACE_H
#define ZUN_EXTENSION_INTERFACE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The pointer names in this group are all void* or const void*, so the compiler cannot tell a
   Variant's address from a String's: a mix-up compiles and corrupts memory at run time. The name
   of the type is the only record of what the address points at. */
typedef void* GDExtensionVariantPtr;
typedef const void* GDExtensionConstVariantPtr;
/* The Uninitialized forms mark raw storage in which the callee builds a value without destroying
   what was there. A live value passed here leaks what it held; raw storage passed to a form
   without that word makes the callee read garbage. */
typedef void* GDExtensionUninitializedVariantPtr;
typedef void* GDExtensionStringNamePtr;
typedef const void* GDExtensionConstStringNamePtr;
typedef void* GDExtensionUninitializedStringNamePtr;
typedef void* GDExtensionStringPtr;
typedef const void* GDExtensionConstStringPtr;
typedef void* GDExtensionUninitializedStringPtr;
/* The address of the engine object itself. A typed call that takes an object argument wants the
   address of a variable holding this handle, one level more, as MultiMesh::set_mesh_object does
   with &mesh. */
typedef void* GDExtensionObjectPtr;
typedef const void* GDExtensionConstObjectPtr;
typedef void* GDExtensionUninitializedObjectPtr;
/* Points at a value whose type only the context tells. Scalars are widened in typed calls:
   integers and enums travel as int64_t, bools as uint8_t and reals as double, even though the
   reals inside vectors are 32-bit. */
typedef void* GDExtensionTypePtr;
typedef const void* GDExtensionConstTypePtr;
typedef void* GDExtensionUninitializedTypePtr;
/* The engine owns what this points at; the library looks it up by class, method and hash and has
   nothing to release. */
typedef const void* GDExtensionMethodBindPtr;
typedef int64_t GDExtensionInt;
/* One byte wide. The records below are laid out on this width, so an int in its place would shift
   the members after it. */
typedef uint8_t GDExtensionBool;
typedef void* GDExtensionRefPtr;
typedef const void* GDExtensionConstRefPtr;
/* The library's own object behind an extension class. The engine stores the address through
   object_set_instance and hands it back as p_instance without looking inside, so it must stay
   valid until the free callback has run for it. */
typedef void* GDExtensionClassInstancePtr;
/* Identifies the loaded library. It arrives at the entry function and has to be kept, because
   registering and unregistering classes both take it. */
typedef void* GDExtensionClassLibraryPtr;

/* The tag a Variant carries, also used to look up constructors, destructors and built-in methods.
   The numbers are part of the binary interface: if STRING_NAME slipped from 21 to 20, a lookup
   would fetch the functions of COLOR and run them on the wrong memory. */
typedef enum {
  GDEXTENSION_VARIANT_TYPE_NIL = 0,
  GDEXTENSION_VARIANT_TYPE_BOOL = 1,
  GDEXTENSION_VARIANT_TYPE_INT = 2,
  GDEXTENSION_VARIANT_TYPE_FLOAT = 3,
  GDEXTENSION_VARIANT_TYPE_STRING = 4,
  GDEXTENSION_VARIANT_TYPE_VECTOR2 = 5,
  GDEXTENSION_VARIANT_TYPE_VECTOR2I = 6,
  GDEXTENSION_VARIANT_TYPE_RECT2 = 7,
  GDEXTENSION_VARIANT_TYPE_RECT2I = 8,
  GDEXTENSION_VARIANT_TYPE_VECTOR3 = 9,
  GDEXTENSION_VARIANT_TYPE_VECTOR3I = 10,
  GDEXTENSION_VARIANT_TYPE_TRANSFORM2D = 11,
  GDEXTENSION_VARIANT_TYPE_VECTOR4 = 12,
  GDEXTENSION_VARIANT_TYPE_VECTOR4I = 13,
  GDEXTENSION_VARIANT_TYPE_PLANE = 14,
  GDEXTENSION_VARIANT_TYPE_QUATERNION = 15,
  GDEXTENSION_VARIANT_TYPE_AABB = 16,
  GDEXTENSION_VARIANT_TYPE_BASIS = 17,
  GDEXTENSION_VARIANT_TYPE_TRANSFORM3D = 18,
  GDEXTENSION_VARIANT_TYPE_PROJECTION = 19,
  GDEXTENSION_VARIANT_TYPE_COLOR = 20,
  GDEXTENSION_VARIANT_TYPE_STRING_NAME = 21,
  GDEXTENSION_VARIANT_TYPE_NODE_PATH = 22,
  GDEXTENSION_VARIANT_TYPE_RID = 23,
  /* One tag for all classes, the engine's and the library's; which class is meant is told
     separately, in class_name of the property record. */
  GDEXTENSION_VARIANT_TYPE_OBJECT = 24,
  GDEXTENSION_VARIANT_TYPE_CALLABLE = 25,
  GDEXTENSION_VARIANT_TYPE_SIGNAL = 26,
  GDEXTENSION_VARIANT_TYPE_DICTIONARY = 27,
  GDEXTENSION_VARIANT_TYPE_ARRAY = 28,
  /* From here on the elements lie unboxed in one block, unlike ARRAY, whose elements are Variants.
     That is why the packed index functions below return plain element pointers. */
  GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY = 29,
  GDEXTENSION_VARIANT_TYPE_PACKED_INT32_ARRAY = 30,
  GDEXTENSION_VARIANT_TYPE_PACKED_INT64_ARRAY = 31,
  GDEXTENSION_VARIANT_TYPE_PACKED_FLOAT32_ARRAY = 32,
  GDEXTENSION_VARIANT_TYPE_PACKED_FLOAT64_ARRAY = 33,
  GDEXTENSION_VARIANT_TYPE_PACKED_STRING_ARRAY = 34,
  GDEXTENSION_VARIANT_TYPE_PACKED_VECTOR2_ARRAY = 35,
  GDEXTENSION_VARIANT_TYPE_PACKED_VECTOR3_ARRAY = 36,
  GDEXTENSION_VARIANT_TYPE_PACKED_COLOR_ARRAY = 37,
  GDEXTENSION_VARIANT_TYPE_PACKED_VECTOR4_ARRAY = 38,
  /* The number of tags, not a type: valid values run from 0 to 38, so a table indexed by tag needs
     39 entries. */
  GDEXTENSION_VARIANT_TYPE_VARIANT_MAX = 39,
} GDExtensionVariantType;

/* Outcome of a call made with Variants. Typed calls have no such channel, as
   GDExtensionClassMethodPtrCall takes no error record. */
typedef enum {
  GDEXTENSION_CALL_OK = 0,
  GDEXTENSION_CALL_ERROR_INVALID_METHOD = 1,
  GDEXTENSION_CALL_ERROR_INVALID_ARGUMENT = 2,
  GDEXTENSION_CALL_ERROR_TOO_MANY_ARGUMENTS = 3,
  GDEXTENSION_CALL_ERROR_TOO_FEW_ARGUMENTS = 4,
  GDEXTENSION_CALL_ERROR_INSTANCE_IS_NULL = 5,
  GDEXTENSION_CALL_ERROR_METHOD_NOT_CONST = 6,
} GDExtensionCallErrorType;

/* Bits to be joined with OR in method_flags: a const method with variable arguments is 1 | 4 | 16
   = 21. */
typedef enum {
  GDEXTENSION_METHOD_FLAG_NORMAL = 1,
  GDEXTENSION_METHOD_FLAG_EDITOR = 2,
  GDEXTENSION_METHOD_FLAG_CONST = 4,
  GDEXTENSION_METHOD_FLAG_VIRTUAL = 8,
  GDEXTENSION_METHOD_FLAG_VARARG = 16,
  /* Such a method has no object to act on, so its callback gets a null p_instance. */
  GDEXTENSION_METHOD_FLAG_STATIC = 32,
  /* The same bit as NORMAL, not an additional one. */
  GDEXTENSION_METHOD_FLAGS_DEFAULT = 1,
} GDExtensionClassMethodFlags;

/* Tells language bindings the exact width behind INT and FLOAT, since Variant has one integer and
   one real type. It does not narrow the value in a typed call: an argument marked INT_IS_INT32
   still arrives as an int64_t. */
typedef enum {
  GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE = 0,
  GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_INT8 = 1,
  GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_INT16 = 2,
  GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_INT32 = 3,
  GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_INT64 = 4,
  GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_UINT8 = 5,
  GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_UINT16 = 6,
  GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_UINT32 = 7,
  GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_UINT64 = 8,
  GDEXTENSION_METHOD_ARGUMENT_METADATA_REAL_IS_FLOAT = 9,
  GDEXTENSION_METHOD_ARGUMENT_METADATA_REAL_IS_DOUBLE = 10,
  GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_CHAR16 = 11,
  GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_CHAR32 = 12,
} GDExtensionClassMethodArgumentMetadata;

/* Stages entered in rising order at start-up and left in falling order at shutdown, so what is set
   up at one level can rely on the levels below it. */
typedef enum {
  GDEXTENSION_INITIALIZATION_CORE = 0,
  GDEXTENSION_INITIALIZATION_SERVERS = 1,
  GDEXTENSION_INITIALIZATION_SCENE = 2,
  /* Reached only when the engine runs as the editor; nothing a running game needs may wait for it. */
  GDEXTENSION_INITIALIZATION_EDITOR = 3,
  GDEXTENSION_MAX_INITIALIZATION_LEVEL = 4,
} GDExtensionInitializationLevel;

/* Filled in by the callee, and the two numbers depend on error. For an invalid argument, argument
   is a zero-based index and expected a Variant tag: 1 and 4 mean that the second argument should
   have been a String. For a wrong number of arguments, expected is the count the method wanted. */
typedef struct {
  GDExtensionCallErrorType error;
  int32_t argument;
  int32_t expected;
} GDExtensionCallError;

/* Describes one property, argument or return value. The name and text members are addresses of
   StringName and String values, not of characters, so those values have to stay alive as long as
   the record is read. */
typedef struct {
  GDExtensionVariantType type;
  GDExtensionStringNamePtr name;
  /* The engine reads through this pointer, so where there is no class to name it points at an
     empty StringName instead of being null. */
  GDExtensionStringNamePtr class_name;
  /* Decides how hint_string is read: the same text can be a numeric range under one hint and a
     list of names under another. */
  uint32_t hint;
  GDExtensionStringPtr hint_string;
  /* Bits that decide, among other things, whether the property is saved and whether the editor
     shows it; with no bits set it is neither. */
  uint32_t usage;
} GDExtensionPropertyInfo;

/* Stands for a function of any signature. The result must be cast to the type declared for the
   requested name before the call; neither compiler nor linker notices a wrong pairing. */
typedef void (*GDExtensionInterfaceFunctionPtr)(void);
/* Gives null for a name the engine does not know, so a result has to be tested before it is
   called. */
typedef GDExtensionInterfaceFunctionPtr (*GDExtensionInterfaceGetProcAddress)(const char* p_function_name);
/* The Variant gets its own copy or share of the content; the source value remains and still needs
   its own destruction. */
typedef void (*GDExtensionVariantFromTypeConstructorFunc)(GDExtensionUninitializedVariantPtr, GDExtensionTypePtr);
/* Has no way to report a mismatch, so the tag has to be checked beforehand with variant_get_type
   or variant_can_convert. */
typedef void (*GDExtensionTypeFromVariantConstructorFunc)(GDExtensionUninitializedTypePtr, GDExtensionVariantPtr);
/* p_args is an array of argument addresses, not of values. r_return must already hold a built
   value of the return type, because the method assigns to it. */
typedef void (*GDExtensionPtrBuiltInMethod)(GDExtensionTypePtr p_base, const GDExtensionConstTypePtr* p_args, GDExtensionTypePtr r_return, int p_argument_count);
/* No count is passed: the constructor index chosen at lookup fixes how many entries p_args must
   have. */
typedef void (*GDExtensionPtrConstructor)(GDExtensionUninitializedTypePtr p_base, const GDExtensionConstTypePtr* p_args);
/* Ends the value but leaves its storage to the caller. Plain types such as INT or VECTOR2 own
   nothing, and the lookup gives null for them. */
typedef void (*GDExtensionPtrDestructor)(GDExtensionTypePtr p_base);
typedef void (*GDExtensionClassReference)(GDExtensionClassInstancePtr p_instance);
typedef void (*GDExtensionClassUnreference)(GDExtensionClassInstancePtr p_instance);
typedef void (*GDExtensionClassCallVirtual)(GDExtensionClassInstancePtr p_instance, const GDExtensionConstTypePtr* p_args, GDExtensionTypePtr r_ret);
/* Returns the engine object, not the library's instance tied to it. When p_notify_postinitialize
   is non-zero the callee has to send the post-initialize notification itself, since
   classdb_construct_object2 leaves it out. */
typedef GDExtensionObjectPtr (*GDExtensionClassCreateInstance2)(void* p_class_userdata, GDExtensionBool p_notify_postinitialize);
/* Runs while the engine is already destroying the object, so it releases p_instance only;
   destroying the object from here would free it twice. */
typedef void (*GDExtensionClassFreeInstance)(void* p_class_userdata, GDExtensionClassInstancePtr p_instance);
/* Attaches a fresh instance to an engine object that already exists, as when the library is
   reloaded in a running editor. */
typedef GDExtensionClassInstancePtr (*GDExtensionClassRecreateInstance)(void* p_class_userdata, GDExtensionObjectPtr p_object);
/* Null means that the class does not override the method. p_hash stands for the signature, so a
   method is not matched by name alone. */
typedef GDExtensionClassCallVirtual (*GDExtensionClassGetVirtual2)(void* p_class_userdata, GDExtensionConstStringNamePtr p_name, uint32_t p_hash);
/* The route for arguments in Variants. Their number and types may not fit the declaration, so the
   callee tests them and reports through r_error. A C++ exception must not escape from here into
   the engine. */
typedef void (*GDExtensionClassMethodCall)(void* method_userdata, GDExtensionClassInstancePtr p_instance, const GDExtensionConstVariantPtr* p_args, GDExtensionInt p_argument_count, GDExtensionVariantPtr r_return, GDExtensionCallError* r_error);
/* The route for callers that know the types: without a count or an error record, the registered
   argument list is the only guide to reading p_args. */
typedef void (*GDExtensionClassMethodPtrCall)(void* method_userdata, GDExtensionClassInstancePtr p_instance, const GDExtensionConstTypePtr* p_args, GDExtensionTypePtr r_ret);
/* Non-zero means the class handled the name; zero lets the engine go on looking elsewhere. */
typedef GDExtensionBool (*GDExtensionClassSet)(GDExtensionClassInstancePtr p_instance, GDExtensionConstStringNamePtr p_name, GDExtensionConstVariantPtr p_value);
typedef GDExtensionBool (*GDExtensionClassGet)(GDExtensionClassInstancePtr p_instance, GDExtensionConstStringNamePtr p_name, GDExtensionVariantPtr r_ret);
/* The array has no end mark, so r_count must be set. It and the strings it points at stay valid
   until the free callback gets the list back. */
typedef const GDExtensionPropertyInfo* (*GDExtensionClassGetPropertyList)(GDExtensionClassInstancePtr p_instance, uint32_t* r_count);
typedef void (*GDExtensionClassFreePropertyList2)(GDExtensionClassInstancePtr p_instance, const GDExtensionPropertyInfo* p_list, uint32_t p_count);
typedef GDExtensionBool (*GDExtensionClassPropertyCanRevert)(GDExtensionClassInstancePtr p_instance, GDExtensionConstStringNamePtr p_name);
typedef GDExtensionBool (*GDExtensionClassPropertyGetRevert)(GDExtensionClassInstancePtr p_instance, GDExtensionConstStringNamePtr p_name, GDExtensionVariantPtr r_ret);
/* May edit p_property in place, for example its usage bits; the engine takes the changes over only
   when the result is non-zero. */
typedef GDExtensionBool (*GDExtensionClassValidateProperty)(GDExtensionClassInstancePtr p_instance, GDExtensionPropertyInfo* p_property);
/* p_reversed is zero when the notification goes from base to derived class and non-zero for the
   opposite order, used on deletion so that a class ends before its parent. */
typedef void (*GDExtensionClassNotification2)(GDExtensionClassInstancePtr p_instance, int32_t p_what, GDExtensionBool p_reversed);
/* p_out counts only when r_is_valid is set to non-zero; otherwise the engine makes its default
   text. */
typedef void (*GDExtensionClassToString)(GDExtensionClassInstancePtr p_instance, GDExtensionBool* r_is_valid, GDExtensionStringPtr p_out);
/* Returns a token for an overridden method, or null for none. The engine passes the token back on
   each call, so one call function can serve many virtual methods; with both callbacks set, this
   route is preferred to get_virtual_func. */
typedef void* (*GDExtensionClassGetVirtualCallData2)(void* p_class_userdata, GDExtensionConstStringNamePtr p_name, uint32_t p_hash);
typedef void (*GDExtensionClassCallVirtualWithData)(GDExtensionClassInstancePtr p_instance, GDExtensionConstStringNamePtr p_name, void* p_virtual_call_userdata, const GDExtensionConstTypePtr* p_args, GDExtensionTypePtr r_ret);

/* method_userdata is handed back on each call, so what it points at must outlive the registration. */
typedef struct {
  GDExtensionStringNamePtr name;
  void* method_userdata;
  GDExtensionClassMethodCall call_func;
  GDExtensionClassMethodPtrCall ptrcall_func;
  uint32_t method_flags;
  /* When this is zero, the return value's record and metadata are not used. */
  GDExtensionBool has_return_value;
  GDExtensionPropertyInfo* return_value_info;
  GDExtensionClassMethodArgumentMetadata return_value_metadata;
  uint32_t argument_count;
  /* Runs parallel to arguments_metadata: entry i of both describes argument i, and both have
     argument_count entries. */
  GDExtensionPropertyInfo* arguments_info;
  GDExtensionClassMethodArgumentMetadata* arguments_metadata;
  /* Defaults belong to the last arguments: with 3 arguments and 1 default, default_arguments[0] is
     for argument 2, counting from 0. */
  uint32_t default_argument_count;
  GDExtensionVariantPtr* default_arguments;
} GDExtensionClassMethodInfo;

/* Callbacks a class does not use must be null, so the record is best zeroed before it is filled.
   Order matters as much as size: two swapped callbacks still pass the size check below, yet each
   would be called for the other's job. */
typedef struct {
  GDExtensionBool is_virtual;
  GDExtensionBool is_abstract;
  GDExtensionBool is_exposed;
  GDExtensionBool is_runtime;
  GDExtensionConstStringPtr icon_path;
  GDExtensionClassSet set_func;
  GDExtensionClassGet get_func;
  GDExtensionClassGetPropertyList get_property_list_func;
  GDExtensionClassFreePropertyList2 free_property_list_func;
  GDExtensionClassPropertyCanRevert property_can_revert_func;
  GDExtensionClassPropertyGetRevert property_get_revert_func;
  GDExtensionClassValidateProperty validate_property_func;
  GDExtensionClassNotification2 notification_func;
  GDExtensionClassToString to_string_func;
  GDExtensionClassReference reference_func;
  GDExtensionClassUnreference unreference_func;
  GDExtensionClassCreateInstance2 create_instance_func;
  GDExtensionClassFreeInstance free_instance_func;
  GDExtensionClassRecreateInstance recreate_instance_func;
  GDExtensionClassGetVirtual2 get_virtual_func;
  GDExtensionClassGetVirtualCallData2 get_virtual_call_data_func;
  GDExtensionClassCallVirtualWithData call_virtual_with_data_func;
  /* Goes first to the callbacks that concern the class, such as creation and virtual lookup, so
     shared functions can tell classes apart by it. It must live until the class is unregistered. */
  void* class_userdata;
} GDExtensionClassCreationInfo4;

/* The entry function fills this in, and the engine calls back through it later. Both callbacks run
   once per level, so they have to test p_level before acting. */
typedef struct {
  /* With CORE or SERVERS the library cannot be started late in a running engine; it then takes a
     restart. */
  GDExtensionInitializationLevel minimum_initialization_level;
  void* userdata;
  void (*initialize)(void *userdata, GDExtensionInitializationLevel p_level);
  void (*deinitialize)(void *userdata, GDExtensionInitializationLevel p_level);
} GDExtensionInitialization;

/* The first function called in the library; zero as its result refuses the load. The lookup
   function and library handle are given here only. */
typedef GDExtensionBool (*GDExtensionInitializationFunction)(GDExtensionInterfaceGetProcAddress p_get_proc_address, GDExtensionClassLibraryPtr p_library, GDExtensionInitialization* r_initialization);

/* ---- interface functions, fetched by name through GDExtensionInterfaceGetProcAddress ---- */

/* "print_error" */
typedef void (*GDExtensionInterfacePrintError)(const char* p_description, const char* p_function, const char* p_file, int32_t p_line, GDExtensionBool p_editor_notify);
/* "print_warning" */
typedef void (*GDExtensionInterfacePrintWarning)(const char* p_description, const char* p_function, const char* p_file, int32_t p_line, GDExtensionBool p_editor_notify);
/* "variant_new_copy" */
typedef void (*GDExtensionInterfaceVariantNewCopy)(GDExtensionUninitializedVariantPtr r_dest, GDExtensionConstVariantPtr p_src);
/* "variant_new_nil" */
typedef void (*GDExtensionInterfaceVariantNewNil)(GDExtensionUninitializedVariantPtr r_dest);
/* "variant_destroy" */
typedef void (*GDExtensionInterfaceVariantDestroy)(GDExtensionVariantPtr p_self);
/* "variant_get_type" */
typedef GDExtensionVariantType (*GDExtensionInterfaceVariantGetType)(GDExtensionConstVariantPtr p_self);
/* "variant_can_convert" */
typedef GDExtensionBool (*GDExtensionInterfaceVariantCanConvert)(GDExtensionVariantType p_from, GDExtensionVariantType p_to);
/* "get_variant_from_type_constructor" */
typedef GDExtensionVariantFromTypeConstructorFunc (*GDExtensionInterfaceGetVariantFromTypeConstructor)(GDExtensionVariantType p_type);
/* "get_variant_to_type_constructor" */
typedef GDExtensionTypeFromVariantConstructorFunc (*GDExtensionInterfaceGetVariantToTypeConstructor)(GDExtensionVariantType p_type);
/* "variant_get_ptr_constructor" */
typedef GDExtensionPtrConstructor (*GDExtensionInterfaceVariantGetPtrConstructor)(GDExtensionVariantType p_type, int32_t p_constructor);
/* "variant_get_ptr_destructor" */
typedef GDExtensionPtrDestructor (*GDExtensionInterfaceVariantGetPtrDestructor)(GDExtensionVariantType p_type);
/* "variant_get_ptr_builtin_method" */
typedef GDExtensionPtrBuiltInMethod (*GDExtensionInterfaceVariantGetPtrBuiltinMethod)(GDExtensionVariantType p_type, GDExtensionConstStringNamePtr p_method, GDExtensionInt p_hash);
/* "string_new_with_utf8_chars_and_len2" */
typedef GDExtensionInt (*GDExtensionInterfaceStringNewWithUtf8CharsAndLen2)(GDExtensionUninitializedStringPtr r_dest, const char* p_contents, GDExtensionInt p_size);
/* "string_to_utf8_chars" */
typedef GDExtensionInt (*GDExtensionInterfaceStringToUtf8Chars)(GDExtensionConstStringPtr p_self, char* r_text, GDExtensionInt p_max_write_length);
/* "string_name_new_with_utf8_chars_and_len" */
typedef void (*GDExtensionInterfaceStringNameNewWithUtf8CharsAndLen)(GDExtensionUninitializedStringNamePtr r_dest, const char* p_contents, GDExtensionInt p_size);
/* "array_operator_index" */
typedef GDExtensionVariantPtr (*GDExtensionInterfaceArrayOperatorIndex)(GDExtensionTypePtr p_self, GDExtensionInt p_index);
/* "array_operator_index_const" */
typedef GDExtensionVariantPtr (*GDExtensionInterfaceArrayOperatorIndexConst)(GDExtensionConstTypePtr p_self, GDExtensionInt p_index);
/* "array_set_typed" */
typedef void (*GDExtensionInterfaceArraySetTyped)(GDExtensionTypePtr p_self, GDExtensionVariantType p_type, GDExtensionConstStringNamePtr p_class_name, GDExtensionConstVariantPtr p_script);
/* "dictionary_operator_index" */
typedef GDExtensionVariantPtr (*GDExtensionInterfaceDictionaryOperatorIndex)(GDExtensionTypePtr p_self, GDExtensionConstVariantPtr p_key);
/* "dictionary_operator_index_const" */
typedef GDExtensionVariantPtr (*GDExtensionInterfaceDictionaryOperatorIndexConst)(GDExtensionConstTypePtr p_self, GDExtensionConstVariantPtr p_key);
/* "packed_byte_array_operator_index" */
typedef uint8_t * (*GDExtensionInterfacePackedByteArrayOperatorIndex)(GDExtensionTypePtr p_self, GDExtensionInt p_index);
/* "packed_byte_array_operator_index_const" */
typedef const uint8_t * (*GDExtensionInterfacePackedByteArrayOperatorIndexConst)(GDExtensionConstTypePtr p_self, GDExtensionInt p_index);
/* "packed_int32_array_operator_index" */
typedef int32_t * (*GDExtensionInterfacePackedInt32ArrayOperatorIndex)(GDExtensionTypePtr p_self, GDExtensionInt p_index);
/* "packed_int32_array_operator_index_const" */
typedef const int32_t * (*GDExtensionInterfacePackedInt32ArrayOperatorIndexConst)(GDExtensionConstTypePtr p_self, GDExtensionInt p_index);
/* "packed_int64_array_operator_index" */
typedef int64_t * (*GDExtensionInterfacePackedInt64ArrayOperatorIndex)(GDExtensionTypePtr p_self, GDExtensionInt p_index);
/* "packed_int64_array_operator_index_const" */
typedef const int64_t * (*GDExtensionInterfacePackedInt64ArrayOperatorIndexConst)(GDExtensionConstTypePtr p_self, GDExtensionInt p_index);
/* "packed_float32_array_operator_index" */
typedef float * (*GDExtensionInterfacePackedFloat32ArrayOperatorIndex)(GDExtensionTypePtr p_self, GDExtensionInt p_index);
/* "packed_float32_array_operator_index_const" */
typedef const float * (*GDExtensionInterfacePackedFloat32ArrayOperatorIndexConst)(GDExtensionConstTypePtr p_self, GDExtensionInt p_index);
/* "packed_float64_array_operator_index" */
typedef double * (*GDExtensionInterfacePackedFloat64ArrayOperatorIndex)(GDExtensionTypePtr p_self, GDExtensionInt p_index);
/* "packed_float64_array_operator_index_const" */
typedef const double * (*GDExtensionInterfacePackedFloat64ArrayOperatorIndexConst)(GDExtensionConstTypePtr p_self, GDExtensionInt p_index);
/* "packed_string_array_operator_index" */
typedef GDExtensionStringPtr (*GDExtensionInterfacePackedStringArrayOperatorIndex)(GDExtensionTypePtr p_self, GDExtensionInt p_index);
/* "packed_string_array_operator_index_const" */
typedef GDExtensionStringPtr (*GDExtensionInterfacePackedStringArrayOperatorIndexConst)(GDExtensionConstTypePtr p_self, GDExtensionInt p_index);
/* "packed_vector2_array_operator_index" */
typedef GDExtensionTypePtr (*GDExtensionInterfacePackedVector2ArrayOperatorIndex)(GDExtensionTypePtr p_self, GDExtensionInt p_index);
/* "packed_vector2_array_operator_index_const" */
typedef GDExtensionTypePtr (*GDExtensionInterfacePackedVector2ArrayOperatorIndexConst)(GDExtensionConstTypePtr p_self, GDExtensionInt p_index);
/* "classdb_construct_object2" */
typedef GDExtensionObjectPtr (*GDExtensionInterfaceClassdbConstructObject2)(GDExtensionConstStringNamePtr p_classname);
/* "classdb_get_method_bind" */
typedef GDExtensionMethodBindPtr (*GDExtensionInterfaceClassdbGetMethodBind)(GDExtensionConstStringNamePtr p_classname, GDExtensionConstStringNamePtr p_methodname, GDExtensionInt p_hash);
/* "classdb_get_class_tag" */
typedef void* (*GDExtensionInterfaceClassdbGetClassTag)(GDExtensionConstStringNamePtr p_classname);
/* "classdb_register_extension_class4" */
typedef void (*GDExtensionInterfaceClassdbRegisterExtensionClass4)(GDExtensionClassLibraryPtr p_library, GDExtensionConstStringNamePtr p_class_name, GDExtensionConstStringNamePtr p_parent_class_name, const GDExtensionClassCreationInfo4* p_extension_funcs);
/* "classdb_register_extension_class_method" */
typedef void (*GDExtensionInterfaceClassdbRegisterExtensionClassMethod)(GDExtensionClassLibraryPtr p_library, GDExtensionConstStringNamePtr p_class_name, const GDExtensionClassMethodInfo* p_method_info);
/* "classdb_register_extension_class_property" */
typedef void (*GDExtensionInterfaceClassdbRegisterExtensionClassProperty)(GDExtensionClassLibraryPtr p_library, GDExtensionConstStringNamePtr p_class_name, const GDExtensionPropertyInfo* p_info, GDExtensionConstStringNamePtr p_setter, GDExtensionConstStringNamePtr p_getter);
/* "classdb_register_extension_class_integer_constant" */
typedef void (*GDExtensionInterfaceClassdbRegisterExtensionClassIntegerConstant)(GDExtensionClassLibraryPtr p_library, GDExtensionConstStringNamePtr p_class_name, GDExtensionConstStringNamePtr p_enum_name, GDExtensionConstStringNamePtr p_constant_name, GDExtensionInt p_constant_value, GDExtensionBool p_is_bitfield);
/* "classdb_unregister_extension_class" */
typedef void (*GDExtensionInterfaceClassdbUnregisterExtensionClass)(GDExtensionClassLibraryPtr p_library, GDExtensionConstStringNamePtr p_class_name);
/* "object_set_instance" */
typedef void (*GDExtensionInterfaceObjectSetInstance)(GDExtensionObjectPtr p_o, GDExtensionConstStringNamePtr p_classname, GDExtensionClassInstancePtr p_instance);
/* "object_destroy" */
typedef void (*GDExtensionInterfaceObjectDestroy)(GDExtensionObjectPtr p_o);
/* "object_method_bind_ptrcall" */
typedef void (*GDExtensionInterfaceObjectMethodBindPtrcall)(GDExtensionMethodBindPtr p_method_bind, GDExtensionObjectPtr p_instance, const GDExtensionConstTypePtr* p_args, GDExtensionTypePtr r_ret);
/* "global_get_singleton" */
typedef GDExtensionObjectPtr (*GDExtensionInterfaceGlobalGetSingleton)(GDExtensionConstStringNamePtr p_name);

#ifdef __cplusplus
}  /* extern "C" */

/* These checks stop the build when a layout departs from the engine's. Here 3 members of 4 bytes
   make 12, without padding. */
static_assert(sizeof(GDExtensionCallError) == 12, "call error record");
/* Each of type, hint and usage is padded from 4 to 8 bytes: 3 x 8 plus 3 pointers of 8 gives 48. */
static_assert(sizeof(GDExtensionPropertyInfo) == 48, "property info record");
/* The flags and the one-byte has_return_value share 8 bytes, as do return_value_metadata and
   argument_count; default_argument_count is padded to 8. With 8 pointers that is 3 x 8 + 64 = 88. */
static_assert(sizeof(GDExtensionClassMethodInfo) == 88, "method info record");
/* Four one-byte flags padded to 8, then 19 pointers: 8 + 152 = 160. */
static_assert(sizeof(GDExtensionClassCreationInfo4) == 160, "class creation record 4");
static_assert(sizeof(GDExtensionInitialization) == 32, "initialization record");
/* A build option that shrinks enums would move the members after them, so the width is checked by
   itself. */
static_assert(sizeof(GDExtensionVariantType) == 4, "enums are 4 bytes");
#endif

#endif
