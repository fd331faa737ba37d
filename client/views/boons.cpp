// Boons: the local player's offer, owned boons and evolutions, and the fixed evolution table.
#include <algorithm>

#include "client/views/frame.hpp"
#include "client/views/registrars.hpp"
#include "sim/boons/abilities.hpp"
#include "sim/boons/boon_table.hpp"
#include "sim/stats/balance.hpp"

namespace zun {
namespace {

constexpr uint8_t kMaxBoonLevel = 5;
constexpr size_t kKeySize = 27;
using BoonKey = std::array<int64_t, kKeySize>;

// What the boon screen shows depends on these alone: the offer, the levels, the banked picks, the floor
// (the damage scale of the numbers texts), the slot, the evolutions and the rerolls. Cooldowns only move
// `ready`, which a cache hit updates in place.
BoonKey boon_key(const BoonState& b, uint32_t floor, size_t slot) {
  BoonKey k{};
  size_t i = 0;
  for (uint8_t o : b.offer) k[i++] = o;
  for (uint8_t l : b.levels) k[i++] = l;
  k[i++] = b.banked;
  k[i++] = floor;
  k[i++] = int64_t(slot);
  k[i++] = b.evolutions;
  k[i++] = b.rerolls;
  return k;
}

// 1 - min(cooldown / period, 1) in single precision; the period is the timer the boon's cast sets.
float boon_ready(uint8_t id, uint8_t level, uint16_t cooldown) {
  const int64_t period = std::max<int64_t>(boon_cast_period(id, level), 1);
  return 1.0f - std::min(float(cooldown) / float(period), 1.0f);
}

zx::Dictionary boon_card(uint8_t id, uint8_t level, int32_t scale) {
  const BoonRow& row = at(kBoons, id);
  zx::Dictionary d;
  d["id"] = int64_t(id);
  d["name"] = row.name;
  d["text"] = row.text;
  d["color"] = int64_t(row.colour);
  d["element"] = row.tag;
  d["level"] = int64_t(level);
  d["now"] = level == 0 ? std::string() : boon_numbers_text(id, level, scale);
  d["next"] = boon_numbers_text(id, uint32_t(level) + 1, scale);
  return d;
}

zx::Dictionary evolution_card(uint8_t e) {
  const EvolutionRow& row = at(kEvolutions, e);
  zx::Dictionary d;
  d["id"] = int64_t(kEvolutionCard + e);
  d["evolution"] = true;
  d["name"] = row.name;
  d["text"] = row.text;
  d["next"] = row.text;
  d["color"] = int64_t(row.colour);
  d["element"] = "evolution";
  d["level"] = int64_t(0);
  d["base"] = int64_t(row.first);
  d["partner"] = int64_t(row.second);
  return d;
}

// Rebuilds the whole result and the owned list from the boon state.
zx::Dictionary build_boon_info(BoonViewCache& cache, const BoonState& b, uint32_t floor) {
  const int32_t scale = level_pct(floor);
  zx::Array cards;
  for (uint8_t o : b.offer) {
    if (o < kBoonCount) cards.push_back(boon_card(o, b.levels[o], scale));
    if (o >= kEvolutionCard && o < kEvolutionCard + kEvolutionCount)
      cards.push_back(evolution_card(uint8_t(o - kEvolutionCard)));
  }

  cache.owned.clear();
  cache.owned.reserve(kBoonCount);
  zx::Array owned;
  for (uint8_t id = 0; id < kBoonCount; ++id) {
    const uint8_t level = b.levels[id];
    if (level == 0) continue;
    const BoonRow& row = kBoons[id];
    zx::Dictionary d;
    d["id"] = int64_t(id);
    d["name"] = row.name;
    d["color"] = int64_t(row.colour);
    d["element"] = row.tag;
    d["level"] = int64_t(level);
    d["max"] = int64_t(kMaxBoonLevel);
    d["auto_cast"] = row.timed;
    d[cache.ready_key] = boon_ready(id, level, b.cooldowns[id]);
    owned.push_back(d);
    cache.owned.emplace_back(id, d);
  }

  zx::Array evolved;
  for (uint8_t e = 0; e < kEvolutionCount; ++e) {
    if ((b.evolutions >> e & 1) == 0) continue;
    const EvolutionRow& row = kEvolutions[e];
    zx::Dictionary d;
    d["id"] = int64_t(e);
    d["base"] = int64_t(row.first);
    d["partner"] = int64_t(row.second);
    d["name"] = row.name;
    d["color"] = int64_t(row.colour);
    evolved.push_back(d);
  }

  const uint8_t field = b.levels[kBoonStaticField], wind = b.levels[kBoonArcticWind];
  zx::Dictionary out;
  out["cards"] = cards;
  out["owned"] = owned;
  out["queued"] = int64_t(b.banked);
  out["rerolls"] = int64_t(b.rerolls);
  out["evolved"] = evolved;
  out["bees"] = int64_t(b.levels[kBoonBees]);
  out["static_px"] = field == 0 ? 0 : boon_aura_px(kBoonStaticField, field);
  out["arctic_px"] = wind == 0 ? 0 : boon_aura_px(kBoonArcticWind, wind);
  return out;
}

// Asked for every frame: the result is rebuilt only when its key changes; otherwise the same Dictionary
// comes back with only the `ready` fills moved.
zx::Dictionary boon_info(const Horde& h) {
  const GameView v = game_view(h);
  if (!v.world) return {};
  BoonViewCache& cache = h.boon_view_cache;
  check(!cache.busy, "boon view cache entered twice");
  // Released however the call ends, so a failed call leaves the cache usable.
  struct Busy {
    bool& flag;
    explicit Busy(bool& f) : flag(f) { flag = true; }
    ~Busy() { flag = false; }
  } busy(cache.busy);
  const BoonState& b = at(v.world->boons, v.slot);
  const BoonKey key = boon_key(b, v.world->floor, v.slot);
  if (cache.key != key || !cache.last) {
    if (cache.ready_key.get_type() == zx::Variant::NIL) cache.ready_key = zx::String("ready");
    cache.last = build_boon_info(cache, b, v.world->floor);
    cache.key = key;
  } else {
    for (auto& [id, entry] : cache.owned)
      entry[cache.ready_key] = boon_ready(id, b.levels[id], b.cooldowns[id]);
  }
  return *cache.last;
}

zx::Array evolution_defs(const Horde&) {
  zx::Array out;
  for (const EvolutionRow& row : kEvolutions) {
    zx::Dictionary d;
    d["name"] = row.name;
    d["text"] = row.text;
    d["color"] = int64_t(row.colour);
    d["base"] = int64_t(row.first);
    d["partner"] = int64_t(row.second);
    out.push_back(d);
  }
  return out;
}

}  // namespace

void register_boon_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("boon_info"), &boon_info);
}

void register_evolution_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("evolution_defs"), &evolution_defs);
}

}  // namespace zun
