#include "number_text.h"

#include <gtest/gtest.h>

TEST(FormatNumber, Examples) { EXPECT_EQ(ratewise::FormatNumber(1.0 / 3.0), "0.333333333333333"); }
