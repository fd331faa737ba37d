#include "client/views/stat_sheet.hpp"

namespace zun {

zx::Array stat_sheet(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

zx::PackedInt32Array gear_totals(const Horde&) {
  // Seam: empty until this view is built.
  return {};
}

}  // namespace zun
