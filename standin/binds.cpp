// The engine methods the stand-in answers through method binds, with the ptrcall conventions: numbers raw,
// math types as their floats, String and packed arrays as their blocks, an object as a variable holding
// its pointer. `engine_call` reaches the same methods with Values.
#include "standin/internal.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace standin {

using namespace blocks;

namespace {

template <class T>
const T& arg(const void* const* args, int k) {
  return *static_cast<const T*>(args[k]);
}

// An object argument: a variable holding the pointer (or no variable at all for no object).
void* object_arg(const void* const* args, int k) {
  return args != nullptr && args[k] != nullptr ? *static_cast<void* const*>(args[k]) : nullptr;
}

void write_text(void* ret, std::string_view s) {
  if (ret == nullptr) return;
  Text*& slot = *static_cast<Text**>(ret);  // a constructed String
  text_unref(slot);
  slot = text_new(s);
}

template <class T>
void write(void* ret, const T& x) {
  if (ret != nullptr) std::memcpy(ret, &x, sizeof x);
}

}  // namespace

void Engine::bind_call(Object* obj, const Bind& b, const void* const* args, void* ret) {
  auto error = [&](const std::string& why) {
    print_error(std::string(obj->engine_class_name()) + "." + b.method + ": " + why, "object_method_bind_ptrcall",
                __FILE__, __LINE__);
  };
  // The object an argument names, which must be of class `cls` (or no object).
  auto object_of = [&](void* p, int cls, Object*& out) {
    out = find(p);
    if (p == nullptr) return true;
    if (out != nullptr && out->is_a(cls)) return true;
    error(std::string("not a ") + k_engine_classes[cls].name);
    return false;
  };
  // Replaces a held reference with a new one (or none).
  auto hold = [&](ObjectPtr& slot, Object* next) {
    if (next != nullptr) add_reference(next);
    Object* old = find(slot);
    slot = next;
    if (old != nullptr) drop_reference(old);
  };
  // An object result: the pointer, with one reference added for the caller.
  auto hand_out = [&](ObjectPtr o) {
    if (Object* h = find(o); h != nullptr && h->refcounted) add_reference(h);
    write(ret, o);
  };
  MultiMeshState& mm = obj->mm;
  auto format_locked = [&] {
    if (mm.instance_count == 0) return false;
    error("the format cannot change while the instance count is " + std::to_string(mm.instance_count));
    return true;
  };

  switch (b.id) {
    case BindId::multimesh_set_transform_format: {
      const int64_t format = arg<int64_t>(args, 0);
      if (format_locked()) return;
      if (format != 0 && format != 1) return error("unknown transform format " + std::to_string(format));
      mm.transform_format = format;
      return;
    }
    case BindId::multimesh_set_use_colors:
    case BindId::multimesh_set_use_custom_data:
      if (format_locked()) return;
      (b.id == BindId::multimesh_set_use_colors ? mm.use_colors : mm.use_custom_data) = arg<uint8_t>(args, 0) != 0;
      return;
    case BindId::multimesh_set_instance_count: {
      const int64_t n = arg<int64_t>(args, 0);
      if (n < 0 || n > (int64_t{1} << 24)) return error("instance count " + std::to_string(n) + " out of range");
      mm.instance_count = n;
      mm.buffer.assign(static_cast<size_t>(n * mm.stride()), 0.0f);
      return;
    }
    case BindId::multimesh_get_instance_count: return write(ret, mm.instance_count);
    case BindId::multimesh_set_buffer: {
      // With no instances the engine drops any buffer before it looks at its length, without a word.
      if (mm.instance_count == 0) return;
      // Every drawn frame: one copy of the block, as an engine keeps one buffer per multimesh.
      const PackedData<float>* d = packed_data<float>(arg<PackedBlock>(args, 0));
      const size_t n = d != nullptr ? d->items.size() : 0;
      const auto expected = static_cast<size_t>(mm.instance_count * mm.stride());
      if (n != expected)
        return error("buffer of " + std::to_string(n) + " floats for " + std::to_string(mm.instance_count) +
                     " instances of " + std::to_string(mm.stride()) + " floats");
      if (d != nullptr)
        mm.buffer.assign(d->items.begin(), d->items.end());
      else
        mm.buffer.clear();
      ++mm.buffer_sets;
      return;
    }
    case BindId::multimesh_get_buffer: {
      if (ret == nullptr) return;
      auto& block = *static_cast<PackedBlock*>(ret);  // a constructed PackedFloat32Array
      packed_unref<float>(block);
      block.data = packed_new(mm.buffer);
      return;
    }
    case BindId::multimesh_set_mesh: {
      Object* mesh = nullptr;
      if (object_of(object_arg(args, 0), CLS_MESH, mesh)) hold(mm.mesh, mesh);
      return;
    }
    case BindId::multimesh_get_mesh: return hand_out(mm.mesh);
    case BindId::multimesh_set_custom_aabb: std::memcpy(mm.custom_aabb.data(), args[0], 6 * sizeof(float)); return;
    case BindId::multimesh_get_custom_aabb:
      if (ret != nullptr) std::memcpy(ret, mm.custom_aabb.data(), 6 * sizeof(float));
      return;
    case BindId::plane_mesh_set_size: std::memcpy(obj->plane_size.data(), args[0], 2 * sizeof(float)); return;
    case BindId::plane_mesh_set_orientation: {
      const int64_t o = arg<int64_t>(args, 0);
      if (o < 0 || o > 2) return error("unknown orientation " + std::to_string(o));
      obj->plane_orientation = o;
      return;
    }
    case BindId::plane_mesh_get_orientation: return write(ret, obj->plane_orientation);
    case BindId::multimesh_instance_set_multimesh: {
      Object* next = nullptr;
      if (object_of(object_arg(args, 0), CLS_MULTIMESH, next)) hold(obj->node_mm, next);
      return;
    }
    case BindId::multimesh_instance_get_multimesh: return hand_out(obj->node_mm);
    case BindId::canvas_item_queue_redraw: ++obj->redraws; return;
    case BindId::os_get_user_data_dir: return write_text(ret, user_data_dir_);
    case BindId::os_crash:
      print_error(std::string(text_view(arg<Text*>(args, 0))), "OS::crash", __FILE__, __LINE__);
      std::fflush(stderr);
      std::abort();
    case BindId::engine_get_physics_interpolation_fraction: return write(ret, fraction_);
    case BindId::classdb_class_exists:
      return write(ret, uint8_t{class_exists(text_view(arg<Text*>(args, 0))) ? uint8_t{1} : uint8_t{0}});
    case BindId::ref_counted_init_ref:
    case BindId::ref_counted_reference:
      // Taken with `reference`, the first reference of a new object leaves the engine's initial count in
      // place: the object would outlive its last holder.
      if (obj->awaiting_init_ref && b.id == BindId::ref_counted_reference)
        error("the first reference of a new object is taken with init_ref");
      obj->awaiting_init_ref = false;
      add_reference(obj);
      return write(ret, uint8_t{1});
    case BindId::ref_counted_unreference: return write(ret, uint8_t{unreference(obj) ? uint8_t{1} : uint8_t{0}});
    case BindId::ref_counted_get_reference_count: return write(ret, obj->refs);
    case BindId::object_get_class: return write_text(ret, class_of(obj));
    case BindId::object_notification:
      if (arg<int64_t>(args, 0) == 0) obj->postinitialized = true;
      return;
    case BindId::count: return;
  }
}

CallResult Engine::engine_call(ObjectPtr o, std::string_view method, const std::vector<Value>& args) {
  CallResult r;
  Object* obj = find(o);
  if (obj == nullptr) {
    r.error = {CALL_ERROR_INSTANCE_IS_NULL, 0, 0};
    print_error("engine call " + std::string(method) + " on no object", "Engine::engine_call", __FILE__, __LINE__);
    return r;
  }
  const std::string where = std::string(obj->engine_class_name()) + "." + std::string(method);
  auto error = [&](const std::string& why) {
    print_error(where + ": " + why, "Engine::engine_call", __FILE__, __LINE__);
  };
  const Bind* bind = nullptr;
  for (const Bind& b : k_binds)
    if (method == b.method && obj->is_a(b.class_index)) bind = &b;
  if (bind == nullptr) {
    // Named by the object's own class, an extension class when it has one, as the engine names it.
    r.error = {CALL_ERROR_INVALID_METHOD, 0, 0};
    print_error(class_of(obj) + "." + std::string(method) + ": no such method", "Engine::engine_call", __FILE__,
                __LINE__);
    return r;
  }
  ++obj->calls[static_cast<size_t>(bind->id)];
  if (args.size() != bind->argc) {
    r.error = {args.size() > bind->argc ? CALL_ERROR_TOO_MANY_ARGUMENTS : CALL_ERROR_TOO_FEW_ARGUMENTS, 0,
               static_cast<int32_t>(bind->argc)};
    error("expected " + std::to_string(bind->argc) + " argument(s), got " + std::to_string(args.size()));
    return r;
  }
  std::array<Value, 2> converted;
  for (size_t k = 0; k < args.size(); ++k) {
    const uint32_t t = bind->args[k];
    std::optional<Value> v = convert(args[k], t);
    if (!v || (t == TYPE_OBJECT && v->object != nullptr && find(v->object) == nullptr)) {
      r.error = {CALL_ERROR_INVALID_ARGUMENT, static_cast<int32_t>(k), static_cast<int32_t>(t)};
      error("argument " + std::to_string(k) + " should be " + type_name(t) + ", got " + type_name(args[k].type));
      return r;
    }
    converted[k] = std::move(*v);
  }
  std::array<RawSlot, 2> raw;
  const void* ptrs[2] = {&raw[0], &raw[1]};
  for (size_t k = 0; k < args.size(); ++k) make_raw(bind->args[k], converted[k], &raw[k]);
  RawSlot ret;
  if (bind->result != k_void) make_empty_raw(bind->result, &ret);
  bind_call(obj, *bind, ptrs, bind->result != k_void ? &ret : nullptr);
  if (bind->result != k_void) {
    r.value = read_raw(bind->result, &ret);
    if (bind->result == TYPE_OBJECT) {
      // A Value holds no reference: give back the one handed out.
      if (Object* h = find(r.value.object); h != nullptr && h->refcounted) drop_reference(h);
    } else {
      release_raw(bind->result, &ret);
    }
  }
  for (size_t k = 0; k < args.size(); ++k) release_raw(bind->args[k], &raw[k]);
  return r;
}

}  // namespace standin
