// The node's life: game start in `_ready`, the physics tick driver, the drawn frame and the multimesh fit.
#include <algorithm>
#include <chrono>
#include <string>

#include "client/commands.hpp"
#include "client/events.hpp"
#include "client/mob_looks.hpp"
#include "client/net_token.hpp"
#include "client/views/debug_build.hpp"
#include "client/views/frame.hpp"
#include "client/views/pressure.hpp"
#include "net/lan.hpp"
#include "sim/codec/snapshot.hpp"
#include "sim/core/check.hpp"
#include "sim/gear/gear.hpp"
#include "sim/tick/tick.hpp"

namespace zun {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Only a solo game honours the arena setting, which forces depth 0 and the open field; a hosted
// game ignores it. Clamping comes before the narrowing casts: a boon level of 300 becomes 5, where
// a bare cast would wrap it to 44.
SimConfig game_config(const Horde& h, bool solo, uint64_t mobs) {
  SimConfig c;
  c.obstacles = 40;
  c.mob_count = mobs;
  c.seed = uint64_t(h.seed);
  c.width_px = 2048;
  c.height_px = 2048;
  c.start_depth = (solo && h.arena) ? 0 : uint32_t(std::max(h.start_depth, 0));
  c.debug_boons = uint8_t(std::clamp(h.debug_boon_level, 0, 5));
  c.debug_loot = uint8_t(std::clamp(h.debug_loot, 0, 60));
  c.open_field = (solo && h.arena) ? 1 : 0;
  return c;
}

// The solo driver: the tick input with any handed-in character, the step, the replay bookkeeping and the
// debug settings.
void solo_tick(Horde& h, SoloGame& s, const PlayerInput& input) {
  World& w = *s.world;
  TickInput t = TickInput::solo(input);
  bool handed_in = false;
  // The character is used only while slot 0 is still empty. The reset below runs in both cases, so
  // one that arrives too late is dropped, not kept for a later tick.
  if (h.pending_character && !w.players[0].present) {
    set_pending_character(w, 0, std::move(*h.pending_character));
    t.saved_characters = 1;
    handed_in = true;
  }
  h.pending_character.reset();
  step(w, t);
  s.log.push_back(t);
  if (handed_in) debug_rebase(h);
  // Works only while there is no replay base, the state begin_game leaves behind.
  if (h.debug_weapon > 0 && !h.replay_base) {
    equip_weapon_class(w, 0, uint8_t(std::min(h.debug_weapon, 5)));
    debug_rebase(h);
  }
  // Both results are taken before the test, because joining the calls with || would skip the build
  // settings on a tick where the gear changed.
  const bool gear_changed = !h.debug_gear.is_empty() && apply_debug_gear(h, w);
  const bool build_changed = apply_debug_build(h, w);
  if (gear_changed || build_changed) debug_rebase(h);
}

uint64_t elapsed_us(SteadyClock::time_point from, SteadyClock::time_point to) {
  // The difference is cast to unsigned, so a negative one would turn into a huge duration.
  if (to < from) return 0;
  return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(to - from).count());
}

// A new game replaces the old one whole: its replay base and the watched values go with it (queued events
// stay for the scripts).
void begin_game(Horde& h, HordeGame next) {
  h.replay_base.reset();
  h.watch.reset();
  h.game = std::move(next);
}

// The monster count of a new world, with a warning when the setting asks for more than a client accepts.
uint64_t start_mob_count(const Horde& h) {
  const MobCountSetting m = bounded_mob_count(h.mob_count);
  if (m.clamped)
    zx::print_warning("mob_count " + std::to_string(h.mob_count) +
                    " is more than a joining client accepts; using " + std::to_string(m.count));
  return m.count;
}

}  // namespace

// A negative setting becomes 0 without the flag, and exactly kMaxWelcomeMobs passes unflagged;
// only a larger number is cut and reported.
MobCountSetting bounded_mob_count(int32_t mob_count) {
  const uint64_t asked = uint64_t(std::max(mob_count, 0));
  return {std::min(asked, kMaxWelcomeMobs), asked > kMaxWelcomeMobs};
}

// Prepares the multimesh, then starts one kind of game: hosting wins over connecting, and solo is
// the default. A failed bind or connect prints its error and returns with `game` untouched; it
// does not fall back to solo.
void Horde::ready() {
  zx::Ref<zx::PlaneMesh> plane;
  plane.instantiate();
  if (plane.is_valid()) {
    plane->set_size(zx::Vector2(mob_size_px, -mob_size_px));
    // A plane mesh lies in the X-Z plane unless told otherwise: edge-on, so invisible, in a 2D view.
    plane->set_orientation(zx::PlaneMesh::FACE_Z);
  }
  zx::Ref<zx::MultiMesh> mesh;
  mesh.instantiate();
  if (mesh.is_valid()) {
    // Transform, colour and custom data together make up the 16 floats per instance that
    // resize_mob_instances allocates, so these settings and that number must change together.
    mesh->set_transform_format(zx::MultiMesh::TRANSFORM_2D);
    mesh->set_use_colors(true);
    mesh->set_use_custom_data(true);
    mesh->set_mesh(plane);
  }
  set_multimesh(mesh);
  // The new multimesh holds no instances yet; a world without monsters is then drawn with an empty buffer,
  // not with the old world's.
  instance_count = 0;
  instance_buffer.resize(0);
  started_at = SteadyClock::now();

  if (host_port >= 1) {
    std::string error;
    std::optional<NetServer> server = NetServer::bind(
        "0.0.0.0:" + std::to_string(host_port), game_config(*this, false, start_mob_count(*this)), &error);
    if (!server) {
      zx::print_error("host on udp " + std::to_string(host_port) + ": " + error);
      return;
    }
    auto owned = std::make_unique<NetServer>(std::move(*server));
    const uint64_t slot = owned->reserve_local_slot();
    owned->enable_lan(host_display_name());
    const uint64_t mobs = owned->world().mobs.x.size();
    // The game must be in place before the resize, which takes the drawing bounds from the current
    // world. The monster count is read earlier because `owned` is moved away here.
    begin_game(*this, HostGame{std::move(owned), slot});
    resize_mob_instances(mobs);
    return;
  }
  if (!connect_to.is_empty()) {
    // The nonce is drawn anew for each connection attempt, while the token is the saved one.
    const uint32_t nonce = time_pid_seed();
    const uint64_t token = read_or_make_net_token();
    std::string error;
    std::optional<NetClient> session = NetClient::connect(connect_to.utf8(), nonce, token, &error);
    if (!session) {
      zx::print_error("connect " + connect_to.utf8() + ": " + error);
      return;
    }
    // No instances are sized here; physics_process does that from the session's world after each
    // tick.
    begin_game(*this, ClientGame{std::make_unique<NetClient>(std::move(*session))});
    return;
  }
  const uint64_t mobs = start_mob_count(*this);
  auto world = std::make_unique<World>(create(game_config(*this, true, mobs)));
  begin_game(*this, SoloGame{{}, std::move(world)});
  resize_mob_instances(mobs);
}

// Called every tick, so an unchanged count returns at once. The bounds are therefore refreshed
// only when the count changes.
void Horde::resize_mob_instances(uint64_t count) {
  if (count == instance_count) return;
  // Keeps count * 16 within the signed 64-bit size passed to the buffer.
  check(count <= uint64_t(INT64_MAX) / 16, "instance count too large");
  instance_count = count;
  instance_buffer.resize(int64_t(count * 16));
  // The bounds leave 64 px on each side: a 2048 px world gets 2176, running from -64 to 2112.
  // Without a world the fallback covers 4096 px the same way.
  float width = 4224.0f, height = 4224.0f;
  if (const World* w = current_world()) {
    width = float(w->config.width_px) + 128.0f;
    height = float(w->config.height_px) + 128.0f;
  }
  zx::Ref<zx::MultiMesh> mesh = get_multimesh();
  if (mesh.is_valid()) {
    mesh->set_instance_count(int64_t(count));
    mesh->set_custom_aabb(zx::AABB({-64.0f, -64.0f, -1.0f}, {width, height, 2.0f}));
  }
  queue_redraw();
}

// Builds the packed input for one tick and uses up one step of every running countdown, so it must
// be called exactly once per tick; a second call would shorten queued commands and presses.
uint64_t Horde::input_word() {
  uint16_t buttons = held_input.buttons;
  uint16_t cmd = held_input.command.code;
  // A queued command replaces the held one while repeats last: with 3 repeats it goes out in three
  // successive words, then the held code returns.
  if (command.repeats > 0) {
    cmd = command.code;
    if (command.second_family) buttons = uint16_t(buttons | kSecondFamilyBit);
    --command.repeats;
  }
  for (size_t i = 0; i < press_countdowns.size(); ++i) {
    if (press_countdowns[i] > 0) {
      // The index is the button's bit: a countdown of 2 at index 2 sets value 4 in two successive
      // words.
      buttons = uint16_t(buttons | (1u << i));
      --press_countdowns[i];
    }
  }
  PlayerInput in = held_input;
  in.buttons = buttons;
  in.command.code = cmd;
  return in.pack();
}

void Horde::physics_process(double) {
  // Taken before the check for a game, so countdowns run down even when none is running.
  const uint64_t word = input_word();
  const auto start = SteadyClock::now();
  if (std::holds_alternative<std::monostate>(game)) return;
  // Host and solo play read the input back from the packed word, so they get just what the word
  // can carry, as a client session does.
  const PlayerInput input = PlayerInput::unpack(word);
  if (auto* c = std::get_if<ClientGame>(&game)) {
    c->session->tick(word, start);
  } else if (auto* hg = std::get_if<HostGame>(&game)) {
    if (hg->server->local_slot()) hg->server->set_local_input(input);
    hg->server->tick(start);
  } else if (auto* s = std::get_if<SoloGame>(&game)) {
    solo_tick(*this, *s, input);
  }
  step_us = elapsed_us(start, SteadyClock::now());
  // Moving average with a 5% weight for the new step: 1000 followed by a step of 2000 gives 1050.
  // An average of 0 takes the sample whole, so the first step does not have to climb from zero.
  avg_step_us = avg_step_us == 0.0 ? double(step_us) : avg_step_us * 0.95 + double(step_us) * 0.05;

  const World* w = current_world();
  last_pressure = w ? measure_pressure(*w, checked_local_slot()) : Pressure{};
  // Follows the tick, which may have changed the world or its monster count; process draws only
  // when the two counts agree.
  resize_mob_instances(w ? uint64_t(w->mobs.x.size()) : 0);
  if (!w || w->config.open_field) return;
  watch_ui_events(*this, *w);
}

void Horde::process(double delta) {
  const float alpha = zx::to_f32(zx::Engine::get_singleton()->get_physics_interpolation_fraction());
  const World* w = current_world();
  if (!w) return;
  // The buffer is sized for instance_count, so a world with another count is not drawn until the
  // next physics tick resizes it; the last buffer stays on screen.
  if (uint64_t(w->mobs.x.size()) != instance_count) return;
  fill_mob_looks(look_state, *w, alpha, zx::to_f32(delta), mob_size_px, debug_look_kinds, instance_buffer);
  zx::Ref<zx::MultiMesh> mesh = get_multimesh();
  if (mesh.is_valid()) mesh->set_buffer(instance_buffer);
}

}  // namespace zun
