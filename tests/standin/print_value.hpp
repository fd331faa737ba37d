// Prints stand-in values as JSON in test failures.
#pragma once

#include "standin/runner.hpp"

#include <ostream>

namespace standin {

inline void PrintTo(const Value& v, std::ostream* os) { *os << type_name(v.type) << " " << to_json(v); }

}  // namespace standin
