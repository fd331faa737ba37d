// The damage meter: what the local player's sources dealt and killed.
#include <algorithm>
#include <array>
#include <string_view>

#include "client/views/frame.hpp"
#include "client/views/registrars.hpp"
#include "sim/boons/boon_table.hpp"
#include "sim/class/class_tables.hpp"
#include "sim/combat/meter.hpp"

namespace zun {
namespace {

// Meter rows: the weapon, then the boons, the class skills and the element reactions.
constexpr size_t kFirstBoonRow = 1;
constexpr size_t kFirstSkillRow = kFirstBoonRow + kBoonCount;
constexpr size_t kFirstReactionRow = kFirstSkillRow + kSkillCount;
static_assert(kFirstReactionRow + 10 == kMeterRows);

constexpr std::array<std::string_view, 10> kReactionNames = {
    "Shatter", "Ignite Gas", "Overload", "Superconduct", "Freeze", "Conduction", "Hemorrhage", "Exposed", "Raise",
    "Bloom"};

std::string_view meter_row_name(size_t row) {
  if (row < kFirstBoonRow) return "Weapon";
  if (row < kFirstSkillRow) return kBoons[row - kFirstBoonRow].name;
  if (row < kFirstReactionRow) return kSkills[row - kFirstSkillRow].name;
  return at(kReactionNames, row - kFirstReactionRow);
}

// A row's source as the simulation's meter colours name it: kind 0 weapon, 1 boon, 2 skill, 3 reaction.
uint32_t row_colour(size_t row) {
  if (row < kFirstBoonRow) return meter_row_colour(0, 0);
  if (row < kFirstSkillRow) return meter_row_colour(1, uint8_t(row - kFirstBoonRow));
  if (row < kFirstReactionRow) return meter_row_colour(2, uint8_t(row - kFirstSkillRow));
  return meter_row_colour(3, uint8_t(row - kFirstReactionRow));
}

zx::Array damage_meter(const Horde& h, bool include_zero) {
  const GameView v = game_view(h);
  zx::Array out;
  if (!v.world) return out;
  const World& w = *v.world;
  const auto& dealt = w.meter_dealt[v.slot];
  const auto& kills = w.meter_kills[v.slot];
  const auto& last_dealt = w.meter_last_dealt[v.slot];
  const auto& last_kills = w.meter_last_kills[v.slot];
  std::array<uint8_t, kMeterRows> rows{};
  size_t n = 0;
  for (size_t r = 0; r < kMeterRows; ++r)
    if (include_zero || dealt[r] != 0 || last_dealt[r] != 0) rows[n++] = uint8_t(r);
  // A total order (the row number breaks every tie), so any sort gives the same list.
  std::sort(rows.begin(), rows.begin() + n, [&](uint8_t a, uint8_t b) {
    if (dealt[a] != dealt[b]) return dealt[a] > dealt[b];
    if (last_dealt[a] != last_dealt[b]) return last_dealt[a] > last_dealt[b];
    return a < b;
  });
  for (size_t i = 0; i < n; ++i) {
    const uint8_t r = rows[i];
    zx::Dictionary d;
    d["id"] = r;
    d["name"] = meter_row_name(r);
    d["color"] = row_colour(r);
    d["dealt"] = dealt[r];
    d["kills"] = kills[r];
    d["last_dealt"] = last_dealt[r];
    d["last_kills"] = last_kills[r];
    out.push_back(d);
  }
  return out;
}

}  // namespace

void register_meter_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("damage_meter", "include_zero"), &damage_meter);
}

}  // namespace zun
