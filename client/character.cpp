// Saved characters in and out of the game: handing one in, whether it has joined, taking it out, and
// describing a saved one without any game.
#include "client/views/frame.hpp"
#include "client/views/registrars.hpp"

namespace zun {
namespace {

void bring_character(Horde&, zx::PackedByteArray, zx::String) {
  // Seam: empty until this view is built.
}

bool character_ready(const Horde&) {
  // Seam: empty until this view is built.
  return false;
}

zx::PackedByteArray export_character(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

zx::Dictionary character_summary(zx::PackedByteArray) {
  // Seam: empty until this view is built.
  return {};
}

}  // namespace

void register_character_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("bring_character", "bytes", "id"), &bring_character);
  zx::ClassDB::bind_method(zx::D_METHOD("character_ready"), &character_ready);
  zx::ClassDB::bind_method(zx::D_METHOD("export_character"), &export_character);
  zx::ClassDB::bind_static_method("Horde", zx::D_METHOD("character_summary", "bytes"), &character_summary);
}

}  // namespace zun
