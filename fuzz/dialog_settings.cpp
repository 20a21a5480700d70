#include "dialog_settings.h"

#include "corvane_record.h"
#include "granulo_record.h"
#include "keenor_record.h"
#include "quietra_record.h"
#include "stillo_record.h"

#include <cstdint>
#include <filesystem>

namespace {

std::int32_t any_int(Input& in) {
    return static_cast<std::int32_t>(in.u32());
}

// A level typed into a dialog box, as the box leaves it: 0 to 1.
float unit_level(Input& in) {
    return static_cast<float>(in.u32() / 4294967295.0);
}

void set_stillo(fh::FilterInstance& instance, Input& in) {
    instance.record<StilloRecord>()->threshold = in.range(0, 31); // the slider's range
}

// The preset list, "View original" and the strength slider; the detail controls are greyed.
void set_keenor(fh::FilterInstance& instance, Input& in) {
    KeenorRecord* r = instance.record<KeenorRecord>();
    r->preset = in.range(0, keenor::kPresetCount - 1);
    keenor_apply_preset(r, r->preset);
    r->view_original = in.byte() & 1;
    if (in.byte() & 1) r->strength = in.range(5, 14);
}

// Every number field takes any 32-bit value; the three kinds are check boxes.
void set_granulo(fh::FilterInstance& instance, Input& in) {
    GranuloRecord* r = instance.record<GranuloRecord>();
    for (std::int32_t* field : {&r->pink_y, &r->pink_u, &r->pink_v, &r->stain_y, &r->stain_u,
                                &r->stain_v, &r->stain_size, &r->white_y, &r->white_u, &r->white_v})
        *field = any_int(in);
    r->white_noise = in.byte() & 1;
    r->pink_noise = in.byte() & 1;
    r->stains = in.byte() & 1;
}

// Stored user settings are taken as any 16-bit value (the sliders give 0 to 63).
void set_quietra(fh::FilterInstance& instance, Input& in) {
    QuietraRecord* r = instance.record<QuietraRecord>();
    r->threshold_red = static_cast<std::int16_t>(in.u32());
    r->threshold_green = static_cast<std::int16_t>(in.u32());
    r->threshold_blue = static_cast<std::int16_t>(in.u32());
}

// The dialog takes levels and blending quotients from 0 to 1 (the script stops at 0.33).
void set_corvane(fh::FilterInstance& instance, Input& in) {
    CorvaneRecord* r = instance.record<CorvaneRecord>();
    r->method = in.byte() & 1;
    r->preserve_interlace = in.byte() & 1;
    r->invert_fields = in.byte() & 1;
    r->knn_noise_level = unit_level(in);
    r->qnlm_noise_level = unit_level(in);
    r->knn_blend = unit_level(in);
    r->qnlm_blend = unit_level(in);
}

} // namespace

void set_dialog_settings(const std::string& plugin_path, fh::FilterInstance& instance, Input& in) {
    const std::string name = std::filesystem::path(plugin_path).filename().string();
    if (name == "Stillo.vdf") set_stillo(instance, in);
    if (name == "Keenor.vdf") set_keenor(instance, in);
    if (name == "Granulo.vdf") set_granulo(instance, in);
    if (name == "Quietra.vdf") set_quietra(instance, in);
    if (name == "Corvane.vdf") set_corvane(instance, in);
}
