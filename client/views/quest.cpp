// Fame and the quest board: the rank, the offers, the log and giving a quest up.
#include "client/views/frame.hpp"
#include "client/views/registrars.hpp"

namespace zun {
namespace {

zx::Dictionary fame_info(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

bool quest_near(const Horde&) {
  // Seam: empty until this view is built.
  return false;
}

int64_t quest_key(const Horde&) {
  // Seam: empty until this view is built.
  return -1;
}

zx::Array quest_offers(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

zx::Array quest_log(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

void quest_abandon(Horde&, int64_t) {
  // Seam: empty until this view is built.
}

bool debug_quests(Horde&, zx::String) {
  // Seam: empty until this view is built.
  return false;
}

}  // namespace

void register_quest_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("fame_info"), &fame_info);
  zx::ClassDB::bind_method(zx::D_METHOD("quest_near"), &quest_near);
  zx::ClassDB::bind_method(zx::D_METHOD("quest_key"), &quest_key);
  zx::ClassDB::bind_method(zx::D_METHOD("quest_offers"), &quest_offers);
  zx::ClassDB::bind_method(zx::D_METHOD("quest_log"), &quest_log);
  zx::ClassDB::bind_method(zx::D_METHOD("quest_abandon", "idx"), &quest_abandon);
  zx::ClassDB::bind_method(zx::D_METHOD("debug_quests", "action"), &debug_quests);
}

}  // namespace zun
