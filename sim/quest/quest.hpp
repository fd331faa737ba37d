#pragma once
// Quest records and their byte form. A player holds at most three quests; offers are never stored.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/core/bytes.hpp"

namespace zun {

inline constexpr uint8_t kQuestCap = 3;
inline constexpr uint32_t kQuestFameCap = 100000;
inline constexpr uint32_t kQuestEntryBytes = 19;

enum QuestKind : uint8_t {
  QUEST_SLAY = 0,
  QUEST_ELITES = 1,
  QUEST_OBJECTIVES = 2,
  QUEST_SECRETS = 3,
  QUEST_FISH = 4,
  QUEST_DIVE = 5,
};

struct Quest {
  uint32_t fame = 0;     // at most 100,000
  int32_t gold = 0;
  int32_t clock = 0;     // ticks left of a running dive; 0 when not running
  uint16_t target = 0;   // at least 1 in a held quest
  uint16_t progress = 0; // at most the target
  uint8_t kind = 0;      // 0..5
  uint8_t param = 0;     // the mob kind of a slay quest
  uint8_t big = 0;       // 0 or 1; 2 marks an empty offer slot

  bool empty_offer() const { return big == 2; }
  bool finished() const { return progress >= target; }
  // The gold a turn-in pays: a negative stored reward pays nothing rather than wrapping.
  uint32_t payout_gold() const { return gold > 0 ? static_cast<uint32_t>(gold) : 0u; }

  void encode(std::vector<uint8_t>& out) const;
  static std::optional<Quest> decode(ByteReader& r);
  friend constexpr bool operator==(const Quest&, const Quest&) = default;
};

// A player's held quests, in the order taken.
struct QuestList {
  std::array<Quest, kQuestCap> items{};
  uint8_t count = 0;

  uint8_t size() const { return count; }
  bool empty() const { return count == 0; }
  bool full() const { return count >= kQuestCap; }
  Quest* begin() { return items.data(); }
  Quest* end() { return items.data() + count; }
  const Quest* begin() const { return items.data(); }
  const Quest* end() const { return items.data() + count; }
  Quest& operator[](uint32_t i);
  const Quest& operator[](uint32_t i) const;
  bool push(const Quest& q);
  // Removes entry i keeping the others' order; false when i is not below the count.
  bool erase(uint32_t i);
  friend constexpr bool operator==(const QuestList&, const QuestList&) = default;
};

struct QuestOffers {
  std::array<Quest, 3> offers{};
  friend constexpr bool operator==(const QuestOffers&, const QuestOffers&) = default;
};

// Whole list form: u16 quest counter, u8 count, then the entries.
void encode_quest_list(std::vector<uint8_t>& out, uint16_t counter, const QuestList& list);
struct DecodedQuestList {
  uint16_t counter = 0;
  QuestList list{};
};
std::optional<DecodedQuestList> decode_quest_list(ByteReader& r);

// One step of a counted quest list decode; sets `failed` when an entry does not decode.
std::optional<Quest> next_quest_entry(ByteReader& r, uint64_t& index, uint64_t n, bool& failed);
// All n entries, or none when one fails.
std::optional<std::vector<Quest>> collect_quest_entries(ByteReader& r, uint64_t n);

// The bytes of `a` that do not occur in `b`, in order.
std::vector<uint8_t> bytes_not_in_list(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);
// Each quest's kind, with kinds above 5 read as 0.
std::vector<uint8_t> quest_kinds(const QuestList& list);

}  // namespace zun
