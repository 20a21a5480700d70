/*
 * Builds the per-strength decision tables and runs one plane's edge pass through EdgeRows.
 * Vertical-edge rows are gathered from the grid columns into two alternating slots, measured into
 * a three-row ring of step measures, turned into strengths, acted on and scattered back. A
 * horizontal grid row is measured into a fourth region of d_ and weight_ and waits in
 * pending_line_ until horizontal_row acts on it directly in the plane; all() alternates the two
 * until nothing is pending.
 */
#include "deblock_fast_edges.h"

#include "deblock_edge_rows.h"

#include <algorithm>
#include <cstddef>

namespace deblock {

DecisionTable luma_table(int level) {
    DecisionTable table;
    for (int s = 0; s < 256; ++s)
        table[static_cast<std::size_t>(s)] = luma_decision(level, s);
    return table;
}

DecisionTable chroma_table() {
    DecisionTable table;
    for (int s = 0; s < 256; ++s)
        table[static_cast<std::size_t>(s)] = chroma_decision(s);
    return table;
}

EdgeRows::EdgeRows(const PlaneRows& plane, int h, int grid, const DecisionTable& decisions,
                   Sample* sample, int first_row)
    : plane_(plane), w_(plane.w), h_(h), sample_(sample), codes_(pack_decisions(decisions)),
      grid_(grid), first_row_(std::max(first_row, 1)), next_row_(first_row_) {
    const int w = plane.w;
    // Without a sample to collect and without a single operation, nothing needs a strength.
    bool acts = sample != nullptr;
    for (const Decision& decision : decisions)
        acts = acts || decision.op != Operation::nothing;
    idle_ = !acts;
    columns_ = 0;
    full_columns_ = 0;
    // x only grows, so the columns with all eight places form a prefix, which is why gather_grid
    // can take the first full_columns_ of them.
    for (int x = grid - 1; x < w - 1 && edge_fits(x, w); x += grid) {
        ++columns_;
        if (x - 2 + kGridPlaces <= w) ++full_columns_;
    }
    padded_ = (columns_ + kPadding - 1) / kPadding * kPadding;
    const auto n = static_cast<std::size_t>(padded_);
    const std::size_t longest = std::max(n, static_cast<std::size_t>(w));
    lines_.resize(2 * kGridPlaces * n); // zeros, and zeros stay in the padding (see act())
    for (std::size_t slot = 0; slot < slots_.size(); ++slot)
        for (std::size_t k = 0; k < kGridPlaces; ++k)
            slots_[slot][k] = lines_.data() + (slot * kGridPlaces + k) * n;
    // Three windows of n measures for vertical edges, then from offset 3n one per plane column for
    // a horizontal grid row; strength_ serves both, hence the longer of n and w.
    d_.reset(new std::int32_t[3 * n + longest]);
    weight_.reset(new double[3 * n + longest]);
    strength_.reset(new std::int32_t[longest]);
}

// The strengths a sample frame collected go to the caller's sample when the pass is over.
EdgeRows::~EdgeRows() {
    if (sample_) {
        sample_->sum += sum_;
        sample_->count += count_;
    }
}

// Padding lines are zeros, and every edge operation leaves a line of zeros as it is.
void EdgeRows::act(const EdgeLines& lines, int positions, int n) {
    if (sample_) sum_strengths(strength_.get(), positions, &sum_, &count_);
    apply_edges(lines, strength_.get(), n, codes_);
}

void EdgeRows::gather_row(int y) {
    const GridLines& l = slot_lines(y % 2);
    const std::int32_t* r = row(y);
    gather_grid(r, grid_, full_columns_, l);
    for (int j = full_columns_; j < columns_; ++j) // the last grid line, short of two places
        for (int k = 0; k < 6; ++k)
            l[static_cast<std::size_t>(k)][j] = r[grid_ * j + grid_ - 3 + k];
    // Places 1 ... 4 are P-1 ... P2; window y % 3 then serves as "after", "at" and "before" for
    // rows y - 1, y and y + 1.
    const auto window = static_cast<std::size_t>(y % 3) * static_cast<std::size_t>(padded_);
    measure_lines(l[1], l[2], l[3], l[4], padded_, &d_[window], &weight_[window]);
}

void EdgeRows::scatter_row(int y) {
    const GridLines& l = slot_lines(y % 2);
    std::int32_t* r = row(y);
    scatter_grid(r, grid_, full_columns_, l);
    for (int j = full_columns_; j < columns_; ++j)
        for (int k = 0; k < 6; ++k)
            r[grid_ * j + grid_ - 3 + k] = l[static_cast<std::size_t>(k)][j];
}

bool EdgeRows::horizontal_fits(int y) const {
    // For grid 8 the rows are 7, 15, 23, ...; w_ >= 3 leaves at least one position x = 1 ... w -
    // 2.
    return y >= grid_ - 1 && (y + 1) % grid_ == 0 && y < h_ - 1 && edge_fits(y, h_) && w_ >= 3;
}

void EdgeRows::measure_horizontal(int y) {
    const std::size_t base = 3 * static_cast<std::size_t>(padded_);
    measure_lines(row(y - 1), row(y), row(y + 1), row(y + 2), w_, &d_[base], &weight_[base]);
    pending_line_ = y;
}

void EdgeRows::vertical_rows(int end) {
    end = std::min(end, h_ - 1);
    // An idle pass never measures a horizontal row, so it only advances next_row_ and
    // horizontal_row returns at once.
    if (idle_) {
        next_row_ = std::max(next_row_, end);
        return;
    }
    const auto n = static_cast<std::size_t>(padded_);
    for (; next_row_ < end; ++next_row_) {
        const int y = next_row_;
        // Rows y ... y + 3 must be measured before row y's vertical edges change row y; with one
        // horizontal region, a second pending row stops the loop without advancing next_row_, so
        // the next call resumes here.
        if (horizontal_fits(y + 1)) {
            if (pending_line_ >= 0) return;
            measure_horizontal(y + 1);
        }
        // Checked after the horizontal measure, so a plane without vertical grid columns still
        // gets its horizontal edges.
        if (n == 0) continue;
        if (y == first_row_) { // the window starts full: the row before and the row itself
            // Row y - 1 is needed only for its measures: its slot is the one row y + 1 overwrites
            // next.
            gather_row(y - 1);
            gather_row(y);
        }
        gather_row(y + 1);
        const std::size_t before = static_cast<std::size_t>((y - 1) % 3) * n;
        const std::size_t at = static_cast<std::size_t>(y % 3) * n;
        const std::size_t after = static_cast<std::size_t>((y + 1) % 3) * n;
        strengths(&d_[before], &d_[at], &d_[after], &weight_[before], &weight_[at], &weight_[after],
                  padded_, strength_.get());
        const GridLines& l = slot_lines(y % 2);
        act({l[0], l[1], l[2], l[3], l[4], l[5]}, columns_, padded_);
        scatter_row(y);
    }
}

void EdgeRows::horizontal_row(int y) {
    if (idle_ || y != pending_line_) return;
    pending_line_ = -1;
    const std::size_t base = 3 * static_cast<std::size_t>(padded_);
    const std::int32_t* d = &d_[base];
    const double* weight = &weight_[base];
    // Position x uses the lines of columns x - 1, x and x + 1.
    strengths(d, d + 1, d + 2, weight, weight + 1, weight + 2, w_ - 2, strength_.get());
    act({row(y - 2) + 1, row(y - 1) + 1, row(y) + 1, row(y + 1) + 1, row(y + 2) + 1,
         row(y + 3) + 1},
        w_ - 2, w_ - 2);
}

void EdgeRows::all() {
    for (;;) {
        vertical_rows(h_ - 1);
        // A row may still be pending after vertical_rows reaches the end, from the last grid row
        // it measured.
        if (pending_line_ < 0) return;
        horizontal_row(pending_line_);
    }
}

} // namespace deblock
