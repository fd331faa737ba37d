#include "binding/core.hpp"

#include <cstdio>
#include <thread>

namespace zx {
namespace {

Engine_ g_engine;
bool g_connected = false;
std::thread::id g_main;

template <class F>
bool fetch(F& slot, const char* name, std::string* missing) {
  slot = reinterpret_cast<F>(g_engine.get_proc(name));
  if (!slot && missing && missing->empty()) *missing = name;
  return slot != nullptr;
}

}  // namespace

const Engine_& engine() { return g_engine; }
bool engine_connected() { return g_connected; }

bool connect_engine(zx_get_proc_fn get_proc, void* library, std::string* missing) {
  g_engine = Engine_{};
  g_engine.get_proc = get_proc;
  g_engine.library = library;
  if (!get_proc) {
    if (missing) *missing = "the engine's function lookup";
    return false;
  }
  bool ok = true;
  ok &= fetch(g_engine.print_error, "print_error", missing);
  ok &= fetch(g_engine.variant_can_convert, "variant_can_convert", missing);
  ok &= fetch(g_engine.register_class, "classdb_register_class", missing);
  ok &= fetch(g_engine.class_exists, "classdb_class_exists", missing);
  ok &= fetch(g_engine.unregister_class, "classdb_unregister_class", missing);
  ok &= fetch(g_engine.register_method, "classdb_register_method", missing);
  ok &= fetch(g_engine.register_property, "classdb_register_property", missing);
  ok &= fetch(g_engine.register_constant, "classdb_register_integer_constant", missing);
  ok &= fetch(g_engine.object_construct, "object_construct", missing);
  ok &= fetch(g_engine.object_set_instance, "object_set_instance", missing);
  ok &= fetch(g_engine.object_destroy, "object_destroy", missing);
  ok &= fetch(g_engine.object_reference, "object_reference", missing);
  ok &= fetch(g_engine.object_unreference, "object_unreference", missing);
  ok &= fetch(g_engine.object_call, "object_call", missing);
  ok &= fetch(g_engine.object_get_class, "object_get_class", missing);
  ok &= fetch(g_engine.global_get_singleton, "global_get_singleton", missing);
  g_connected = ok;
  if (!ok) {
    // Keep the error printer if the engine has one, so the failure can be told.
    zx_print_error_fn pe = g_engine.print_error;
    g_engine = Engine_{};
    g_engine.print_error = pe;
  }
  return ok;
}

void disconnect_engine() {
  g_engine = Engine_{};
  g_connected = false;
}

void print_error(std::string_view message, const char* function, const char* file, int line) {
  std::string m(message);
  if (g_engine.print_error)
    g_engine.print_error(m.c_str(), function, file, line);
  else
    std::fprintf(stderr, "ERROR: %s\n", m.c_str());
}

void fatal(std::string_view message, const char* file, int line) {
  std::string m = std::string(message) + " at " + file + ":" + std::to_string(line);
  std::fprintf(stderr, "fatal: %s\n", m.c_str());
  std::fflush(stderr);
  if (g_engine.print_error) g_engine.print_error(("fatal: " + m).c_str(), "", file, line);
  throw FatalError(m);
}

void mark_main_thread() { g_main = std::this_thread::get_id(); }
bool on_main_thread() { return std::this_thread::get_id() == g_main; }

}  // namespace zx
