// Run statistics of the local player and the node's timing and network figures, and the replay check.
#include "client/views/stats.hpp"

#include <algorithm>
#include <chrono>
#include <optional>
#include <tuple>

#include "client/views/frame.hpp"
#include "client/views/registrars.hpp"
#include "sim/codec/snapshot.hpp"
#include "sim/combat/weapons.hpp"
#include "sim/mobs/world_population.hpp"
#include "sim/stats/levels.hpp"
#include "sim/tick/tick.hpp"

namespace zun {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Packets are counted with this much UDP and IP header each.
constexpr double kHeaderBytes = 28.0;

void world_keys(zx::Dictionary& d, const World& w, size_t slot, const NetClient* client) {
  const PlayerSlot& s = w.players[slot];
  // A client shows its own prediction of the attack timing.
  const PlayerSlot& attack = client ? client->predicted_player : s;
  const DerivedStats stats = player_stats(w, uint8_t(slot));
  const uint32_t level = level_of(s.xp);
  const uint64_t cost = uint64_t(level) * (10 * uint64_t(level) + 30);
  const uint32_t into = xp_into_level(s.xp);
  const int64_t entrance_cost = int64_t(std::max<uint32_t>(w.floor, 1)) * 10;

  d["tick"] = w.tick;
  d["alive"] = alive_mob_count(w);
  d["kills"] = w.kill_count;
  d["hits_taken"] = s.hits_taken;
  d["players"] = present_player_count(w);
  d["hp"] = s.hp;
  d["max_hp"] = s.max_hp;
  d["downed"] = s.downed;
  d["wipes"] = w.wipes;
  d["xp"] = s.xp;
  d["level"] = level;
  d["level_frac"] = level >= kMaxLevel ? 1.0f : float(into) / float(cost);
  d["attr_free"] = 0;
  d["gold"] = s.gold;
  d["revive_here_cost"] = level_span_cut(s.xp);
  d["revive_entrance_cost"] = entrance_cost;
  d["ally_revive_used"] = s.ally_revive_used;
  d["out"] = s.out;
  d["safe"] = w.tick < w.revive_guard[slot];
  d["can_revive_here"] = can_pay_span_cut(s.xp);
  d["can_revive_entrance"] = int64_t(s.gold) >= entrance_cost;
  d["iframes"] = w.tick < s.guard_until || s.untouchable != 0;
  d["dodging"] = s.dodge_ticks != 0;
  d["dodge_charges"] = s.dodge_charges;
  d["dodge_max"] = 2;
  const float refill =
      s.dodge_charges >= 2 ? 1.0f : 1.0f - float(s.dodge_refill) / float(std::max<int32_t>(stats.dodge_refill, 1));
  d["dodge_refill"] = refill;
  d["dodge_ready"] = s.dodge_charges >= 1 ? 1.0f : refill;
  d["weapon"] = stats.weapon_kind;
  // The product is taken in 64 bits: a large armour total must not wrap.
  const int64_t armor = stats.armor;
  d["armor_pct"] = armor < 1 ? 0 : std::min<int64_t>(70, armor * 100 / (armor + 2 * int64_t(w.floor) + 8));
  d["attack_every"] = stats.attack_interval;
  d["attack_ready"] = attack.attack_cooldown == 0;
  d["atk_seq"] = attack.atk_seq;
  d["atk_step"] = attack.atk_step;
  d["combo"] = attack.combo;
  const int32_t full = std::max<int32_t>(weapon_def(stats.weapon_kind).charge_ticks, 1);
  d["charge"] = std::min(float(attack.charge) / float(full), 1.0f);
  d["multishot"] = stats.multishot;
}

// Seconds since the node started, at least a millisecond; 1 without a start time.
double seconds_running(const Horde& h) {
  if (!h.started_at) return 1.0;
  const double s = std::chrono::duration<double>(SteadyClock::now() - *h.started_at).count();
  return std::max(s, 0.001);
}

double kbps(uint64_t bytes, uint64_t packets, double seconds) {
  return (double(bytes) + kHeaderBytes * double(packets)) * 8.0 / 1000.0 / seconds;
}

void network_keys(zx::Dictionary& d, const Horde& h) {
  if (const NetClient* c = h.client()) {
    const double s = seconds_running(h);
    d["net"] = true;
    d["phase"] = phase_text(c->phase);
    d["slot"] = c->slot;
    d["down_kbps"] = kbps(c->traffic.bytes_in, c->traffic.packets_in, s);
    d["up_kbps"] = kbps(c->traffic.bytes_out, c->traffic.packets_out, s);
    d["desyncs"] = c->desyncs;
    d["hash_checks"] = c->hash_checks;
    d["backlog"] = c->backlog();
    return;
  }
  d["net"] = false;
  if (const HostGame* g = h.host(); g && g->server) {
    d["hosting"] = true;
    d["phase"] = "hosting";
    d["players"] = present_player_count(g->server->world());  // already in its place among the world keys
    d["reconnects"] = g->server->reconnects();
  }
}

zx::Dictionary stats(const Horde& h) {
  zx::Dictionary d;
  const GameView v = game_view(h);
  if (v.world) world_keys(d, *v.world, v.slot, h.client());
  d["step_us"] = h.step_us;
  d["avg_step_us"] = h.avg_step_us;
  network_keys(d, h);
  return d;
}

// The replayed digest of a solo game: its world rebuilt from the replay base (or made new without one)
// and stepped through the input log. None when the base does not load.
std::optional<uint64_t> solo_replay_digest(const Horde& h, const SoloGame& solo) {
  std::optional<World> replay;
  if (h.replay_base)
    replay = load_snapshot(solo.world->config, *h.replay_base);
  else
    replay = create(solo.world->config);
  if (!replay) return std::nullopt;
  for (const TickInput& in : solo.log) step(*replay, in);
  return state_digest(*replay);
}

int64_t whole_ms_since(SteadyClock::time_point t0) {
  const auto now = SteadyClock::now();
  if (now < t0) return 0;
  return std::chrono::duration_cast<std::chrono::milliseconds>(now - t0).count();
}

}  // namespace

zx::Dictionary verify_replay(const Horde& h) {
  zx::Dictionary d;
  if (const NetClient* c = h.client()) {
    d["match"] = c->desyncs == 0 && c->hash_checks > 0;
    d["ticks"] = c->ticks_stepped;
    d["hash_checks"] = c->hash_checks;
    return d;
  }
  const auto t0 = SteadyClock::now();
  uint64_t live = 0, replayed = 0, ticks = 0;
  bool match = false;
  if (const HostGame* g = h.host(); g && g->server) {
    std::tie(live, replayed) = g->server->replay_check();
    match = live == replayed;
    ticks = g->server->replay_log().size();
  } else if (const SoloGame* s = h.solo(); s && s->world) {
    const std::optional<uint64_t> digest = solo_replay_digest(h, *s);
    live = state_digest(*s->world);
    replayed = digest.value_or(0);
    // A base that does not load never matches, whatever the live digest is.
    match = digest && *digest == live;
    ticks = s->log.size();
  } else {
    return d;
  }
  d["live_hash"] = hex16(live);
  d["replay_hash"] = hex16(replayed);
  d["match"] = match;
  d["ticks"] = ticks;
  d["replay_ms"] = whole_ms_since(t0);
  return d;
}

void register_stats_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("stats"), &stats);
  zx::ClassDB::bind_method(zx::D_METHOD("verify_replay"), &verify_replay);
}

}  // namespace zun
