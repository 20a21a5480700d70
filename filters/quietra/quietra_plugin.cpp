// The static-image denoise plug-in: its definition and callbacks.
#include "plugin_util.h"
#include "quietra_algorithm.h"
#include "quietra_record.h"
#include "vdf.h"
#include "vdf_module.h"

namespace {

QuietraRecord* record_of(const FilterActivation* fa) {
    return vdf::instance<QuietraRecord>(fa);
}

int VDF_CDECL quietra_init(FilterActivation* fa, const FilterFunctions*) {
    QuietraRecord* r = record_of(fa);
    r->threshold_red = kQuietraDefaultRed;
    r->threshold_green = kQuietraDefaultGreen;
    r->threshold_blue = kQuietraDefaultBlue;
    r->threshold_fourth = quietra::kFourthThreshold;
    quietra_load_settings(*r);
    return 0;
}

int VDF_CDECL quietra_run(const FilterActivation* fa, const FilterFunctions* ff) {
    const QuietraRecord* r = record_of(fa);
    const quietra::LaneThresholds thresholds{
        {r->threshold_blue, r->threshold_green, r->threshold_red, r->threshold_fourth}};
    const VFBitmap& src = *fa->src;
    auto* src_bytes = reinterpret_cast<const std::uint8_t*>(src.data);
    auto* dst_bytes = reinterpret_cast<std::uint8_t*>(fa->dst->data);
    // The host says per frame which of its two passes to run; both run in place here.
    if (ff && ff->isMMXEnabled && ff->isMMXEnabled())
        quietra::denoise_mmx_mode(dst_bytes, src_bytes, src.pitch, src.w, src.h, thresholds);
    else
        quietra::denoise_byte_mode(dst_bytes, src_bytes, src.pitch, src.w, src.h, thresholds);
    return 0;
}

void VDF_CDECL quietra_string(const FilterActivation* fa, const FilterFunctions*, char* buf) {
    const QuietraRecord* r = record_of(fa);
    vdf::format_list_text(buf, " (%d, %d, %d)", r->threshold_red, r->threshold_green,
                          r->threshold_blue);
}

#ifdef _WIN32
int VDF_CDECL quietra_config(FilterActivation* fa, const FilterFunctions*, HWND parent) {
    record_of(fa)->preview = fa->ifp;
    return quietra_config_dialog(fa, parent);
}
#else
// Linux builds have no dialogs: the thresholds come from the settings file or the defaults.
constexpr FilterConfigProc quietra_config = nullptr;
#endif

// clang-format off
FilterDefinition quietra_definition = {
    nullptr, nullptr, nullptr,
    "Vevad UdEvovo 1.2",
    "Reduces noise in the static image. Version 1.2.\n"
    "By Belmar, 2004-2026, https://www.example.org/quietra/, support@example.org\n"
    "[MMX optimized]",
    "Belmar",
    nullptr,
    sizeof(QuietraRecord),
    quietra_init, nullptr, quietra_run, nullptr, quietra_config, quietra_string, nullptr,
    nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr,
};
// clang-format on

} // namespace

VDF_DEFINE_MODULE(quietra_definition, kFilterDefinitionShortSize, 4, 4)
