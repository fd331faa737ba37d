/*
 * Keeps quests in a bounded list and converts them to and from bytes. A list is written as its
 * counter, its length and then the entries in order, and decoding reads the same sequence. One bad
 * entry refuses the whole list, so callers never get a partial one.
 */
#include "sim/quest/quest.hpp"

#include <algorithm>

#include "sim/core/check.hpp"

namespace zun {

// Field order and widths must match decode exactly, 19 bytes per quest; nothing in the bytes marks
// a field.
void Quest::encode(std::vector<uint8_t>& out) const {
  ByteWriter w(out);
  w.u8(kind);
  w.u8(param);
  w.u8(big);
  w.u16(target);
  w.u16(progress);
  w.u32(fame);
  w.i32(gold);
  w.i32(clock);
}

std::optional<Quest> Quest::decode(ByteReader& r) {
  const auto kind = r.read_u8();
  const auto param = r.read_u8();
  const auto big = r.read_u8();
  const auto target = r.read_u16();
  const auto progress = r.read_u16();
  const auto fame = r.read_u32();
  const auto gold = r.read_i32();
  const auto clock = r.read_i32();
  // All fields are read before this single test, so input that ends early is caught here. Bad
  // ranges below refuse the entry, whereas big and gold are normalised instead.
  if (!kind || !param || !big || !target || !progress || !fame || !gold || !clock) return std::nullopt;
  if (*kind > QUEST_DIVE || *param > 12 || *target == 0 || *progress > *target || *fame > kQuestFameCap)
    return std::nullopt;
  Quest q;
  q.kind = *kind;
  q.param = *param;
  q.big = *big != 0 ? 1 : 0;
  q.target = *target;
  q.progress = *progress;
  q.fame = *fame;
  // A reward is never a debt: a negative stored value would otherwise pay near-maximum gold.
  q.gold = *gold < 0 ? 0 : *gold;
  q.clock = *clock;
  return q;
}

Quest& QuestList::operator[](uint32_t i) {
  check(i < count, "quest index out of range");
  return items[i];
}
const Quest& QuestList::operator[](uint32_t i) const {
  check(i < count, "quest index out of range");
  return items[i];
}

bool QuestList::push(const Quest& q) {
  if (full()) return false;
  items[count++] = q;
  return true;
}

bool QuestList::erase(uint32_t i) {
  if (i >= count) return false;
  // Shifts the later quests down, which keeps their order but changes their indices. The vacated
  // last slot is then reset so no stale copy stays behind.
  for (uint32_t j = i + 1; j < count; ++j) items[j - 1] = items[j];
  items[--count] = Quest{};
  return true;
}

void encode_quest_list(std::vector<uint8_t>& out, uint16_t counter, const QuestList& list) {
  ByteWriter w(out);
  w.u16(counter);
  w.u8(list.count);
  for (const Quest& q : list) q.encode(out);
}

// An empty result means either the end or a bad entry; failed tells them apart and, once set,
// stops further reading.
std::optional<Quest> next_quest_entry(ByteReader& r, uint64_t& index, uint64_t n, bool& failed) {
  if (failed || index >= n) return std::nullopt;
  auto q = Quest::decode(r);
  if (!q) {
    failed = true;
    return std::nullopt;
  }
  ++index;
  return q;
}

std::optional<std::vector<Quest>> collect_quest_entries(ByteReader& r, uint64_t n) {
  std::vector<Quest> out;
  uint64_t index = 0;
  bool failed = false;
  // Only whole entries that are there can be read, so the reservation is bounded by the input.
  out.reserve(std::min<uint64_t>(n, r.remaining() / kQuestEntryBytes));
  while (auto q = next_quest_entry(r, index, n, failed)) out.push_back(*q);
  if (failed) return std::nullopt;
  return out;
}

std::optional<DecodedQuestList> decode_quest_list(ByteReader& r) {
  const auto counter = r.read_u16();
  const auto n = r.read_u8();
  // An oversized count is refused before any entry is read.
  if (!counter || !n || *n > kQuestCap) return std::nullopt;
  auto entries = collect_quest_entries(r, *n);
  if (!entries) return std::nullopt;
  DecodedQuestList out;
  out.counter = *counter;
  for (const Quest& q : *entries) out.list.push(q);
  return out;
}

// Keeps the order and duplicates of a: {1, 2, 2, 3} without {3} gives {1, 2, 2}.
std::vector<uint8_t> bytes_not_in_list(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  std::vector<uint8_t> out;
  for (uint8_t x : a) {
    bool found = false;
    for (uint8_t y : b) found = found || x == y;
    if (!found) out.push_back(x);
  }
  return out;
}

std::vector<uint8_t> quest_kinds(const QuestList& list) {
  std::vector<uint8_t> out;
  // An unknown kind becomes 0 rather than being skipped, so positions still match the list.
  for (const Quest& q : list) out.push_back(q.kind <= QUEST_DIVE ? q.kind : 0);
  return out;
}

}  // namespace zun
