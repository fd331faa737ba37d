/*
 * Builds a world for the snapshot tests by letting the simulation set itself up for a few ticks
 * and then writing state over it by hand. The steps come first because the writes borrow player
 * positions, the current tick and the loot stock counter from the running world. Stepping again
 * afterwards would let the simulation move and count down the values just placed. Array records go
 * into scattered slots, so an encoder that assumed packed entries would show up in the comparison.
 */
#pragma once
// A world whose every stored record holds something other than its default, for the round-trip and
// step-beside tests.
#include "sim/gear/gear.hpp"
#include "sim/tick/tick.hpp"
#include "sim/world/world.hpp"

namespace zun::testgames {

// Callers vary only seed and rarity. The calls below use seeds 77 to 82 once each, so an item that
// lands in the wrong container can be told apart.
inline Item stuffed_item(uint64_t seed, uint8_t rarity) { return Item::make(seed, 7, rarity, 1); }

inline World stuffed_world(const SimConfig& config) {
  World w = create(config);
  // Bits 0, 1 and 3 are set, the same presence the snapshot test drives this world with. The
  // writes below address those three players.
  TickInput in;
  in.presence = 0b001011;
  for (int i = 0; i < 3; ++i) step(w, in);

  // Written relative to w.tick, since the steps above have already moved the clock.
  w.countdown = Countdown{w.tick + 400, 3, kCountdownCursed};
  w.objective_state.slots[0] = ObjectiveSlot{kKeyLying, 5000, 6000};
  w.objective_state.slots[1] = ObjectiveSlot{kKeyTaken, 0, 0};
  w.secret_stages = {1, 0, 2, 0};
  w.mapgen_count = 9;
  w.stairs_dwell = 4;
  w.wipes = 2;

  // Player 3 without a class, knocked back.
  PlayerSlot& p3 = w.players[3];
  p3.class_id = 0;
  p3.resource = 0;
  p3.bar.fill(kNoSkill);
  p3.links.fill(kNoSkill);
  p3.weapon_link = kNoSkill;
  p3.dash_ticks = 4;
  p3.dash_dx = 200;
  p3.dash_dy = -90;
  w.players[0].gold = 1234;
  w.players[1].xp = 999;
  w.heirs[1] = HeirPerks{30, 2, 7, {1, 2, 0, 3, 1}};
  w.held_buttons[0] = BTN_FIRE;
  w.revive_guard[1] = w.tick + 30;

  // Two live bolts with a gap between them, each with one used hit entry and two empty ones.
  for (size_t i : {size_t{2}, size_t{40}}) {
    w.bolts.x[i] = w.players[0].x;
    w.bolts.y[i] = w.players[0].y;
    w.bolts.vx[i] = 3000;
    w.bolts.vy[i] = -400;
    w.bolts.life[i] = 12;
    w.bolts.owner[i] = 0;
    w.bolts.pierce[i] = 1;
    w.bolts.hits[i] = {3, kNoMobHit, kNoMobHit};
    w.bolts.kind[i] = BOLT_ARROW;
    w.bolts.source[i] = 0;
  }
  w.spits.life[5] = 20;
  w.spits.x[5] = w.players[1].x + 4000;
  w.spits.y[5] = w.players[1].y;
  w.spits.vx[5] = -500;
  w.spits.damage[5] = 6;

  BoonState& b = w.boons[0];
  b.levels[1] = 3;
  b.levels[12] = 2;
  b.offer = {4, 7, kNoCard};
  b.banked = 1;
  b.band_bursts[6] = QueuedBurst{w.tick + 2, 100, 200, 90, 190, 1};
  b.bees[0] = Bee{w.players[0].x, w.players[0].y, 10, -10, 5, 3, 1};
  b.bees[2] = Bee{7, 8, 0, 0, -1, 9, 0};  // inactive, not fresh
  b.cooldowns[1] = 40;

  // The values differ per row and include zeros: row 4 has marks 12 with mark_ticks 0, while row 5
  // has marks 15, mark_ticks 1 and dot_ticks 2. The config must give at least ten mob rows,
  // because row 9 is written next.
  for (size_t i = 0; i < 8; ++i) {
    w.mobs.cooldown[i] = static_cast<uint8_t>(i);
    w.mobs.marks[i] = static_cast<uint16_t>(3 * i);
    w.mobs.mark_ticks[i] = static_cast<uint8_t>(i % 2);
    w.mobs.mark_owner[i] = 1;
    w.mobs.dot_ticks[i] = static_cast<uint8_t>(i % 3);
    w.mobs.dot_owner[i] = 0;
    w.mobs.dot_source[i] = 2;
  }
  // Above 65535, so hp stored in 16 bits would not survive the round trip.
  w.mobs.hp[9] = 70000;

  PlayerLoot& l0 = w.loot.of(0);
  l0.bag.push_back(stuffed_item(77, 1));
  l0.bag.push_back(stuffed_item(78, 2));
  l0.stash.push_back(stuffed_item(79, 3));
  const Item eq = stuffed_item(80, 1);
  l0.equipment[equip_index(eq)] = eq;
  // The equipment array was written directly, so the refresh has to follow it for player 0's gear
  // stats to take in the new item.
  refresh_gear_stats(w, 0);
  l0.dry_kills = 6;
  l0.loot_filter = 1;
  w.loot.ground.slots[10] = GroundSlot{w.players[1].x, w.players[1].y, 1, stuffed_item(81, 0), w.tick, 0};
  w.loot.ground.slots[200] = GroundSlot{w.players[0].x + 9000, w.players[0].y, 0, stuffed_item(82, 2), 1, 1};
  w.loot.stock_counter += 3;

  w.fishing.catches[1] = 4;
  // Reads the stock counter after it was raised by 3 above, so this line must stay below that one.
  w.gamble.players[3] = GamblePlayer{w.loot.stock_counter, 5};

  Zone z;
  z.x = w.players[0].x;
  z.y = w.players[0].y;
  z.damage = 9;
  z.life = 100;
  z.owner = 0;
  z.skill = 29;
  z.kind = 2;
  w.zones.push_back(z);
  // The second zone reuses z, so it keeps the first one's position, damage 9 and life 100 and
  // differs in the fields set here.
  z.kind = 10;
  z.skill = 36;
  z.owner = 1;
  z.health = 50;
  z.side = 3;
  z.timer = 6;
  w.zones.push_back(z);

  w.classes[1].ranks[24] = 2;
  w.classes[1].ranks[48] = 1;
  // Bit 24 matches the entry ranks[24] set above.
  w.classes[1].learned = 1ull << 24;
  w.classes[1].attrs = {1, 2, 3, 4};
  w.glyph_boards[0].bag.push_back(Glyph::make(12345, 1));

  w.pets[0] = Pet{w.players[0].x, w.players[0].y, 12, 3, 2, 1, 5, w.players[0].x, w.players[0].y, 800, 0, 1, 0, 0, true};
  w.fame[0] = 5000;
  w.fame[1] = 10'000'000;
  Quest q;
  q.fame = 100;
  q.gold = 50;
  q.target = 10;
  q.progress = 2;
  q.kind = QUEST_SLAY;
  q.param = 1;
  w.quests[1].push(q);
  w.quest_board_seq[1] = 4;

  w.boss.max_hp = 400;
  w.boss.move = 7;
  w.boss.move_timer = 20;
  w.boss.move_tick = 16;
  w.boss.sequence = 2;
  w.boss.aim_x = 100;
  w.boss.dir_x = 256;
  w.boss.woken = 1;
  w.boss.hazards[3] = BossHazard{1000, 2000, 5000, 0, 8, 0, 0, 0, 20, 30, 0};
  w.boss.hazards[17] = BossHazard{3000, 2000, 9000, 1200, 8, 256, 0, 2, 5, 30, 0};
  w.relic_boss_floor[0] = 25;
  return w;
}

}  // namespace zun::testgames
