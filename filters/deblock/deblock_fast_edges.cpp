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

EdgeRows::EdgeRows(std::int32_t* plane, const std::int32_t* reference, int w, int h, int grid,
                   const DecisionTable& decisions, Sample* sample)
    : plane_(plane), reference_(reference), w_(w), h_(h), sample_(sample), grid_(grid) {
    // Without a sample to collect and without a single operation, nothing needs a strength.
    bool acts = sample != nullptr;
    for (std::size_t s = 0; s < decisions.size(); ++s) {
        acts = acts || decisions[s].op != Operation::nothing;
        codes_[s] = pack_decision(decisions[s]);
    }
    idle_ = !acts;
    for (int x = grid - 1; x < w - 1 && edge_fits(x, w); x += grid)
        columns_.push_back(x);
    const std::size_t n = columns_.size();
    const std::size_t longest = std::max(n, static_cast<std::size_t>(w));
    d_.resize(3 * n + longest);
    weight_.resize(3 * n + longest);
    strength_.resize(longest);
    lines_.resize(6 * n);
}

// The strengths a sample frame collected go to the caller's sample when the pass is over.
EdgeRows::~EdgeRows() {
    if (sample_) {
        sample_->sum += sum_;
        sample_->count += count_;
    }
}

void EdgeRows::act(const EdgeLines& lines, int n) {
    if (sample_) sum_strengths(strength_.data(), n, &sum_, &count_);
    apply_edges(lines, strength_.data(), n, codes_);
}

// Lines of the n grid columns: P-2 ... P3 of row y, column by column, one array per k.
EdgeLines EdgeRows::grid_lines() {
    const std::size_t n = columns_.size();
    std::int32_t* l = lines_.data();
    return {l, l + n, l + 2 * n, l + 3 * n, l + 4 * n, l + 5 * n};
}

void EdgeRows::gather_grid_lines(const std::int32_t* row) {
    const EdgeLines l = grid_lines();
    std::int32_t* to[6] = {l.pm2, l.pm1, l.p0, l.p1, l.p2, l.p3};
    for (std::size_t j = 0; j < columns_.size(); ++j) {
        const std::int32_t* p = row + columns_[j] - 2;
        for (int k = 0; k < 6; ++k)
            to[k][j] = p[k];
    }
}

void EdgeRows::measure_grid_columns(int y, std::size_t slot) {
    const std::size_t n = columns_.size();
    gather_grid_lines(reference_ + static_cast<std::ptrdiff_t>(y) * w_);
    const EdgeLines l = grid_lines();
    measure_lines(l.pm1, l.p0, l.p1, l.p2, static_cast<int>(n), &d_[slot * n], &weight_[slot * n]);
}

void EdgeRows::vertical_rows(int end) {
    end = std::min(end, h_ - 1);
    if (columns_.empty() || idle_) {
        next_row_ = std::max(next_row_, end);
        return;
    }
    const std::size_t n = columns_.size();
    for (; next_row_ < end; ++next_row_) {
        const int y = next_row_;
        if (y == 1) { // the window starts full: rows 0 and 1
            measure_grid_columns(0, 0);
            measure_grid_columns(1, 1);
        }
        measure_grid_columns(y + 1, static_cast<std::size_t>((y + 1) % 3));
        const std::size_t before = static_cast<std::size_t>((y - 1) % 3) * n;
        const std::size_t at = static_cast<std::size_t>(y % 3) * n;
        const std::size_t after = static_cast<std::size_t>((y + 1) % 3) * n;
        strengths(&d_[before], &d_[at], &d_[after], &weight_[before], &weight_[at], &weight_[after],
                  static_cast<int>(n), strength_.data());
        std::int32_t* row = plane_ + static_cast<std::ptrdiff_t>(y) * w_;
        gather_grid_lines(row);
        act(grid_lines(), static_cast<int>(n));
        const EdgeLines l = grid_lines();
        const std::int32_t* from[6] = {l.pm2, l.pm1, l.p0, l.p1, l.p2, l.p3};
        for (std::size_t j = 0; j < n; ++j) {
            std::int32_t* p = row + columns_[j] - 2;
            for (int k = 0; k < 6; ++k)
                p[k] = from[k][j];
        }
    }
}

void EdgeRows::horizontal_row(int y) {
    if (idle_ || y >= h_ - 1 || !edge_fits(y, h_) || w_ < 3) return;
    const std::ptrdiff_t stride = w_;
    const std::int32_t* r0 = reference_ + y * stride;
    const std::size_t base = 3 * columns_.size();
    std::int32_t* d = &d_[base];
    double* weight = &weight_[base];
    measure_lines(r0 - stride, r0, r0 + stride, r0 + 2 * stride, w_, d, weight);
    // Position x uses the lines of columns x - 1, x and x + 1.
    strengths(d, d + 1, d + 2, weight, weight + 1, weight + 2, w_ - 2, strength_.data());
    std::int32_t* p0 = plane_ + y * stride + 1;
    act({p0 - 2 * stride, p0 - stride, p0, p0 + stride, p0 + 2 * stride, p0 + 3 * stride}, w_ - 2);
}

void EdgeRows::all() {
    vertical_rows(h_ - 1);
    for (int y = grid_ - 1; y < h_ - 1; y += grid_)
        horizontal_row(y);
}

} // namespace deblock
