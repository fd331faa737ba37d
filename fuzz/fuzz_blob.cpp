// The saved-character decoder, repair and rebirth over arbitrary bytes: nothing crashes, and whatever
// decodes comes out of repair as a character that a second repair leaves alone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "sim/character/rebirth.hpp"
#include "sim/character/saved.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  if (auto c = zun::SavedCharacter::decode(bytes)) {
    c->repair();
    zun::SavedCharacter again = *c;
    if (again.repair() != 0 || !(again == *c)) std::abort();
    (void)c->item_list();
  }
  const uint8_t loc = size > 0 ? data[size - 1] % 3 : 0;
  const uint32_t idx = size > 1 ? data[size - 2] % 10 : 0;
  (void)zun::rebirth_character(bytes, loc, idx, 1);
  return 0;
}
