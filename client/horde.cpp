/*
 * Gives one way to reach the world and the local player whichever kind of game the node runs, and
 * registers the node's properties, constants and virtual overrides with the engine. The accessors
 * test which alternative the game variant holds and fall back to null, or to slot 0, when there is
 * nothing to return. The registration functions use the field and constant identifiers themselves
 * as script names, so renaming one in C++ also changes what scripts see.
 */
#include "client/horde.hpp"

#include "client/events.hpp"
#include "sim/bosses/boss.hpp"
#include "sim/combat/projectiles.hpp"
#include "sim/combat/weapons.hpp"
#include "sim/core/check.hpp"
#include "sim/mobs/mob_table.hpp"
#include "sim/world/fx.hpp"

namespace zun {

// Constructor and destructor are defined here because the header only forward-declares UiWatch.
// Destroying the unique_ptr that holds it needs the complete type, which events.hpp supplies.
Horde::Horde() = default;
Horde::~Horde() = default;

// Null has two meanings here: the node has not joined a game, or it has a ClientGame whose session
// is empty.
NetClient* Horde::client() {
  auto* c = std::get_if<ClientGame>(&game);
  return c ? c->session.get() : nullptr;
}
const NetClient* Horde::client() const {
  auto* c = std::get_if<ClientGame>(&game);
  return c ? c->session.get() : nullptr;
}

// The cast is sound because the mutable version only looks things up and changes nothing in the
// node; the result becomes const again on return.
const World* Horde::current_world() const { return const_cast<Horde*>(this)->current_world_mut(); }

World* Horde::current_world_mut() {
  if (auto* s = std::get_if<SoloGame>(&game)) return s->world.get();
  // A client can lack a session, or have a session that holds no world yet; both give null. The
  // world belongs to the game, so the pointer must not be kept after the game is replaced.
  if (auto* c = std::get_if<ClientGame>(&game)) return c->session && c->session->world ? &*c->session->world : nullptr;
  if (auto* h = std::get_if<HostGame>(&game)) return h->server ? &h->server->world_mut() : nullptr;
  return nullptr;
}

// Solo play, no game and a client without a session all give slot 0. Callers that need to tell
// these apart must look at the game itself.
uint64_t Horde::local_slot() const {
  if (const NetClient* c = client()) return c->slot;
  if (const HostGame* h = host()) return h->own_slot;
  return 0;
}

// Use this one before indexing per-player arrays. The check runs on the full 64-bit value, before
// the conversion to size_t could shorten it.
size_t Horde::checked_local_slot() const {
  uint64_t s = local_slot();
  check(s < 6, "local slot out of range");
  return size_t(s);
}

// ---- properties ----

namespace {

// Declared but not defined, so a property built from anything other than a Horde data member fails
// to compile.
template <auto Field>
struct Prop;
// Recovers the field's type T from the member pointer, so callers name only the field and getter
// and setter follow from it.
template <class T, T Horde::*Field>
struct Prop<Field> {
  static T get(const Horde& h) { return h.*Field; }
  static void set(Horde& h, T v) { h.*Field = std::move(v); }
};

template <auto Field>
void property(const char* name, const char* getter, const char* setter) {
  using P = Prop<Field>;
  // Both accessors are bound before add_property below, which refers to them by name.
  zx::ClassDB::bind_method(zx::D_METHOD(getter), &P::get);
  zx::MethodBind* s = zx::ClassDB::bind_method(zx::D_METHOD(setter, name), &P::set);
  (void)s;
  using T = decltype(P::get(std::declval<const Horde&>()));
  // The engine's type tag comes from the getter's return type, so changing a field's C++ type
  // changes the registered type with it.
  zx::ClassDB::add_property("Horde", zx::CastOf<T>::type, name, setter, getter);
}

// For example, ZUN_PROPERTY(seed) registers "seed" with the methods "get_seed" and "set_seed".
#define ZUN_PROPERTY(name) property<&Horde::name>(#name, "get_" #name, "set_" #name)

}  // namespace

void register_horde_properties() {
  ZUN_PROPERTY(mob_count);
  ZUN_PROPERTY(seed);
  ZUN_PROPERTY(mob_size_px);
  ZUN_PROPERTY(debug_look_kinds);
  ZUN_PROPERTY(connect_to);
  ZUN_PROPERTY(host_port);
  ZUN_PROPERTY(arena);
  ZUN_PROPERTY(start_depth);
  ZUN_PROPERTY(debug_boon_level);
  ZUN_PROPERTY(debug_loot);
  ZUN_PROPERTY(debug_weapon);
  ZUN_PROPERTY(debug_class);
  ZUN_PROPERTY(debug_bar);
  ZUN_PROPERTY(debug_points);
  ZUN_PROPERTY(debug_gear);
}

#undef ZUN_PROPERTY

// ---- constants ----

void register_horde_constants() {
  auto c = [](const char* name, int64_t value) { zx::ClassDB::bind_integer_constant("Horde", "", name, value); };
// The # operator takes the identifier as written, so a constant's script name and its value come
// from the same token.
#define ZUN_CONST(n) c(#n, n)
  ZUN_CONST(BTN_FIRE);
  ZUN_CONST(BTN_REVIVE_HERE);
  ZUN_CONST(BTN_REVIVE_ENTRANCE);
  ZUN_CONST(BTN_TO_TOWN);
  ZUN_CONST(BTN_PICK_1);
  ZUN_CONST(BTN_PICK_2);
  ZUN_CONST(BTN_PICK_3);
  ZUN_CONST(BTN_DODGE);
  ZUN_CONST(BTN_INTERACT);
  ZUN_CONST(BTN_SKILL_1);
  ZUN_CONST(BTN_SKILL_2);
  ZUN_CONST(BTN_SKILL_3);
  ZUN_CONST(BTN_SKILL_4);
  ZUN_CONST(FX_BURST);
  ZUN_CONST(FX_LIGHTNING);
  ZUN_CONST(FX_STING);
  ZUN_CONST(FX_DEATH);
  ZUN_CONST(FX_SPARK);
  ZUN_CONST(FX_WAKE);
  ZUN_CONST(FX_DODGE);
  ZUN_CONST(FX_WHIFF);
  ZUN_CONST(FX_BEAM);
  ZUN_CONST(FX_WAVE);
  ZUN_CONST(FX_FLAME);
  ZUN_CONST(FX_FROST);
  ZUN_CONST(FX_HEAL);
  ZUN_CONST(FX_LOOT_DROP);
  ZUN_CONST(FX_LOOT_PICKUP);
  ZUN_CONST(FX_FISH_CAST);
  ZUN_CONST(FX_FISH_BITE);
  ZUN_CONST(FX_FISH_CATCH);
  ZUN_CONST(FX_FISH_ESCAPE);
  ZUN_CONST(FX_GAMBLE_BUY);
  ZUN_CONST(FX_GAMBLE_REFUSE);
  ZUN_CONST(WEAPON_FISTS);
  ZUN_CONST(WEAPON_SWORD);
  ZUN_CONST(WEAPON_HAMMER);
  ZUN_CONST(WEAPON_SPEAR);
  ZUN_CONST(WEAPON_DAGGER);
  ZUN_CONST(WEAPON_BOW);
  ZUN_CONST(FX_STRIKE);
  ZUN_CONST(BOLT_FIREBALL);
  ZUN_CONST(BOLT_ARROW);
  ZUN_CONST(FX_SKILL_CONE);
  ZUN_CONST(FX_SKILL_LINE);
  ZUN_CONST(FX_SKILL_BLAST);
  ZUN_CONST(FX_BLINK);
  ZUN_CONST(FX_VANISH);
  ZUN_CONST(FX_AMBUSH);
  ZUN_CONST(FX_ATTUNE);
  ZUN_CONST(FX_SKILL_BOLT);
  ZUN_CONST(FX_FLARE);
  ZUN_CONST(FX_FIRE_HOP);
  ZUN_CONST(FX_ICE_HOP);
  ZUN_CONST(FX_CRAFT);
  ZUN_CONST(FX_SKILL_POINT);
  ZUN_CONST(FX_CHARGE);
  ZUN_CONST(FX_LEARN);
  ZUN_CONST(FX_ZAP);
  ZUN_CONST(FX_FAIRY_HIT);
  ZUN_CONST(FX_LEVEL_UP);
  ZUN_CONST(FX_EVOLVE);
  ZUN_CONST(FX_SPIT);
  ZUN_CONST(FX_CHEST_CURSE);
  ZUN_CONST(FX_CHEST_OPEN);
  ZUN_CONST(FX_MINION_HIT);
  ZUN_CONST(FX_GEM_FOUND);
  ZUN_CONST(FX_REACTION);
  ZUN_CONST(FX_GLYPH_FOUND);
  ZUN_CONST(FX_CAST);
  ZUN_CONST(FX_OBJECTIVE_STEP);
  ZUN_CONST(FX_STAIRS_OPEN);
  ZUN_CONST(FX_PET_HATCH);
  ZUN_CONST(FX_PET_EVOLVE);
  ZUN_CONST(FX_PET_FETCH);
  ZUN_CONST(FX_PET_PET);
  ZUN_CONST(FX_PET_SULK);
  ZUN_CONST(FX_SECRET_HIT);
  ZUN_CONST(FX_SECRET_OPEN);
  ZUN_CONST(FX_FAME_GAIN);
  ZUN_CONST(FX_FAME_RANK);
  ZUN_CONST(FX_QUEST_TAKE);
  ZUN_CONST(FX_QUEST_REFUSE);
  ZUN_CONST(FX_QUEST_STEP);
  ZUN_CONST(FX_QUEST_DONE);
  ZUN_CONST(FX_GLOB_POP);
  ZUN_CONST(FX_BOSS_WAKE);
  ZUN_CONST(FX_BOSS_MOVE);
  ZUN_CONST(FX_BOSS_BLAST);
  ZUN_CONST(FX_BOSS_RISE);
  ZUN_CONST(FX_BOSS_PHASE);
  ZUN_CONST(FX_BOSS_SLAIN);
  ZUN_CONST(FX_RELIC_CULL);
  ZUN_CONST(FX_RELIC_SHOCK);
  ZUN_CONST(ELITE_FAST);
  ZUN_CONST(ELITE_SHIELDED);
  ZUN_CONST(ELITE_ENRAGED);
#undef ZUN_CONST
  c("CHARGE_REACH_PX", 140);  // a charge's 20 px now and 6 x 20 px over the next ticks
}

// ---- virtuals ----

namespace {
// Named arrays rather than literals, because a string literal cannot be a template argument and
// the wrappers below take the name as one.
constexpr char kReady[] = "_ready";
constexpr char kProcess[] = "_process";
constexpr char kPhysicsProcess[] = "_physics_process";
constexpr uint32_t kHashNoArgs = 0xbfdd6d64u;
constexpr uint32_t kHashDelta = 0x1647d661u;
}  // namespace

// Finds the wrapper for an engine virtual. Name and hash must both match, so a method of the same
// name with another signature is not connected to a wrapper expecting different arguments. Null
// means that the node does not override it.
zx::VirtualCall horde_virtual_lookup(void*, const char* name, uint32_t hash) {
  // Must come before the string_view is built, since that reads the characters up to the
  // terminator.
  if (!name) return nullptr;
  std::string_view n(name);
  if (n == kReady && hash == kHashNoArgs) return &zx::virtual_no_args<Horde, &Horde::ready, kReady>;
  if (n == kProcess && hash == kHashDelta) return &zx::virtual_delta<Horde, &Horde::process, kProcess>;
  if (n == kPhysicsProcess && hash == kHashDelta)
    return &zx::virtual_delta<Horde, &Horde::physics_process, kPhysicsProcess>;
  return nullptr;
}

}  // namespace zun
