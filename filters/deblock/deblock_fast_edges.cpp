#include "deblock_fast_edges.h"

#include "deblock_operations.h"

#include <algorithm>
#include <cstddef>

namespace deblock {

namespace {

// Weights for every gradient of a byte plane (0 ... 2 * 255): the very doubles edge_weight gives.
constexpr int kWeightTableSize = 511;

const std::array<double, kWeightTableSize>& weight_table() {
    static const std::array<double, kWeightTableSize> table = [] {
        std::array<double, kWeightTableSize> t{};
        for (int g = 0; g < kWeightTableSize; ++g)
            t[static_cast<std::size_t>(g)] = edge_weight(g);
        return t;
    }();
    return table;
}

// Step measures and gradients of n lines; line i has the samples r_1[i], r0[i], r1[i], r2[i].
void measure_lines(const std::int32_t* r_1, const std::int32_t* r0, const std::int32_t* r1,
                   const std::int32_t* r2, int n, std::int32_t* d, std::int32_t* g) {
    for (int i = 0; i < n; ++i) {
        const std::int32_t a = r_1[i] - r0[i];
        const std::int32_t m = r0[i] - r1[i];
        const std::int32_t b = r1[i] - r2[i];
        d[i] = m - ((a + b) >> 1);
        g[i] = (a < 0 ? -a : a) + (b < 0 ? -b : b);
    }
}

void weights_of(const std::int32_t* g, int n, double* weight) {
    const auto& table = weight_table();
    for (int i = 0; i < n; ++i)
        weight[i] = (g[i] >= 0 && g[i] < kWeightTableSize) ? table[static_cast<std::size_t>(g[i])]
                                                           : edge_weight(g[i]);
}

// strength_from_lines for n positions at once: the same operations in the same order.
void strengths(const std::int32_t* d0, const std::int32_t* d1, const std::int32_t* d2,
               const double* w0, const double* w1, const double* w2, int n, std::int32_t* out) {
    for (int i = 0; i < n; ++i) {
        const std::int32_t sum = d0[i] + d1[i] + d2[i];
        const std::int32_t magnitude = sum < 0 ? -sum : sum;
        const double s = static_cast<double>(magnitude) * (w0[i] + w2[i]) * w1[i];
        out[i] = static_cast<std::int32_t>(s < 255.0 ? s : 255.0);
    }
}

} // namespace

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
    : plane_(plane), reference_(reference), w_(w), h_(h), decisions_(decisions), sample_(sample),
      grid_(grid) {
    // Without a sample to collect and without a single operation, nothing needs a strength.
    bool acts = sample != nullptr;
    for (const Decision& d : decisions)
        acts = acts || d.op != Operation::nothing;
    idle_ = !acts;
    for (int x = grid - 1; x < w - 1 && edge_fits(x, w); x += grid)
        columns_.push_back(x);
    const std::size_t n = columns_.size();
    const std::size_t longest = std::max(n, static_cast<std::size_t>(w));
    d_.resize(3 * n + longest);
    weight_.resize(3 * n + longest);
    g_.resize(longest);
    strength_.resize(longest);
}

// The strengths a sample frame collected go to the caller's sample when the pass is over.
EdgeRows::~EdgeRows() {
    if (sample_) {
        sample_->sum += sum_;
        sample_->count += count_;
    }
}

void EdgeRows::visit(std::int32_t* p0, std::ptrdiff_t step, int strength) {
    sum_ += strength;
    count_ += strength > 0 ? 1 : 0;
    const Decision& d = decisions_[static_cast<std::size_t>(strength)];
    if (d.op != Operation::nothing) operations::apply(d, p0, step);
}

void EdgeRows::measure_grid_columns(int y, int slot) {
    const int n = static_cast<int>(columns_.size());
    const std::int32_t* r = reference_ + static_cast<std::ptrdiff_t>(y) * w_;
    std::int32_t* d = &d_[static_cast<std::size_t>(slot) * columns_.size()];
    for (int j = 0; j < n; ++j) {
        const std::int32_t* p = r + columns_[static_cast<std::size_t>(j)];
        measure_lines(p - 1, p, p + 1, p + 2, 1, d + j, &g_[static_cast<std::size_t>(j)]);
    }
    weights_of(g_.data(), n, &weight_[static_cast<std::size_t>(slot) * columns_.size()]);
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
        measure_grid_columns(y + 1, (y + 1) % 3);
        const std::size_t before = static_cast<std::size_t>((y - 1) % 3) * n;
        const std::size_t at = static_cast<std::size_t>(y % 3) * n;
        const std::size_t after = static_cast<std::size_t>((y + 1) % 3) * n;
        strengths(&d_[before], &d_[at], &d_[after], &weight_[before], &weight_[at], &weight_[after],
                  static_cast<int>(n), strength_.data());
        std::int32_t* row = plane_ + static_cast<std::ptrdiff_t>(y) * w_;
        for (std::size_t j = 0; j < n; ++j)
            visit(row + columns_[j], 1, strength_[j]);
    }
}

void EdgeRows::horizontal_row(int y) {
    if (idle_ || y >= h_ - 1 || !edge_fits(y, h_) || w_ < 3) return;
    const std::ptrdiff_t stride = w_;
    const std::int32_t* r0 = reference_ + y * stride;
    const std::size_t base = 3 * columns_.size();
    std::int32_t* d = &d_[base];
    double* weight = &weight_[base];
    measure_lines(r0 - stride, r0, r0 + stride, r0 + 2 * stride, w_, d, g_.data());
    weights_of(g_.data(), w_, weight);
    // Position x uses the lines of columns x - 1, x and x + 1.
    strengths(d, d + 1, d + 2, weight, weight + 1, weight + 2, w_ - 2, strength_.data());
    std::int32_t* row = plane_ + y * stride;
    for (int x = 1; x <= w_ - 2; ++x)
        visit(row + x, stride, strength_[static_cast<std::size_t>(x - 1)]);
}

void EdgeRows::all() {
    vertical_rows(h_ - 1);
    for (int y = grid_ - 1; y < h_ - 1; y += grid_)
        horizontal_row(y);
}

} // namespace deblock
