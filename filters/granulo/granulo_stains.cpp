/*
 * The reference stains and their write plan. add_stains_plain seeds three zero-filled planes at
 * every S-th row and column, subdivides each node column and then the inner rows with
 * subdivide_line, and adds the planes' inner part to the frame. subdivision_plan repeats
 * subdivide_line's loop but records each step's node positions and target entries, so the fast
 * path can replay the same writes. Both loops must keep the same levels and step order.
 */
#include "granulo_stains.h"

#include <algorithm>

namespace granulo {

int stain_spacing(std::int32_t stain_size) {
    if (stain_size < 1) return 0;
    return stain_size > kMaxStainSpacing ? kMaxStainSpacing : stain_size;
}

PlaneSize stain_plane_size(int w, int h, int spacing) {
    // Example: w = 10, S = 4 gives (9 / 4 + 5) * 4 + 1 = 29, so the frame's 10 columns sit at
    // 8..17 with two-spacing margins.
    return {((w - 1) / spacing + 5) * spacing + 1, ((h - 1) / spacing + 5) * spacing + 1};
}

namespace {

struct Node {
    // The entries a node covers: equal for seeded nodes, or two neighbours when an odd gap was
    // split.
    int first, last;
};

// The node sequence of the next level: a new node in every gap, half positions after the gap's
// left node, two entries wide when the gap is odd.
std::vector<Node> next_level(const std::vector<Node>& nodes, int half, int odd) {
    std::vector<Node> next;
    next.reserve(2 * nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        next.push_back(nodes[i]);
        if (i + 1 < nodes.size())
            next.push_back({nodes[i].last + half, nodes[i].last + half + odd});
    }
    return next;
}

std::vector<Node> first_level(int n, int spacing) {
    std::vector<Node> nodes;
    for (int p = 0; p < n; p += spacing)
        nodes.push_back({p, p});
    return nodes;
}

// Steps of a level: j from 0 to a - 1, never past the last four nodes.
std::int64_t steps_of_level(std::int64_t a, const std::vector<Node>& nodes) {
    // Each step reads nodes j..j+3, so it stops three nodes before the end.
    return std::min<std::int64_t>(a, static_cast<std::int64_t>(nodes.size()) - 3);
}

} // namespace

void subdivide_line(std::int32_t* line, std::ptrdiff_t stride, int n, int spacing) {
    auto at = [&](int position) -> std::int32_t& { return line[position * stride]; };
    std::vector<Node> nodes = first_level(n, spacing);
    // Example: n = 29, S = 4 gives a = 5 and 8 nodes, so 5 steps; a doubles as the node count
    // nearly doubles.
    std::int64_t a = n / spacing - 2;
    // A gap of 1 leaves nothing between nodes: spacing 1 is all nodes and runs no level.
    for (int c = spacing; c > 1; c >>= 1) {
        const int half = c >> 1, odd = c & 1;
        const std::int64_t steps = steps_of_level(a, nodes);
        for (std::int64_t j = 0; j < steps; ++j) {
            const Node& P = nodes[j];
            const Node& A = nodes[j + 1];
            const Node& B = nodes[j + 2];
            const Node& N = nodes[j + 3];
            std::int32_t value =
                (-((at(P.first) + at(P.last)) >> 1) + ((5 * (at(A.first) + at(A.last))) >> 1) +
                 ((5 * (at(B.first) + at(B.last))) >> 1) - ((at(N.first) + at(N.last)) >> 1)) >>
                3;
            at(A.last + half) = value;
            if (odd) at(A.last + half + 1) = value;
        }
        nodes = next_level(nodes, half, odd);
        a *= 2;
    }
}

std::vector<SubdivisionStep> subdivision_plan(int n, int spacing) {
    std::vector<SubdivisionStep> plan;
    std::vector<Node> nodes = first_level(n, spacing);
    std::int64_t a = n / spacing - 2;
    for (int c = spacing; c > 1; c >>= 1) {
        const int half = c >> 1, odd = c & 1;
        const std::int64_t steps = steps_of_level(a, nodes);
        for (std::int64_t j = 0; j < steps; ++j) {
            // Only first entries are recorded, since the fast path keeps both entries of a node
            // equal.
            const int out = nodes[j + 1].last + half;
            plan.push_back({nodes[j].first, nodes[j + 1].first, nodes[j + 2].first,
                            nodes[j + 3].first, out, odd ? out + 1 : -1});
        }
        nodes = next_level(nodes, half, odd);
        a *= 2;
    }
    return plan;
}

void add_stains_plain(const Frame& frame, const KindTables& tables, int spacing, Random& random) {
    const int S = spacing;
    const PlaneSize size = stain_plane_size(frame.w, frame.h, S);
    const std::size_t W = static_cast<std::size_t>(size.w);
    const std::size_t entries = W * static_cast<std::size_t>(size.h);
    // Entries no step writes stay 0.
    std::vector<std::int32_t> red(entries), green(entries), blue(entries);
    std::int32_t* planes[3] = {red.data(), green.data(), blue.data()};

    // Draw order is row by row, then column by column, and it fixes the output.
    for (int row = 0; row < size.h; row += S) {
        for (int col = 0; col < size.w; col += S) {
            const Offsets o = draw_offsets(random, tables);
            const std::size_t at = row * W + col;
            red[at] = o.red;
            green[at] = o.green;
            blue[at] = o.blue;
        }
    }
    for (int col = 0; col < size.w; col += S)
        for (std::int32_t* plane : planes)
            subdivide_line(plane + col, size.w, size.h, S);
    // The rows from 2S onward cover every frame row, since H'' is at least h + 4S + 1.
    for (int row = 2 * S; row <= size.h - 2 * S - 1; ++row)
        for (std::int32_t* plane : planes)
            subdivide_line(plane + row * W, 1, size.w, S);

    for (int y = 0; y < frame.h; ++y) {
        std::uint8_t* pixel = frame.row(y);
        // The frame's origin is at plane row 2S and column 2S, past the unfilled first gaps.
        const std::size_t base = (2 * S + y) * W + 2 * S;
        for (int x = 0; x < frame.w; ++x, pixel += 4)
            add_offsets(pixel, {blue[base + x], green[base + x], red[base + x]});
    }
}

} // namespace granulo
