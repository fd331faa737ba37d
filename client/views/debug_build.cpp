#include "client/views/debug_build.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "client/views/frame.hpp"
#include "client/views/skill_names.hpp"
#include "sim/class/class_tables.hpp"
#include "sim/gear/gear.hpp"
#include "sim/glyphs/glyph_world.hpp"
#include "sim/items/item.hpp"
#include "sim/stats/levels.hpp"

namespace zun {

namespace {

constexpr uint32_t kGearSeeds = 200000;
constexpr uint16_t kGearLevel = 30;
constexpr uint32_t kBuildGlyphs = 18;
constexpr uint32_t kBuildLevel = 8;

// Byte length of the white-space character that `s` starts (or, with `back`, ends) with; 0 for none.
size_t space_len(std::string_view s, bool back) {
  auto is_space = [](std::string_view c) {
    if (c.size() == 1) return c[0] == ' ' || (c[0] >= '\t' && c[0] <= '\r');
    if (c == "\xC2\x85" || c == "\xC2\xA0" || c == "\xE1\x9A\x80" || c == "\xE3\x80\x80") return true;
    if (c.size() != 3 || c[0] != '\xE2') return false;
    const unsigned char b1 = static_cast<unsigned char>(c[1]), b2 = static_cast<unsigned char>(c[2]);
    if (b1 == 0x80) return b2 <= 0x8A || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF;  // U+2000..200A, 2028, 2029, 202F
    return b1 == 0x81 && b2 == 0x9F;                                              // U+205F
  };
  for (size_t len = 1; len <= 3 && len <= s.size(); ++len)
    if (is_space(back ? s.substr(s.size() - len) : s.substr(0, len))) return len;
  return 0;
}

std::string_view trim(std::string_view s) {
  while (size_t n = space_len(s, false)) s.remove_prefix(n);
  while (size_t n = space_len(s, true)) s.remove_suffix(n);
  return s;
}

// The text up to the first `c` (all of it when there is none).
std::string_view cut_at(std::string_view s, char c) { return s.substr(0, s.find(c)); }

// Calls f on every piece between the commas, empty pieces included.
template <class F>
void for_each_piece(std::string_view text, F&& f) {
  for (;;) {
    const size_t comma = text.find(',');
    f(text.substr(0, comma));
    if (comma == std::string_view::npos) return;
    text.remove_prefix(comma + 1);
  }
}

// ---- the build ----

// An unsigned 8-bit decimal with an optional "+"; 0 for anything else.
uint8_t rune_number(std::string_view s) {
  const uint32_t v = debug_number(trim(s));
  return v > 255 ? 0 : uint8_t(v);
}

struct BarEntry {
  uint8_t skill = kNoSkillId;
  uint8_t rune = 0;
  uint8_t linked = kNoSkillId;
};

BarEntry bar_entry(std::string_view entry) {
  BarEntry e;
  const size_t plus = entry.find('+');
  const std::string_view first = entry.substr(0, plus);
  const size_t colon = first.find(':');
  if (colon != std::string_view::npos) e.rune = rune_number(cut_at(first.substr(colon + 1), ':'));
  e.skill = skill_id_by_name(trim(first.substr(0, colon)), e.rune).first;
  if (plus != std::string_view::npos)
    e.linked = skill_id_by_name(trim(cut_at(cut_at(entry.substr(plus + 1), '+'), ':')), 0).first;
  return e;
}

template <class F>
void for_each_bar_entry(std::string_view bar, F&& f) {
  for_each_piece(bar, [&](std::string_view piece) { f(bar_entry(piece)); });
}

uint64_t bit(uint8_t s) { return uint64_t{1} << s; }

// ---- the gear ----

// Lower case as far as matching an item base can tell (the base names are ASCII: only the ASCII letters
// and the Kelvin sign lower-case to ASCII), with every "_" as a space.
std::string fold_gear_name(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (s.substr(i, 3) == "\xE2\x84\xAA") {
      out += 'k';
      i += 2;
    } else if (c >= 'A' && c <= 'Z') {
      out += char(c - 'A' + 'a');
    } else {
      out += c == '_' ? ' ' : c;
    }
  }
  return out;
}

bool name_matches(std::string_view base_name, std::string_view folded) {
  if (base_name.size() != folded.size()) return false;
  for (size_t i = 0; i < folded.size(); ++i) {
    const char c = base_name[i];
    if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != folded[i]) return false;
  }
  return true;
}

std::vector<DebugGearEntry> gear_entries(std::string_view text) {
  std::vector<DebugGearEntry> out;
  for_each_piece(text, [&](std::string_view piece) {
    std::string_view e = trim(piece);
    const bool legendary = !e.empty() && e.front() == '*';
    while (!e.empty() && e.front() == '*') e.remove_prefix(1);
    const std::string folded = fold_gear_name(e);
    for (uint8_t b = 0; b < kBaseCount; ++b) {
      if (!name_matches(kItemBaseTable[b].name, folded)) continue;
      DebugGearEntry entry;
      entry.base = b;
      entry.rarity = b >= kFirstRelicBase ? kRarityRelic : legendary ? kRarityLegendary : kRarityRare;
      out.push_back(entry);
      return;
    }
  });
  return out;
}

// The first of the seeds whose level-30 item of that rarity rolls the base.
std::optional<Item> find_item(uint8_t base, uint8_t rarity) {
  for (uint32_t seed = 0; seed < kGearSeeds; ++seed) {
    const Item it = Item::make(seed, kGearLevel, rarity, 0);
    if (it.base_index() == base) return it;
  }
  return std::nullopt;
}

bool wears_base(const Equipment& eq, uint8_t base) {
  return std::any_of(eq.begin(), eq.end(), [&](const std::optional<Item>& it) { return it && it->base_index() == base; });
}

}  // namespace

bool apply_debug_build(World& w, int32_t debug_class, std::string_view bar, int32_t debug_points) {
  // The first non-keystone skill named (g), the actives named (the first four kept, the first decides the
  // class) and the linked skill of each of the first four entries.
  uint8_t g = kNoSkillId;
  std::array<uint8_t, 4> named_actives;
  named_actives.fill(kNoSkillId);
  size_t actives = 0;
  std::array<uint8_t, 4> linked;
  linked.fill(kNoSkillId);
  size_t entries = 0;
  for_each_bar_entry(bar, [&](const BarEntry& e) {
    if (e.skill != kNoSkillId) {
      if (g == kNoSkillId && !is_keystone(e.skill)) g = e.skill;
      if (is_active(e.skill) && actives < named_actives.size()) named_actives[actives++] = e.skill;
    }
    if (entries < linked.size()) linked[entries++] = e.linked;
  });

  PlayerSlot& slot = w.players[0];
  ClassBuild& b = w.classes[0];
  uint8_t cls = 0;
  if (actives > 0) {
    cls = class_of_skill(named_actives[0]);
  } else if (g != kNoSkillId) {
    cls = class_of_skill(g);
  } else if (const int32_t c = std::clamp(debug_class, 0, 255); c >= 1 && c <= 3) {
    cls = uint8_t(c);
  } else {
    if (debug_points <= 0 || !slot.present) return false;
    const uint16_t target = uint16_t(int64_t(debug_points) + 2);
    if (b.earned >= target) return false;
    b.earned = target;
    return true;
  }
  if (!slot.present || b.spent_points() >= 4) return false;

  // Every non-keystone skill of the class at rank 1; the class's actives in school order.
  const ClassRow& row = kClasses[cls - 1u];
  std::array<uint8_t, kSkillCount> class_actives{};
  size_t class_count = 0;
  uint64_t first_tier = 0, every_active = 0;
  for (uint8_t school : row.schools) {
    const SchoolRow& sr = kSchools[school];
    for (uint8_t i = 0; i < sr.skill_count; ++i) {
      const uint8_t k = sr.skills[i];
      if (!is_keystone(k)) b.ranks[k] = 1;
      if (!is_active(k)) continue;
      class_actives[class_count++] = k;
      every_active |= bit(k);
      if (is_first_tier(k)) first_tier |= bit(k);
    }
  }
  // The school of g filled up to 5 points through its first skill, g itself at 1.
  if (g != kNoSkillId && kSchools[kSkills[g].school].class_id == cls) {
    const SchoolRow& sr = kSchools[kSkills[g].school];
    uint32_t sum = 0;
    for (uint8_t i = 0; i < sr.skill_count; ++i) sum += b.ranks[sr.skills[i]];
    if (sum < 5) b.ranks[sr.skills[0]] = uint8_t(b.ranks[sr.skills[0]] + (5 - sum));
    b.ranks[g] = 1;
  }
  uint64_t named_bits = 0;
  for_each_bar_entry(bar, [&](const BarEntry& e) {
    if (!is_active(e.skill)) return;
    named_bits |= bit(e.skill);
    if (e.rune > 2) return;
    b.ranks[e.skill] = std::max<uint8_t>(b.ranks[e.skill], 2);
    b.runes[e.skill] = e.rune;
  });

  std::array<uint8_t, 4> skills;
  skills.fill(kNoSkill);
  for (size_t k = 0; k < skills.size(); ++k) {
    if (actives > 0) {
      skills[k] = named_actives[k];
    } else if (k < class_count) {
      skills[k] = class_actives[k];
    }
  }
  std::array<uint8_t, 4> links;
  links.fill(kNoSkill);
  for (size_t k = 0; k < links.size(); ++k) {
    if (!is_active(linked[k])) continue;
    links[k] = linked[k];
    b.ranks[linked[k]] = std::max<uint8_t>(b.ranks[linked[k]], 1);
    b.learned |= bit(linked[k]);
  }

  b.earned = uint16_t(int64_t(b.spent_points()) + std::max(debug_points, 0));
  slot.xp = xp_threshold(kBuildLevel);
  b.learned |= first_tier | named_bits;
  for (uint8_t s : skills)
    if (s != kNoSkill) b.learned |= bit(s);
  b.learned |= every_active;

  slot.reset_class();
  slot.bar = skills;
  slot.links = links;
  slot.class_id = cls;
  setup_glyph_board(w, 0, kBuildGlyphs);
  return true;
}

bool apply_debug_gear(World& w, std::string_view text, DebugGearMemo& memo) {
  if (text.empty() || !w.players[0].present) return false;
  if (memo.text != text) {
    memo = DebugGearMemo{};
    memo.text = std::string(text);
    memo.entries = gear_entries(text);
  }
  const Equipment& eq = w.loot.of(0).equipment;
  // The same text on the equipment the last pass left: that pass's outcome stands (two entries of one gear
  // slot would otherwise replace each other on every tick).
  if (memo.after && *memo.after == eq) return false;
  bool changed = false;
  for (DebugGearEntry& e : memo.entries) {
    if (wears_base(eq, e.base)) continue;
    if (!e.searched) {
      e.item = find_item(e.base, e.rarity);
      e.searched = true;
      ++memo.searches;
    }
    if (!e.item) continue;
    equip_item(w, 0, *e.item);
    w.loot.bump();
    changed = true;
  }
  memo.after = eq;
  return changed;
}

bool apply_debug_gear(Horde& h, World& w) { return apply_debug_gear(w, h.debug_gear.utf8(), h.debug_gear_memo); }

bool apply_debug_build(Horde& h, World& w) {
  return apply_debug_build(w, h.debug_class, h.debug_bar.utf8(), h.debug_points);
}

}  // namespace zun
