// Working buffers for driving the sharpening arithmetic directly in tests: zero-filled like
// the plug-in's, owned by vectors.
#pragma once

#include "keenor_algorithm.h"
#include "keenor_presets.h"
#include "keenor_wide.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace keenor_test {

struct Planes {
    keenor::Geometry g;
    std::vector<std::uint8_t> low, high, mean;
    std::vector<std::int32_t> squares = std::vector<std::int32_t>(keenor::kSquareTableSize);
    std::vector<double> nodes[7];
    std::vector<double> planes[8];
    keenor::Buffers b;

    explicit Planes(const keenor::Geometry& geometry) : g(geometry) {
        low.assign(g.node_count(), 0);
        high.assign(g.node_count(), 0);
        mean.assign(g.node_count(), 0);
        for (auto& n : nodes)
            n.assign(g.node_count(), 0.0);
        for (auto& p : planes)
            p.assign(g.plane_size(), 0.0);
        keenor::fill_square_table(squares.data());
        b.node_low = low.data();
        b.node_high = high.data();
        b.node_mean = mean.data();
        b.squares = squares.data() + keenor::kSquareReach;
        b.d_gain_x = nodes[0].data();
        b.d_gain_y = nodes[1].data();
        b.smooth_gain = nodes[2].data();
        b.d_mean_x = nodes[3].data();
        b.d_mean_y = nodes[4].data();
        b.mean_field = nodes[5].data();
        b.gain_field = nodes[6].data();
        b.area_map = planes[0].data();
        b.luma = planes[1].data();
        b.luma_copy = planes[2].data();
        b.sharp_luma = planes[3].data();
        b.chroma_u = planes[4].data();
        b.chroma_v = planes[5].data();
        b.gain_plane = planes[6].data();
        b.mean_plane = planes[7].data();
    }
    Planes(const Planes&) = delete;
    Planes& operator=(const Planes&) = delete;
};

// What a frame leaves in the buffers that bands of rows on several threads must leave as one
// thread does, as bytes: everything but the colour differences (the bands' output forms them
// again from the source) and the frame area of sharp_luma (left out when no additional stage
// reads it). Every frame writes both before it reads them; the margins of sharp_luma, which
// carry values from frame to frame, are kept.
inline std::vector<std::uint8_t> kept_by_bands(const keenor::Geometry& g,
                                               const keenor::Buffers& b) {
    std::vector<std::uint8_t> out;
    auto append = [&](const auto* values, std::size_t from, std::size_t count) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(values + from);
        out.insert(out.end(), bytes, bytes + count * sizeof(values[0]));
    };
    for (const double* plane : {b.area_map, b.luma, b.luma_copy, b.gain_plane, b.mean_plane})
        append(plane, 0, g.plane_size());
    const std::size_t pw = static_cast<std::size_t>(g.padded_w);
    const std::size_t before = static_cast<std::size_t>(g.radius);
    const std::size_t after = before + static_cast<std::size_t>(g.w);
    for (int y = -g.radius; y < g.padded_h - g.radius; ++y) {
        const std::size_t row = static_cast<std::size_t>(g.at(-g.radius, y));
        if (y < 0 || y >= g.h) {
            append(b.sharp_luma, row, pw);
        } else {
            append(b.sharp_luma, row, before);
            append(b.sharp_luma, row + after, pw - after);
        }
    }
    for (const double* nodes : {b.d_gain_x, b.d_gain_y, b.smooth_gain, b.d_mean_x, b.d_mean_y,
                                b.mean_field, b.gain_field})
        append(nodes, 0, g.node_count());
    for (const std::uint8_t* bytes : {b.node_low, b.node_high, b.node_mean})
        append(bytes, 0, g.node_count());
    return out;
}

inline keenor::Settings settings_of(const keenor::Preset& p) {
    keenor::Settings s;
    s.correction = p.correction;
    s.offset = p.offset;
    s.step = p.step;
    s.radius = p.radius;
    s.more_sharpen = p.more_sharpen != 0;
    s.tune_areas = p.tune_areas != 0;
    s.independent_usage = p.independent_usage != 0;
    s.strength = p.strength;
    s.pixel_threshold = p.pixel_threshold;
    return s;
}

// Runs `check` at every vector level this processor runs: the two-lane forms, then AVX2.
template <class Check> void at_every_level(Check check) {
    for (bool avx2 : {false, true}) {
        if (keenor::wide::use_avx2(avx2) != avx2) continue;
        SCOPED_TRACE(avx2 ? "AVX2" : "SSE2");
        check();
    }
    keenor::wide::use_avx2(true);
}

} // namespace keenor_test
