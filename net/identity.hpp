#pragma once
#include <cstdint>

namespace zun {

// Mixed into the simulation fingerprint; the same in the host program and the extension.
inline constexpr uint64_t kProtocolConstant = 0x5A554E2D4C414E31ull;

// Fingerprint XOR the protocol constant; the first call computes the fingerprint.
uint64_t protocol_identity();

}  // namespace zun
