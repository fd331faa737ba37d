// Loot and inventory: the local player's drops, bag, stash and gear, the stat sheet, and the actions that
// move, craft and salvage items.
#include "client/views/frame.hpp"
#include "client/views/registrars.hpp"
#include "client/views/stat_sheet.hpp"

namespace zun {
namespace {

zx::PackedFloat32Array drops_mine(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

int64_t loot_filter_now(const Horde&) {
  // Seam: empty until this view is built.
  return 0;
}

void loot_filter(Horde&, int64_t) {
  // Seam: empty until this view is built.
}

int64_t loot_version(const Horde&) {
  // Seam: empty until this view is built.
  return 0;
}

zx::Dictionary loot_bag(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

zx::Array loot_stat_names() {
  // Seam: empty until this view is built.
  return {};
}

bool debug_stand_at(Horde&, zx::String) {
  // Seam: empty until this view is built.
  return false;
}

void loot_equip(Horde&, int64_t, int64_t) {
  // Seam: empty until this view is built.
}

void loot_equip_bag(Horde&, int64_t, int64_t) {
  // Seam: empty until this view is built.
}

void loot_deposit(Horde&, int64_t) {
  // Seam: empty until this view is built.
}

void loot_withdraw(Horde&, int64_t) {
  // Seam: empty until this view is built.
}

void loot_deposit_all(Horde&) {
  // Seam: empty until this view is built.
}

zx::Dictionary loot_place(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

void loot_unequip(Horde&, int64_t) {
  // Seam: empty until this view is built.
}

void loot_craft(Horde&, int64_t, zx::String, int64_t) {
  // Seam: empty until this view is built.
}

void loot_favourite(Horde&, zx::String, int64_t) {
  // Seam: empty until this view is built.
}

void loot_salvage(Horde&, bool, int64_t) {
  // Seam: empty until this view is built.
}

}  // namespace

void register_loot_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("drops_mine"), &drops_mine);
  zx::ClassDB::bind_method(zx::D_METHOD("loot_filter_now"), &loot_filter_now);
  zx::ClassDB::bind_method(zx::D_METHOD("loot_filter", "min"), &loot_filter);
  zx::ClassDB::bind_method(zx::D_METHOD("loot_version"), &loot_version);
  zx::ClassDB::bind_method(zx::D_METHOD("loot_bag"), &loot_bag);
  zx::ClassDB::bind_static_method("Horde", zx::D_METHOD("loot_stat_names"), &loot_stat_names);
  zx::ClassDB::bind_method(zx::D_METHOD("gear_totals"), &gear_totals);
}

void register_loot_debug_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("debug_stand_at", "place"), &debug_stand_at);
}

void register_stat_sheet_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("stat_sheet"), &stat_sheet);
}

void register_loot_action_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("loot_equip", "idx", "ring"), &loot_equip);
  zx::ClassDB::bind_method(zx::D_METHOD("loot_equip_bag", "idx", "ring"), &loot_equip_bag);
  zx::ClassDB::bind_method(zx::D_METHOD("loot_deposit", "idx"), &loot_deposit);
  zx::ClassDB::bind_method(zx::D_METHOD("loot_withdraw", "idx"), &loot_withdraw);
  zx::ClassDB::bind_method(zx::D_METHOD("loot_deposit_all"), &loot_deposit_all);
  zx::ClassDB::bind_method(zx::D_METHOD("loot_place"), &loot_place);
  zx::ClassDB::bind_method(zx::D_METHOD("loot_unequip", "g"), &loot_unequip);
  zx::ClassDB::bind_method(zx::D_METHOD("loot_craft", "op", "list", "idx"), &loot_craft);
  zx::ClassDB::bind_method(zx::D_METHOD("loot_favourite", "list", "idx"), &loot_favourite);
  zx::ClassDB::bind_method(zx::D_METHOD("loot_salvage", "bag", "idx"), &loot_salvage);
}

}  // namespace zun
