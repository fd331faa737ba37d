#include "client/views/pressure.hpp"

namespace zun {

// Seam: the measure is built with the effects view.
Pressure measure_pressure(const World&, size_t) {
  return {};
}

}  // namespace zun
