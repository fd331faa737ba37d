// Saved characters in and out of the game: handing one in, whether it has joined, taking it out, and
// describing a saved one without any game.
#include <array>
#include <string_view>
#include <vector>

#include "client/character.hpp"
#include "client/net_token.hpp"
#include "client/views/frame.hpp"
#include "client/views/registrars.hpp"
#include "sim/character/blob.hpp"
#include "sim/character/rebirth.hpp"
#include "sim/character/saved.hpp"
#include "sim/codec/digest.hpp"
#include "sim/stats/levels.hpp"

namespace zun {
namespace {

std::vector<uint8_t> to_bytes(const zx::PackedByteArray& bytes) {
  const std::span<const uint8_t> b = blob_bytes(bytes);
  return {b.begin(), b.end()};
}

// The token a character's id gives, always derived from the token in the net_token file so that the
// same id gives the same token however often it is handed in.
uint64_t token_for_id(const zx::String& id) {
  const std::string text = id.utf8();
  const uint64_t h = word_hash64({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  return (h * 0x9E3779B97F4A7C15ull ^ read_or_make_net_token()) | 1;
}

void bring_character(Horde& h, zx::PackedByteArray bytes, zx::String id) {
  if (h.solo()) {
    if (bytes.is_empty())
      h.pending_character.reset();
    else
      h.pending_character = to_bytes(bytes);
  } else if (NetClient* c = h.client()) {
    if (c->net_token != 0 && c->phase == ClientPhase::Connecting) c->net_token = token_for_id(id);
    c->set_upload_character(to_bytes(bytes));
  } else if (HostGame* g = h.host()) {
    g->server->set_local_character(to_bytes(bytes));
  }
}

// The world holding the local character, or null while it is not (yet) in the game: no world, a solo
// hand-in still pending, a client upload not yet accepted, or the slot empty.
const World* joined_world(const Horde& h, size_t& slot) {
  const GameView v = game_view(h);
  slot = v.slot;
  if (!v.world) return nullptr;
  if (h.solo() && h.pending_character) return nullptr;
  if (const NetClient* c = h.client(); c && !c->upload_done) return nullptr;
  return v.world->players[v.slot].present ? v.world : nullptr;
}

bool character_ready(const Horde& h) {
  size_t slot = 0;
  return joined_world(h, slot) != nullptr;
}

zx::PackedByteArray export_character(const Horde& h) {
  size_t slot = 0;
  const World* w = joined_world(h, slot);
  if (!w) return {};
  return packed_blob(character_blob(*w, uint8_t(slot)));
}

// By stage (3 and above share the last row) and line 1, 2, 3, any other.
constexpr std::array<std::array<std::string_view, 4>, 4> kPetNames = {{
    {"Gate Egg", "Gate Egg", "Gate Egg", "Gate Egg"},
    {"Flitling", "Flitling", "Flitling", "Flitling"},
    {"Embercub", "Skyquill", "Glimmote", "Grumplet"},
    {"Cindermaw", "Galewing", "Starweaver", "Sulkhorn"},
}};

zx::Dictionary character_summary(zx::PackedByteArray bytes) {
  zx::Dictionary d;
  std::optional<SavedCharacter> decoded = SavedCharacter::decode(blob_bytes(bytes));
  if (!decoded) {
    d["valid"] = false;
    return d;
  }
  SavedCharacter& c = *decoded;
  const uint8_t repairs = c.repair();
  const uint32_t level = level_of(c.xp);
  const uint32_t cost = level < kMaxLevel ? level * (10 * level + 30) : 1;
  const uint8_t stage = c.pet && c.pet->exists ? c.pet->stage : 0;
  const uint8_t line = c.pet && c.pet->exists ? c.pet->line : 0;
  const size_t name_col = line >= 1 && line <= 3 ? size_t(line - 1) : 3;
  d["valid"] = true;
  d["flags"] = int64_t(uint8_t(repairs | c.status));
  d["version"] = int64_t(c.version);
  d["level"] = int64_t(level);
  d["xp"] = int64_t(c.xp);
  d["progress"] = double(c.xp - xp_threshold(level)) / double(cost);
  d["gold"] = int64_t(c.gold);
  d["kills"] = int64_t(c.kills);
  d["deepest"] = int64_t(c.deepest);
  d["floors"] = int64_t(c.class_build ? c.class_build->floors : 0);
  d["items"] = int64_t(c.item_count());
  d["glyphs"] = int64_t(c.glyph_board ? c.glyph_board->bag.size() + c.glyph_board->placed.size() : 0);
  d["pet_stage"] = int64_t(stage);
  d["pet"] = zx::String(kPetNames[stage < 3 ? stage : 3][name_col]);
  d["lost"] = int64_t(c.lost);
  d["gen"] = int64_t(c.heir.generation);
  d["can_retire"] = !retire_refusal(c).has_value();
  return d;
}

}  // namespace

void register_character_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("bring_character", "bytes", "id"), &bring_character);
  zx::ClassDB::bind_method(zx::D_METHOD("character_ready"), &character_ready);
  zx::ClassDB::bind_method(zx::D_METHOD("export_character"), &export_character);
  zx::ClassDB::bind_static_method("Horde", zx::D_METHOD("character_summary", "bytes"), &character_summary);
}

}  // namespace zun
