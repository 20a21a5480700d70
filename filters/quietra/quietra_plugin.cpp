// The static-image denoise plug-in: its definition and callbacks.
#include "plugin_util.h"
#include "quietra_algorithm.h"
#include "quietra_record.h"
#include "vdf.h"
#include "vdf_module.h"
#include "vdf_settings.h"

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

// The dialog's sliders; the defaults are those of a user without stored settings. The list
// text shows the three in this order.
constexpr VdfSetting quietra_settings[] = {
    VDF_WHOLE("red", QuietraRecord, threshold_red, 0, 63, kQuietraDefaultRed,
              "largest difference to the pixel above that is still blended, red"),
    VDF_WHOLE("green", QuietraRecord, threshold_green, 0, 63, kQuietraDefaultGreen,
              "the same for green"),
    VDF_WHOLE("blue", QuietraRecord, threshold_blue, 0, 63, kQuietraDefaultBlue,
              "the same for blue"),
};
constexpr VdfSettings quietra_settings_table =
    vdf::settings_table("Vevad UdEvovo 1.2", quietra_settings);

void VDF_CDECL quietra_string(const FilterActivation* fa, const FilterFunctions*, char* buf) {
    vdf::write_settings_list_text(buf, quietra_settings_table, fa->filter_data);
}

#ifdef _WIN32
int VDF_CDECL quietra_config(FilterActivation* fa, const FilterFunctions*, HWND parent) {
    record_of(fa)->preview = fa->ifp;
    return quietra_config_dialog(fa, parent);
}
#else
// Linux builds have no dialogs: the thresholds come from the settings file or the defaults,
// and by name from filterhost --set.
constexpr FilterConfigProc quietra_config = nullptr;
#endif

FilterDefinition quietra_definition = {
    .name = "Vevad UdEvovo 1.2",
    .desc = "Reduces noise in the static image. Version 1.2.\n"
            "By Belmar, 2004-2026, https://www.example.org/quietra/, support@example.org\n"
            "[MMX optimized]",
    .maker = "Belmar",
    .inst_data_size = sizeof(QuietraRecord),
    .initProc = quietra_init,
    .runProc = vdf::guarded<quietra_run>,
    .configProc = quietra_config,
    .stringProc = quietra_string,
};

} // namespace

VDF_DEFINE_MODULE(quietra_definition, kFilterDefinitionShortSize, 4, 4)
VDF_DEFINE_SETTINGS(quietra_settings_table)
