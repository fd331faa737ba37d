// Byte forms of the world section (countdown, objective, secret stages) and of the party counters.
#include "sim/codec/sections.hpp"

namespace zun::codec {

// Deadline and wave are written only in the cursed phase. In any other phase the countdown is one
// byte, and values left in those two fields do not survive a load.
void encode_countdown(ByteWriter& w, const Countdown& c) {
  w.u8(c.phase);
  if (c.phase == kCountdownCursed) {
    w.u32(c.deadline);
    w.u16(c.wave);
  }
}

std::optional<Countdown> decode_countdown(ByteReader& r) {
  Countdown c;
  auto phase = r.read_u8();
  if (!phase || *phase > kCountdownSpent) return std::nullopt;
  c.phase = *phase;
  // Has to be the encoder's condition, or the reader would be six bytes out of step with what
  // follows.
  if (c.phase == kCountdownCursed) {
    auto deadline = r.read_u32();
    auto wave = r.read_u16();
    if (!deadline || !wave) return std::nullopt;
    c.deadline = *deadline;
    c.wave = *wave;
  }
  return c;
}

// Done is bit 0 and target slain bit 1. A slot's position follows its state byte only while the
// key is lying.
void encode_objective(ByteWriter& w, const ObjectiveState& o) {
  w.u8(static_cast<uint8_t>((o.done ? 1 : 0) | (o.target_slain ? 2 : 0)));
  w.u64(o.kills_at_start);
  for (const ObjectiveSlot& s : o.slots) {
    w.u8(s.state);
    if (s.state == kKeyLying) {
      w.i32(s.x);
      w.i32(s.y);
    }
  }
}

std::optional<ObjectiveState> decode_objective(ByteReader& r) {
  ObjectiveState o;
  auto flags = r.read_u8();
  auto kills = r.read_u64();
  if (!flags || !kills) return std::nullopt;
  o.done = (*flags & 1) != 0;
  o.target_slain = (*flags & 2) != 0;
  o.kills_at_start = *kills;
  for (ObjectiveSlot& s : o.slots) {
    auto state = r.read_u8();
    if (!state) return std::nullopt;
    s.state = *state;
    if (s.state == kKeyLying) {
      auto x = r.read_i32();
      auto y = r.read_i32();
      if (!x || !y) return std::nullopt;
      s.x = *x;
      s.y = *y;
    }
  }
  return o;
}

// A mask of the nonzero stages, then those stages in index order. For {0, 2, 0, 3} the mask is 2 +
// 8 = 10 and the bytes 2 and 3 follow.
void encode_secret_stages(ByteWriter& w, const std::array<uint8_t, 4>& s) {
  uint8_t mask = 0;
  for (uint32_t k = 0; k < 4; ++k)
    if (s[k] != 0) mask = static_cast<uint8_t>(mask | (1u << k));
  w.u8(mask);
  for (uint8_t stage : s)
    if (stage != 0) w.u8(stage);
}

std::optional<std::array<uint8_t, 4>> decode_secret_stages(ByteReader& r) {
  std::array<uint8_t, 4> s{};
  auto mask = r.read_u8();
  if (!mask || *mask > 15) return std::nullopt;
  for (uint32_t k = 0; k < 4; ++k) {
    if ((*mask >> k & 1) == 0) continue;
    auto stage = r.read_u8();
    // Zero is refused because a clear mask bit already says it, which leaves a single encoding for
    // each set of stages.
    if (!stage || *stage == 0 || *stage > 3) return std::nullopt;
    s[k] = *stage;
  }
  return s;
}

// Gathers the party counters from the world; install_party is the inverse. `spawn_guard` holds the
// world's `revive_guard`. A new counter needs a line in both, and in the encode and decode pair,
// or it is lost on load.
PartyState party_of(const World& w) {
  PartyState p;
  p.held_buttons = w.held_buttons;
  p.spawn_guard = w.revive_guard;
  p.deepest = w.deepest;
  p.wipe_deadline = w.wipe_deadline;
  p.seal_ticks = w.seal_ticks;
  p.pad_ticks = w.pad_ticks;
  p.pad_index = w.pad_index;
  return p;
}

void install_party(World& w, const PartyState& p) {
  w.held_buttons = p.held_buttons;
  w.revive_guard = p.spawn_guard;
  w.deepest = p.deepest;
  w.wipe_deadline = p.wipe_deadline;
  w.seal_ticks = p.seal_ticks;
  w.pad_ticks = p.pad_ticks;
  w.pad_index = p.pad_index;
}

// Player by player, 10 bytes each, then 13 bytes of shared counters.
void encode_party(ByteWriter& w, const PartyState& p) {
  for (size_t i = 0; i < kPlayers; ++i) {
    w.u16(p.held_buttons[i]);
    w.u32(p.spawn_guard[i]);
    w.u32(p.deepest[i]);
  }
  w.u32(p.wipe_deadline);
  w.u32(p.seal_ticks);
  w.u32(p.pad_ticks);
  w.u8(p.pad_index);
}

// Touches no world: the caller passes the result to install_party once the decode has succeeded.
std::optional<PartyState> decode_party(ByteReader& r) {
  PartyState p;
  for (size_t i = 0; i < kPlayers; ++i) {
    auto held = r.read_u16();
    auto guard = r.read_u32();
    auto deepest = r.read_u32();
    if (!held || !guard || !deepest) return std::nullopt;
    p.held_buttons[i] = *held;
    p.spawn_guard[i] = *guard;
    p.deepest[i] = *deepest;
  }
  auto wipe = r.read_u32();
  auto seal = r.read_u32();
  auto pad = r.read_u32();
  auto index = r.read_u8();
  // The index picks one of the three dive pads.
  if (!wipe || !seal || !pad || !index || *index > 2) return std::nullopt;
  p.wipe_deadline = *wipe;
  p.seal_ticks = *seal;
  p.pad_ticks = *pad;
  p.pad_index = *index;
  return p;
}

}  // namespace zun::codec
