/*
 * Checks the small text and number helpers of the views, calling each directly with literal inputs
 * and no engine.
 */
#include <gtest/gtest.h>

#include "client/views/frame.hpp"

namespace zun {
namespace {

TEST(ViewFrame, DebugNumbers) {
  struct Case {
    const char* text;
    uint32_t value;
  } cases[] = {{"12", 12},        {"+7", 7},  {"", 0},   {"+", 0},  {"-", 0},   {"-3", 0},
               {"4294967295", 4294967295u}, {"4294967296", 0}, {"12a", 0}, {" 1", 0}, {"00042", 42},
               {"99999999999999999999", 0}};
  for (const Case& c : cases) EXPECT_EQ(debug_number(c.text), c.value) << "\"" << c.text << "\"";
}

TEST(ViewFrame, Hex16) {
  EXPECT_EQ(hex16(0), "0000000000000000");
  EXPECT_EQ(hex16(0xABCDEF0123456789ull), "abcdef0123456789");
  EXPECT_EQ(hex16(1), "0000000000000001");
}

TEST(ViewFrame, InterpolationTakesTheDifferenceInIntegers) {
  EXPECT_EQ(lerp_units(256, 512, 0.0f), 256.0f);
  EXPECT_EQ(lerp_units(256, 512, 0.5f), 384.0f);
  // The difference is 4294967295, too large for int32_t, so it must be taken in a wider type
  // before it becomes a float.
  EXPECT_EQ(lerp_units(INT32_MIN, INT32_MAX, 1.0f), float(INT32_MAX));
}

}  // namespace
}  // namespace zun
