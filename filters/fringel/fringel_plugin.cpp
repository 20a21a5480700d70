// The border smear plug-in: its definition, callbacks and script function.
#include "allocate.h"
#include "fringel_algorithm.h"
#include "fringel_record.h"
#include "plugin_util.h"
#include "vdf.h"
#include "vdf_module.h"
#include "vdf_settings.h"

namespace {

FringelRecord* record_of(const FilterActivation* fa) {
    return vdf::instance<FringelRecord>(fa);
}

// A new instance starts with all seven settings at 0. The preview pointer is left alone here; the
// config dialog stores it before use.
int VDF_CDECL fringel_init(FilterActivation* fa, const FilterFunctions*) {
    FringelRecord* r = record_of(fa);
    r->top_smear = r->bottom_smear = r->top_black = r->bottom_black = 0;
    r->top_fade = r->bottom_fade = r->stretch = 0;
    return 0;
}

int VDF_CDECL fringel_start(FilterActivation*, const FilterFunctions*) {
    return 0;
}
int VDF_CDECL fringel_end(FilterActivation*, const FilterFunctions*) {
    return 0;
}

// Each Frame takes its width, height and pitch from its own bitmap, and the settings are read from
// the record on every call, so a change from the dialog or a script shows on the next frame.
int VDF_CDECL fringel_run(const FilterActivation* fa, const FilterFunctions*) {
    const VFBitmap& src = *fa->src;
    const VFBitmap& dst = *fa->dst;
    const fringel::Settings settings = fringel_settings(*record_of(fa));
    const fringel::Frame in{reinterpret_cast<std::uint8_t*>(src.data), src.w, src.h, src.pitch};
    const fringel::Frame out{reinterpret_cast<std::uint8_t*>(dst.data), dst.w, dst.h, dst.pitch};
    // Distinct buffers take the step that reads src and writes dst without keeping any rows.
    if (in.data != out.data) {
        fringel::border_step_separate(in, out, settings);
        return 0;
    }
    // The rows kept for the smear live only during this call. A refused allocation leaves the
    // frame as it came and is reported to the host.
    return fringel::border_step_in_place(out, settings, vdf::allocate) ? 0 : 1;
}

// The list text shows the top smear, black and fade, then the same three for the bottom, in that
// order.
void VDF_CDECL fringel_string(const FilterActivation* fa, const FilterFunctions*, char* buf) {
    const FringelRecord& r = *record_of(fa);
    vdf::format_list_text(buf, "(Top: %d,%d,%d. Bot: %d,%d,%d)", r.top_smear, r.top_black,
                          r.top_fade, r.bottom_smear, r.bottom_black, r.bottom_fade);
}

// The dialog's spinners (0 to 255), in Config's order; a new instance has every one at 0.
#define FRINGEL_ROWS(name, field, meaning) VDF_WHOLE(name, FringelRecord, field, 0, 255, 0, meaning)
// The order here is the order of Config's arguments: the script call stores argument i into entry
// i, so reordering these entries changes what scripts set.
constexpr VdfSetting fringel_settings[] = {
    FRINGEL_ROWS("top_smear", top_smear, "first row from the top that is not smeared"),
    FRINGEL_ROWS("top_black", top_black, "black rows at the top"),
    FRINGEL_ROWS("top_fade", top_fade, "first row from the top that is not faded"),
    FRINGEL_ROWS("bottom_smear", bottom_smear, "first row from the bottom that is not smeared"),
    FRINGEL_ROWS("bottom_black", bottom_black, "black rows at the bottom"),
    FRINGEL_ROWS("bottom_fade", bottom_fade, "first row from the bottom that is not faded"),
    FRINGEL_ROWS("stretch", stretch, "stretch factor of the smear, both edges"),
};
#undef FRINGEL_ROWS
constexpr VdfSettings fringel_settings_table =
    vdf::settings_table("Border Smear 1.0 beta", fringel_settings);

bool VDF_CDECL fringel_script_line(FilterActivation* fa, const FilterFunctions*, char* buf,
                                   int buflen) {
    // The saved script line is written from the same table, so it lists the settings in Config's
    // order.
    return vdf::write_settings_config_line(buf, buflen, fringel_settings_table, fa->filter_data);
}

// Config(top_smear, top_black, top_fade, bottom_smear, bottom_black, bottom_fade, stretch):
// the values are taken as they come; the step copes with any of them.
void VDF_CDECL fringel_config_script(IScriptInterpreter*, void* activation, CScriptValue* argv,
                                     int argc) {
    // Values outside the spinners' 0 to 255 range are stored too; both the dialog and the row-wise
    // step accept them.
    void* record = static_cast<FilterActivation*>(activation)->filter_data;
    for (int i = 0; i < fringel_settings_table.count; ++i)
        vdf::store_setting(fringel_settings[i], record, vdf::script_int(argv, argc, i));
}

VDF_CONFIG_SCRIPT(fringel_script_object, fringel_config_script, "0iiiiiii")

FilterDefinition fringel_definition = {
    .name = "Border Smear 1.0 beta",
    .desc = "Smears top and bottom of clip",
    .maker = "Hollin",
    .inst_data_size = sizeof(FringelRecord),
    .initProc = fringel_init,
    .runProc = vdf::guarded<fringel_run>,
    .configProc = VDF_DIALOG_CONFIG(fringel_config_dialog),
    .stringProc = fringel_string,
    .startProc = vdf::guarded<fringel_start>,
    .endProc = fringel_end,
    .script_obj = &fringel_script_object,
    .fssProc = fringel_script_line,
};

} // namespace

VDF_DEFINE_MODULE(fringel_definition, kFilterDefinitionShortSize, 6, 4)
VDF_DEFINE_SETTINGS(fringel_settings_table)
