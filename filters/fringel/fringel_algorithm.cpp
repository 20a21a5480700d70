// The border step row by row: one plan per row, one fade table per faded row, and only the
// rows the settings reach are visited.
#include "fringel_algorithm.h"
#include "fringel_rows.h"

#include <cstdlib>
#include <cstring>

namespace fringel {
namespace {

std::uint8_t* row(const Frame& f, int m) {
    return f.data + static_cast<std::ptrdiff_t>(m) * f.pitch;
}

// Row `out` from row `in` (null for black) by the plan's fades. `in` may be `out` itself.
void write_row(std::uint8_t* out, const std::uint8_t* in, const RowPlan& p, int w) {
    const std::size_t bytes = 4 * static_cast<std::size_t>(w);
    if (!in) {
        std::memset(out, 0, bytes); // a faded black pixel stays black
        return;
    }
    if (p.fades == 0) {
        if (in != out) std::memcpy(out, in, bytes);
        return;
    }
    // The fades one after the other, each rounding down, as a table over the colour byte.
    std::uint8_t table[256];
    for (int v = 0; v < 256; ++v) {
        std::int64_t c = v;
        for (int k = 0; k < p.fades; ++k)
            c = c * p.fade[k].num / p.fade[k].den;
        table[v] = static_cast<std::uint8_t>(c);
    }
    for (int x = 0; x < w; ++x, in += 4, out += 4) {
        const std::uint8_t b = table[in[0]], g = table[in[1]], r = table[in[2]];
        out[0] = b;
        out[1] = g;
        out[2] = r;
        out[3] = 0;
    }
}

// Calls f(m) for every row the settings can change, each once.
template <class F> void for_each_reached(const RowPlanner& planner, int h, F f) {
    const int bottom_end = planner.bottom_reach();
    int top_begin = h - planner.top_reach();
    if (top_begin < bottom_end) top_begin = bottom_end;
    for (int m = 0; m < bottom_end; ++m)
        f(m);
    for (int m = top_begin; m < h; ++m)
        f(m);
}

} // namespace

void border_step_separate(const Frame& src, const Frame& dst, const Settings& settings) {
    const RowPlanner planner(src.h, settings);
    for (int m = 0; m < src.h; ++m) {
        const RowPlan p = planner.plan(m);
        const std::uint8_t* in = p.source == kBlackRow ? nullptr : row(src, p.source);
        write_row(row(dst, m), in, p, src.w);
    }
}

bool border_step_in_place(const Frame& frame, const Settings& settings, Allocate allocate) {
    const RowPlanner planner(frame.h, settings);
    const int reached = planner.reached_count();
    if (reached == 0) return true;

    // A row must be kept when another row copies it and the step rewrites it too. Each reached
    // row gets the number of its kept copy, or -1.
    auto* slot = static_cast<std::int32_t*>(allocate(sizeof(std::int32_t) * reached));
    if (!slot) return false;
    for (int i = 0; i < reached; ++i)
        slot[i] = -1;
    int kept = 0;
    for_each_reached(planner, frame.h, [&](int m) {
        const RowPlan p = planner.plan(m);
        if (p.source == kBlackRow || p.source == m || !planner.changes(p.source)) return;
        std::int32_t& s = slot[planner.reached_index(p.source)];
        if (s < 0) s = kept++;
    });

    const std::size_t row_bytes = 4 * static_cast<std::size_t>(frame.w);
    std::uint8_t* copies = nullptr;
    if (kept > 0) {
        copies = static_cast<std::uint8_t*>(allocate(row_bytes * static_cast<std::size_t>(kept)));
        if (!copies) {
            std::free(slot);
            return false;
        }
        for_each_reached(planner, frame.h, [&](int m) {
            const std::int32_t s = slot[planner.reached_index(m)];
            if (s >= 0)
                std::memcpy(copies + row_bytes * static_cast<std::size_t>(s), row(frame, m),
                            row_bytes);
        });
    }

    for_each_reached(planner, frame.h, [&](int m) {
        const RowPlan p = planner.plan(m);
        if (p.source == m && p.fades == 0) return;
        const std::uint8_t* in = nullptr;
        if (p.source != kBlackRow) {
            const int i = planner.reached_index(p.source);
            const std::int32_t s = i < 0 ? -1 : slot[i];
            in = s < 0 ? row(frame, p.source) : copies + row_bytes * static_cast<std::size_t>(s);
        }
        write_row(row(frame, m), in, p, frame.w);
    });
    std::free(copies);
    std::free(slot);
    return true;
}

} // namespace fringel
