// The kernels built for wider vector instructions than the rest (AVX2, x86 builds only) and
// the choice among them, made once when the plug-in loads by what the processor offers.
// Every kernel gives exactly the bytes of the two-lane form beside it.
#pragma once

#include <cstdint>

namespace keenor::wide {

// True when the AVX2 kernels run: the processor has AVX2 and the tests have not turned them
// off.
bool avx2();
// For the tests, so every level the processor runs is held to the two-lane path: false turns
// the AVX2 kernels off, true turns them on again where the processor and the build have them.
// Returns whether they run now.
bool use_avx2(bool on);

// The factors of the output conversion, handed over so that both forms use the same numbers.
struct OutputWeights {
    double red_from_v, red_from_u, green_from_u, green_from_v, blue_from_u, blue_from_v;
};

// output_from_source over the first pixels of one frame row, four at a time: returns how many
// it did (a multiple of 4; 0 where the build has no AVX2 form).
int output_row_avx2(const double* luma, const std::uint8_t* in, std::uint8_t* out, int w,
                    const OutputWeights& k);

// One frame row through `cells` whole grid cells of step 4, side by side: cell j stretches the
// four luma values from luma + 4 j into out + 4 j by the cubics in t of its gain and mean patch
// at this row, cubics[8 j + 2 a] (gain) and cubics[8 j + 2 a + 1] (mean) the coefficient of
// t^a, with t[0..3] the pixels' offsets in the cell. Does nothing where the build has no AVX2.
void cell_rows_avx2(const double* cubics, int cells, const double* t, int offset,
                    const double* luma, double* out);

} // namespace keenor::wide
