// The fishing phase (built once the world embeds FishingState and LootState).
#include "sim/world/world.hpp"

#ifdef ZUN_WORLD_EMBEDS_LOOT
#include "sim/fishing/fishing.hpp"
#include "sim/core/fixed.hpp"
#include "sim/gear/gear.hpp"

namespace zun {

namespace {

bool in_town(const World& w) { return w.floor == 0 && w.config.open_field == 0; }

// The reason in the event is 0 for moving, 1 for pressing before the bite and 2 for letting the
// window run out. The event goes first because clearing the line wipes the water position.
void escape(World& w, uint8_t p, FishingLine& line, int32_t why) {
  push_event(w, GameEvent{w.tick, line.water_x, line.water_y, why, 0, p, 0, FX_FISH_ESCAPE});
  line = FishingLine{};
}

void land(World& w, uint8_t p, FishingLine& line) {
  // The copy keeps the cast tick for the roll and the water position for the event after the line
  // is cleared.
  const FishingLine was = line;
  line = FishingLine{};
  const CatchRoll roll = roll_catch(w.config.seed, was.cast_tick, p, w.deepest[p], w.gear[p].luck);
  uint32_t gold = roll.gold;
  // One number tells the event what was caught: the fish row from 0, the junk row from 10, an
  // item's rarity from 20.
  int32_t shown = 0;
  if (is_fish(roll.what)) {
    shown = catch_row(roll.what);
  } else if (is_junk(roll.what)) {
    shown = 10 + catch_row(roll.what);
  } else {
    shown = 20 + roll.what.rarity;
    if (w.loot.of(p).stash.push_back(roll.what)) {
      w.loot.bump();
      auto_equip(w, p, false);
    } else {
      gold = roll.what.sell_value();  // a full stash turns the item into gold
    }
  }
  PlayerSlot& s = w.players[p];
  s.gold = sat_add_u32(s.gold, gold);
  w.fishing.catches[p] = sat_add_u32(w.fishing.catches[p], 1);
  w.fishing.last[p] = LastCatch{roll.what, w.tick, gold};
  push_event(w, GameEvent{w.tick, was.water_x, was.water_y, shown, 0, p, 0, FX_FISH_CATCH});
}

}  // namespace

bool fishing_spot(const World& w, uint8_t p) {
  const PlayerSlot& s = at(w.players, p);
  // Negative positions are refused before the division, which rounds toward zero and would place a
  // player just outside the map on tile 0.
  if (!in_town(w) || !s.present || s.downed || s.x < 0 || s.y < 0) return false;
  return town_water_ahead(static_cast<uint32_t>(s.x / kUnitsPerTile), static_cast<uint32_t>(s.y / kUnitsPerTile),
                          s.aim_x, s.aim_y)
      .has_value();
}

void step_fishing(World& w) {
  for (uint8_t p = 0; p < kPlayers; ++p) {
    FishingLine& line = w.fishing.lines[p];
    const PlayerSlot& s = w.players[p];
    // Leaving town, going absent or being downed drops the line without an escape event.
    if (!in_town(w) || !s.present || s.downed) {
      line = FishingLine{};
      continue;
    }
    const bool pressed = (w.pressed_buttons[p] & BTN_INTERACT) != 0;
    // Tested before the button, so a player who moves and presses on the same tick loses the
    // catch.
    if (line.state != kFishIdle && (s.x != s.prev_x || s.y != s.prev_y)) {
      escape(w, p, line, 0);
      continue;
    }
    if (line.state == kFishIdle) {
      if (!pressed || s.x < 0 || s.y < 0) continue;
      const auto water = town_water_ahead(static_cast<uint32_t>(s.x / kUnitsPerTile),
                                          static_cast<uint32_t>(s.y / kUnitsPerTile), s.aim_x, s.aim_y);
      if (!water) continue;
      line.cast_tick = w.tick;
      line.water_x = tile_centre(water->x);
      line.water_y = tile_centre(water->y);
      line.timer = fish_bite_delay(w.config.seed, w.tick, p);
      line.state = kFishWaiting;
      push_event(w, GameEvent{w.tick, s.x, s.y, line.water_x, line.water_y, p, 0, FX_FISH_CAST});
    } else if (line.state == kFishWaiting) {
      // The press is tested before the timer, so one on the very tick the bite is due still counts
      // as too early.
      if (pressed) {
        escape(w, p, line, 1);  // reeled in too early
      } else if (line.timer >= 2) {
        // Stopping at 1 makes the bite fall exactly the rolled delay after the cast: cast on tick
        // 100 with a delay of 45, it comes on tick 145.
        --line.timer;
      } else {
        line.state = kFishBite;
        line.timer = kBiteWindow;
        push_event(w, GameEvent{w.tick, line.water_x, line.water_y, 0, 0, p, 0, FX_FISH_BITE});
      }
    } else {
      // A bite on tick 145 can be landed on ticks 146 to 172; on the last of these a press still
      // wins over the escape.
      if (pressed) {
        land(w, p, line);
      } else if (line.timer >= 2) {
        --line.timer;
      } else {
        escape(w, p, line, 2);  // the fish got away
      }
    }
  }
}

}  // namespace zun
#endif
