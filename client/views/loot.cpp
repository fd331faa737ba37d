// Loot and inventory: the local player's drops, bag, stash and gear, the stat sheet, and the actions that
// move, craft and salvage items.
#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "client/commands.hpp"
#include "client/views/frame.hpp"
#include "client/views/item_dict.hpp"
#include "client/views/registrars.hpp"
#include "client/views/stat_sheet.hpp"
#include "sim/town/town_places.hpp"

namespace zun {
namespace {

// Gives four floats per drop the local player owns: x and y in pixels, rarity, and age in seconds.
// The list is flat, so a reader steps through it by four. It is empty when there is no world or no
// drop.
zx::PackedFloat32Array drops_mine(const Horde& h) {
  zx::PackedFloat32Array out;
  const GameView v = game_view(h);
  if (!v.world) return out;
  const World& w = *v.world;
  // Counting first lets the array be sized once. The owner test here must match the one in the
  // filling loop, or the write pointer would run past the end or leave entries unset.
  size_t n = 0;
  for (const GroundSlot& g : w.loot.ground.slots) n += g.owner == v.slot ? 1 : 0;
  if (n == 0) return out;
  out.resize(int64_t(4 * n));
  float* f = out.ptrw();
  for (const GroundSlot& g : w.loot.ground.slots) {
    // A drop at x 5120 comes out as 20 px, and one that fell 45 ticks ago as 1.5 seconds.
    if (g.owner != v.slot) continue;
    *f++ = float(g.x) / 256.0f;
    *f++ = float(g.y) / 256.0f;
    *f++ = float(g.item.rarity);
    *f++ = float(w.tick - g.drop_tick) / 30.0f;
  }
  return out;
}

// Without a world this gives 0, which a caller can't tell from a filter set to 0.
int64_t loot_filter_now(const Horde& h) {
  const GameView v = game_view(h);
  return v.world ? int64_t(v.world->loot.of(v.slot).loot_filter) : 0;
}

void loot_filter(Horde& h, int64_t min) { queue_loot_filter(h, min); }

// The number belongs to the whole world's loot, not to the local player's part of it.
int64_t loot_version(const Horde& h) {
  const GameView v = game_view(h);
  return v.world ? int64_t(v.world->loot.loot_version) : 0;
}

// Without a world the dictionary is empty, so callers must test for a key before using it.
zx::Dictionary loot_bag(const Horde& h) {
  zx::Dictionary d;
  const GameView v = game_view(h);
  if (!v.world) return d;
  const PlayerLoot& loot = v.world->loot.of(v.slot);
  d["bag"] = items_to_array(loot.bag);
  d["stash"] = items_to_array(loot.stash);
  // An empty place is pushed as a null value instead of being skipped, so the array index stays
  // the equipment place.
  zx::Array equipped;
  for (const std::optional<Item>& place : loot.equipment)
    equipped.push_back(place ? zx::Variant(item_to_dict(*place)) : zx::Variant());
  d["equipped"] = equipped;
  d["bag_max"] = int64_t(kBagCap);
  d["stash_max"] = int64_t(kStashCap);
  return d;
}

// Label and unit by item stat id.
constexpr std::array<std::array<std::string_view, 2>, kStatCount> kStatNames = {{
    {"Attack damage", "%"},
    {"Attack speed", "%"},
    {"Crit chance", "%"},
    {"Crit damage", "%"},
    {"Burn chance", "%"},
    {"Max HP", ""},
    {"Armor", ""},
    {"Move speed", "%"},
    {"Pickup reach", " px"},
    {"Gold find", "%"},
    {"Luck", "%"},
    {"Boon damage", "%"},
    {"Boon cooldown", "%"},
    {"Heal per 20 kills", ""},
    {"Chill chance", "%"},
    {"Minion damage", "%"},
    {"Minion health", "%"},
    {"Warrior skills", " ranks"},
    {"Rogue skills", " ranks"},
    {"Wizard skills", " ranks"},
}};

// A name's position in the list is its stat id, and each entry is a label and a unit. Entry 5 is
// Max HP with an empty unit; entry 8 is Pickup reach with px.
zx::Array loot_stat_names() {
  zx::Array out;
  for (const auto& [label, unit] : kStatNames) out.push_back(zx::PackedStringArray{zx::String(label), zx::String(unit)});
  return out;
}

struct Place {
  std::string_view name;
  TileXY tile;
};
constexpr std::array<Place, 6> kPlaces = {{
    {"dock", {12, 22}},
    {"gate", {32, 10}},
    {"chest", {19, 13}},
    {"board", {26, 21}},
    {"gambler", {48, 26}},
    {"artificer", {53, 16}},
}};

// Distances are compared as squares. This one squared is 5,898,240,000, which is past 32 bits, so
// the comparison is done in 64.
constexpr int64_t kClearRadius = 76800;  // 300 px around the chosen mob

// A tile is 4096 units wide, or 16 px: tile 3 has its centre at 14336 units, which is 56 px.
int32_t tile_centre(int32_t tile) { return tile * 4096 + 2048; }

// The mob a mob place picks: the first alive one that already fits, else the first alive one.
std::optional<size_t> pick_mob(const MobTable& m, std::string_view place) {
  // Remembers the fallback while the search goes on for a mob that already fits; ready_mob later
  // converts the fallback.
  std::optional<size_t> first;
  for (size_t i = 0; i < m.len(); ++i) {
    if (m.alive[i] == 0) continue;
    if (!first) first = i;
    // A place other than spitter or charger is treated as elite, so the caller must pass just
    // those three names.
    const bool fits = place == "spitter" ? m.kind[i] == 8 : place == "charger" ? m.kind[i] == 9 : m.elite[i] != 0;
    if (fits) return i;
  }
  return first;
}

// The first of the eight tiles around a mob that is open and in clear sight of it.
std::optional<TileXY> tile_beside(const World& w, size_t mob) {
  const int32_t x = w.mobs.x[mob], y = w.mobs.y[mob];
  const int32_t v = x / 4096, u = y / 4096;
  // The offsets are in tiles. Seven straight and five by five diagonally (about 7.07) put the
  // player at nearly the same distance on each side, about 112 px.
  constexpr std::array<TileXY, 8> kOffsets = {{{-7, 0}, {7, 0}, {0, 7}, {0, -7}, {-5, 5}, {5, 5}, {-5, -5}, {5, -5}}};
  for (const TileXY& o : kOffsets) {
    const int32_t tx = v + o.x, ty = u + o.y;
    // The bounds test must come first, since tile is read just for coordinates inside the grid.
    if (!w.grid.in_bounds(tx, ty) || w.grid.tile(tx, ty) != kTileFloor) continue;
    if (w.grid.line_clear(x, y, tile_centre(tx), tile_centre(ty))) return TileXY{tx, ty};
  }
  return std::nullopt;
}

// Makes the chosen mob what the place asks for, awake, alone within 300 px.
void ready_mob(World& w, size_t mob, std::string_view place) {
  MobTable& m = w.mobs;
  // A mob that is already elite keeps its elite value; just an ordinary one is given a new one.
  if (place == "spitter") m.kind[mob] = 8;
  else if (place == "charger") m.kind[mob] = 9;
  else if (m.elite[mob] == 0) m.elite[mob] = 7;
  m.awake[mob] = 1;
  for (size_t i = 0; i < m.len(); ++i) {
    // The chosen mob is at distance 0 from itself, so without this skip it would be cleared too. A
    // mob exactly 300 px away is cleared.
    if (i == mob) continue;
    const int64_t dx = int64_t(m.x[i]) - m.x[mob], dy = int64_t(m.y[i]) - m.y[mob];
    if (dx * dx + dy * dy <= kClearRadius * kClearRadius) m.alive[i] = 0;
  }
}

// The whole search comes before any change, so a place that finds no tile leaves the world as it was.
bool debug_stand_at(Horde& h, zx::String place_text) {
  // Returns false when there is no debug world, when the name is unknown, or when the place needs
  // a chest, mob or open tile that can't be found.
  World* w = debug_world(h);
  if (!w) return false;
  const std::string place_utf8 = place_text.utf8();
  const std::string_view place = place_utf8;
  std::optional<TileXY> tile;
  std::optional<size_t> mob;
  for (const Place& p : kPlaces)
    if (p.name == place) tile = p.tile;
  if (place == "cursed") {
    // The player stands one tile past the chest in y, not on it.
    if (w->floor_info.chest) tile = TileXY{w->floor_info.chest->x, w->floor_info.chest->y + 1};
  } else if (place == "elite" || place == "spitter" || place == "charger") {
    mob = pick_mob(w->mobs, place);
    if (mob) tile = tile_beside(*w, *mob);
  }
  if (!tile) return false;
  if (mob) ready_mob(*w, *mob, place);
  PlayerSlot& s = w->players[0];
  // The previous position is set as well, so that drawing does not slide the player across the map
  // from the old spot.
  s.x = s.prev_x = tile_centre(tile->x);
  s.y = s.prev_y = tile_centre(tile->y);
  debug_rebase(h);
  return true;
}

// Used before narrowing to a byte. With a limit of 127, an index of 300 becomes 127, where a plain
// cast would wrap it to 44; negative numbers become 0.
int64_t clamp_to(int64_t v, int64_t hi) { return std::clamp<int64_t>(v, 0, hi); }

// The ring argument is reduced to two choices: 1 for a positive value, 0 for the rest.
void loot_equip(Horde& h, int64_t idx, int64_t ring) {
  queue_loot_command(h, loot_action(kLootEquip, uint8_t(clamp_to(idx, 127)), ring > 0 ? 1 : 0));
}

void loot_equip_bag(Horde& h, int64_t idx, int64_t ring) {
  queue_loot_command(h, loot_action(kLootEquipBag, uint8_t(clamp_to(idx, 127)), ring > 0 ? 1 : 0));
}

void loot_deposit(Horde& h, int64_t idx) { queue_loot_command(h, loot_action(kLootDeposit, uint8_t(clamp_to(idx, 255)))); }

void loot_withdraw(Horde& h, int64_t idx) {
  queue_loot_command(h, loot_action(kLootWithdraw, uint8_t(clamp_to(idx, 255))));
}

void loot_deposit_all(Horde& h) { queue_loot_command(h, loot_action(kLootDepositAll)); }

// The two points are fixed pixel positions, given wherever the player stands. The chest point is
// the centre of tile (19, 12), next to the tile that debug_stand_at uses for the chest.
zx::Dictionary loot_place(const Horde& h) {
  zx::Dictionary d;
  const GameView v = game_view(h);
  if (!v.world) return d;
  d["at_chest"] = at_chest(*v.world, uint8_t(v.slot));
  d["at_artificer"] = at_artificer(*v.world, uint8_t(v.slot));
  d["chest"] = zx::Vector2(312.0f, 200.0f);
  d["artificer"] = zx::Vector2(848.0f, 200.0f);
  return d;
}

// Equipment places run from 0 to 7 here, so a larger number means the last one.
void loot_unequip(Horde& h, int64_t g) { queue_loot_command(h, loot_action(kLootUnequip, uint8_t(clamp_to(g, 7)))); }

// The list name and index are coded into one byte. If they give no target, nothing is queued,
// while an op out of range is clamped to 0 to 2.
void loot_craft(Horde& h, int64_t op, zx::String list, int64_t idx) {
  if (const std::optional<uint8_t> target = list_coded_index(list.utf8(), idx))
    queue_loot_command(h, loot_action(kLootCraft, *target, uint8_t(clamp_to(op, 2))));
}

void loot_favourite(Horde& h, zx::String list, int64_t idx) {
  if (const std::optional<uint8_t> target = list_coded_index(list.utf8(), idx))
    queue_loot_command(h, loot_action(kLootFavourite, *target));
}

// The bag flag picks between two separate commands, so the index is sent without a list code.
void loot_salvage(Horde& h, bool bag, int64_t idx) {
  queue_loot_command(h, loot_action(bag ? kLootSalvageBag : kLootSalvage, uint8_t(clamp_to(idx, 255))));
}

}  // namespace

// The argument names in D_METHOD follow each function's parameters after the Horde, so a changed
// signature needs its binding changed too. The stat names are static because they don't depend on
// a game.
void register_loot_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("drops_mine"), &drops_mine);
  zx::ClassDB::bind_method(zx::D_METHOD("loot_filter_now"), &loot_filter_now);
  zx::ClassDB::bind_method(zx::D_METHOD("loot_filter", "min"), &loot_filter);
  zx::ClassDB::bind_method(zx::D_METHOD("loot_version"), &loot_version);
  zx::ClassDB::bind_method(zx::D_METHOD("loot_bag"), &loot_bag);
  zx::ClassDB::bind_static_method("Horde", zx::D_METHOD("loot_stat_names"), &loot_stat_names);
  zx::ClassDB::bind_method(zx::D_METHOD("gear_totals"), &gear_totals);
}

// Kept in its own registrar so the debug method can be bound separately from the ordinary loot
// methods.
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
