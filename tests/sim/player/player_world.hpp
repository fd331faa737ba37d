#pragma once
// A small game for the player tests: a town world whose slots join on the first tick, stepped with one
// input per slot.
#include <cstdint>

#include "sim/tick/tick.hpp"
#include "sim/world/world.hpp"

namespace zun::test {

inline SimConfig player_config(uint8_t open_field = 0) {
  SimConfig c;
  c.obstacles = 40;
  c.mob_count = 20;
  c.seed = 7;
  c.width_px = 2048;
  c.height_px = 2048;
  c.open_field = open_field;
  return c;
}

struct Game {
  World w;
  TickInput in;

  explicit Game(uint8_t players = 1, uint8_t open_field = 0) : w(create(player_config(open_field))) {
    in.presence = static_cast<uint8_t>((1u << players) - 1u);
    step(w, in);
  }
  PlayerSlot& slot(uint8_t p) { return w.players[p]; }
  // One tick; every slot's input is cleared afterwards, so a button is pressed on this tick only.
  void tick() {
    step(w, in);
    for (PlayerInput& p : in.players) p = PlayerInput{};
  }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) tick();
  }
  void press(uint8_t p, uint16_t buttons) {
    in.players[p].buttons = buttons;
    tick();
  }
  // Puts p down where it stands, as a lethal hit would.
  void knock_down(uint8_t p) {
    PlayerSlot& s = slot(p);
    s.downed = true;
    s.hp = 0;
    s.downed_at = w.tick;
    s.revive_ticks = 0;
    s.last_hit_at = w.tick;
  }
  // Moves p out of every other player's reach (the town's floor around the spawn point is open).
  void keep_apart(uint8_t p, int32_t px) {
    slot(p).x += px * 256;
    slot(p).prev_x = slot(p).x;
  }
};

}  // namespace zun::test
