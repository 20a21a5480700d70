// Working buffers for driving the sharpening arithmetic directly in tests: zero-filled like
// the plug-in's, owned by vectors.
#pragma once

#include "keenor_algorithm.h"
#include "keenor_presets.h"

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

} // namespace keenor_test
