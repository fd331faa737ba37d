#include "net/identity.hpp"

#include "sim/fingerprint/fingerprint.hpp"

namespace zun {

uint64_t protocol_identity() {
  static const uint64_t value = sim_fingerprint() ^ kProtocolConstant;
  return value;
}

}  // namespace zun
