// Fishing in the town: the cast lines to draw, the local player's line and the last catch.
#include "client/views/frame.hpp"
#include "client/views/item_dict.hpp"
#include "client/views/registrars.hpp"
#include "sim/fishing/fishing.hpp"

namespace zun {
namespace {

// A slot that has caught nothing yet still holds the fresh record (no catch lands on tick 0).
bool has_catch(const LastCatch& c) { return !(c == LastCatch{}); }

// Packs seven floats per line that is not idle, in a fixed order: player x, y, water x, y, state,
// 1 for the local player's own line, bite fraction. Readers must step by seven, and idle players
// leave no gap, so an entry's position says nothing about its slot. Coordinates are stored in
// 256ths, so 640 comes out as 2.5. Off floor 0 the array is empty.
zx::PackedFloat32Array fishing_lines(const Horde& h) {
  const GameView v = game_view(h);
  zx::PackedFloat32Array out;
  if (!v.world || v.world->floor != 0) return out;
  const World& w = *v.world;
  for (size_t p = 0; p < kPlayers; ++p) {
    const FishingLine& l = w.fishing.lines[p];
    if (l.state == kFishIdle) continue;
    const PlayerSlot& s = w.players[p];
    // Both operands become floats before dividing, since integer division would drop the fraction:
    // a timer at half of kBiteWindow gives 0.5.
    const float bite = l.state == kFishBite ? float(l.timer) / float(kBiteWindow) : 0.0f;
    for (float x : {float(s.x) / 256.0f, float(s.y) / 256.0f, float(l.water_x) / 256.0f,
                    float(l.water_y) / 256.0f, float(l.state), p == v.slot ? 1.0f : 0.0f, bite})
      out.push_back(x);
  }
  return out;
}

// Either empty (no world) or exactly three values: spot flag, line state, catch count. Unlike
// fishing_lines, it does not test the floor.
zx::PackedInt32Array fishing_me(const Horde& h) {
  const GameView v = game_view(h);
  zx::PackedInt32Array out;
  if (!v.world) return out;
  const World& w = *v.world;
  out.push_back(fishing_spot(w, uint8_t(v.slot)) ? 1 : 0);
  out.push_back(w.fishing.lines[v.slot].state);
  out.push_back(int32_t(w.fishing.catches[v.slot]));
  return out;
}

int64_t fishing_last_tick(const Horde& h) {
  const GameView v = game_view(h);
  if (!v.world) return -1;
  const LastCatch& c = v.world->fishing.last[v.slot];
  return has_catch(c) ? int64_t{c.tick} : -1;
}

// Empty until the local slot has a catch; "card" is present only for items, so test for the key or
// "kind" first.
zx::Dictionary fishing_last(const Horde& h) {
  const GameView v = game_view(h);
  zx::Dictionary d;
  if (!v.world) return d;
  const LastCatch& c = v.world->fishing.last[v.slot];
  if (!has_catch(c)) return d;
  const Catch& what = c.what;
  check(what.fav <= kFavJunk, "catch kind out of range");
  const bool item = !is_fish(what) && !is_junk(what);
  // An item's tier is its rarity; fish take theirs from kFishTable and junk is 0.
  uint8_t tier = what.rarity;
  if (is_fish(what)) tier = at(kFishTable, catch_row(what)).tier;
  if (is_junk(what)) {
    check(catch_row(what) < kJunkTable.size(), "junk row out of range");
    tier = 0;
  }
  d["name"] = catch_name(what);
  d["gold"] = c.gold;
  d["tier"] = tier;
  if (item) d["card"] = item_to_dict(what);
  d["kind"] = item ? "item" : is_fish(what) ? "fish" : "junk";
  return d;
}

}  // namespace

void register_fishing_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("fishing_lines"), &fishing_lines);
  zx::ClassDB::bind_method(zx::D_METHOD("fishing_me"), &fishing_me);
  zx::ClassDB::bind_method(zx::D_METHOD("fishing_last_tick"), &fishing_last_tick);
  zx::ClassDB::bind_method(zx::D_METHOD("fishing_last"), &fishing_last);
}

}  // namespace zun
