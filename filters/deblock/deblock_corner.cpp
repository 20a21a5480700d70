#include "deblock_corner.h"

#include <cstddef>
#include <cstdlib>
#include <utility>

namespace deblock {

namespace {

// A step of a corner group: a guard |P(r1,c1) - P(r2,c2)| < limit, or (limit 0) the smoothing of
// P(r1,c1) between its two neighbours along the group's direction.
struct Step {
    std::int8_t r1, c1, r2, c2;
    std::int8_t limit;
};

constexpr int kGroupSteps = 11;
using Group = Step[kGroupSteps];

constexpr Step smooth(int r, int c) {
    return {static_cast<std::int8_t>(r), static_cast<std::int8_t>(c), 0, 0, 0};
}
constexpr Step guard(int r1, int c1, int r2, int c2, int limit) {
    return {static_cast<std::int8_t>(r1), static_cast<std::int8_t>(c1),
            static_cast<std::int8_t>(r2), static_cast<std::int8_t>(c2),
            static_cast<std::int8_t>(limit)};
}

// clang-format off
// Steps 1-3 / 4 / 5 / 6-7 / 8 / 9-11 of each group, one line each.
// Down-right groups smooth between (r-1, c-1) and (r+1, c+1).
constexpr Group kA1 = {guard(0, 1, -1, 0, 15), guard(1, 1, -1, -1, 15), guard(0, 0, 1, 1, 30),
                       smooth(0, 0),
                       guard(2, 1, -1, -2, 15),
                       smooth(0, -1), smooth(1, 0),
                       guard(3, 1, -1, -3, 15),
                       smooth(0, -2), smooth(2, 0), smooth(1, -1)};
constexpr Group kA2 = {guard(0, 1, -1, 0, 15), guard(0, 2, -2, 0, 15), guard(-2, 0, -1, 1, 30),
                       smooth(-1, 1),
                       guard(-3, 0, 0, 3, 15),
                       smooth(-1, 2), smooth(-2, 1),
                       guard(-4, 0, 0, 4, 15),
                       smooth(-1, 3), smooth(-3, 1), smooth(-2, 2)};
// Down-left groups smooth between (r+1, c-1) and (r-1, c+1).
constexpr Group kB1 = {guard(0, 0, -1, 1, 15), guard(1, 0, -1, 2, 15), guard(0, 1, 1, 0, 30),
                       smooth(0, 1),
                       guard(2, 0, -1, 3, 15),
                       smooth(1, 1), smooth(0, 2),
                       guard(3, 0, -1, 4, 15),
                       smooth(2, 1), smooth(0, 3), smooth(1, 2)};
constexpr Group kB2 = {guard(0, 0, -1, 1, 15), guard(0, -1, -2, 1, 15), guard(-1, 0, 0, -1, 30),
                       smooth(-1, 0),
                       guard(-3, 1, 0, -2, 15),
                       smooth(-2, 0), smooth(-1, -1),
                       guard(-4, 1, 0, -3, 15),
                       smooth(-3, 0), smooth(-1, -2), smooth(-2, -1)};
// clang-format on

constexpr int kCornerRows = kCornerRowsAbove + 1 + kCornerRowsBelow;

// Rows y-4 ... y+3 of a corner row y.
struct CornerRows {
    std::int32_t* at[kCornerRows];
    CornerRows(const PlaneRows& plane, int y) {
        for (int r = -kCornerRowsAbove; r <= kCornerRowsBelow; ++r)
            at[r + kCornerRowsAbove] = plane.row(y + r);
    }
};

class Corner {
  public:
    Corner(const CornerRows& rows, int x) : rows_(rows), x_(x) {}
    std::int32_t& p(int r, int c) const { return rows_.at[r + kCornerRowsAbove][x_ + c]; }
    int diff(int r1, int c1, int r2, int c2) const { return std::abs(p(r1, c1) - p(r2, c2)); }

    // Runs a group; `down` is +1 for down-right (neighbours (r-1,c-1), (r+1,c+1)) and -1 for
    // down-left (neighbours (r+1,c-1), (r-1,c+1)).
    void run(const Group& group, int down) const {
        for (const Step& s : group) {
            if (s.limit != 0) {
                if (diff(s.r1, s.c1, s.r2, s.c2) >= s.limit) return;
                continue;
            }
            std::int32_t& v = p(s.r1, s.c1);
            v = (p(s.r1 - down, s.c1 - 1) + 2 * v + p(s.r1 + down, s.c1 + 1)) >> 2;
        }
    }

  private:
    const CornerRows& rows_;
    int x_;
};

// Step I of `group` with every offset known when compiling, for the walk down a frame; false
// when it is a guard that fails. The same steps as Corner::run.
template <const Group& group, int down, std::size_t I> bool unrolled_step(const Corner& k) {
    constexpr Step s = group[I];
    if constexpr (s.limit != 0) {
        return k.diff(s.r1, s.c1, s.r2, s.c2) < s.limit;
    } else {
        std::int32_t& v = k.p(s.r1, s.c1);
        v = (k.p(s.r1 - down, s.c1 - 1) + 2 * v + k.p(s.r1 + down, s.c1 + 1)) >> 2;
        return true;
    }
}

template <const Group& group, int down, std::size_t... I>
void run_unrolled(const Corner& k, std::index_sequence<I...>) {
    (unrolled_step<group, down, I>(k) && ...); // stops at the first failed guard
}

template <const Group& group, int down> void run_unrolled(const Corner& k) {
    run_unrolled<group, down>(k, std::make_index_sequence<kGroupSteps>());
}

// Smooths the corner at column x of its corner row; the caller makes sure the whole
// neighbourhood (rows y-4 ... y+3, columns x-3 ... x+4) lies inside the plane. `unrolled`: each
// group as straight code rather than a walk through its table.
template <bool unrolled> void smooth(const Corner& k) {
    if (k.diff(-1, 0, -2, -1) + k.diff(1, 2, 0, 1) <= 10 ||
        k.diff(-1, 1, -2, 2) + k.diff(1, -1, 0, 0) <= 10)
        return;
    const int down_right = k.diff(-1, 0, -2, -1) + k.diff(0, 1, -1, 0) + k.diff(1, 2, 0, 1);
    const int down_left = k.diff(-1, 1, -2, 2) + k.diff(0, 0, -1, 1) + k.diff(1, -1, 0, 0);
    if constexpr (unrolled) {
        if (down_right < down_left) {
            run_unrolled<kA1, 1>(k);
            run_unrolled<kA2, 1>(k);
        } else {
            run_unrolled<kB1, -1>(k);
            run_unrolled<kB2, -1>(k);
        }
    } else if (down_right < down_left) {
        k.run(kA1, 1);
        k.run(kA2, 1);
    } else {
        k.run(kB1, -1);
        k.run(kB2, -1);
    }
}

template <bool unrolled> void corners_of_row(const PlaneRows& plane, int h, int y) {
    if (!corner_row_fits(y, h)) return;
    const CornerRows rows(plane, y);
    // The width read once: as far as the compiler knows, a sample written might be it.
    const int w = plane.w;
    for (int x = 7; x < w - 1 && x + kCornerColumnsRight < w; x += 8)
        smooth<unrolled>(Corner(rows, x));
}

} // namespace

// Corners whose neighbourhood reaches past the last row or column are left alone: they lie next
// to a partial block of one to three samples, and clamping would smooth along lines the picture
// does not have.
void corner_row(const PlaneRows& plane, int h, int y) {
    corners_of_row<true>(plane, h, y);
}

void corner_pass(std::int32_t* plane, int w, int h) {
    for (int y = 7; corner_row_fits(y, h); y += 8)
        corners_of_row<false>({plane, w}, h, y);
}

} // namespace deblock
