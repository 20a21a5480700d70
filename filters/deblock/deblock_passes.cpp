#include "deblock_passes.h"

#include "deblock_edges.h"

#include <array>
#include <cstddef>
#include <vector>

namespace deblock {

namespace {

constexpr int kLumaGrid = 8;
constexpr int kChromaGrid = 16;

// First grid line whose neighbourhood does not fit: the loops stop there.
bool edge_fits(int line, int size) { return line + kSamplesAfterEdge < size; }

template <class Decide>
void edge_pass_plain(std::int32_t* plane, const std::int32_t* reference, int w, int h, int grid,
                     Decide decide) {
    const std::ptrdiff_t row = w;
    for (int x = grid - 1; x < w - 1 && edge_fits(x, w); x += grid) {
        for (int y = 1; y <= h - 2; ++y) {
            const std::ptrdiff_t p = y * row + x;
            apply(decide(edge_strength(reference + p, 1, row)), plane + p, 1);
        }
    }
    for (int y = grid - 1; y < h - 1 && edge_fits(y, h); y += grid) {
        for (int x = 1; x <= w - 2; ++x) {
            const std::ptrdiff_t p = y * row + x;
            apply(decide(edge_strength(reference + p, row, 1)), plane + p, row);
        }
    }
}

// Weights for every gradient of a byte plane (0 ... 2 * 255), the very doubles edge_weight gives.
constexpr int kWeightTableSize = 511;

const std::array<double, kWeightTableSize>& weight_table() {
    static const std::array<double, kWeightTableSize> table = [] {
        std::array<double, kWeightTableSize> t{};
        for (int g = 0; g < kWeightTableSize; ++g) t[static_cast<std::size_t>(g)] = edge_weight(g);
        return t;
    }();
    return table;
}

class FastMeasure {
  public:
    LineMeasure operator()(const std::int32_t* r0, std::ptrdiff_t step) const {
        const std::int32_t a = r0[-step] - r0[0];
        const std::int32_t m = r0[0] - r0[step];
        const std::int32_t b = r0[step] - r0[2 * step];
        const std::int32_t g = (a < 0 ? -a : a) + (b < 0 ? -b : b);
        const double weight = (g >= 0 && g < kWeightTableSize)
                                  ? weights_[static_cast<std::size_t>(g)]
                                  : edge_weight(g);
        return {m - ((a + b) >> 1), weight};
    }

  private:
    const std::array<double, kWeightTableSize>& weights_ = weight_table();
};

// Decisions for every strength 0 ... 255.
using DecisionTable = std::array<Decision, 256>;

// `sampling` collects the strengths into `sample`.
void edge_pass(std::int32_t* plane, const std::int32_t* reference, int w, int h, int grid,
               const DecisionTable& decisions, Sample* sample) {
    const FastMeasure measure;
    const std::ptrdiff_t row = w;
    std::int64_t sum = 0;
    std::int32_t count = 0;
    auto visit = [&](int s, std::int32_t* p0, std::ptrdiff_t step) {
        sum += s;
        count += s > 0;
        const Decision& d = decisions[static_cast<std::size_t>(s)];
        if (d.op != Operation::nothing) apply(d, p0, step);
    };

    // Vertical edges. Each position reads and writes its own row only, so the rows may be
    // visited in memory order: every grid column keeps a window of its last three row measures.
    std::vector<int> columns;
    for (int x = grid - 1; x < w - 1 && edge_fits(x, w); x += grid) columns.push_back(x);
    if (!columns.empty() && h >= 3) {
        const std::size_t n = columns.size();
        std::vector<LineMeasure> window(3 * n);
        auto fill = [&](int y) {
            LineMeasure* line = &window[static_cast<std::size_t>(y % 3) * n];
            const std::int32_t* r = reference + y * row;
            for (std::size_t j = 0; j < n; ++j) line[j] = measure(r + columns[j], 1);
        };
        fill(0);
        fill(1);
        for (int y = 1; y <= h - 2; ++y) {
            fill(y + 1);
            const LineMeasure* before = &window[static_cast<std::size_t>((y - 1) % 3) * n];
            const LineMeasure* at = &window[static_cast<std::size_t>(y % 3) * n];
            const LineMeasure* after = &window[static_cast<std::size_t>((y + 1) % 3) * n];
            std::int32_t* p = plane + y * row;
            for (std::size_t j = 0; j < n; ++j)
                visit(strength_from_lines(before[j], at[j], after[j]), p + columns[j], 1);
        }
    }

    // Horizontal edges: the window slides along the row by one column.
    for (int y = grid - 1; y < h - 1 && edge_fits(y, h); y += grid) {
        const std::int32_t* r = reference + y * row;
        std::int32_t* p = plane + y * row;
        LineMeasure before = measure(r, row);
        LineMeasure at = measure(r + 1, row);
        for (int x = 1; x <= w - 2; ++x) {
            const LineMeasure after = measure(r + x + 1, row);
            visit(strength_from_lines(before, at, after), p + x, row);
            before = at;
            at = after;
        }
    }
    if (sample) {
        sample->sum += sum;
        sample->count += count;
    }
}

} // namespace

std::int32_t level_from_sample(const Sample& sample) {
    return sample.count != 0 ? static_cast<std::int32_t>(sample.sum / sample.count) : 0;
}

void luma_pass_plain(std::int32_t* plane, const std::int32_t* reference, int w, int h, int level,
                     Sample* sample) {
    edge_pass_plain(plane, reference, w, h, kLumaGrid, [&](int s) {
        if (sample && s > 0) {
            sample->sum += s;
            sample->count += 1;
        }
        return luma_decision(level, s);
    });
}

void chroma_pass_plain(std::int32_t* plane, const std::int32_t* reference, int w, int h) {
    edge_pass_plain(plane, reference, w, h, kChromaGrid, chroma_decision);
}

void luma_pass(std::int32_t* plane, const std::int32_t* reference, int w, int h, int level,
               Sample* sample) {
    DecisionTable decisions;
    for (int s = 0; s < 256; ++s) decisions[static_cast<std::size_t>(s)] = luma_decision(level, s);
    edge_pass(plane, reference, w, h, kLumaGrid, decisions, sample);
}

void chroma_pass(std::int32_t* plane, const std::int32_t* reference, int w, int h) {
    DecisionTable decisions;
    for (int s = 0; s < 256; ++s) decisions[static_cast<std::size_t>(s)] = chroma_decision(s);
    edge_pass(plane, reference, w, h, kChromaGrid, decisions, nullptr);
}

} // namespace deblock
