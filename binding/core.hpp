#pragma once
// The binding layer's link to the engine: the services fetched by name at the extension entry, error
// printing, fatal errors and the main-thread rule.
#include <exception>
#include <string>
#include <string_view>

#include "binding/zx_interface.h"

namespace zx {

struct Engine_ {
  zx_get_proc_fn get_proc = nullptr;
  void* library = nullptr;
  zx_print_error_fn print_error = nullptr;
  zx_variant_can_convert_fn variant_can_convert = nullptr;
  zx_register_class_fn register_class = nullptr;
  zx_class_exists_fn class_exists = nullptr;
  zx_unregister_class_fn unregister_class = nullptr;
  zx_register_method_fn register_method = nullptr;
  zx_register_property_fn register_property = nullptr;
  zx_register_constant_fn register_constant = nullptr;
  zx_object_construct_fn object_construct = nullptr;
  zx_object_set_instance_fn object_set_instance = nullptr;
  zx_object_destroy_fn object_destroy = nullptr;
  zx_object_reference_fn object_reference = nullptr;
  zx_object_unreference_fn object_unreference = nullptr;
  zx_object_call_fn object_call = nullptr;
  zx_object_get_class_fn object_get_class = nullptr;
  zx_global_get_singleton_fn global_get_singleton = nullptr;
};

// The engine's services; valid between a successful `connect_engine` and `disconnect_engine`.
const Engine_& engine();
bool engine_connected();
// Fetches every service by name. On a missing one returns false with its name in `missing`.
bool connect_engine(zx_get_proc_fn get_proc, void* library, std::string* missing);
void disconnect_engine();

// A fatal error inside a call: already printed when thrown; the call guard turns it into a failed call.
class FatalError : public std::exception {
 public:
  explicit FatalError(std::string m) : message_(std::move(m)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// Prints the error with its source location through the engine's error output and on standard error,
// then throws FatalError.
[[noreturn]] void fatal(std::string_view message, const char* file = __builtin_FILE(),
                        int line = __builtin_LINE());

// Prints through the engine's error output (standard error before the engine is connected).
void print_error(std::string_view message, const char* function = "", const char* file = "", int line = 0);

// The thread that entered the library first is the engine's main thread.
void mark_main_thread();
bool on_main_thread();

}  // namespace zx
