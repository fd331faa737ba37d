/* The C boundary between the engine and the extension library.
 *
 * The library exports one function, the extension entry (`zx_entry_fn`). Everything the library needs of
 * the engine it fetches by name through the lookup it is handed there (`zx_get_proc_fn`); the names and
 * signatures are listed at the end of this file. Values cross as `zx_variant`: plain values inline, strings,
 * arrays, dictionaries and packed arrays as reference-counted objects that carry their own operations
 * (`zx_obj_ops`), so either side can read a value the other made without knowing its layout.
 *
 * Everything here runs on the engine's main thread.
 */
#ifndef ZX_INTERFACE_H
#define ZX_INTERFACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- values ---- */

typedef enum {
  ZX_NIL = 0,
  ZX_BOOL,
  ZX_INT,
  ZX_FLOAT,
  ZX_STRING,
  ZX_VECTOR2,
  ZX_RECT2,
  ZX_VECTOR3,
  ZX_AABB,
  ZX_COLOR,
  ZX_STRING_NAME,
  ZX_OBJECT,
  ZX_DICTIONARY,
  ZX_ARRAY,
  ZX_PACKED_BYTE_ARRAY,
  ZX_PACKED_INT32_ARRAY,
  ZX_PACKED_INT64_ARRAY,
  ZX_PACKED_FLOAT32_ARRAY,
  ZX_PACKED_FLOAT64_ARRAY,
  ZX_PACKED_STRING_ARRAY,
  ZX_PACKED_VECTOR2_ARRAY,
  ZX_TYPE_COUNT
} zx_variant_type;

typedef struct zx_obj zx_obj;
typedef struct zx_variant zx_variant;

/* Operations of a reference-counted value object. `get` and `key` write a new reference into `out` (the
 * reader releases it); `size` counts elements (bytes of UTF-8 text for strings and string names); `data` is
 * the contiguous elements of a packed array of plain elements (float pairs for vectors) or the UTF-8 bytes
 * of a string, and null for the other kinds. */
typedef struct zx_obj_ops {
  void (*retain)(zx_obj* o);
  void (*release)(zx_obj* o);
  int64_t (*size)(const zx_obj* o);
  const void* (*data)(const zx_obj* o);
  void (*get)(const zx_obj* o, int64_t i, zx_variant* out); /* Array element, Dictionary value, string element */
  void (*key)(const zx_obj* o, int64_t i, zx_variant* out); /* Dictionary key in insertion order */
} zx_obj_ops;

struct zx_obj {
  const zx_obj_ops* ops;
  uint32_t type; /* a zx_variant_type */
};

/* An engine object (a node, a resource, a singleton). */
typedef void* zx_object;

/* 32 bytes: the type, then the payload. Vectors, rectangles, colours and boxes are 32-bit floats inline. */
struct zx_variant {
  uint32_t type;
  uint32_t pad; /* always 0 */
  union {
    uint8_t b;
    int64_t i;
    double f;
    float v[6];
    zx_obj* obj;
    zx_object object;
  } u;
};

/* ---- calls ---- */

typedef enum {
  ZX_CALL_OK = 0,
  ZX_CALL_ERROR_INVALID_METHOD = 1,
  ZX_CALL_ERROR_INVALID_ARGUMENT = 2,
  ZX_CALL_ERROR_TOO_MANY_ARGUMENTS = 3,
  ZX_CALL_ERROR_TOO_FEW_ARGUMENTS = 4,
  ZX_CALL_ERROR_INSTANCE_IS_NULL = 5,
  /* The binding layer's own code for a call that its guard failed. */
  ZX_CALL_ERROR_GUARD = 1337
} zx_call_error_code;

typedef struct {
  int32_t error;
  int32_t argument;
  int32_t expected;
} zx_call_error;

/* Checked entry: arguments and result as variants. */
typedef void (*zx_method_call_fn)(void* method_userdata, void* instance, const zx_variant* const* args,
                                  int64_t argc, zx_variant* ret, zx_call_error* err);
/* Direct entry: each argument points at its raw value (bool as uint8_t, int as int64_t, float as double,
 * vectors, rectangles and colours as 32-bit floats, every reference-counted kind as a zx_obj*); the result
 * likewise, a reference-counted result written as a new reference. */
typedef void (*zx_method_ptrcall_fn)(void* method_userdata, void* instance, const void* const* args,
                                     void* ret);

enum {
  ZX_METHOD_FLAG_NORMAL = 1,
  ZX_METHOD_FLAG_EDITOR = 2,
  ZX_METHOD_FLAG_CONST = 4,
  ZX_METHOD_FLAG_VIRTUAL = 8,
  ZX_METHOD_FLAG_VARARG = 16,
  ZX_METHOD_FLAG_STATIC = 32
};

/* How a number is held behind its engine type. */
typedef enum {
  ZX_META_NONE = 0,
  ZX_META_INT32 = 3,
  ZX_META_INT64 = 4,
  ZX_META_FLOAT32 = 9,
  ZX_META_FLOAT64 = 10
} zx_meta;

typedef struct {
  uint32_t type; /* zx_variant_type */
  uint32_t meta; /* zx_meta */
  const char* name;
} zx_arg_info;

typedef struct {
  const char* name;
  void* method_userdata;
  zx_method_call_fn call;
  zx_method_ptrcall_fn ptrcall;
  uint32_t flags;
  uint8_t has_return;
  zx_arg_info return_info;
  uint32_t argc;
  const zx_arg_info* args;
  uint32_t default_count; /* always 0: every argument must be passed */
} zx_method_info;

enum { ZX_USAGE_STORAGE = 2, ZX_USAGE_EDITOR = 4, ZX_USAGE_DEFAULT = 6 };

typedef struct {
  uint32_t type;
  const char* name;
  const char* class_name;
  uint32_t hint;
  const char* hint_string;
  uint32_t usage;
} zx_property_info;

/* A virtual method: arguments and result raw, as in a direct call. */
typedef void (*zx_virtual_fn)(void* instance, const void* const* args, void* ret);

typedef struct {
  uint8_t is_virtual;
  uint8_t is_abstract;
  uint8_t is_exposed; /* visible to scripts and the editor */
  uint8_t is_tool;
  uint8_t is_editor_plugin;
  uint8_t is_instantiable;
  uint8_t is_refcounted;
  zx_object (*create_instance)(void* class_userdata);
  void* (*recreate_instance)(void* class_userdata, zx_object object);
  void (*free_instance)(void* class_userdata, void* instance);
  void (*reference)(void* instance);   /* may be null */
  void (*unreference)(void* instance); /* may be null */
  zx_virtual_fn (*get_virtual)(void* class_userdata, const char* name, uint32_t hash); /* may be null */
  void* class_userdata;
} zx_class_info;

/* ---- start-up ---- */

typedef enum {
  ZX_LEVEL_CORE = 0,
  ZX_LEVEL_SERVERS = 1,
  ZX_LEVEL_SCENE = 2,
  ZX_LEVEL_EDITOR = 3
} zx_level;

typedef struct {
  int32_t minimum_level;
  void* userdata;
  void (*initialize)(void* userdata, int32_t level);
  void (*deinitialize)(void* userdata, int32_t level);
} zx_initialization;

typedef void (*zx_proc)(void);
typedef zx_proc (*zx_get_proc_fn)(const char* name);
/* The extension entry: the engine's lookup, the library's handle, the record to fill. */
typedef uint8_t (*zx_entry_fn)(zx_get_proc_fn get_proc, void* library, zx_initialization* init);

/* ---- engine services, fetched by name ---- */

/* "print_error": an error with the function, file and line it comes from. */
typedef void (*zx_print_error_fn)(const char* message, const char* function, const char* file, int32_t line);
/* "variant_can_convert": whether a value of one type may be converted to another. */
typedef uint8_t (*zx_variant_can_convert_fn)(uint32_t from, uint32_t to);
/* "classdb_register_class", "classdb_class_exists", "classdb_unregister_class" */
typedef void (*zx_register_class_fn)(void* library, const char* name, const char* parent, const zx_class_info* info);
typedef uint8_t (*zx_class_exists_fn)(const char* name);
typedef void (*zx_unregister_class_fn)(void* library, const char* name);
/* "classdb_register_method", "classdb_register_property", "classdb_register_integer_constant" */
typedef void (*zx_register_method_fn)(void* library, const char* class_name, const zx_method_info* info);
typedef void (*zx_register_property_fn)(void* library, const char* class_name, const zx_property_info* info,
                                        const char* setter, const char* getter);
typedef void (*zx_register_constant_fn)(void* library, const char* class_name, const char* enum_name,
                                        const char* name, int64_t value, uint8_t is_bitfield);
/* "object_construct": a new object of an engine class (a node's base, a resource). "object_set_instance"
 * ties an extension instance to it; "object_destroy" frees a non-reference-counted object;
 * "object_reference" and "object_unreference" count references to a reference-counted one (the last
 * unreference frees it). */
typedef zx_object (*zx_object_construct_fn)(const char* class_name);
typedef void (*zx_object_set_instance_fn)(zx_object object, const char* class_name, void* instance);
typedef void (*zx_object_destroy_fn)(zx_object object);
typedef void (*zx_object_reference_fn)(zx_object object);
typedef void (*zx_object_unreference_fn)(zx_object object);
/* "object_call": calls an engine method of an engine object by name. */
typedef void (*zx_object_call_fn)(zx_object object, const char* method, const zx_variant* const* args,
                                  int64_t argc, zx_variant* ret, zx_call_error* err);
/* "object_get_class": the engine class name of an object (null for null). */
typedef const char* (*zx_object_get_class_fn)(zx_object object);
/* "global_get_singleton": "OS", "Engine". */
typedef zx_object (*zx_global_get_singleton_fn)(const char* name);

#ifdef __cplusplus
}
#endif

#endif
