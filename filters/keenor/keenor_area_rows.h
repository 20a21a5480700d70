// The area map one block row at a time, for the fast kernels: the rows a block row reads are
// handed over by the caller, so they may come from the plane or from copies kept aside.
#pragma once

#include "keenor_algorithm.h"

#include <cstdint>
#include <vector>

namespace keenor {

class AreaRows {
  public:
    AreaRows(const Geometry& g, const std::int32_t* squares, int strength, int pixel_threshold);

    int blocks_x() const { return blocks_x_; }
    int blocks_y() const { return blocks_y_; }

    // The map values of block row a (blocks_x of them into `values`) from plane rows 2a to
    // 2a + 3. After block row a - 1, the first two rows are taken as they were then.
    void rate(int a, const double* const rows[4], double* values);

  private:
    bool convert(int slot, const double* first, const double* second);
    void rate_plainly(const double* const rows[4], double* values) const;

    const std::size_t pw_;
    const std::int32_t* squares_;
    const int strength_, threshold_;
    const int blocks_x_, blocks_y_;
    int next_ = 0; // the block row whose top rows are in the slot of the last bottom rows
    std::vector<std::int16_t> bins_; // two slots of two rows
    bool fits_[2] = {true, true};
    std::vector<std::int32_t> pair_sum_, pair_squares_; // per pair of columns
};

} // namespace keenor
