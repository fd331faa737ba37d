/*
 * Checks that at returns an in-range element and otherwise ends the process, naming the calling
 * file.
 */
#include "sim/core/check.hpp"

#include <gtest/gtest.h>

#include <array>

namespace zun {
namespace {

TEST(CheckDeathTest, OutOfRangeIndexIsFatalAndNamesTheLocation) {
  std::array<int, 3> t{1, 2, 3};
  EXPECT_EQ(at(t, 2), 3);
  // Volatile keeps the compiler from treating the index as a known constant.
  volatile size_t i = 3;
  EXPECT_DEATH(at(t, i), "table index out of range at .*check_test.cpp");
}

}  // namespace
}  // namespace zun
