// The quest list decoder over arbitrary bytes: nothing may crash, and whatever decodes encodes to bytes
// that decode into the same list.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/core/bytes.hpp"
#include "sim/quest/quest.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zun;
  ByteReader r(data, size);
  const auto d = decode_quest_list(r);
  if (!d) return 0;
  volatile uint32_t sink = static_cast<uint32_t>(quest_kinds(d->list).size());
  for (const Quest& q : d->list) sink = sink + q.payout_gold() + q.finished() + q.empty_offer();
  (void)sink;
  std::vector<uint8_t> once;
  encode_quest_list(once, d->counter, d->list);
  ByteReader back(once.data(), once.size());
  const auto again = decode_quest_list(back);
  if (!again || again->counter != d->counter || !(again->list == d->list) || !back.at_end()) __builtin_trap();
  return 0;
}
