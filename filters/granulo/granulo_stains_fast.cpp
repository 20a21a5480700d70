// The fast stains: the documented planes and passes, with every entry a (blue, green, red, 0)
// cell of four 32-bit lanes so one step serves the three planes, the vertical pass worked on
// node columns only, and the horizontal pass only on the rows the frame uses.
#include "granulo_stains.h"

#include "allocate.h"
#include "granulo_pixels_kernel.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace granulo {

namespace {

using Cell = std::int32_t[4];

// Node columns subdivided together: 16 cells are 256 bytes of a plane row, so a strip of a
// 4K frame's plane (about 2,200 rows) takes about half a megabyte.
constexpr int kStripCells = 16;

// Frame rows subdivided together along the rows, so each step of the plan is read once for
// both (and, with AVX2, is one eight-lane operation).
constexpr int kRowsTogether = 2;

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

// A frame row's cells are kRowsTogether cells apart in the interleaved line.
constexpr std::ptrdiff_t kCellStep = 4 * kRowsTogether;

// Writes four pixels `in` with four cells (kCellStep lanes apart) added, each byte clamped to
// 0..255, to `out` (which may be `in`), past the caches with kStream (`out` then 16-byte
// aligned); the fourth lanes are 0, so the fourth bytes keep their values.
template <bool kStream = false>
inline void add_cells(const std::uint8_t* in, std::uint8_t* out, const std::int32_t* cells,
                      int count) {
#if defined(__SSE2__)
    if (count == 4) {
        const __m128i zero = _mm_setzero_si128();
        auto cell = [&](int i) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + i * kCellStep));
        };
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        // Offsets beyond the 16-bit range saturate there, which clamps a byte just the same.
        __m128i lo = _mm_adds_epi16(_mm_unpacklo_epi8(px, zero), _mm_packs_epi32(cell(0), cell(1)));
        __m128i hi = _mm_adds_epi16(_mm_unpackhi_epi8(px, zero), _mm_packs_epi32(cell(2), cell(3)));
        if (kStream)
            _mm_stream_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(lo, hi));
        else
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(lo, hi));
        return;
    }
#endif
    if (in != out) std::memcpy(out, in, 4 * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::int32_t* c = cells + i * kCellStep;
        add_offsets(out + 4 * i, {c[0], c[1], c[2]});
    }
}

// One frame row: `w` pixels of `in` with their cells added, to `out` (which may be `in`). A
// separate destination aligned to its pixels is written past the caches, since nothing here
// reads it again.
void add_row(const std::uint8_t* in, std::uint8_t* out, const std::int32_t* cells, int w,
             bool separate) {
    int x = 0;
#if defined(__SSE2__)
    const auto address = reinterpret_cast<std::uintptr_t>(out);
    if (separate && (address & 3) == 0) {
        const int head = std::min(w, static_cast<int>((16 - (address & 15)) & 15) / 4);
        add_cells(in, out, cells, head);
        for (x = head; x + 4 <= w; x += 4)
            add_cells<true>(in + 4 * x, out + 4 * x, cells + x * kCellStep, 4);
    }
#else
    (void)separate;
#endif
    for (; x < w; x += 4)
        add_cells(in + 4 * x, out + 4 * x, cells + x * kCellStep, std::min(4, w - x));
}

// Bytes of scratch for a plane of `size`: node columns of every plane row, then a line of
// kRowsTogether interleaved plane rows for each of `bands` bands of the horizontal pass. Worked
// out in 64 bits, so that it never wraps in a 32-bit build.
std::uint64_t stain_scratch_bytes(PlaneSize size, int spacing, int bands) {
    const std::uint64_t node_cols = static_cast<std::uint64_t>((size.w - 1) / spacing + 1);
    return (4 * node_cols * static_cast<std::uint64_t>(size.h) +
            static_cast<std::uint64_t>(bands) * kRowsTogether * 4 *
                static_cast<std::uint64_t>(size.w)) *
           sizeof(std::int32_t);
}

// Subdivides the interleaved line of R rows: entry e of row r is the cell at lanes
// 4 (R e + r) ... 4 (R e + r) + 3, so one step serves R rows from the same R cells in a row.
template <int R> void subdivide_rows(std::int32_t* line, const std::vector<SubdivisionStep>& plan) {
    constexpr int kLanes = 4 * R;
    for (const SubdivisionStep& s : plan) {
        std::int32_t* out = line + kLanes * s.out;
        const std::int32_t* p = line + kLanes * s.p;
        const std::int32_t* a = line + kLanes * s.a;
        const std::int32_t* b = line + kLanes * s.b;
        const std::int32_t* q = line + kLanes * s.q;
        for (int r = 0; r < R; ++r)
            step_cell(out + 4 * r, p + 4 * r, a + 4 * r, b + 4 * r, q + 4 * r);
        if (s.out2 >= 0) std::memcpy(line + kLanes * s.out2, out, kLanes * sizeof(std::int32_t));
    }
}

// The AVX2 forms where the build has them (add_stains asks for them only then).
void step_lanes_wide(std::int32_t* out, const std::int32_t* p, const std::int32_t* a,
                     const std::int32_t* b, const std::int32_t* q, std::size_t count) {
#if defined(GRANULO_AVX2_KERNEL)
    kernel::step_lanes_avx2(out, p, a, b, q, count);
#else
    step_lanes(out, p, a, b, q, count);
#endif
}

void subdivide_rows_wide(std::int32_t* line, const std::vector<SubdivisionStep>& plan) {
#if defined(GRANULO_AVX2_KERNEL)
    static_assert(kRowsTogether == 2, "the AVX2 subdivision works two interleaved rows");
    kernel::subdivide_pair_avx2(line, plan.data(), plan.size());
#else
    subdivide_rows<kRowsTogether>(line, plan);
#endif
}

} // namespace

bool stain_scratch_fits(int w, int h, int spacing) {
    if (w <= 0 || h <= 0 || spacing <= 0) return true; // nothing to draw
    return stain_scratch_bytes(stain_plane_size(w, h, spacing), spacing, 1) <= SIZE_MAX / 2;
}

bool add_stains(const Frame& frame, const KindTables& tables, int spacing, Random& random,
                Kernel kernel, vdf::WorkerPool* pool, const std::uint8_t* source,
                std::ptrdiff_t source_pitch) {
    const int S = spacing;
#if defined(GRANULO_AVX2_KERNEL)
    const bool wide = kernel == Kernel::automatic && kernel::avx2_available();
#else
    (void)kernel;
    const bool wide = false;
#endif
    if (!stain_scratch_fits(frame.w, frame.h, S)) return false;
    const PlaneSize size = stain_plane_size(frame.w, frame.h, S);
    const std::size_t node_cols = static_cast<std::size_t>((size.w - 1) / S + 1);
    const std::size_t row_lanes = 4 * node_cols;
    const std::size_t column_lanes = row_lanes * static_cast<std::size_t>(size.h);
    const std::size_t line_lanes = kRowsTogether * 4 * static_cast<std::size_t>(size.w);
    // Bands of frame rows for the horizontal pass, each with a line of its own (one band where
    // the lines of more would not fit in this build); bands of node columns for the vertical
    // pass.
    int row_bands = vdf::band_count(pool, frame.h);
    if (stain_scratch_bytes(size, S, row_bands) > SIZE_MAX / 2) row_bands = 1;
    const int column_bands = vdf::band_count(pool, static_cast<int>(node_cols));
    const std::size_t lanes = column_lanes + static_cast<std::size_t>(row_bands) * line_lanes;
    auto* columns = static_cast<std::int32_t*>(vdf::allocate_scratch(lanes * sizeof(std::int32_t)));
    if (!columns) return false;
    // Entries nothing writes stay 0, as in zero-filled planes. Every entry is written at most
    // once, when its node row is drawn or when a step creates it, and never read before that, so
    // only the rows no draw and no step writes, and the bands' own lines, need clearing.
    const std::vector<SubdivisionStep> column_plan = subdivision_plan(size.h, S);
    std::vector<unsigned char> row_written(static_cast<std::size_t>(size.h), 0);
    for (int r = 0; r < size.h; r += S)
        row_written[static_cast<std::size_t>(r)] = 1;
    for (const SubdivisionStep& s : column_plan) {
        row_written[static_cast<std::size_t>(s.out)] = 1;
        if (s.out2 >= 0) row_written[static_cast<std::size_t>(s.out2)] = 1;
    }
    const int clear_bands = vdf::band_count(pool, size.h);
    auto clear_band = [&](int b) {
        const vdf::Band rows = vdf::band_of(size.h, clear_bands, b);
        for (int r = rows.first; r < rows.first + rows.count; ++r)
            if (!row_written[static_cast<std::size_t>(r)])
                std::memset(columns + static_cast<std::size_t>(r) * row_lanes, 0,
                            row_lanes * sizeof(std::int32_t));
        if (b < row_bands)
            std::memset(columns + column_lanes + static_cast<std::size_t>(b) * line_lanes, 0,
                        line_lanes * sizeof(std::int32_t));
    };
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
                cell[3] = 0; // the fourth bytes of the pixels keep their values
            }
        }
    };
    // The rows cleared and the node rows drawn are never the same: one round of tasks does both.
    auto clear_and_draw = [&](int b) {
        if (b < clear_bands) clear_band(b);
        if (b < draw_bands) draw_band(b);
    };
    vdf::run_tasks(pool, std::max(clear_bands, draw_bands), clear_and_draw);
    random.skip(draws_per_row * static_cast<std::uint64_t>(node_rows));

    // Node columns are independent of each other: each band runs every step on its own lanes,
    // a strip of columns at a time, so that a strip's levels stay in the core's own cache.
    auto columns_band = [&](int b) {
        const vdf::Band cells = vdf::band_of(static_cast<int>(node_cols), column_bands, b);
        for (int strip = 0; strip < cells.count; strip += kStripCells) {
            const std::size_t first = 4 * static_cast<std::size_t>(cells.first + strip);
            const std::size_t count =
                4 * static_cast<std::size_t>(std::min(kStripCells, cells.count - strip));
            for (const SubdivisionStep& s : column_plan) {
                (wide ? step_lanes_wide : step_lanes)(row_of(s.out) + first, row_of(s.p) + first,
                                                      row_of(s.a) + first, row_of(s.b) + first,
                                                      row_of(s.q) + first, count);
                if (s.out2 >= 0)
                    std::memcpy(row_of(s.out2) + first, row_of(s.out) + first,
                                count * sizeof(std::int32_t));
            }
        }
    };
    vdf::run_tasks(pool, column_bands, columns_band);

    const std::vector<SubdivisionStep> plan = subdivision_plan(size.w, S);
    auto rows_band = [&](int b) {
        const vdf::Band rows = vdf::band_of(frame.h, row_bands, b);
        std::int32_t* line = columns + column_lanes + static_cast<std::size_t>(b) * line_lanes;
        constexpr int R = kRowsTogether;
        for (int y0 = rows.first; y0 < rows.first + rows.count; y0 += R) {
            const int n = std::min(R, rows.first + rows.count - y0);
            for (int r = 0; r < n; ++r) {
                const std::int32_t* nodes = row_of(2 * S + y0 + r);
                for (std::size_t k = 0; k < node_cols; ++k)
                    std::memcpy(line + 4 * (R * k * S + r), nodes + 4 * k,
                                4 * sizeof(std::int32_t));
            }
            // A band's last rows may be fewer: the lines past them are worked but never read.
            if (wide)
                subdivide_rows_wide(line, plan);
            else
                subdivide_rows<R>(line, plan);
            for (int r = 0; r < n; ++r) {
                const int y = y0 + r;
                std::uint8_t* pixels = frame.row(y);
                const std::uint8_t* in =
                    source ? source + static_cast<std::ptrdiff_t>(y) * source_pitch : pixels;
                const std::int32_t* cells = line + 4 * (R * 2 * S + r);
                add_row(in, pixels, cells, frame.w, source != nullptr);
            }
        }
#if defined(__SSE2__)
        _mm_sfence();
#endif
    };
    vdf::run_tasks(pool, row_bands, rows_band);
    vdf::release_scratch(columns);
    return true;
}

} // namespace granulo
