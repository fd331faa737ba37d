#pragma once
// The monster drawing: 16 floats per mob slot (2D transform, colour, custom data) for the multimesh.
#include "binding/variant.hpp"
#include "client/horde.hpp"

namespace zun {

void fill_mob_looks(MobLookState& looks, const World& w, float alpha, float delta, float size_px,
                    bool debug_kinds, zx::PackedFloat32Array& buffer);

}  // namespace zun
