#pragma once
// The binding layer's link to the engine as the game code sees it: error printing, fatal errors and the
// main-thread rule. The link itself (the interface functions fetched at the entry) is binding/api.hpp.
#include <exception>
#include <string>
#include <string_view>

namespace zx {

// Whether the entry linked the library to an engine (until the core level is de-initialised).
bool engine_connected();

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
                        int line = __builtin_LINE(), const char* function = __builtin_FUNCTION());

// Prints through the engine's error output (standard error before the engine is connected), with the
// place that reports (file paths relative to the source root).
void print_error(std::string_view message, const char* function = __builtin_FUNCTION(),
                 const char* file = __builtin_FILE(), int line = __builtin_LINE());
// Prints a warning the same way.
void print_warning(std::string_view message, const char* function = __builtin_FUNCTION(),
                   const char* file = __builtin_FILE(), int line = __builtin_LINE());

// The thread that entered the library first is the engine's main thread.
void mark_main_thread();
bool on_main_thread();

}  // namespace zx
