/*
 * Turns the settings into one plan per row and finds the rows any rule can reach. plan applies the
 * top rules, then the bottom ones, so the bottom wins where they meet; reached_count and
 * reached_index number the reached rows densely for the in-place step's kept-row slots.
 */
#include "fringel_rows.h"

namespace fringel {
namespace {

using i64 = std::int64_t;

// Keeps a smear distance in 1..h, so the source row h - d or d - 1 always lies inside the frame.
i64 clamp_distance(i64 d, i64 h) {
    return d < 1 ? 1 : (d > h ? h : d);
}

// Example: black 4, smear + stretch 18, fade 20, h 300 gives max(4, 17, 19) = 19 rows; negative
// results become 0.
int reach(i64 black, i64 smear_end, i64 fade_end, i64 h) {
    // A rule reaches distance d when d <= black, d < smear + stretch or d < fade.
    i64 r = black;
    if (smear_end - 1 > r) r = smear_end - 1;
    if (fade_end - 1 > r) r = fade_end - 1;
    return static_cast<int>(r < 0 ? 0 : (r > h ? h : r));
}

} // namespace

RowPlanner::RowPlanner(int h, const Settings& s)
    : h_(h), ts_(s.top_smear), bs_(s.bottom_smear), tb_(s.top_black), bb_(s.bottom_black),
      tf_(s.top_fade), bf_(s.bottom_fade), g_(s.stretch) {
    top_reach_ = reach(tb_, ts_ + g_, tf_, h_);
    bottom_reach_ = reach(bb_, bs_ + g_, bf_, h_);
}

RowPlan RowPlanner::plan(int m) const {
    const i64 t = h_ - m, b = i64{m} + 1;
    RowPlan p{m, 0, {}};
    if (t <= tb_) p.source = kBlackRow;
    // Example: smear 10, stretch 5, black 0, t 3 gives d = 10 + 6 * 3 / 15 = 11.
    if (tb_ < t && t < ts_ + g_) {
        const i64 d = ts_ + (g_ + 1) * (t - tb_) / (ts_ + g_ - tb_);
        p.source = static_cast<int>(h_ - clamp_distance(d, h_));
    }
    if (tb_ < t && t < tf_) p.fade[p.fades++] = {t - tb_, tf_ - tb_};
    // Bottom black and bottom smear replace the pixels, so any top fade planned above is dropped.
    if (b <= bb_) {
        p.source = kBlackRow;
        p.fades = 0;
    }
    if (bb_ < b && b < bs_ + g_) {
        const i64 d = bs_ + (g_ + 1) * b / (bs_ + g_);
        p.source = static_cast<int>(clamp_distance(d, h_) - 1);
        p.fades = 0;
    }
    if (bb_ < b && b < bf_) p.fade[p.fades++] = {b - bb_, bf_ - bb_};
    return p;
}

bool RowPlanner::changes(int m) const {
    const RowPlan p = plan(m);
    return p.source != m || p.fades != 0;
}

int RowPlanner::reached_count() const {
    const i64 n = i64{top_reach_} + bottom_reach_;
    return static_cast<int>(n < h_ ? n : h_);
}

int RowPlanner::reached_index(int m) const {
    // Overlapping reaches cover the whole frame, so each row is its own index.
    if (i64{top_reach_} + bottom_reach_ >= h_) return m;
    if (m < bottom_reach_) return m;
    // Top rows follow the bottom ones: h 300 and reaches 21 give row 290 the index 21 + 11 = 32.
    if (m >= h_ - top_reach_) return bottom_reach_ + static_cast<int>(m - (h_ - top_reach_));
    return -1;
}

} // namespace fringel
