// The LAN announce parser over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "net/lan.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)zun::decode_announce(std::span<const uint8_t>(data, size));
  return 0;
}
