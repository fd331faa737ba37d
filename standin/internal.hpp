// What the stand-in's own source files share: its engine objects, the engine classes it knows, its method
// binds and the list of interface functions it offers. Internal to the stand-in.
#pragma once

#include "standin/blocks.hpp"
#include "standin/engine.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace standin {

// ---- engine classes ----

struct EngineClass {
  // Spelled exactly as the engine spells it, because engine_class_index compares the whole name,
  // case included.
  const char* name;
  // class_mask follows this link until it turns negative, so a chain of parents has to end at -1;
  // a cycle would keep that loop from finishing.
  int parent;  // index, -1 for none
  // False for the abstract classes and for the singletons in the table below.
  bool constructible;
  // In the class database from the start; every other class (and every singleton) only once the engine has
  // brought itself up to the scene level.
  bool core;
};

// The values serve twice: as row numbers in k_engine_classes and as bit numbers in the 32-bit
// result of class_mask. A new class therefore needs its row at the same position in the table, and
// CLS_COUNT may not grow past 32, since shifting a uint32_t by 32 or more is undefined.
enum EngineClassId : uint8_t {
  CLS_OBJECT,
  CLS_REF_COUNTED,
  CLS_NODE,
  CLS_CANVAS_ITEM,
  CLS_NODE2D,
  CLS_MULTIMESH_INSTANCE_2D,
  CLS_RESOURCE,
  CLS_MESH,
  CLS_PLANE_MESH,
  CLS_MULTIMESH,
  CLS_OS,
  CLS_ENGINE,
  CLS_CLASSDB,
  CLS_COUNT
};

// The rows stand in the order of EngineClassId. Parents are written as those ids and then used as
// indices, so a row out of place would give wrong ancestors to the classes below it.
inline constexpr EngineClass k_engine_classes[CLS_COUNT] = {
    {"Object", -1, true, true},
    {"RefCounted", CLS_OBJECT, true, true},
    {"Node", CLS_OBJECT, true, false},
    {"CanvasItem", CLS_NODE, false, false},  // abstract
    {"Node2D", CLS_CANVAS_ITEM, true, false},
    {"MultiMeshInstance2D", CLS_NODE2D, true, false},
    {"Resource", CLS_REF_COUNTED, true, true},
    {"Mesh", CLS_RESOURCE, false, false},  // abstract
    {"PlaneMesh", CLS_MESH, true, false},
    {"MultiMesh", CLS_RESOURCE, true, false},
    {"OS", CLS_OBJECT, false, false},  // singletons
    {"Engine", CLS_OBJECT, false, false},
    {"ClassDB", CLS_OBJECT, false, false},
};

// One bit per engine class the class is or derives from.
constexpr uint32_t class_mask(int c) {
  // For CLS_NODE2D, which is 4, the walk goes 4, 3 (CanvasItem), 2 (Node), 0 (Object) and then -1,
  // which sets bits 4, 3, 2 and 0 and gives 0x1d. A negative c skips the loop and gives 0, a mask
  // that matches no class.
  uint32_t m = 0;
  for (; c >= 0; c = k_engine_classes[c].parent) m |= uint32_t{1} << c;
  return m;
}

// A linear search over a short table. Being constexpr, it lets bind() resolve its class name while
// k_binds is compiled.
constexpr int engine_class_index(std::string_view name) {
  for (int c = 0; c < CLS_COUNT; ++c)
    if (name == k_engine_classes[c].name) return c;
  // An unknown name gives -1, the same value that marks "no parent"; class_mask turns it into an
  // empty mask.
  return -1;
}

// ---- method binds ----

enum class BindId : uint8_t {
  // The order here is the order of the rows in k_binds, so a new method has to be added at the
  // same position in both. binds_in_order rejects a mismatch at compile time.
  multimesh_set_transform_format,
  multimesh_set_use_colors,
  multimesh_set_use_custom_data,
  multimesh_set_instance_count,
  multimesh_get_instance_count,
  multimesh_set_buffer,
  multimesh_get_buffer,
  multimesh_set_mesh,
  multimesh_get_mesh,
  multimesh_set_custom_aabb,
  multimesh_get_custom_aabb,
  plane_mesh_set_size,
  plane_mesh_set_orientation,
  plane_mesh_get_orientation,
  multimesh_instance_set_multimesh,
  multimesh_instance_get_multimesh,
  canvas_item_queue_redraw,
  os_get_user_data_dir,
  os_crash,
  engine_get_physics_interpolation_fraction,
  classdb_class_exists,
  ref_counted_init_ref,
  ref_counted_reference,
  ref_counted_unreference,
  ref_counted_get_reference_count,
  object_get_class,
  object_notification,
  // Has to stay last: k_bind_count is taken from it, and that sizes both k_binds and the
  // per-object calls array.
  count
};

inline constexpr size_t k_bind_count = static_cast<size_t>(BindId::count);
// Kept apart from TYPE_NIL because a result of TYPE_NIL stands for a method that does return
// something, namely a Variant.
inline constexpr uint32_t k_void = 0xffffffffu;  // a bind's result type when it returns nothing

// A plain aggregate, so that the table can be constexpr; the rows are built through bind(), which
// fills in the derived class_index.
struct Engine::Bind {
  const char* class_name;  // the class that declares the method
  const char* method;
  // Stands for the signature and not for the method: set_use_colors and set_use_custom_data each
  // take one bool and return nothing, and both carry 2586408642. A lookup needs the class and
  // method names as well.
  int64_t hash;
  BindId id;
  uint32_t result;  // a type, TYPE_NIL for a Variant, k_void for none
  uint32_t argc;
  // Read the first argc entries only. A row written as {TYPE_INT} with argc 1 leaves the second
  // entry at zero, which is filler and not an argument type. A method with three arguments would
  // need a longer array here and in bind().
  std::array<uint32_t, 2> args;
  // Worked out by bind() from class_name. It would be -1 for a class that is not in
  // k_engine_classes, which the static_assert below refuses.
  int class_index;  // of class_name
};

// Takes the fields in the order of Bind and adds the class index, so that a row cannot name one
// class and point to another.
constexpr Engine::Bind bind(const char* cls, const char* method, int64_t hash, BindId id, uint32_t result,
                            uint32_t argc, std::array<uint32_t, 2> args) {
  // Positional aggregate initialisation: the values have to follow the declaration order of Bind's
  // fields.
  return {cls, method, hash, id, result, argc, args, engine_class_index(cls)};
}

// The engine's signature hashes of the methods.
inline constexpr Engine::Bind k_binds[k_bind_count] = {
    bind("MultiMesh", "set_transform_format", 2404750322,
         BindId::multimesh_set_transform_format, k_void, 1, {TYPE_INT}),
    bind("MultiMesh", "set_use_colors", 2586408642, BindId::multimesh_set_use_colors, k_void, 1, {TYPE_BOOL}),
    bind("MultiMesh", "set_use_custom_data", 2586408642,
         BindId::multimesh_set_use_custom_data, k_void, 1, {TYPE_BOOL}),
    bind("MultiMesh", "set_instance_count", 1286410249, BindId::multimesh_set_instance_count, k_void, 1, {TYPE_INT}),
    bind("MultiMesh", "get_instance_count", 3905245786, BindId::multimesh_get_instance_count, TYPE_INT, 0, {}),
    bind("MultiMesh", "set_buffer", 2899603908, BindId::multimesh_set_buffer, k_void, 1, {TYPE_PACKED_FLOAT32_ARRAY}),
    bind("MultiMesh", "get_buffer", 675695659, BindId::multimesh_get_buffer, TYPE_PACKED_FLOAT32_ARRAY, 0, {}),
    bind("MultiMesh", "set_mesh", 194775623, BindId::multimesh_set_mesh, k_void, 1, {TYPE_OBJECT}),
    bind("MultiMesh", "get_mesh", 1808005922, BindId::multimesh_get_mesh, TYPE_OBJECT, 0, {}),
    bind("MultiMesh", "set_custom_aabb", 259215842, BindId::multimesh_set_custom_aabb, k_void, 1, {TYPE_AABB}),
    bind("MultiMesh", "get_custom_aabb", 1068685055, BindId::multimesh_get_custom_aabb, TYPE_AABB, 0, {}),
    bind("PlaneMesh", "set_size", 743155724, BindId::plane_mesh_set_size, k_void, 1, {TYPE_VECTOR2}),
    bind("PlaneMesh", "set_orientation", 2751399687, BindId::plane_mesh_set_orientation, k_void, 1, {TYPE_INT}),
    bind("PlaneMesh", "get_orientation", 3227599250, BindId::plane_mesh_get_orientation, TYPE_INT, 0, {}),
    bind("MultiMeshInstance2D", "set_multimesh", 2246127404,
         BindId::multimesh_instance_set_multimesh, k_void, 1, {TYPE_OBJECT}),
    bind("MultiMeshInstance2D", "get_multimesh", 1385450523,
         BindId::multimesh_instance_get_multimesh, TYPE_OBJECT, 0, {}),
    bind("CanvasItem", "queue_redraw", 3218959716, BindId::canvas_item_queue_redraw, k_void, 0, {}),
    bind("OS", "get_user_data_dir", 201670096, BindId::os_get_user_data_dir, TYPE_STRING, 0, {}),
    bind("OS", "crash", 83702148, BindId::os_crash, k_void, 1, {TYPE_STRING}),
    bind("Engine", "get_physics_interpolation_fraction", 1740695150,
         BindId::engine_get_physics_interpolation_fraction, TYPE_FLOAT, 0, {}),
    bind("ClassDB", "class_exists", 2619796661, BindId::classdb_class_exists, TYPE_BOOL, 1, {TYPE_STRING_NAME}),
    bind("RefCounted", "init_ref", 2240911060, BindId::ref_counted_init_ref, TYPE_BOOL, 0, {}),
    bind("RefCounted", "reference", 2240911060, BindId::ref_counted_reference, TYPE_BOOL, 0, {}),
    bind("RefCounted", "unreference", 2240911060, BindId::ref_counted_unreference, TYPE_BOOL, 0, {}),
    bind("RefCounted", "get_reference_count", 3905245786, BindId::ref_counted_get_reference_count, TYPE_INT, 0, {}),
    bind("Object", "get_class", 201670096, BindId::object_get_class, TYPE_STRING, 0, {}),
    bind("Object", "notification", 4023243586, BindId::object_notification, k_void, 2, {TYPE_INT, TYPE_BOOL}),
};

// Checks two things for each row: that its id equals its position, so that k_binds can be indexed
// by BindId, and that its class name was found. If the first two rows were swapped, row 0 would
// hold id 1 and the build would stop.
constexpr bool binds_in_order() {
  for (size_t k = 0; k < k_bind_count; ++k)
    if (static_cast<size_t>(k_binds[k].id) != k || k_binds[k].class_index < 0) return false;
  // Reached only when no row failed; the static_assert turns any other outcome into a build error.
  return true;
}
static_assert(binds_in_order(), "each bind at the index of its id, on a known class");

// ---- engine objects ----

struct Engine::Object {
  // The nearest engine class. For an object of an extension class the extension's own name stands
  // separately in ext_class.
  int engine_class = CLS_OBJECT;
  // Stays 0 until it is filled in, while class_mask(CLS_OBJECT) is 1. Code that sets engine_class
  // has to set this too, or is_a answers false even for CLS_OBJECT.
  uint32_t mask = 0;  // class_mask(engine_class)
  std::string ext_class;
  void* instance = nullptr;
  // The extension class's callbacks, copied when the instance was tied.
  GDExtensionClassReference reference_fn = nullptr;
  // Null by default, like the other callbacks here, so an object without a tied instance has none
  // of them to call.
  GDExtensionClassUnreference unreference_fn = nullptr;
  GDExtensionClassFreeInstance free_fn = nullptr;
  void* class_userdata = nullptr;
  bool refcounted = false;
  bool by_library = false;  // made through classdb_construct_object2
  // A RefCounted made through classdb_construct_object2 whose first reference is not taken yet: the engine
  // takes that one with init_ref only.
  bool awaiting_init_ref = false;
  bool dying = false;
  bool postinitialized = false;
  // Counts references for refcounted objects and starts at 0.
  int64_t refs = 0;
  MultiMeshState mm;
  // Width and height of a PlaneMesh, 2 by 2 until changed.
  std::array<float, 2> plane_size{2.0f, 2.0f};
  int64_t plane_orientation = 1;  // FACE_Y
  ObjectPtr node_mm = nullptr;    // holds a reference
  uint64_t redraws = 0;
  // One slot for each bind, at the index of its BindId, zeroed when the object is made.
  std::array<uint64_t, k_bind_count> calls{};

  // Gives the engine class even when ext_class names an extension class.
  const char* engine_class_name() const { return k_engine_classes[engine_class].name; }
  // Tests one bit of the precomputed mask in place of walking the parents. With the Node2D mask
  // 0x1d, CLS_NODE (bit 2) gives true and CLS_RESOURCE (bit 6) gives false. cls has to be a valid
  // id, as a negative shift is undefined.
  bool is_a(int cls) const { return (mask >> cls) & 1u; }
};

// ---- interface functions ----

// Every interface function the stand-in offers: its name and the typedef of its signature.
#define STANDIN_INTERFACE_FUNCTIONS(X)                                                             \
  X(print_error, GDExtensionInterfacePrintError)                                                   \
  X(print_warning, GDExtensionInterfacePrintWarning)                                               \
  X(variant_new_copy, GDExtensionInterfaceVariantNewCopy)                                          \
  X(variant_new_nil, GDExtensionInterfaceVariantNewNil)                                            \
  X(variant_destroy, GDExtensionInterfaceVariantDestroy)                                           \
  X(variant_get_type, GDExtensionInterfaceVariantGetType)                                          \
  X(variant_can_convert, GDExtensionInterfaceVariantCanConvert)                                    \
  X(get_variant_from_type_constructor, GDExtensionInterfaceGetVariantFromTypeConstructor)          \
  X(get_variant_to_type_constructor, GDExtensionInterfaceGetVariantToTypeConstructor)              \
  X(variant_get_ptr_constructor, GDExtensionInterfaceVariantGetPtrConstructor)                     \
  X(variant_get_ptr_destructor, GDExtensionInterfaceVariantGetPtrDestructor)                       \
  X(variant_get_ptr_builtin_method, GDExtensionInterfaceVariantGetPtrBuiltinMethod)                \
  X(string_new_with_utf8_chars_and_len2, GDExtensionInterfaceStringNewWithUtf8CharsAndLen2)        \
  X(string_to_utf8_chars, GDExtensionInterfaceStringToUtf8Chars)                                   \
  X(string_name_new_with_utf8_chars_and_len, GDExtensionInterfaceStringNameNewWithUtf8CharsAndLen) \
  X(array_operator_index, GDExtensionInterfaceArrayOperatorIndex)                                  \
  X(array_operator_index_const, GDExtensionInterfaceArrayOperatorIndexConst)                       \
  X(array_set_typed, GDExtensionInterfaceArraySetTyped)                                            \
  X(dictionary_operator_index, GDExtensionInterfaceDictionaryOperatorIndex)                        \
  X(dictionary_operator_index_const, GDExtensionInterfaceDictionaryOperatorIndexConst)             \
  X(packed_byte_array_operator_index, GDExtensionInterfacePackedByteArrayOperatorIndex)            \
  X(packed_byte_array_operator_index_const, GDExtensionInterfacePackedByteArrayOperatorIndexConst) \
  X(packed_int32_array_operator_index, GDExtensionInterfacePackedInt32ArrayOperatorIndex)          \
  X(packed_int32_array_operator_index_const, GDExtensionInterfacePackedInt32ArrayOperatorIndexConst) \
  X(packed_int64_array_operator_index, GDExtensionInterfacePackedInt64ArrayOperatorIndex)          \
  X(packed_int64_array_operator_index_const, GDExtensionInterfacePackedInt64ArrayOperatorIndexConst) \
  X(packed_float32_array_operator_index, GDExtensionInterfacePackedFloat32ArrayOperatorIndex)      \
  X(packed_float32_array_operator_index_const, GDExtensionInterfacePackedFloat32ArrayOperatorIndexConst) \
  X(packed_float64_array_operator_index, GDExtensionInterfacePackedFloat64ArrayOperatorIndex)      \
  X(packed_float64_array_operator_index_const, GDExtensionInterfacePackedFloat64ArrayOperatorIndexConst) \
  X(packed_string_array_operator_index, GDExtensionInterfacePackedStringArrayOperatorIndex)        \
  X(packed_string_array_operator_index_const, GDExtensionInterfacePackedStringArrayOperatorIndexConst) \
  X(packed_vector2_array_operator_index, GDExtensionInterfacePackedVector2ArrayOperatorIndex)      \
  X(packed_vector2_array_operator_index_const, GDExtensionInterfacePackedVector2ArrayOperatorIndexConst) \
  X(classdb_construct_object2, GDExtensionInterfaceClassdbConstructObject2)                        \
  X(classdb_get_method_bind, GDExtensionInterfaceClassdbGetMethodBind)                             \
  X(classdb_get_class_tag, GDExtensionInterfaceClassdbGetClassTag)                                 \
  X(classdb_register_extension_class4, GDExtensionInterfaceClassdbRegisterExtensionClass4)         \
  X(classdb_register_extension_class_method, GDExtensionInterfaceClassdbRegisterExtensionClassMethod) \
  X(classdb_register_extension_class_property, GDExtensionInterfaceClassdbRegisterExtensionClassProperty) \
  X(classdb_register_extension_class_integer_constant,                                             \
    GDExtensionInterfaceClassdbRegisterExtensionClassIntegerConstant)                              \
  X(classdb_unregister_extension_class, GDExtensionInterfaceClassdbUnregisterExtensionClass)       \
  X(object_set_instance, GDExtensionInterfaceObjectSetInstance)                                    \
  X(object_destroy, GDExtensionInterfaceObjectDestroy)                                             \
  X(object_method_bind_ptrcall, GDExtensionInterfaceObjectMethodBindPtrcall)                       \
  X(global_get_singleton, GDExtensionInterfaceGlobalGetSingleton)

// The ids come from the same list as k_function_names, so an id and its name share one index
// whatever the order of the list: print_error is 0, print_warning is 1. A new function is added to
// the list alone.
enum class Fn : size_t {
// The signature typedef is ignored here. The comma at the end of each expansion is what lets count
// follow the last generated name.
#define STANDIN_FN_ID(name, type) name,
  STANDIN_INTERFACE_FUNCTIONS(STANDIN_FN_ID)
#undef STANDIN_FN_ID
      count
};

// Grows with the list by itself, because count comes after the last generated id.
inline constexpr size_t k_function_count = static_cast<size_t>(Fn::count);

// The # operator turns each list entry into its text, so the name of a function f is
// k_function_names[static_cast<size_t>(f)].
inline constexpr const char* k_function_names[k_function_count] = {
#define STANDIN_FN_NAME(name, type) #name,
    STANDIN_INTERFACE_FUNCTIONS(STANDIN_FN_NAME)
#undef STANDIN_FN_NAME
};

}  // namespace standin
