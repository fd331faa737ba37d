// Pets: the ones to draw, the local player's pet, and setting it by hand in a solo game.
#include <algorithm>
#include <array>
#include <string_view>

#include "client/views/frame.hpp"
#include "client/views/registrars.hpp"
#include "sim/combat/kill.hpp"

namespace zun {
namespace {

constexpr uint32_t kNeglectTicks = 2700;  // sulking this long sends a pet down the sulky line
constexpr uint8_t kSulkyLine = 4;

// Names by stage and line; a pet without a line yet is named as the sulky one.
constexpr std::array<std::array<std::string_view, 5>, 4> kPetNames = {{
    {"Gate Egg", "Gate Egg", "Gate Egg", "Gate Egg", "Gate Egg"},
    {"Flitling", "Flitling", "Flitling", "Flitling", "Flitling"},
    {"Grumplet", "Embercub", "Skyquill", "Glimmote", "Grumplet"},
    {"Sulkhorn", "Cindermaw", "Galewing", "Starweaver", "Sulkhorn"},
}};

std::string_view pet_name(const Pet& p) { return at(at(kPetNames, p.stage), p.line); }

// The look 0..9: egg, hatchling, then four looks per later stage (a pet without a line looks like line 1).
int64_t pet_row(const Pet& p) {
  check(p.stage < kPetNames.size() && p.line < kPetNames[0].size(), "pet stage or line out of range");
  const int64_t line = std::max<int64_t>(p.line, 1);
  switch (p.stage) {
    case 0: return 0;
    case 1: return 1;
    case 2: return line + 1;
    default: return line + 5;
  }
}

bool sulking(const Pet& p) { return p.mood < kPetSulkMood && p.stage != 0; }

zx::Dictionary pet_info(const Horde& h) {
  const GameView v = game_view(h);
  zx::Dictionary d;
  if (!v.world) return d;
  const Pet& p = v.world->pets[v.slot];
  d["has"] = p.exists;
  if (!p.exists) return d;
  d["stage"] = p.stage;
  d["row"] = pet_row(p);
  d["name"] = pet_name(p);
  d["mood"] = p.mood / 1000.0;
  d["sulking"] = sulking(p);
  d["growth"] = p.stage < 3 ? p.stage_kills / double(kPetStageKills[p.stage]) : 1.0;
  d["can_pet"] = can_pet(*v.world, uint8_t(v.slot));
  // Counter k belongs to line k + 1.
  const std::array<uint32_t, 3> style = {p.melee_kills, p.bow_kills, p.other_kills};
  const uint64_t sum = uint64_t{style[0]} + style[1] + style[2];
  const float total = float(std::max<uint64_t>(sum, 1));
  d["style"] =
      zx::PackedFloat32Array({float(style[0]) / total, float(style[1]) / total, float(style[2]) / total});
  // The largest counter; max_element keeps the first of equals.
  const size_t lead = size_t(std::max_element(style.begin(), style.end()) - style.begin());
  d["next"] = p.neglect >= kNeglectTicks ? int64_t{kSulkyLine} : int64_t(lead + 1);
  d["neglect"] = std::min(p.neglect / double(kNeglectTicks), 1.0);
  return d;
}

zx::PackedFloat32Array pets_draw(const Horde& h) {
  const GameView v = game_view(h);
  zx::PackedFloat32Array out;
  if (!v.world) return out;
  const World& w = *v.world;
  const float alpha = view_alpha();
  for (size_t s = 0; s < kPlayers; ++s) {
    const Pet& p = w.pets[s];
    if (!w.players[s].present || !p.exists) continue;
    for (float x : {lerp_units(p.prev_x, p.x, alpha) / 256.0f, lerp_units(p.prev_y, p.y, alpha) / 256.0f,
                    float(s), float(pet_row(p)), float(p.mood) / 1000.0f, sulking(p) ? 1.0f : 0.0f,
                    p.fetch_target != 0 ? 1.0f : 0.0f, s == v.slot ? 1.0f : 0.0f})
      out.push_back(x);
  }
  return out;
}

bool debug_pet(Horde& h, int64_t stage, int64_t line, int64_t mood) {
  World* w = debug_world(h);
  if (!w) return false;
  Pet& p = w->pets[0];
  p.stage = uint8_t(std::clamp<int64_t>(stage, 0, 3));
  p.line = uint8_t(std::clamp<int64_t>(line, 0, kSulkyLine));
  p.mood = uint16_t(std::clamp<int64_t>(mood, 0, kPetMaxMood));
  return true;
}

}  // namespace

void register_pet_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("pets_draw"), &pets_draw);
  zx::ClassDB::bind_method(zx::D_METHOD("pet_info"), &pet_info);
  zx::ClassDB::bind_method(zx::D_METHOD("debug_pet", "stage", "line", "mood"), &debug_pet);
}

}  // namespace zun
