// The border smear plug-in: its definition, callbacks and script function.
#include "allocate.h"
#include "fringel_algorithm.h"
#include "fringel_record.h"
#include "plugin_util.h"
#include "vdf.h"
#include "vdf_module.h"

namespace {

FringelRecord* record_of(const FilterActivation* fa) {
    return vdf::instance<FringelRecord>(fa);
}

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

int VDF_CDECL fringel_run(const FilterActivation* fa, const FilterFunctions*) {
    const VFBitmap& src = *fa->src;
    const VFBitmap& dst = *fa->dst;
    const fringel::Settings settings = fringel_settings(*record_of(fa));
    const fringel::Frame in{reinterpret_cast<std::uint8_t*>(src.data), src.w, src.h, src.pitch};
    const fringel::Frame out{reinterpret_cast<std::uint8_t*>(dst.data), dst.w, dst.h, dst.pitch};
    if (in.data != out.data) {
        fringel::border_step_separate(in, out, settings);
        return 0;
    }
    // The rows kept for the smear live only during this call. A refused allocation leaves the
    // frame as it came and is reported to the host.
    return fringel::border_step_in_place(out, settings, vdf::allocate) ? 0 : 1;
}

void VDF_CDECL fringel_string(const FilterActivation* fa, const FilterFunctions*, char* buf) {
    const FringelRecord& r = *record_of(fa);
    vdf::format_list_text(buf, "(Top: %d,%d,%d. Bot: %d,%d,%d)", r.top_smear, r.top_black,
                          r.top_fade, r.bottom_smear, r.bottom_black, r.bottom_fade);
}

bool VDF_CDECL fringel_script_line(FilterActivation* fa, const FilterFunctions*, char* buf,
                                   int buflen) {
    const FringelRecord& r = *record_of(fa);
    return vdf::write_config_line(buf, buflen,
                                  {r.top_smear, r.top_black, r.top_fade, r.bottom_smear,
                                   r.bottom_black, r.bottom_fade, r.stretch});
}

// Config(top_smear, top_black, top_fade, bottom_smear, bottom_black, bottom_fade, stretch):
// the values are taken as they come; the step copes with any of them.
void VDF_CDECL fringel_config_script(IScriptInterpreter*, void* activation, CScriptValue* argv,
                                     int argc) {
    FringelRecord* r = record_of(static_cast<FilterActivation*>(activation));
    r->top_smear = vdf::script_int(argv, argc, 0);
    r->top_black = vdf::script_int(argv, argc, 1);
    r->top_fade = vdf::script_int(argv, argc, 2);
    r->bottom_smear = vdf::script_int(argv, argc, 3);
    r->bottom_black = vdf::script_int(argv, argc, 4);
    r->bottom_fade = vdf::script_int(argv, argc, 5);
    r->stretch = vdf::script_int(argv, argc, 6);
}

ScriptFunctionDef fringel_script_functions[] = {
    {fringel_config_script, "Config", "0iiiiiii"},
    {nullptr, nullptr, nullptr},
};

CScriptObject fringel_script_object = {nullptr, fringel_script_functions, nullptr};

#ifdef _WIN32
int VDF_CDECL fringel_config(FilterActivation* fa, const FilterFunctions*, HWND parent) {
    return fringel_config_dialog(fa, parent);
}
#else
// Linux builds have no dialogs: the settings come from the script call there.
constexpr FilterConfigProc fringel_config = nullptr;
#endif

// clang-format off
FilterDefinition fringel_definition = {
    nullptr, nullptr, nullptr,
    "Border Smear 1.0 beta",
    "Smears top and bottom of clip",
    "Hollin",
    nullptr,
    sizeof(FringelRecord),
    fringel_init, nullptr, fringel_run, nullptr, fringel_config, fringel_string, fringel_start,
    fringel_end, &fringel_script_object, fringel_script_line,
    nullptr, nullptr, nullptr, nullptr,
};
// clang-format on

} // namespace

VDF_DEFINE_MODULE(fringel_definition, kFilterDefinitionShortSize, 6, 4)
