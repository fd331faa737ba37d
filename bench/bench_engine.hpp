#pragma once
// The stand-in engine with the extension linked in, for benchmarks that make engine values or nodes: the
// binding layer's values live in an engine, so none may be made before one is connected.
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "client/horde.hpp"
#include "standin/engine.hpp"

#include "client/entry.hpp"

namespace zun {

class BenchEngine {
 public:
  // Starts the engine; a benchmark whose engine did not start is skipped with an error and returns.
  explicit BenchEngine(benchmark::State& state) : state_(state), started_(engine.start_linked(&zun_extension_entry)) {
    if (!started_) state.SkipWithError(("the extension did not start: " + engine.load_error()).c_str());
  }
  bool started() const { return started_; }

  // A Horde node with these settings, made ready; null (the benchmark skipped) when a setting is refused.
  standin::ObjectPtr ready_node(std::initializer_list<std::pair<const char*, standin::Value>> settings) {
    standin::ObjectPtr o = engine.create("Horde");
    for (const auto& [name, value] : settings) {
      if (!engine.set(o, name, value).ok()) {
        state_.SkipWithError((std::string("the node refused ") + name).c_str());
        engine.destroy(o);
        return nullptr;
      }
    }
    engine.ready(o);
    return o;
  }
  Horde& horde(standin::ObjectPtr o) { return *static_cast<Horde*>(static_cast<zx::Wrapped*>(engine.instance_of(o))); }

  standin::Engine engine;

 private:
  benchmark::State& state_;
  bool started_;
};

}  // namespace zun
