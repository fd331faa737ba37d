// Fame and the quest board: the rank, the offers, the log and giving a quest up.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "client/commands.hpp"
#include "client/views/frame.hpp"
#include "client/views/registrars.hpp"
#include "sim/fame/fame.hpp"
#include "sim/fame/fame_grant.hpp"
#include "sim/portal/floor_flow.hpp"
#include "sim/quest/quest_board.hpp"

namespace zun {
namespace {

zx::Dictionary fame_info(const Horde& h) {
  const GameView v = game_view(h);
  zx::Dictionary d;
  if (!v.world) return d;
  const uint32_t f = v.world->fame[v.slot];
  const uint8_t r = fame_rank(f);
  const FameSpan span = fame_rank_span(r);
  d["fame"] = f;
  d["rank"] = r;
  d["name"] = kFameRanks[r].name;
  d["lo"] = span.low;
  d["hi"] = span.high ? int64_t{*span.high} : int64_t{-1};
  // The rank check keeps the lookup inside the table: the top rank has no next entry and gives an
  // empty name.
  d["next_name"] = r < kMaxFameRank ? kFameRanks[r + 1].name : std::string_view();
  d["elite_rank"] = wear_rank(kRarityElite);
  d["legendary_rank"] = wear_rank(kRarityLegendary);
  d["max_rank"] = kMaxFameRank;
  return d;
}

bool quest_near(const Horde& h) {
  const GameView v = game_view(h);
  return v.world && at_quest_board(*v.world, uint8_t(v.slot));
}

// A hash over the mapgen count, the board sequence, each logged quest's kind, progress and target,
// the deepest value and the fame. A different key means one of these changed; equal keys do not
// strictly prove that none did.
int64_t quest_key(const Horde& h) {
  const GameView v = game_view(h);
  if (!v.world) return -1;
  const World& w = *v.world;
  uint64_t k = uint64_t{w.mapgen_count} << 16 | w.quest_board_seq[v.slot];
  for (const Quest& q : w.quests[v.slot])
    k = k * 31 + uint64_t{q.kind} * 7919 + uint64_t{q.progress} * 131 + q.target;
  k = k * 31 + w.deepest[v.slot];
  k = k * 31 + w.fame[v.slot];
  // Clearing the top bit keeps the result at 0 or more, so -1 can only mean no world.
  return int64_t(k & ~(uint64_t{1} << 63));
}

// Titles and texts by quest kind; "{mob}", "{need}" and "{minutes}" are filled per quest.
struct QuestWords {
  std::string_view title;
  std::string_view text;
};
// Indexed by quest kind, so the order must follow the kind values, and a new kind needs its entry
// here.
constexpr std::array<QuestWords, 6> kQuestWords = {{
    {"Cull the {mob}", "Slay {need} {mob}"},
    {"Elite hunter", "Slay {need} elites"},
    {"Open the way", "Complete {need} floor objectives"},
    {"Wall tapper", "Break open {need} secret walls"},
    {"Fresh catch", "Land {need} fish"},
    {"Deep run", "Go down {need} floors in one dive within {minutes} min"},
}};

// Copies the text up to each opening brace, puts in the value and goes on behind the closing
// brace. With a target of 20, "Slay {need} elites" becomes "Slay 20 elites". A name other than mob
// and need yields the minutes: a target of 3 gives 450 / 60 = 7, the half minute dropped.
std::string fill_words(std::string_view pattern, const Quest& q) {
  // Kill quests name the ordinary mob kinds 0..9; any argument past them reads as the last.
  constexpr size_t kLastQuestMob = 9;
  const std::string_view mob = MOB_KINDS[std::min<size_t>(q.param, kLastQuestMob)].name;
  std::string out;
  while (!pattern.empty()) {
    const size_t open = pattern.find('{');
    out += pattern.substr(0, open);
    if (open == std::string_view::npos) break;
    const size_t close = pattern.find('}', open);
    const std::string_view name = pattern.substr(open + 1, close - open - 1);
    if (name == "mob") out += mob;
    else if (name == "need") out += std::to_string(q.target);
    else out += std::to_string(uint32_t{q.target} * 150 / 60);
    // Relies on a closing brace for each opening one: with close at npos, close + 1 would wrap to
    // 0, nothing would be removed and the loop would not end.
    pattern.remove_prefix(close + 1);
  }
  return out;
}

zx::Dictionary quest_dict(const Quest& q) {
  const QuestWords& words = at(kQuestWords, q.kind);
  zx::Dictionary d;
  d["kind"] = q.kind;
  d["arg"] = q.param;
  d["title"] = fill_words(words.title, q);
  d["text"] = fill_words(words.text, q);
  d["big"] = q.big != 0;
  d["need"] = q.target;
  d["have"] = q.progress;
  d["done"] = q.finished();
  d["fame"] = q.fame;
  d["gold"] = uint32_t(q.gold);
  // Only dives carry a clock, so these two keys are missing for other kinds; both values are ticks
  // divided by 30.
  if (q.kind == QUEST_DIVE) {
    d["clock"] = float(uint32_t(q.clock)) / 30.0f;
    d["clock_total"] = float(uint32_t{q.target} * uint32_t(kDiveTicksPerFloor)) / 30.0f;
  }
  return d;
}

// An empty offer stays in the array as an empty dictionary, so an index here matches the offer's
// place in the simulation's list.
zx::Array quest_offers(const Horde& h) {
  const GameView v = game_view(h);
  zx::Array out;
  if (!v.world) return out;
  for (const Quest& q : zun::quest_offers(*v.world, uint8_t(v.slot)).offers)
    out.push_back(q.empty_offer() ? zx::Dictionary() : quest_dict(q));
  return out;
}

zx::Array quest_log(const Horde& h) {
  const GameView v = game_view(h);
  zx::Array out;
  if (!v.world) return out;
  for (const Quest& q : v.world->quests[v.slot]) out.push_back(quest_dict(q));
  return out;
}

void quest_abandon(Horde& h, int64_t idx) { queue_quest_abandon(h, idx); }

// The first two offers on the board taken and advanced (the first finished, the second half way), and a
// running deep-run quest unless one of them is one.
void fill_quests(World& w) {
  QuestList list;
  for (const Quest& q : zun::quest_offers(w, 0).offers)
    if (!q.empty_offer() && list.size() < 2) list.push(q);
  if (list.size() == 1) list[0].progress = list[0].target;
  // Halving truncates: a target of 5 gives progress 2, and a target of 1 gives 0.
  if (list.size() == 2) {
    list[0].progress = list[0].target;
    list[1].progress = uint16_t(list[1].target / 2);
  }
  if (std::none_of(list.begin(), list.end(), [](const Quest& q) { return q.kind == QUEST_DIVE; })) {
    Quest dive;
    dive.fame = 40;
    dive.gold = 300;
    // One floor's worth of ticks against a target of 3, so the clock reads a third of clock_total.
    dive.clock = kDiveTicksPerFloor;
    dive.target = 3;
    dive.progress = 1;
    dive.kind = QUEST_DIVE;
    list.push(dive);
  }
  // Replaces player 0's whole log; the list holds at most two offers plus the dive.
  w.quests[0] = list;
}

// A Legendary item at the front of the bag; with the bag full it goes to the stash, and with both full
// nothing changes.
bool grant_legendary(World& w) {
  PlayerLoot& pl = w.loot.of(0);
  const Item it = Item::make(55, 6, kRarityLegendary, 0);
  if (!pl.bag.full()) {
    pl.bag.push_back(it);
    // Rotating by one moves the new last item to the front and keeps the others in order: a, b,
    // new becomes new, a, b.
    std::rotate(pl.bag.begin(), pl.bag.end() - 1, pl.bag.end());
  } else if (!pl.stash.push_back(it)) {
    return false;
  }
  w.loot.bump();
  return true;
}

bool debug_quests(Horde& h, zx::String action) {
  World* w = debug_world(h);
  if (!w) return false;
  // Holds the bytes that the view below points into for the rest of the call.
  const std::string action_text = action.utf8();
  const std::string_view a = action_text;
  constexpr std::string_view kGrant = "grant:", kFame = "fame:";
  if (a == "dive") {
    enter_floor(*w, 2);
  } else if (a == "fill") {
    fill_quests(*w);
  } else if (a == "legendary") {
    // This action can fail on its own, with bag and stash both full, so its result is passed on.
    return grant_legendary(*w);
  } else if (a.starts_with(kGrant)) {
    grant_fame(*w, 0, debug_number(a.substr(kGrant.size())), kFameReasonQuest);
  } else if (a.starts_with(kFame)) {
    // Sets the total outright, while "grant:" goes through grant_fame with the quest reason.
    w->fame[0] = debug_number(a.substr(kFame.size()));
  } else {
    return false;
  }
  return true;
}

}  // namespace

void register_quest_methods() {
  zx::ClassDB::bind_method(zx::D_METHOD("fame_info"), &fame_info);
  zx::ClassDB::bind_method(zx::D_METHOD("quest_near"), &quest_near);
  zx::ClassDB::bind_method(zx::D_METHOD("quest_key"), &quest_key);
  // The simulation's own quest_offers shares the name: pick the view.
  zx::ClassDB::bind_method(zx::D_METHOD("quest_offers"),
                           static_cast<zx::Array (*)(const Horde&)>(&quest_offers));
  zx::ClassDB::bind_method(zx::D_METHOD("quest_log"), &quest_log);
  zx::ClassDB::bind_method(zx::D_METHOD("quest_abandon", "idx"), &quest_abandon);
  zx::ClassDB::bind_method(zx::D_METHOD("debug_quests", "action"), &debug_quests);
}

}  // namespace zun
