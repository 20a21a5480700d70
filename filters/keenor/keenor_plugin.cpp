// The smart sharpening plug-in: its definition, presets and callbacks.
#include "instance_pools.h"
#include "keenor_algorithm.h"
#include "keenor_bands.h"
#include "keenor_record.h"
#include "keenor_run_buffers.h"
#include "plugin_util.h"
#include "vdf.h"
#include "vdf_module.h"
#include "vdf_settings.h"

#include <cstring>

namespace {

KeenorRecord* record_of(const FilterActivation* fa) {
    return vdf::instance<KeenorRecord>(fa);
}

keenor::Settings settings_of(const KeenorRecord* r) {
    keenor::Settings s;
    s.view_original = r->view_original != 0;
    s.correction = r->correction;
    s.offset = r->offset;
    s.step = r->step;
    s.radius = r->radius;
    s.more_sharpen = r->more_sharpen != 0;
    s.tune_areas = r->tune_areas != 0;
    s.independent_usage = r->independent_usage != 0;
    s.strength = r->strength;
    s.pixel_threshold = r->pixel_threshold;
    return s;
}

int VDF_CDECL keenor_init(FilterActivation* fa, const FilterFunctions*) {
    KeenorRecord* r = record_of(fa);
    r->preset = 0;
    keenor_apply_preset(r, 0);
    r->view_original = 0;
    r->controls_locked = 1;
    return 0;
}

// Returns 1, holding no buffer and no thread, when the frame's grid cannot be laid out (a step
// or radius below 1, or planes beyond the address range) or a buffer cannot be had.
int VDF_CDECL keenor_start(FilterActivation* fa, const FilterFunctions*) {
    KeenorRecord* r = record_of(fa);
    keenor::give_back_run_buffers(r); // of an earlier start without an end
    r->square_middle = nullptr;
    vdf::end_instance_pool(fa->filter_data);
    keenor::Geometry g;
    if (!keenor::make_geometry(fa->src->w, fa->src->h, r->step, r->radius, g)) return 1;
    r->nx = g.nx;
    r->ny = g.ny;
    r->padded_w = g.padded_w;
    r->padded_h = g.padded_h;
    if (!keenor::take_run_buffers(r, g)) {
        r->square_middle = nullptr;
        return 1;
    }
    keenor::fill_square_table(r->square_table);
    r->square_middle = r->square_table + keenor::kSquareReach;
    vdf::start_instance_pool(fa->filter_data);
    return 0;
}

// A frame of another size than the run started with, or a run that never started, cannot be
// filtered: the frame is left as it is and the failure reported.
int VDF_CDECL keenor_run(const FilterActivation* fa, const FilterFunctions*) {
    KeenorRecord* r = record_of(fa);
    keenor::Geometry g;
    if (!r->luma || !keenor::make_geometry(fa->src->w, fa->src->h, r->step, r->radius, g) ||
        g.nx != r->nx || g.ny != r->ny || g.padded_w != r->padded_w || g.padded_h != r->padded_h ||
        fa->dst->w != g.w || fa->dst->h != g.h)
        return 1;
    // Bands of rows on the run's threads; one thread runs the frame as a whole.
    keenor::run_frame_in_bands(settings_of(r), g, keenor_buffers(r),
                               reinterpret_cast<const std::uint8_t*>(fa->src->data), fa->src->pitch,
                               reinterpret_cast<std::uint8_t*>(fa->dst->data), fa->dst->pitch,
                               vdf::instance_pool(fa->filter_data));
    return 0;
}

int VDF_CDECL keenor_end(FilterActivation* fa, const FilterFunctions*) {
    KeenorRecord* r = record_of(fa);
    keenor::give_back_run_buffers(r);
    r->square_middle = nullptr;
    vdf::end_instance_pool(fa->filter_data);
    return 0;
}

#ifdef _WIN32
int VDF_CDECL keenor_config(FilterActivation* fa, const FilterFunctions*, HWND parent) {
    KeenorRecord* r = record_of(fa);
    unsigned char saved[kKeenorSettingsSize];
    std::memcpy(saved, r, kKeenorSettingsSize);
    r->preview = fa->ifp;
    if (keenor_config_dialog(fa, parent) != 0) {
        std::memcpy(r, saved, kKeenorSettingsSize);
        return 1;
    }
    return 0;
}
#else
// Linux builds have no dialogs: the settings are set by name there (filterhost --set).
constexpr FilterConfigProc keenor_config = nullptr;
#endif

FilterDefinition keenor_definition = {
    .name = "Tovra Smart Sharpen ver 1.1 Export",
    .desc = "Tovra Smart Sharpen",
    .maker = "Tovra",
    .inst_data_size = sizeof(KeenorRecord),
    .initProc = keenor_init,
    .runProc = vdf::guarded<keenor_run>,
    .configProc = keenor_config,
    .startProc = vdf::guarded<keenor_start>,
    .endProc = keenor_end,
};

// Choosing a preset in the dialog sets every processing value at once.
void VDF_CDECL keenor_choose_preset(void* record, double index) {
    auto* r = static_cast<KeenorRecord*>(record);
    r->preset = static_cast<std::int32_t>(index);
    keenor_apply_preset(r, r->preset);
}

constexpr VdfSetting keenor_settings[] = {
    VDF_WHOLE("preset", KeenorRecord, preset, 0, keenor::kPresetCount - 1, 0,
              "0 Small overall, 1 Small overall and borders, 2 Overall, 3 Borders, "
              "4 Overall and borders, 5 Mad; sets every value below (give it first)",
              keenor_choose_preset),
    VDF_WHOLE("view", KeenorRecord, view_original, 0, 1, 0,
              "1: show the original (only the colour conversions run)"),
    VDF_DECIMAL("correction", KeenorRecord, correction, 0, 5, 1.5, "correction of the sharpening",
                nullptr, 0.01),
    VDF_WHOLE("sharpen", KeenorRecord, more_sharpen, 0, 1, 0,
              "1: more sharpening (the additional stage)"),
    VDF_WHOLE("areas", KeenorRecord, tune_areas, 0, 1, 0,
              "1: tune areas for the additional sharpening (with sharpen=1: the area map)"),
    VDF_WHOLE("independent", KeenorRecord, independent_usage, 0, 1, 1,
              "1: measure the areas on the unsharpened picture"),
    VDF_WHOLE("strength", KeenorRecord, strength, 5, 14, 10,
              "strength of the additional sharpening"),
    VDF_WHOLE("threshold", KeenorRecord, pixel_threshold, 1000, 100000, 50000,
              "pixel threshold of the additional sharpening", nullptr, 1000),
};
constexpr VdfSettings keenor_settings_table =
    vdf::settings_table("Tovra Smart Sharpen ver 1.1 Export", keenor_settings);

} // namespace

VDF_DEFINE_MODULE(keenor_definition, kFilterDefinitionLongSize, 8, 4)
VDF_DEFINE_SETTINGS(keenor_settings_table)
