#pragma once
// Texts of the class tables that more than one view shows.
#include <cstdint>
#include <string>

namespace zun {

// An attribute's per-point text: its long label with each "{}" filled by the per-point values in order
// ("+5% weapon damage"). attr is 0..3 (else fatal).
std::string attribute_text(uint32_t attr);

}  // namespace zun
