// A temporary digest of the world: FNV-1a over a field-by-field little-endian serialisation (never over
// raw struct bytes, which hold padding). The codec's state digest replaces it once it lands.
#include <concepts>
#include <type_traits>

#include "sim/core/tags.hpp"
#include "sim/world/world.hpp"

namespace zun {

namespace {

struct Fnv {
  uint64_t h = kFnvOffset;

  template <typename T>
    requires std::integral<T> || std::is_enum_v<T>
  void put(T v) {
    uint64_t u = static_cast<uint64_t>(v);
    for (size_t i = 0; i < sizeof(T); ++i) {
      h ^= static_cast<uint8_t>(u >> (8 * i));
      h *= kFnvPrime;
    }
  }
  template <typename T, size_t N>
  void put(const std::array<T, N>& a) {
    for (const T& v : a) put(v);
  }
  template <typename T>
  void put(const std::vector<T>& v) {
    put(static_cast<uint64_t>(v.size()));
    for (const T& e : v) put(e);
  }
  template <typename T>
  void put(const std::optional<T>& o) {
    put(static_cast<uint8_t>(o.has_value()));
    if (o) put(*o);
  }

  void put(const Vec2& v) { put(v.x), put(v.y); }
  void put(const TileXY& v) { put(v.x), put(v.y); }
  void put(const GameEvent& e) {
    put(e.tick), put(e.x), put(e.y), put(e.a), put(e.b), put(e.player), put(e.aux), put(e.kind);
  }
  void put(const PlayerSlot& s) {
    put(s.cooldowns), put(s.resource), put(s.bar), put(s.links), put(s.press_buffer), put(s.resource_queue);
    put(s.dash_dx), put(s.dash_dy), put(s.class_id), put(s.weapon_link), put(s.cast_mask), put(s.hidden);
    put(s.bloodrage), put(s.dash_ticks), put(s.x), put(s.y), put(s.prev_x), put(s.prev_y), put(s.kills);
    put(s.hits_taken), put(s.hp), put(s.max_hp), put(s.downed_at), put(s.revive_ticks), put(s.last_hit_at);
    put(s.guard_until), put(s.attack_cooldown), put(s.xp), put(s.gold), put(s.dodge_dx), put(s.dodge_dy);
    put(s.aim_x), put(s.aim_y), put(s.dodge_ticks), put(s.dodge_refill), put(s.dodge_charges);
    put(s.untouchable), put(s.combo), put(s.idle_ticks), put(s.charge), put(s.atk_seq), put(s.atk_step);
    put(s.present), put(s.downed), put(s.ally_revive_used), put(s.out);
  }
  void put(const HeirPerks& p) { put(p.lineage_deepest), put(p.generation), put(p.perk_points), put(p.levels); }
  void put(const AttackIntent& a) { put(a.dir_x), put(a.dir_y), put(a.combo), put(a.kind); }
  void put(const StoredAffix& a) { put(a.affix), put(a.roll); }
  void put(const Item& i) {
    put(i.seed), put(i.stored), put(i.stored_count), put(i.craft_count), put(i.level), put(i.origin);
    put(i.forced_base), put(i.heir), put(i.rarity), put(i.fav);
  }
  void put(const GearStats& g) {
    put(g.attack_damage), put(g.weapon_bonus_pct), put(g.attack_speed), put(g.crit_chance), put(g.crit_damage);
    put(g.burn_chance), put(g.max_hp), put(g.armor), put(g.move_speed), put(g.pickup_reach), put(g.gold_pct);
    put(g.luck), put(g.boon_damage), put(g.heal_per_20_kills), put(g.chill_chance), put(g.minion_damage);
    put(g.minion_health), put(g.legendary_powers), put(g.weapon_level), put(g.class_bonus), put(g.relic_kind);
    put(g.weapon_class);
  }
  void put(const BoltTable& b) {
    put(b.x), put(b.y), put(b.prev_x), put(b.prev_y), put(b.vx), put(b.vy), put(b.life), put(b.owner);
    put(b.pierce), put(b.hits), put(b.kind), put(b.source);
  }
  void put(const TacticsState& t) { put(t.x), put(t.y), put(t.vx), put(t.vy), put(t.life), put(t.damage); }
  void put(const Bee& b) { put(b.x), put(b.y), put(b.vx), put(b.vy), put(b.target), put(b.sting_cooldown), put(b.active); }
  void put(const BoonState& b) {
    // The ability scratch and the band-burst queue are not state between ticks.
    put(b.bees), put(b.cooldowns), put(b.leech_remainder), put(b.levels), put(b.offer), put(b.banked);
    put(b.offers_rolled), put(b.damage_remainder), put(b.evolutions), put(b.rerolls), put(b.offer_timer);
    put(b.milestone);
  }
  void put(const ClassBuild& c) {
    put(c.learned), put(c.floors), put(c.attrs), put(c.earned), put(c.ranks);
  }
  template <size_t N>
  void put(const ItemList<N>& l) {
    put(l.count);
    for (const Item& i : l) put(i);
  }
  void put(const PlayerLoot& l) {
    put(l.bag), put(l.stash), put(l.equipment), put(l.dry_kills), put(l.loot_filter), put(l.last_command);
  }
  void put(const LootState& l) {
    put(l.ground), put(l.held), put(l.players), put(l.stock_counter), put(l.loot_version);
  }
  void put(const FishingLine& l) { put(l.cast_tick), put(l.water_x), put(l.water_y), put(l.timer), put(l.state); }
  void put(const FishingState& f) { put(f.lines), put(f.catches); }
  void put(const GamblePlayer& g) { put(g.stamp), put(g.sold); }
  void put(const GambleState& g) { put(g.players); }
  void put(const MobTable& m) {
    put(m.x), put(m.y), put(m.prev_x), put(m.prev_y), put(m.hp), put(m.kind), put(m.alive), put(m.awake);
    put(m.side_step), put(m.respawn_tick), put(m.cooldown), put(m.windup), put(m.dot_ticks), put(m.dot_owner);
    put(m.dot_source), put(m.chill), put(m.marks), put(m.mark_ticks), put(m.mark_owner);
    put(m.reaction_cooldown), put(m.pack), put(m.elite), put(m.charge), put(m.charge_dx), put(m.charge_dy);
  }
  void put(const HeldFloor& held) { put(held.mobs), put(held.floor), put(held.expiry); }
  void put(const GroundSlot& g) {
    put(g.x), put(g.y), put(g.owner), put(g.item), put(g.drop_tick), put(g.pulled);
  }
  void put(const GroundLoot& g) { put(g.slots); }
  void put(const Zone& z) {
    put(z.x), put(z.y), put(z.vx), put(z.vy), put(z.damage), put(z.health), put(z.life), put(z.age);
    put(z.owner), put(z.timer), put(z.side), put(z.echoes), put(z.skill), put(z.kind);
  }
  void put(const Echo& e) { put(e.x), put(e.y), put(e.dx), put(e.dy), put(e.player), put(e.skill); }
  void put(const Glyph& g) { put(g.bits); }
  void put(const PlacedGlyph& g) { put(g.glyph), put(g.cell), put(g.rotation); }
  void put(const GlyphBoard& b) { put(b.bag), put(b.placed), put(b.keys), put(b.version), put(b.selected), put(b.rotation); }
  void put(const Pet& p) {
    put(p.x), put(p.y), put(p.stage_kills), put(p.melee_kills), put(p.bow_kills), put(p.other_kills);
    put(p.neglect), put(p.prev_x), put(p.prev_y), put(p.mood), put(p.fetch_target), put(p.stage);
    put(p.pet_cooldown), put(p.line), put(p.exists);
  }
  void put(const Quest& q) {
    put(q.fame), put(q.gold), put(q.clock), put(q.target), put(q.progress), put(q.kind), put(q.param), put(q.big);
  }
  void put(const QuestList& l) {
    put(l.count);
    for (const Quest& q : l) put(q);
  }
  void put(const ObjectiveSlot& s) { put(s.state), put(s.x), put(s.y); }
  void put(const ObjectiveState& o) { put(o.kills_at_start), put(o.slots), put(o.done), put(o.target_slain); }
  void put(const Countdown& c) { put(c.deadline), put(c.wave), put(c.phase); }
  void put(const ResolvingBurst& b) { put(b.active), put(b.x), put(b.y), put(b.generation); }
  void put(const BossHazard& z) {
    put(z.x), put(z.y), put(z.a), put(z.b), put(z.damage), put(z.dx), put(z.dy), put(z.kind);
    put(z.ticks_left), put(z.total_ticks), put(z.extra);
  }
  void put(const BossState& b) {
    put(b.hazards), put(b.max_hp), put(b.aim_x), put(b.aim_y), put(b.move_timer), put(b.move_tick);
    put(b.cooldown), put(b.close_cooldown), put(b.sequence), put(b.dir_x), put(b.dir_y), put(b.raised);
    put(b.second_phase), put(b.move), put(b.woken);
  }
  void put(const EventRing& r) {
    put(static_cast<uint64_t>(r.size()));
    for (size_t i = 0; i < r.size(); ++i) put(r[i]);
  }
};

}  // namespace

uint64_t state_hash(const World& w) {
  // The map, flow field, mob grid, floor information, pending characters and the echo queue are left
  // out, as the snapshot leaves them out: they are rebuilt or empty between ticks.
  Fnv f;
  f.put(w.spawn_tile), f.put(w.exit_tile), f.put(w.portal_tile);
  f.put(w.tick), f.put(w.rng.state), f.put(w.config.seed), f.put(w.config.mob_count), f.put(w.floor);
  f.put(w.kill_count), f.put(w.floor_start_kills), f.put(w.objective_state), f.put(w.countdown);
  f.put(w.mapgen_count), f.put(w.stairs_dwell), f.put(w.secret_stages), f.put(w.wipes), f.put(w.portal_dwell);
  f.put(w.wipe_deadline), f.put(w.seal_ticks), f.put(w.pad_ticks), f.put(w.pad_index), f.put(w.hit_counter);
  f.put(w.band_burst), f.put(w.events), f.put(w.held);
  f.put(w.players), f.put(w.heirs), f.put(w.attacks), f.put(w.held_buttons);
  f.put(w.pressed_buttons), f.put(w.revive_guard), f.put(w.deepest), f.put(w.relic_boss_floor);
  f.put(w.gear);
  f.put(w.meter_dealt), f.put(w.meter_kills), f.put(w.meter_last_dealt), f.put(w.meter_last_kills);
  f.put(w.bolts), f.put(w.spits), f.put(w.boons);
  f.put(w.mobs), f.put(w.hit_flash), f.put(w.woken_mobs), f.put(w.burst_marks);
  f.put(w.loot), f.put(w.fishing), f.put(w.gamble), f.put(w.classes);
  f.put(w.zones), f.put(w.echo_power), f.put(w.glyph_boards), f.put(w.pets), f.put(w.fame), f.put(w.quests);
  f.put(w.quest_board_seq), f.put(w.boss);
  return f.h;
}

}  // namespace zun
