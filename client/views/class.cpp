// Classes and skills: the fixed definitions, the local player's skill tree and bar, the tree actions, and
// the skill zones and effects to draw.
#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

#include "client/commands.hpp"
#include "client/views/class_text.hpp"
#include "client/views/frame.hpp"
#include "client/views/registrars.hpp"
#include "sim/class/build_ops.hpp"
#include "sim/class/cast.hpp"
#include "sim/class/class_tables.hpp"
#include "sim/class/skill_tree.hpp"
#include "sim/class/zone.hpp"
#include "sim/core/tags.hpp"
#include "sim/stats/balance.hpp"
#include "sim/stats/levels.hpp"
#include "sim/world/fx.hpp"

namespace zun {
namespace {

// Each "{}" of the template in turn takes the next value.
std::string fill_template(std::string_view t, std::initializer_list<int64_t> values) {
  std::string out;
  const int64_t* v = values.begin();
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '{' && i + 1 < t.size() && t[i + 1] == '}' && v != values.end()) {
      out += std::to_string(*v++);
      ++i;
    } else {
      out += t[i];
    }
  }
  return out;
}

}  // namespace

std::string attribute_text(uint32_t attr) {
  const AttributeRow& row = at(kAttributes, attr);
  return fill_template(row.long_label, {row.per_point, row.per_point2});
}

namespace {

// ---- the view's own constants ----

constexpr std::array<const char*, kClassCount> kResourceNames = {"rage", "energy", "mana"};
constexpr std::array<uint32_t, kAttributeCount> kAttributeColours = {0xE86A4A, 0x6EE7A8, 0xFF6FA8, 0x9A8CFF};
constexpr std::array<int32_t, 6> kTreeRules = {5, 2, 5, 4, 5, 2};

struct ReactionRow {
  const char* name;
  const char* text;
  uint32_t colour;
};
// By reaction id.
constexpr std::array<ReactionRow, 10> kReactions = {{
    {"Shatter", "Fire meets Frost: a burst for 1.5x the hit", 0xCFF2FF},
    {"Ignite Gas", "Fire meets Venom: an explosion that spreads the poison", 0xC6E03A},
    {"Overload", "Fire meets Storm: a knockback blast", 0xFFB347},
    {"Superconduct", "Frost meets Storm: the mob takes +30% from everyone for 3 s", 0x8FD0FF},
    {"Freeze", "Frost meets Earth: the mob stops dead for 1 s", 0xBFEFFF},
    {"Conduction", "Storm meets Venom: lightning arcs to two mobs nearby", 0x9FD84A},
    {"Hemorrhage", "Blood meets Venom: a deep wound, and the poison runs twice as long", 0xD0304A},
    {"Exposed", "Shadow meets anything: the next hit on it deals double", 0xB79CFF},
    {"Raise", "Bone meets Blood: if it dies soon, a skeleton rises from it", 0xE8DCC0},
    {"Bloom", "Life meets anything: if it dies soon, allies near it heal", 0x7EE07A},
}};

constexpr int kBarSlots = 4;
constexpr int64_t kKitFloats = 28;

zx::Color table_color(uint32_t c) {
  return zx::Color(float((c >> 16) & 255) / 255.0f, float((c >> 8) & 255) / 255.0f, float(c & 255) / 255.0f,
                   1.0f);
}

// A skill id byte of the world as the views show it: the id, or -1 for none (255) and anything else that
// is not a skill.
int32_t shown_skill(uint8_t s) { return s < kSkillCount ? s : -1; }

// ---- definitions ----

zx::Dictionary skill_dict(uint8_t s) {
  const SkillRow& row = at(kSkills, s);
  const SchoolRow& school = at(kSchools, row.school);
  zx::Array runes;
  if (const RuneRow* r = rune_row(s)) {
    const std::string_view forms[2][2] = {{r->form1, r->form1_text}, {r->form2, r->form2_text}};
    for (const auto& form : forms) {
      zx::Dictionary d;
      d["name"] = form[0];
      d["text"] = form[1];
      runes.push_back(d);
    }
  }
  zx::Dictionary d;
  d["id"] = int64_t(s);
  d["name"] = row.name;
  d["text"] = row.text;
  d["per_rank"] = row.per_rank;
  d["active"] = is_active(s);
  d["tier"] = int64_t(row.tier);
  d["keystone"] = is_keystone(s);
  d["max_rank"] = int64_t(rank_cap(s));
  d["runes"] = runes;
  d["school"] = int64_t(row.school);
  d["class"] = int64_t(school.class_id);
  d["cost"] = int64_t(row.cost);
  d["cooldown"] = float(row.cooldown) / 30.0f;
  d["color"] = table_color(row.colour != kNoColour ? row.colour : school.colour);
  return d;
}

zx::Array class_defs(const Horde&) {
  zx::Array out;
  for (size_t c = 0; c < kClasses.size(); ++c) {
    const ClassRow& row = kClasses[c];
    zx::Array schools;
    for (uint8_t id : row.schools) {
      const SchoolRow& school = at(kSchools, id);
      zx::Array skills;
      for (uint8_t i = 0; i < school.skill_count; ++i) skills.push_back(skill_dict(at(school.skills, i)));
      zx::Dictionary d;
      d["id"] = int64_t(id);
      d["name"] = school.name;
      d["text"] = school.text;
      d["color"] = table_color(school.colour);
      d["skills"] = skills;
      schools.push_back(d);
    }
    zx::Dictionary d;
    d["id"] = int64_t(c + 1);
    d["name"] = row.name;
    d["text"] = row.text;
    d["color"] = table_color(row.colour);
    d["resource"] = at(kResourceNames, size_t(row.resource));
    d["schools"] = schools;
    out.push_back(d);
  }
  return out;
}

zx::Array skill_defs(const Horde&) {
  zx::Array out;
  for (uint8_t s = 0; s < kSkillCount; ++s) out.push_back(skill_dict(s));
  return out;
}

zx::PackedInt32Array tree_rules(const Horde&) {
  zx::PackedInt32Array out;
  for (int32_t r : kTreeRules) out.push_back(r);
  return out;
}

zx::Array attr_defs(const Horde&) {
  zx::Array out;
  for (uint32_t a = 0; a < kAttributeCount; ++a) {
    const AttributeRow& row = kAttributes[a];
    zx::Dictionary d;
    d["name"] = row.name;
    d["per_point"] = attribute_text(a);
    d["short"] = fill_template(row.short_label, {row.per_point});
    d["color"] = int64_t(kAttributeColours[a]);
    out.push_back(d);
  }
  return out;
}

zx::Array reaction_defs(const Horde&) {
  zx::Array out;
  for (const ReactionRow& row : kReactions) {
    zx::Dictionary d;
    d["name"] = row.name;
    d["text"] = row.text;
    d["color"] = table_color(row.colour);
    out.push_back(d);
  }
  return out;
}

zx::String skill_name(const Horde&, int64_t id) {
  if (id > kSkillCount - 1) return {};
  return zx::String(kSkills[size_t(std::max<int64_t>(id, 0))].name);
}

// ---- the local player's tree and bar ----

// A passive or keystone shows what the board and gear add to its bought ranks; an active skill its bought
// ranks alone.
uint8_t shown_rank(const ClassBuild& b, uint8_t s) { return is_active(s) ? b.ranks[s] : b.effective_rank(s); }

// 0 not learned, 1 learned; a player without a class sees the skills it may start with as 2.
uint8_t gem_state(const ClassBuild& b, uint8_t class_id, uint8_t s) {
  if ((b.learned >> s & 1) != 0) return 1;
  return class_id == 0 && (kStarterMask >> s & 1) != 0 ? 2 : 0;
}

bool town_of(const World& w) { return w.floor == 0 && w.config.open_field == 0; }

zx::PackedInt32Array skills_of(const std::array<uint8_t, kBarSlots>& ids) {
  zx::PackedInt32Array out;
  out.resize(kBarSlots);
  for (int k = 0; k < kBarSlots; ++k) out.ptrw()[k] = shown_skill(ids[size_t(k)]);
  return out;
}

zx::Dictionary tree_mine(const Horde& h) {
  const GameView v = game_view(h);
  if (!v.world) return {};
  const World& w = *v.world;
  const uint8_t p = uint8_t(v.slot);
  const PlayerSlot& s = at(w.players, p);
  const ClassBuild& b = at(w.classes, p);
  zx::PackedByteArray ranks, can, runes, gems;
  for (zx::PackedByteArray* a : {&ranks, &can, &runes, &gems}) a->resize(kSkillCount);
  for (uint8_t id = 0; id < kSkillCount; ++id) {
    ranks.ptrw()[id] = shown_rank(b, id);
    can.ptrw()[id] = can_rank_skill(w, p, id) ? 1 : 0;
    runes.ptrw()[id] = b.runes[id];
    gems.ptrw()[id] = gem_state(b, s.class_id, id);
  }
  zx::PackedInt32Array bonus, attrs;
  for (uint8_t c : b.class_bonus) bonus.push_back(c);
  for (uint32_t a = 0; a < kAttributeCount; ++a) attrs.push_back(b.attr_total(a));

  zx::Dictionary d;
  d["links"] = skills_of(s.links);
  d["weapon_link"] = int64_t(shown_skill(s.weapon_link));
  d["class"] = int64_t(s.class_id);
  d["ranks"] = ranks;
  d["can"] = can;
  d["runes"] = runes;
  d["gems"] = gems;
  d["bonus"] = bonus;
  d["free"] = int64_t(b.points_free());
  d["earned"] = int64_t(b.earned);
  d["floors"] = int64_t(b.floors);
  d["bar"] = skills_of(s.bar);
  d["town"] = town_of(w);
  d["attrs"] = attrs;
  d["attr_free"] = int64_t(0);
  d["level"] = int64_t(level_of(s.xp));
  return d;
}

zx::PackedFloat32Array kit_mine(const Horde& h) {
  zx::PackedFloat32Array out;
  out.resize(kKitFloats);
  const GameView v = game_view(h);
  if (!v.world) return out;
  const World& w = *v.world;
  const uint8_t p = uint8_t(v.slot);
  const PlayerSlot& s = at(w.players, p);
  const ClassBuild& b = at(w.classes, p);
  float* f = out.ptrw();
  f[21] = float(b.points_free());
  f[22] = float(b.floors);
  f[23] = float(5 - b.floors % 5);
  for (int k = 0; k < kBarSlots; ++k) f[3 + 4 * k] = f[24 + k] = -1.0f;
  if (s.class_id < 1 || s.class_id > kClassCount) return out;

  const DerivedStats d = player_stats(w, p);
  f[0] = float(s.class_id);
  f[1] = float(s.resource) / 10000.0f;
  f[2] = 100.0f;
  for (int k = 0; k < kBarSlots; ++k) {
    const uint8_t skill = s.bar[size_t(k)], link = s.links[size_t(k)];
    f[24 + k] = float(shown_skill(link));
    if (skill >= kSkillCount) continue;
    // The cost in hundredths, as the cast charges it; the bar shows whole points.
    const int32_t cost = slot_skill_cost(size_t(k), skill, link, d.skill_cost_pct, d.slot_cost_pct);
    f[3 + 4 * k] = float(skill);
    f[4 + 4 * k] =
        1.0f - float(s.cooldowns[size_t(k)]) / float(std::max<uint16_t>(kSkills[skill].cooldown, 1));
    f[5 + 4 * k] = float(cost / 100);
    f[6 + 4 * k] = s.resource >= cost ? 1.0f : 0.0f;
  }
  f[19] = float(s.hidden) / 75.0f;
  f[20] = float(s.bloodrage) / 180.0f;
  return out;
}

// FNV-1a over the build's own choices (not what the board, the experience or the run add), so scripts
// refetch the tree only when one of them changes.
int64_t tree_version(const Horde& h) {
  const GameView v = game_view(h);
  if (!v.world) return -1;
  const World& w = *v.world;
  const PlayerSlot& s = at(w.players, v.slot);
  const ClassBuild& b = at(w.classes, v.slot);
  uint64_t hash = kFnvOffset;
  auto feed = [&hash](uint8_t byte) { hash = (hash ^ byte) * kFnvPrime; };
  for (uint8_t r : b.ranks) feed(r);
  for (uint8_t x : s.bar) feed(x);
  for (uint8_t x : s.links) feed(x);
  feed(s.weapon_link);
  feed(s.class_id);
  feed(w.floor == 0 ? 1 : 0);
  feed(uint8_t(b.earned));
  feed(uint8_t(b.earned >> 8));
  for (uint8_t a : b.attrs) feed(a);
  for (uint8_t r : b.runes) feed(r);
  for (int i = 0; i < 8; ++i) feed(uint8_t(b.learned >> (8 * i)));
  for (uint8_t c : b.class_bonus) feed(c);
  feed(0);
  return int64_t(hash >> 1);
}

// ---- tree actions: ranges tested on the whole engine integer, so negative values are out of range ----

bool in_range(int64_t v, uint64_t hi) { return uint64_t(v) <= hi; }
uint8_t skill_or_none(int64_t skill) {
  return in_range(skill, kSkillCount - 1) ? uint8_t(skill) : kNoSkillId;
}

void tree_learn(Horde& h, int64_t skill) {
  if (in_range(skill, kSkillCount - 1)) queue_build_command(h, BUILD_LEARN, uint8_t(skill), 0);
}

void tree_rune(Horde& h, int64_t skill, int64_t rune) {
  if (in_range(skill, kSkillCount - 1) && in_range(rune, 2))
    queue_build_command(h, BUILD_RUNE, uint8_t(skill), uint8_t(rune));
}

void tree_link(Horde& h, int64_t slot, int64_t skill) {
  if (in_range(slot, kBarSlots - 1)) queue_build_command(h, BUILD_LINK, uint8_t(slot), skill_or_none(skill));
}

void tree_weapon_link(Horde& h, int64_t skill) {
  queue_build_command(h, BUILD_WEAPON_LINK, skill_or_none(skill), 0);
}

void tree_bind(Horde& h, int64_t slot, int64_t skill) {
  queue_build_command(h, BUILD_BIND, uint8_t(std::clamp<int64_t>(slot, 0, kBarSlots - 1)),
                      skill_or_none(skill));
}

void tree_reset(Horde& h) { queue_build_command(h, BUILD_RESET, 0, 0); }

void tree_attr(Horde& h, int64_t attr) {
  if (in_range(attr, kAttributeCount - 1)) queue_build_command(h, BUILD_ATTR, uint8_t(attr), 0);
}

void boon_reroll(Horde& h) { queue_build_command(h, BUILD_REROLL, 0, 0); }

// ---- zones, skill effects and party classes ----

constexpr int kZoneFloats = 13;

// The zone record read through the field names the drawing scripts use. The codec's mapping: power =
// `health`, param = `damage`, flag = `echoes`, duration = `life`; x2, y2 = `vx`, `vy` (the codec's second
// pair of words: a bolt's, flask's or minion's step per tick). The record has no size or counts; by meaning:
//   size   = a trap's 16 and a skeleton's 36 (the sizes the drawing is made for; a trap's burst reaches
//            further), else `zone_reach_px` of the kind with the owner's rune form of the zone's skill: the
//            radius one strike covers (a wraith: how far it keeps from its owner), as the zone phase uses it;
//   count  = `timer`: a minion's attack cooldown (18 for a skeleton, 27 for a wraith after each strike, so
//            float 9 counts the ticks since the last strike), a bolt's or meteor's burn length;
//   count2 = `side`: a skeleton's facing (0..7), a wraith's orbit side.
zx::PackedFloat32Array zones_live(const Horde& h) {
  const GameView v = game_view(h);
  if (!v.world) return {};
  const World& w = *v.world;
  zx::PackedFloat32Array out;
  out.resize(int64_t(w.zones.size()) * kZoneFloats);
  float* f = out.ptrw();
  for (const Zone& z : w.zones) {
    check(z.owner < kPlayers, "zone owner out of range");
    float since = 0.0f, fill = 1.0f;
    if (z.kind == kZoneWraith) since = float(std::max(27 - int32_t{z.timer}, 0));
    if (z.kind == kZoneSkeleton) {
      since = float(std::max(18 - int32_t{z.timer}, 0));
      // A skeleton's health against the full health the owner's skeletons have on this floor.
      fill = std::clamp(float(z.health) / float(skeleton_max_hp(w, z.owner)), 0.0f, 1.0f);
    }
    const int32_t size = z.kind == kZoneTrap       ? 16
                         : z.kind == kZoneSkeleton ? 36
                                                   : zone_reach_px(z.kind, rune_of(w, z.owner, z.skill));
    const float row[kZoneFloats] = {float(z.kind),
                                    float(size),
                                    z.owner == v.slot ? 1.0f : 0.0f,
                                    float(z.x) / 256.0f,
                                    float(z.y) / 256.0f,
                                    float(z.life),
                                    float(z.age),
                                    float(z.vx) / 256.0f,
                                    float(z.vy) / 256.0f,
                                    since,
                                    float(z.timer),
                                    float(z.side),
                                    fill};
    f = std::copy(std::begin(row), std::end(row), f);
  }
  return out;
}

constexpr int kFxFloats = 8;

// Skill effects are kinds 24..31 and 35..74; the rest belong to the general effect list.
bool skill_fx_kind(uint8_t k) {
  return (k >= FX_SKILL_CONE && k <= FX_SKILL_BOLT) || (k >= FX_CRAFT && k <= FX_RELIC_SHOCK);
}

// Kinds whose a and b are world positions or lengths (shown in pixels).
bool scaled_fx(uint8_t k) {
  return k == FX_SKILL_CONE || k == FX_SKILL_LINE || k == FX_BLINK || k == FX_SKILL_BOLT || k == FX_CHARGE ||
         k == FX_SPIT;
}

// Kinds whose auxiliary byte means nothing to the scripts.
bool aux_hidden(uint8_t k) {
  return k == FX_AMBUSH || k == FX_SKILL_POINT || k == FX_LEARN || k == FX_LEVEL_UP || k == FX_EVOLVE ||
         k == FX_MINION_HIT || k == FX_GEM_FOUND || k == FX_REACTION || k == FX_GLYPH_FOUND;
}

// Newest first, stopping at the first event older than max_age.
zx::PackedFloat32Array skill_fx(const Horde& h, int32_t max_age) {
  const GameView v = game_view(h);
  if (!v.world) return {};
  const World& w = *v.world;
  const EventRing& ring = w.events;
  auto age_of = [&w](const GameEvent& e) { return e.tick > w.tick ? uint32_t{0} : w.tick - e.tick; };
  size_t listed = 0, end = ring.size();
  for (; end > 0; --end) {
    const GameEvent& e = ring[end - 1];
    if (int64_t{age_of(e)} > max_age) break;
    if (skill_fx_kind(e.kind)) ++listed;
  }
  zx::PackedFloat32Array out;
  out.resize(int64_t(listed) * kFxFloats);
  float* f = out.ptrw();
  for (size_t i = ring.size(); i > end; --i) {
    const GameEvent& e = ring[i - 1];
    if (!skill_fx_kind(e.kind)) continue;
    const float scale = scaled_fx(e.kind) ? 256.0f : 1.0f;
    const bool mine = e.player == v.slot || (e.kind == FX_REACTION && (uint32_t(e.a) >> 8 & 15) == v.slot);
    const float row[kFxFloats] = {float(e.kind),       float(age_of(e)),
                                  float(e.x) / 256.0f, float(e.y) / 256.0f,
                                  float(e.a) / scale,  float(e.b) / scale,
                                  mine ? 1.0f : 0.0f,  aux_hidden(e.kind) ? -1.0f : float(e.aux)};
    f = std::copy(std::begin(row), std::end(row), f);
  }
  return out;
}

zx::PackedInt32Array party_classes(const Horde& h) {
  const GameView v = game_view(h);
  if (!v.world) return {};
  zx::PackedInt32Array out;
  out.resize(kPlayers);
  for (size_t p = 0; p < kPlayers; ++p) {
    const PlayerSlot& s = v.world->players[p];
    out.ptrw()[p] = int32_t{s.class_id} + (s.hidden != 0 ? 16 : 0) + (s.bloodrage != 0 ? 32 : 0);
  }
  return out;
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
