// The instance record of the smart sharpening filter, shared by the callbacks and the settings
// dialog. Its layout is fixed: the fields stand in their documented order with their types.
#pragma once

#include "keenor_algorithm.h"
#include "keenor_presets.h"
#include "vdf.h"

#include <cstddef>
#include <cstdint>

struct KeenorRecord {
    std::uint8_t view_original;   // only the colour conversions run
    std::uint8_t controls_locked; // set by initProc, never cleared: greys out detail controls
    double correction;
    std::int32_t offset;
    std::int32_t step;
    std::int32_t radius;
    std::int32_t more_sharpen;
    std::int32_t tune_areas;
    std::int32_t independent_usage;
    std::int32_t strength;
    std::int32_t pixel_threshold;
    std::int32_t preset; // index of the last preset chosen
    // Grid geometry of the current run, set by startProc.
    std::int32_t nx, ny, padded_w, padded_h;
    // Owned buffers of the current run: set by startProc, freed and cleared by endProc.
    std::uint8_t* node_low;
    std::uint8_t* node_high;
    std::uint8_t* node_mean;
    std::int32_t square_table[keenor::kSquareTableSize];
    std::int32_t* square_middle;
    double* area_map;
    double* d_gain_x;
    double* d_gain_y;
    double* smooth_gain;
    double* d_mean_x;
    double* d_mean_y;
    double* mean_field;
    double* gain_field;
    double* luma;
    double* luma_copy;
    double* sharp_luma;
    double* chroma_u;
    double* chroma_v;
    double* gain_plane;
    double* mean_plane;
    IFilterPreview* preview; // the host's, not owned; stored by configProc for the dialog
};

// The layout the documented field order gives on x86 (checked in the 32-bit Windows build).
#if defined(_WIN32) && !defined(_WIN64)
static_assert(offsetof(KeenorRecord, correction) == 8 && offsetof(KeenorRecord, preset) == 48,
              "settings layout on x86");
static_assert(offsetof(KeenorRecord, node_low) == 68 && offsetof(KeenorRecord, square_table) == 80,
              "grid and node layout on x86");
static_assert(offsetof(KeenorRecord, square_middle) == 2484 &&
                  offsetof(KeenorRecord, preview) == 2548,
              "buffer layout on x86");
#endif

// Copies the nine processing values of a preset (or of any set in the preset's form) into the
// record; view_original, controls_locked and the preset index are left alone.
inline void keenor_set_values(KeenorRecord* r, const keenor::Preset& p) {
    r->correction = p.correction;
    r->offset = p.offset;
    r->step = p.step;
    r->radius = p.radius;
    r->more_sharpen = p.more_sharpen;
    r->tune_areas = p.tune_areas;
    r->independent_usage = p.independent_usage;
    r->strength = p.strength;
    r->pixel_threshold = p.pixel_threshold;
}

// Applies preset `index` (0..5); other indices change nothing.
inline void keenor_apply_preset(KeenorRecord* r, int index) {
    if (index >= 0 && index < keenor::kPresetCount) keenor_set_values(r, keenor::kPresets[index]);
}

// The record's buffers as the arithmetic takes them.
inline keenor::Buffers keenor_buffers(const KeenorRecord* r) {
    keenor::Buffers b;
    b.node_low = r->node_low;
    b.node_high = r->node_high;
    b.node_mean = r->node_mean;
    b.squares = r->square_middle;
    b.area_map = r->area_map;
    b.d_gain_x = r->d_gain_x;
    b.d_gain_y = r->d_gain_y;
    b.smooth_gain = r->smooth_gain;
    b.d_mean_x = r->d_mean_x;
    b.d_mean_y = r->d_mean_y;
    b.mean_field = r->mean_field;
    b.gain_field = r->gain_field;
    b.luma = r->luma;
    b.luma_copy = r->luma_copy;
    b.sharp_luma = r->sharp_luma;
    b.chroma_u = r->chroma_u;
    b.chroma_v = r->chroma_v;
    b.gain_plane = r->gain_plane;
    b.mean_plane = r->mean_plane;
    return b;
}

// The settings are the leading fields, view_original to preset: configProc keeps a copy of
// these bytes and writes it back on Cancel.
constexpr std::size_t kKeenorSettingsSize = offsetof(KeenorRecord, nx);

#ifdef _WIN32
// The settings dialog; returns 0 after OK, 1 after Cancel.
int keenor_config_dialog(FilterActivation* fa, HWND parent);
#endif
