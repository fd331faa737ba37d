#pragma once
// The game node: one game (solo, hosting or joined), the local player's input and command slot, the UI
// event queue and the monster instances of its multimesh.
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "binding/classdb.hpp"
#include "binding/object.hpp"
#include "binding/variant.hpp"
#include "net/client.hpp"
#include "net/server.hpp"
#include "sim/core/input.hpp"
#include "sim/world/world.hpp"

namespace zun {

// The game a node runs. The large records live on the heap behind the variant.
struct SoloGame {
  std::vector<TickInput> log;  // inputs stepped since the replay base was taken
  std::unique_ptr<World> world;
};
struct ClientGame {
  std::unique_ptr<NetClient> session;
};
struct HostGame {
  std::unique_ptr<NetServer> server;
  uint64_t own_slot = 0;
};
using HordeGame = std::variant<std::monostate, SoloGame, ClientGame, HostGame>;

// The one pending one-shot command, sent on the next four physics ticks.
struct CommandSlot {
  uint16_t code = 0;
  uint8_t second_family = 0;
  uint8_t repeats = 0;
  uint8_t last_seq = 0;  // 0: not yet seeded from the clock
};

struct UiEvent {
  zx::String kind;
  int64_t slot = -1;
  int64_t value = 0;
};

// How the awake monsters press on the local player.
struct Pressure {
  float dir_x = 0, dir_y = 0;
  int64_t count = 0;
  int64_t touching = 0;
  float strength = 0;
};

// Per-slot walk phase and facing kept between drawn frames.
struct MobLookState {
  std::vector<float> phase;
  std::vector<float> facing;
};

// What the debug gear setting last came to, so an unchanged text on unchanged equipment costs nothing: per
// entry the named base and the item its seed search found (searched once per text), and slot 0's equipment
// as the last pass left it.
struct DebugGearEntry {
  uint8_t base = 0;
  uint8_t rarity = 0;
  bool searched = false;
  std::optional<Item> item;  // none when no seed yields the base
};
struct DebugGearMemo {
  std::string text;
  std::vector<DebugGearEntry> entries;
  std::optional<Equipment> after;
  uint32_t searches = 0;  // seed searches run for this text
};

// The world values the UI events compare tick by tick (filled by the event derivation).
struct UiWatch;

// The boon view's cache: a re-entry guard, the key of the last rebuild (none before the first), each owned
// boon with its entry of the last result, and that result. `ready_key` holds the key String the cache-hit
// path writes with, so that path makes no new engine value.
struct BoonViewCache {
  bool busy = false;
  std::optional<std::array<int64_t, 27>> key;
  std::vector<std::pair<uint8_t, zx::Dictionary>> owned;
  std::optional<zx::Dictionary> last;
  zx::Variant ready_key;
};

class Horde : public zx::MultiMeshInstance2D {
 public:
  static const char* get_class_static() { return "Horde"; }
  static const char* parent_class_static() { return "MultiMeshInstance2D"; }
  static constexpr bool is_refcounted_static() { return false; }

  Horde();
  ~Horde();
  Horde(const Horde&) = delete;
  Horde& operator=(const Horde&) = delete;

  // Engine virtuals.
  void ready();
  void process(double delta);
  void physics_process(double delta);

  // Fits the instance buffer and the multimesh to `count` monster instances.
  void resize_mob_instances(uint64_t count);
  // The input word of this physics frame: held input, command repeats and press countdowns (which run down).
  uint64_t input_word();

  // The world the node's game has now (none without a game, and for a client before its first snapshot)
  // and the local player's slot.
  const World* current_world() const;
  World* current_world_mut();
  uint64_t local_slot() const;
  // The local slot checked against the six player slots (fatal when out of range).
  size_t checked_local_slot() const;
  bool is_solo() const { return std::holds_alternative<SoloGame>(game); }
  SoloGame* solo() { return std::get_if<SoloGame>(&game); }
  const SoloGame* solo() const { return std::get_if<SoloGame>(&game); }
  NetClient* client();
  const NetClient* client() const;
  HostGame* host() { return std::get_if<HostGame>(&game); }
  const HostGame* host() const { return std::get_if<HostGame>(&game); }

  // Properties.
  int64_t seed = 1;
  int32_t mob_count = 3000;
  float mob_size_px = 12.0f;
  int32_t host_port = 0;
  zx::String connect_to;
  int32_t start_depth = 0;
  int32_t debug_boon_level = 0;
  int32_t debug_loot = 0;
  bool arena = false;
  int32_t debug_weapon = 0;
  int32_t debug_class = 0;
  zx::String debug_bar;
  int32_t debug_points = 0;
  zx::String debug_gear;
  bool debug_look_kinds = false;

  // State.
  HordeGame game;
  std::optional<std::chrono::steady_clock::time_point> started_at;
  std::optional<std::vector<uint8_t>> replay_base;
  std::optional<std::vector<uint8_t>> pending_character;
  PlayerInput held_input{};
  std::array<uint8_t, 16> press_countdowns{};
  CommandSlot command{};
  std::vector<UiEvent> events;
  std::unique_ptr<UiWatch> watch;
  zx::PackedFloat32Array instance_buffer;
  uint64_t instance_count = 0;
  MobLookState look_state;
  Pressure last_pressure{};
  uint64_t step_us = 0;
  double avg_step_us = 0.0;
  // The one node state a query writes: `boon_info` keeps its last result here.
  mutable BoonViewCache boon_view_cache;
  DebugGearMemo debug_gear_memo;
};

// The monster count of a new world from the `mob_count` setting: negative taken as 0, and no more than the
// largest world a client accepts (`clamped` then).
struct MobCountSetting {
  uint64_t count = 0;
  bool clamped = false;
};
MobCountSetting bounded_mob_count(int32_t mob_count);

// Registration of the node's own blocks (properties, constants, input and events).
void register_horde_properties();
void register_horde_constants();
void register_input_methods();
void register_event_methods();
zx::VirtualCall horde_virtual_lookup(void* class_userdata, const char* name, uint32_t hash);

}  // namespace zun
