// The fast stains: the documented planes and passes, with every entry a (blue, green, red, 0)
// cell of four 32-bit lanes so one step serves the three planes, the vertical pass worked on
// node columns only, and the horizontal pass only on the rows the frame uses.
#include "granulo_stains.h"

#include "allocate.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace granulo {

namespace {

using Cell = std::int32_t[4];

// (5 (a + b) - (p + q)) >> 3 over one cell. With both entries of a node equal, this is the
// documented (-((p + p') >> 1) + ((5 (a + a')) >> 1) + ((5 (b + b')) >> 1) - ((q + q') >> 1)) >> 3.
inline void step_cell(std::int32_t* out, const std::int32_t* p, const std::int32_t* a,
                      const std::int32_t* b, const std::int32_t* q) {
#if defined(__SSE2__)
    const __m128i s = _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
    const __m128i outer = _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)));
    const __m128i five = _mm_add_epi32(s, _mm_slli_epi32(s, 2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_srai_epi32(_mm_sub_epi32(five, outer), 3));
#else
    for (int k = 0; k < 4; ++k)
        out[k] = (5 * (a[k] + b[k]) - (p[k] + q[k])) >> 3;
#endif
}

// The same over `count` consecutive lanes (whole rows of node columns).
void step_lanes(std::int32_t* out, const std::int32_t* p, const std::int32_t* a,
                const std::int32_t* b, const std::int32_t* q, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k)
        out[k] = (5 * (a[k] + b[k]) - (p[k] + q[k])) >> 3;
}

// Writes four pixels `in` with four cells added, each byte clamped to 0..255, to `out` (which
// may be `in`); the fourth lanes are 0, so the fourth bytes keep their values.
inline void add_cells(const std::uint8_t* in, std::uint8_t* out, const std::int32_t* cells,
                      int count) {
#if defined(__SSE2__)
    if (count == 4) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i* c = reinterpret_cast<const __m128i*>(cells);
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        // Offsets beyond the 16-bit range saturate there, which clamps a byte just the same.
        __m128i lo = _mm_adds_epi16(_mm_unpacklo_epi8(px, zero),
                                    _mm_packs_epi32(_mm_loadu_si128(c), _mm_loadu_si128(c + 1)));
        __m128i hi =
            _mm_adds_epi16(_mm_unpackhi_epi8(px, zero),
                           _mm_packs_epi32(_mm_loadu_si128(c + 2), _mm_loadu_si128(c + 3)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(lo, hi));
        return;
    }
#endif
    if (in != out) std::memcpy(out, in, 4 * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        add_offsets(out + 4 * i, {cells[4 * i], cells[4 * i + 1], cells[4 * i + 2]});
}

// Bytes of scratch for a plane of `size`: node columns of every plane row, then one plane row
// for the horizontal pass. Worked out in 64 bits, so that it never wraps in a 32-bit build.
std::uint64_t stain_scratch_bytes(PlaneSize size, int spacing) {
    const std::uint64_t node_cols = static_cast<std::uint64_t>((size.w - 1) / spacing + 1);
    return (4 * node_cols * static_cast<std::uint64_t>(size.h) +
            4 * static_cast<std::uint64_t>(size.w)) *
           sizeof(std::int32_t);
}

} // namespace

bool stain_scratch_fits(int w, int h, int spacing) {
    if (w <= 0 || h <= 0 || spacing <= 0) return true; // nothing to draw
    return stain_scratch_bytes(stain_plane_size(w, h, spacing), spacing) <= SIZE_MAX / 2;
}

bool add_stains(const Frame& frame, const KindTables& tables, int spacing, Random& random,
                vdf::WorkerPool* pool, const std::uint8_t* source, std::ptrdiff_t source_pitch) {
    const int S = spacing;
    if (!stain_scratch_fits(frame.w, frame.h, S)) return false;
    const PlaneSize size = stain_plane_size(frame.w, frame.h, S);
    const std::size_t node_cols = static_cast<std::size_t>((size.w - 1) / S + 1);
    const std::size_t row_lanes = 4 * node_cols;
    const std::size_t column_lanes = row_lanes * static_cast<std::size_t>(size.h);
    const std::size_t line_lanes = 4 * static_cast<std::size_t>(size.w);
    // Bands of frame rows for the horizontal pass, each with a plane row of its own; bands of
    // node columns for the vertical pass.
    const int row_bands = vdf::band_count(pool, frame.h);
    const int column_bands = vdf::band_count(pool, static_cast<int>(node_cols));
    const std::size_t lanes = column_lanes + static_cast<std::size_t>(row_bands) * line_lanes;
    auto* columns = static_cast<std::int32_t*>(vdf::allocate_scratch(lanes * sizeof(std::int32_t)));
    if (!columns) return false;
    // Entries no step writes stay 0, as in zero-filled planes: cleared in as many parts as there
    // are row bands (the lane count can exceed an int, so vdf::band_of does not serve here).
    auto clear_band = [&](int b) {
        // The first lanes % row_bands parts take one lane more.
        const std::size_t part = lanes / static_cast<std::size_t>(row_bands);
        const std::size_t extra = lanes % static_cast<std::size_t>(row_bands);
        const auto index = static_cast<std::size_t>(b);
        const std::size_t first = index * part + (index < extra ? index : extra);
        const std::size_t count = part + (index < extra ? 1 : 0);
        std::memset(columns + first, 0, count * sizeof(std::int32_t));
    };
    vdf::run_tasks(pool, row_bands, clear_band);
    auto row_of = [&](int r) { return columns + static_cast<std::size_t>(r) * row_lanes; };

    // The nodes take their draws row by row, three per node: a band of node rows starts its
    // own generator where the sequence stands at its first node, and the caller's generator
    // then moves on past every node, as if the nodes had drawn in order on this thread.
    const int node_rows = size.h > 0 ? (size.h - 1) / S + 1 : 0;
    const int draw_bands = vdf::band_count(pool, node_rows);
    const std::uint64_t draws_per_row =
        std::uint64_t{kDrawsPerSample} * static_cast<std::uint64_t>(node_cols);
    auto draw_band = [&](int b) {
        const vdf::Band rows = vdf::band_of(node_rows, draw_bands, b);
        Random band_random{random_jump(draws_per_row * static_cast<std::uint64_t>(rows.first))
                               .apply(random.state)};
        for (int n = rows.first; n < rows.first + rows.count; ++n) {
            std::int32_t* cell = row_of(n * S);
            for (std::size_t k = 0; k < node_cols; ++k, cell += 4) {
                const Offsets o = draw_offsets(band_random, tables);
                cell[0] = o.blue;
                cell[1] = o.green;
                cell[2] = o.red;
            }
        }
    };
    vdf::run_tasks(pool, draw_bands, draw_band);
    random.skip(draws_per_row * static_cast<std::uint64_t>(node_rows));

    // Node columns are independent of each other: each band runs every step on its own lanes.
    const std::vector<SubdivisionStep> column_plan = subdivision_plan(size.h, S);
    auto columns_band = [&](int b) {
        const vdf::Band cells = vdf::band_of(static_cast<int>(node_cols), column_bands, b);
        const std::size_t first = 4 * static_cast<std::size_t>(cells.first);
        const std::size_t count = 4 * static_cast<std::size_t>(cells.count);
        for (const SubdivisionStep& s : column_plan) {
            step_lanes(row_of(s.out) + first, row_of(s.p) + first, row_of(s.a) + first,
                       row_of(s.b) + first, row_of(s.q) + first, count);
            if (s.out2 >= 0)
                std::memcpy(row_of(s.out2) + first, row_of(s.out) + first,
                            count * sizeof(std::int32_t));
        }
    };
    vdf::run_tasks(pool, column_bands, columns_band);

    const std::vector<SubdivisionStep> plan = subdivision_plan(size.w, S);
    auto rows_band = [&](int b) {
        const vdf::Band rows = vdf::band_of(frame.h, row_bands, b);
        std::int32_t* line = columns + column_lanes + static_cast<std::size_t>(b) * line_lanes;
        for (int y = rows.first; y < rows.first + rows.count; ++y) {
            const std::int32_t* nodes = row_of(2 * S + y);
            for (std::size_t k = 0; k < node_cols; ++k)
                std::memcpy(line + 4 * k * S, nodes + 4 * k, 4 * sizeof(std::int32_t));
            for (const SubdivisionStep& s : plan) {
                std::int32_t* out = line + 4 * s.out;
                step_cell(out, line + 4 * s.p, line + 4 * s.a, line + 4 * s.b, line + 4 * s.q);
                if (s.out2 >= 0) std::memcpy(line + 4 * s.out2, out, 4 * sizeof(std::int32_t));
            }
            std::uint8_t* pixels = frame.row(y);
            const std::uint8_t* in =
                source ? source + static_cast<std::ptrdiff_t>(y) * source_pitch : pixels;
            const std::int32_t* cells = line + 4 * 2 * S;
            for (int x = 0; x < frame.w; x += 4)
                add_cells(in + 4 * x, pixels + 4 * x, cells + 4 * x,
                          frame.w - x < 4 ? frame.w - x : 4);
        }
    };
    vdf::run_tasks(pool, row_bands, rows_band);
    vdf::release_scratch(columns);
    return true;
}

} // namespace granulo
