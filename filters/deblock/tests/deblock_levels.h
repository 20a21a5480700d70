// Runs a check at every vector level this build and processor have, so the forms a processor
// narrower than the test machine's would pick are held to the plain path too.
#pragma once

#include "deblock_vector_level.h"

#include <gtest/gtest.h>

namespace deblock_test {

inline const char* level_name(deblock::VectorLevel level) {
    switch (level) {
    case deblock::VectorLevel::avx512:
        return "avx512";
    case deblock::VectorLevel::avx2:
        return "avx2";
    case deblock::VectorLevel::base:
        break;
    }
    return "base";
}

// `check(level)` once per level (at least the base one), the widest level in use again after.
template <class Check> void at_every_vector_level(Check check) {
    using deblock::VectorLevel;
    for (VectorLevel level : {VectorLevel::base, VectorLevel::avx2, VectorLevel::avx512}) {
        if (!deblock::force_vector_level(level)) {
            EXPECT_NE(level, VectorLevel::base) << "every build runs the base level";
            EXPECT_GT(level, deblock::best_vector_level());
            continue;
        }
        SCOPED_TRACE(level_name(level));
        check(level);
    }
    EXPECT_TRUE(deblock::force_vector_level(deblock::best_vector_level()));
}

} // namespace deblock_test
