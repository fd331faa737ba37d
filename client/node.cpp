#include "client/horde.hpp"

namespace zun {

void Horde::ready() {}
void Horde::process(double) {}
void Horde::physics_process(double) {}

namespace {

void set_input(Horde&, zx::Vector2, zx::Vector2, bool, int64_t) {}
void disconnect(Horde&) {}

}  // namespace

void register_input_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("set_input", "v", "aim", "fire", "presses"), &set_input);
  zx::ClassDB::bind_method(zx::D_METHOD("disconnect"), &disconnect);
}

}  // namespace zun
