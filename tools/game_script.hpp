#pragma once
// Scripted games for the determinism gate: six players join (and come back with their characters),
// move, fight with every weapon and skill, dodge, pick boons, send commands, die and revive, and take
// the stairs and the portal. The inputs come from the tick, the slot and what the world shows (a downed
// player presses revive), never from anything outside the world, so every build that plays a script
// must print the same digests.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>
#include <string_view>

#include "sim/character/blob.hpp"
#include "sim/class/build_ops.hpp"
#include "sim/class/skill_lists.hpp"
#include "sim/class/skill_tree.hpp"
#include "sim/core/input.hpp"
#include "sim/core/rng.hpp"
#include "sim/combat/weapons.hpp"
#include "sim/gear/gear.hpp"
#include "sim/fishing/fishing.hpp"
#include "sim/portal/floor_flow.hpp"
#include "sim/quest/quest_board.hpp"
#include "sim/tick/tick.hpp"
#include "sim/world/world.hpp"

namespace zun::tools {

enum class ScriptKind : uint8_t { Floor, Town, Field };

struct Script {
  std::string_view name;
  ScriptKind kind = ScriptKind::Floor;
  SimConfig config{};
  uint32_t ticks = 0;
  uint32_t number = 0;  // picks the scripted class builds
};

constexpr SimConfig script_config(uint64_t seed, uint64_t mobs, uint32_t depth, bool open_field) {
  SimConfig c;
  c.obstacles = 40;
  c.mob_count = mobs;
  c.seed = seed;
  c.width_px = 2048;
  c.height_px = 2048;
  c.start_depth = depth;
  c.open_field = open_field ? 1 : 0;
  return c;
}

inline constexpr std::array<Script, 3> kScripts = {{
    {"floor", ScriptKind::Floor, script_config(101, 3000, 3, false), 3600, 0},
    {"town", ScriptKind::Town, script_config(202, 1200, 0, false), 3000, 1},
    {"field", ScriptKind::Field, script_config(303, 3000, 0, true), 3000, 2},
}};

// What the script does with the party at fixed ticks. Gatherings carry the standing party to a place
// and hold it still there long enough for the stairs, the portal or the seal spot; a town visit sends
// each player to one of the town's places, pressing interact; a frail stretch leaves the standing at
// 1 HP, so the horde downs them and they revive; in a wiping stretch the downed give up, so the party
// wipes.
enum class Act : uint8_t { Stairs, Portal, Seal, Visit, Frail, Wipe };
struct Event {
  uint32_t start = 0;
  Act act = Act::Stairs;
};
inline constexpr uint32_t kEventTicks = 110;  // more than the stairs', the portal's and the seal's

inline constexpr std::array<Event, 10> kFloorEvents = {{{400, Act::Portal},
                                                        {600, Act::Visit},
                                                        {800, Act::Stairs},  // back to the held floor
                                                        {1000, Act::Portal},
                                                        {1150, Act::Seal},   // the hold is given up
                                                        {1300, Act::Stairs},
                                                        {1900, Act::Frail},
                                                        {2300, Act::Stairs},
                                                        {2900, Act::Wipe},
                                                        {3300, Act::Stairs}}};
inline constexpr std::array<Event, 6> kTownEvents = {{{200, Act::Visit},
                                                      {500, Act::Visit},
                                                      {800, Act::Stairs},
                                                      {1400, Act::Frail},
                                                      {2000, Act::Visit},
                                                      {2400, Act::Stairs}}};
inline constexpr std::array<Event, 2> kFieldEvents = {{{1000, Act::Frail}, {2200, Act::Frail}}};

class ScriptRun {
 public:
  explicit ScriptRun(const Script& s) : script_(s), world_(create(s.config)) {
    for (uint8_t k = 0; k < weapons_.size(); ++k) weapons_[k] = find_weapon_of_class(k);
  }

  World& world() { return world_; }
  const World& world() const { return world_; }
  uint32_t ticks_done() const { return done_; }

  // One scripted tick: the input, the step, then the script's hand on the world.
  void tick() {
    const uint32_t t = done_++;
    act(t);
    TickInput in = input(t);
    carry_characters(t, in);
    step(world_, in);
    apply_test_builds(world_, script_.number);
    if (t % 400 == 10) next_round(t / 400);
  }

  TickInput input(uint32_t t) {
    TickInput in;
    in.presence = presence(t);
    for (uint8_t p = 0; p < kPlayers; ++p)
      if ((in.presence >> p) & 1u) in.players[p] = player_input(t, p);
    return in;
  }

 private:
  // Slots join one after another; slot 5 leaves for a while and comes back, and in the town game the
  // whole party leaves and comes back one by one.
  uint8_t presence(uint32_t t) const {
    uint8_t mask = 0;
    for (uint8_t p = 0; p < kPlayers; ++p) {
      const bool away = (p == 5 && t >= 150 && t < 210) ||
                        (script_.kind == ScriptKind::Town && t >= 1000 && t < 1010 + 3u * p);
      if (t >= 12u * p && !away) mask = static_cast<uint8_t>(mask | 1u << p);
    }
    return mask;
  }

  // A player who leaves takes its character along and brings it back on its next join.
  void carry_characters(uint32_t t, TickInput& in) {
    const uint8_t before = t == 0 ? 0 : presence(t - 1);
    for (uint8_t p = 0; p < kPlayers; ++p) {
      const bool was = (before >> p) & 1u, is = (in.presence >> p) & 1u;
      if (was && !is) saved_[p] = character_blob(world_, p);
      if (!was && is && saved_[p]) {
        set_pending_character(world_, p, std::move(saved_[p]));
        saved_[p].reset();
        in.saved_characters = static_cast<uint8_t>(in.saved_characters | 1u << p);
      }
    }
  }

  std::span<const Event> events() const {
    switch (script_.kind) {
      case ScriptKind::Floor: return kFloorEvents;
      case ScriptKind::Town: return kTownEvents;
      case ScriptKind::Field: return kFieldEvents;
    }
    return {};
  }

  // The event running at tick t, if any.
  const Event* event_at(uint32_t t) const {
    for (const Event& e : events())
      if (t >= e.start && t < e.start + kEventTicks) return &e;
    return nullptr;
  }

  // The script's hand before tick t's input: carrying the party, leaving the standing frail.
  void act(uint32_t t) {
    const Event* e = event_at(t);
    if (e == nullptr) return;
    if (e->act == Act::Frail || e->act == Act::Wipe) {
      // Into the horde, again every second: next to the first living mob.
      if ((t - e->start) % 30 == 0)
        for (size_t i = 0; i < world_.mobs.len(); ++i) {
          if (!world_.mobs.alive[i]) continue;
          carry_party(world_.mobs.x[i] / kUnitsPerTile, world_.mobs.y[i] / kUnitsPerTile);
          break;
        }
      for (PlayerSlot& s : world_.players)
        if (s.standing()) s.hp = 1;
      return;
    }
    if (e->act == Act::Visit) {
      if (t != e->start || world_.floor != 0 || world_.config.open_field == 1) return;
      for (uint8_t p = 0; p < kPlayers; ++p) {
        PlayerSlot& s = world_.players[p];
        if (!s.standing()) continue;
        const TileXY place = town_place(p);
        s.x = s.prev_x = tile_centre(place.x);
        s.y = s.prev_y = tile_centre(place.y);
      }
      return;
    }
    TileXY target = world_.exit_tile;
    if (e->act == Act::Portal) target = world_.portal_tile;
    if (e->act == Act::Seal) target = {(kSealSpot.x0 + kSealSpot.x1) / 2, (kSealSpot.y0 + kSealSpot.y1) / 2};
    if (target.x < 0) return;
    // The floor's objective counts as done, so its stairs open.
    if (e->act == Act::Stairs && world_.floor != 0) world_.objective_state.done = true;
    carry_party(target.x, target.y);
  }

  // Every standing player not yet within two tiles of (tx, ty) goes to its centre; so one revived
  // elsewhere joins the others.
  void carry_party(int32_t tx, int32_t ty) {
    for (PlayerSlot& s : world_.players) {
      if (!s.standing() || stands_at(s.x, s.y, {tx, ty})) continue;
      s.x = s.prev_x = tile_centre(tx);
      s.y = s.prev_y = tile_centre(ty);
    }
  }

  // Slot p's place in the town: the chest, the artificer, the gamble stand, the quest board, the
  // fishing water (facing it), the chest again.
  TileXY town_place(uint8_t p) {
    switch (p) {
      case 1: return {52, 12};
      case 2: return {48, 26};
      case 3:
        for (int32_t y = 0; y < world_.grid.height; ++y)
          for (int32_t x = 0; x < world_.grid.width; ++x)
            if (is_quest_board_tile(x, y)) return {x, y};
        break;
      case 4:
        for (int32_t y = 0; y < world_.grid.height; ++y)
          for (int32_t x = 0; x < world_.grid.width; ++x) {
            if (world_.grid.tile(x, y) != kTileFloor) continue;
            for (uint8_t d = 0; d < 8; d += 2) {
              const Vec2 f = kDirections[d];
              if (town_water_ahead(static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<int8_t>(f.x / 256 * 7),
                                   static_cast<int8_t>(f.y / 256 * 7))) {
                fishing_facing_ = d;
                return {x, y};
              }
            }
          }
        break;
      default: break;
    }
    return {19, 12};
  }

  // Every round each player takes the next weapon class and the next build, so that over a game every
  // weapon and every active skill of every class is used.
  void next_round(uint32_t round) {
    for (uint8_t p = 0; p < kPlayers; ++p) {
      if (!world_.players[p].present) continue;
      world_.loot.of(p).equipment[kEquipWeapon] = weapons_[(p + round) % weapons_.size()];
      refresh_gear_stats(world_, p);
      give_build(p, round);
    }
  }

  // As the scripted test builds do, but with a class by slot and round and four of its actives moving on
  // by four every third round: learned, on the bar and ranked once.
  void give_build(uint8_t p, uint32_t round) {
    PlayerSlot& slot = world_.players[p];
    ClassBuild& b = world_.classes[p];
    const uint8_t cls = static_cast<uint8_t>(1 + (p + round + script_.number) % 3);
    const std::vector<uint8_t> actives = class_valid_skill_ids({}, kClasses[cls - 1].schools);
    if (actives.empty()) return;
    slot.class_id = cls;
    b.learned = 0;
    b.ranks = {};
    if (b.earned < 4) b.earned = 4;
    for (uint32_t j = 0; j < 4; ++j) {
      const uint8_t s = actives[(round / 3 * 4 + j) % actives.size()];
      b.learned |= uint64_t{1} << s;
      if (can_rank_skill(b, cls, s)) b.ranks[s] += 1;
      slot.bar[j] = s;
      slot.links[j] = kNoSkill;
      slot.cooldowns[j] = 0;
    }
    refresh_max_hp(world_, p);
  }

  // Aim at the nearest living mob within reach, else where the hash points.
  std::pair<int8_t, int8_t> aim(const PlayerSlot& s, uint64_t h) const {
    const MobTable& m = world_.mobs;
    int64_t best = int64_t{400} * 256 * 400 * 256;
    int32_t bx = 0, by = 0;
    bool found = false;
    for (size_t i = 0; i < m.len(); ++i) {
      if (!m.alive[i]) continue;
      const int64_t d = dist2(s.x, s.y, m.x[i], m.y[i]);
      if (d < best) {
        best = d;
        bx = m.x[i] - s.x;
        by = m.y[i] - s.y;
        found = true;
      }
    }
    if (!found || (bx == 0 && by == 0))
      return {static_cast<int8_t>(static_cast<int32_t>(h % 15) - 7), static_cast<int8_t>(static_cast<int32_t>((h >> 8) % 15) - 7)};
    const Vec2 d = normalize256(bx, by);
    return {static_cast<int8_t>(d.x * 7 / 256), static_cast<int8_t>(d.y * 7 / 256)};
  }

  PlayerInput player_input(uint32_t t, uint8_t p) {
    const PlayerSlot& s = world_.players[p];
    const uint64_t h = mix(script_.config.seed * 0x9E3779B97F4A7C15ull + uint64_t{t} * 8 + p);
    PlayerInput in;
    uint16_t b = 0;
    if (s.present && s.downed) {
      // The downed try every way up: paid here, paid at the entrance, or (slot 4) giving up to the town.
      if (t % 40 == p) b |= BTN_REVIVE_HERE;
      if (t % 40 == 20u + p) b |= BTN_REVIVE_ENTRANCE;
      const Event* e = event_at(t);
      if ((p == 4 && t % 200 == 100) || (e != nullptr && e->act == Act::Wipe)) b |= BTN_TO_TOWN;
      in.buttons = b;
      return in;
    }
    const Event* e = event_at(t);
    const bool still = e != nullptr && e->act != Act::Frail && e->act != Act::Wipe;
    const bool visiting = e != nullptr && e->act == Act::Visit;
    if (!still) {
      const Vec2 d = at(kDirections, (t / 45 + 3u * p + (h >> 40) % 2) % 8);
      const bool pause = h % 9 == 0;
      in.move_x = static_cast<int8_t>(pause ? 0 : d.x * 127 / 256);
      in.move_y = static_cast<int8_t>(pause ? 0 : d.y * 127 / 256);
      if ((t + 13u * p) % 97 == 0) b |= BTN_DODGE;
    }
    auto [ax, ay] = aim(s, h);
    if (visiting && p == 4) {
      ax = static_cast<int8_t>(kDirections[fishing_facing_].x / 256 * 7);
      ay = static_cast<int8_t>(kDirections[fishing_facing_].y / 256 * 7);
    }
    in.aim_x = ax;
    in.aim_y = ay;
    // Fire is held most of the time and let go now and then, which releases the charged weapons.
    if (t % 50 >= 6) b |= BTN_FIRE;
    // No skills while gathered: a dash or a leap would carry the player off the spot.
    if (t % 7 == p % 7 && (!still || visiting)) b |= static_cast<uint16_t>(BTN_SKILL_1 << ((t / 7 + p) % 4));
    if ((t + 5u * p) % (visiting ? 9 : 61) == 0) b |= BTN_INTERACT;
    if ((t + 11u * p) % 90 == 0) b |= static_cast<uint16_t>(BTN_PICK_1 << ((t / 90) % 3));
    in.buttons = b;
    // Now and then a build command.
    if ((t + 17u * p) % 150 == 0) {
      const uint32_t k = (t + 17u * p) / 150;
      ++command_count_[p];
      // Only commands that spend no point, so the scripted build keeps being given after every refresh;
      // they work on the skills of the bar.
      static constexpr std::array<uint8_t, 5> kKinds = {BUILD_RUNE, BUILD_WEAPON_LINK, BUILD_BIND, BUILD_REROLL,
                                                        BUILD_FILTER};
      const uint8_t kind = kKinds[k % kKinds.size()];
      const uint8_t key = static_cast<uint8_t>((k / kKinds.size()) % 4);
      const uint8_t skill = s.bar[key];
      const uint8_t a = kind == BUILD_BIND ? key : kind == BUILD_FILTER ? static_cast<uint8_t>(k % 3) : skill;
      const uint8_t bb = kind == BUILD_RUNE ? static_cast<uint8_t>(k % 3) : kind == BUILD_BIND ? skill : 0;
      in.command = encode_build_command(kind, a, bb, command_count_[p]);
    } else if ((t + 23u * p) % 110 == 0) {
      // Or an inventory, glyph or quest command with a drawn argument; what is not allowed is ignored.
      ++command_count_[p];
      // Glyph commands refresh the build from the board, so they are sent in the town only.
      const bool second = (h >> 20) % 2 == 1 && world_.floor == 0 && world_.config.open_field != 1;
      const uint8_t group = static_cast<uint8_t>(second ? 1 + (h >> 24) % 5 : 1 + (h >> 24) % 8);
      in.command = Command::make(command_seq(command_count_[p]), group, static_cast<uint8_t>(h >> 32));
      if (second) in.buttons = static_cast<uint16_t>(in.buttons | kSecondFamilyBit);
    }
    return in;
  }

  Script script_;
  World world_;
  std::array<std::optional<Item>, kWeaponCount> weapons_{};
  std::array<uint32_t, kPlayers> command_count_{};
  std::array<std::optional<CharacterBlob>, kPlayers> saved_{};
  uint8_t fishing_facing_ = 0;
  uint32_t done_ = 0;
};

}  // namespace zun::tools
