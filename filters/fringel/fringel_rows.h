// What the border step does to one whole row, and which rows it can reach. Every rule depends
// only on a row's distances from the edges, so a row is one plan: where its pixels come from
// and which fades follow.
#pragma once

#include "fringel_algorithm.h"

namespace fringel {

constexpr int kBlackRow = -1;

struct Fade {
    std::int64_t num;
    std::int64_t den;
};

struct RowPlan {
    int source;   // row (memory order) the pixels are copied from, or kBlackRow
    int fades;    // how many of `fade` apply, in order
    Fade fade[2]; // top fade, then bottom fade
};

// The settings widened to 64 bits once, with the extent of the rows they reach.
class RowPlanner {
  public:
    RowPlanner(int h, const Settings& s);

    RowPlan plan(int m) const;
    bool changes(int m) const;

    // Rows the step can change: the bottom `bottom_reach` rows and the top `top_reach` rows;
    // every other row is left as it is.
    int top_reach() const { return top_reach_; }
    int bottom_reach() const { return bottom_reach_; }
    // The reached rows counted once, and a dense index for each (-1 for a row not reached).
    int reached_count() const;
    int reached_index(int m) const;

  private:
    std::int64_t h_, ts_, bs_, tb_, bb_, tf_, bf_, g_;
    int top_reach_ = 0;
    int bottom_reach_ = 0;
};

} // namespace fringel
