// The widest vector instructions the row loops use. x86 builds (32- and 64-bit, Windows too)
// carry AVX2 and AVX-512 forms beside the base one (SSE2) and pick the widest the processor runs
// when the plug-in loads; other builds have the base form alone. Every level gives the same
// samples and bytes.
#pragma once

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define DEBLOCK_X86_LEVELS 1
#else
#define DEBLOCK_X86_LEVELS 0
#endif

namespace deblock {

enum class VectorLevel { base, avx2, avx512 }; // avx512: AVX-512 Foundation (and AVX2)

// The level the row loops use: the widest the processor runs, unless the tests chose another.
VectorLevel vector_level();
// The widest level this build and processor run.
VectorLevel best_vector_level();

// For the tests, so every level the processor runs is held to the plain path: the row loops use
// `level` from now on. False, and nothing changes, where the build or processor lacks it.
bool force_vector_level(VectorLevel level);

} // namespace deblock
