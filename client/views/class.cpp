// Classes and skills: the fixed definitions, the local player's skill tree and bar, the tree actions, and
// the skill zones and effects to draw.
#include "client/views/frame.hpp"
#include "client/views/registrars.hpp"

namespace zun {
namespace {

// The skill bar always has this many floats, zeros included.
constexpr int64_t kKitFloats = 28;

zx::Array class_defs(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

zx::Array skill_defs(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

zx::PackedInt32Array tree_rules(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

zx::PackedFloat32Array kit_mine(const Horde&) {
  // Seam: empty until this view is built.
  zx::PackedFloat32Array out;
  out.resize(kKitFloats);
  return out;
}

int64_t tree_version(const Horde&) {
  // Seam: empty until this view is built.
  return -1;
}

zx::Dictionary tree_mine(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

zx::Array attr_defs(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

void boon_reroll(Horde&) {
  // Seam: empty until this view is built.
}

void tree_weapon_link(Horde&, int64_t) {
  // Seam: empty until this view is built.
}

zx::Array reaction_defs(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

void tree_link(Horde&, int64_t, int64_t) {
  // Seam: empty until this view is built.
}

void tree_rune(Horde&, int64_t, int64_t) {
  // Seam: empty until this view is built.
}

void tree_attr(Horde&, int64_t) {
  // Seam: empty until this view is built.
}

void tree_learn(Horde&, int64_t) {
  // Seam: empty until this view is built.
}

void tree_bind(Horde&, int64_t, int64_t) {
  // Seam: empty until this view is built.
}

void tree_reset(Horde&) {
  // Seam: empty until this view is built.
}

zx::PackedFloat32Array zones_live(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

zx::PackedInt32Array party_classes(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

zx::PackedFloat32Array skill_fx(const Horde&, int32_t) {
  // Seam: empty until this view is built.
  return {};
}

zx::String skill_name(const Horde&, int64_t) {
  // Seam: empty until this view is built.
  return {};
}

}  // namespace

void register_class_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("class_defs"), &class_defs);
  zx::ClassDB::bind_method(zx::D_METHOD("skill_defs"), &skill_defs);
  zx::ClassDB::bind_method(zx::D_METHOD("tree_rules"), &tree_rules);
  zx::ClassDB::bind_method(zx::D_METHOD("kit_mine"), &kit_mine);
  zx::ClassDB::bind_method(zx::D_METHOD("tree_version"), &tree_version);
  zx::ClassDB::bind_method(zx::D_METHOD("tree_mine"), &tree_mine);
  zx::ClassDB::bind_method(zx::D_METHOD("attr_defs"), &attr_defs);
  zx::ClassDB::bind_method(zx::D_METHOD("boon_reroll"), &boon_reroll);
  zx::ClassDB::bind_method(zx::D_METHOD("tree_weapon_link", "skill"), &tree_weapon_link);
  zx::ClassDB::bind_method(zx::D_METHOD("reaction_defs"), &reaction_defs);
  zx::ClassDB::bind_method(zx::D_METHOD("tree_link", "slot", "skill"), &tree_link);
  zx::ClassDB::bind_method(zx::D_METHOD("tree_rune", "skill", "rune"), &tree_rune);
  zx::ClassDB::bind_method(zx::D_METHOD("tree_attr", "attr"), &tree_attr);
  zx::ClassDB::bind_method(zx::D_METHOD("tree_learn", "skill"), &tree_learn);
  zx::ClassDB::bind_method(zx::D_METHOD("tree_bind", "slot", "skill"), &tree_bind);
  zx::ClassDB::bind_method(zx::D_METHOD("tree_reset"), &tree_reset);
  zx::ClassDB::bind_method(zx::D_METHOD("zones_live"), &zones_live);
  zx::ClassDB::bind_method(zx::D_METHOD("party_classes"), &party_classes);
  zx::ClassDB::bind_method(zx::D_METHOD("skill_fx", "max_age"), &skill_fx);
  zx::ClassDB::bind_method(zx::D_METHOD("skill_name", "id"), &skill_name);
}

}  // namespace zun
