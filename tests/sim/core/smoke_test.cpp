/*
 * Checks that the rng header builds and that mix repeats itself.
 */
#include <gtest/gtest.h>
#include "sim/core/rng.hpp"
TEST(Smoke, Builds) { EXPECT_EQ(zun::mix(0) , zun::mix(0)); }
