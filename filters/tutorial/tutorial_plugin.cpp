// The auto-adjust plug-in: its definition, callbacks and script function.
//
// What the two flags do to the picture:
// - `third` applies the correction at a third of its strength (each value moves a third of
//   the way to its stretched value), for pictures the full stretch makes too harsh or tints.
// - `expand` doubles the output width: the adjusted picture on the left and the source as it
//   came on the right, so the two can be compared side by side.
#include "allocate.h"
#include "instance_pools.h"
#include "plugin_util.h"
#include "tutorial_record.h"
#include "tutorial_threaded.h"
#include "vdf.h"
#include "vdf_module.h"
#include "vdf_settings.h"

#include <cstdlib>
#include <cstring>

namespace {

TutorialRecord* record_of(const FilterActivation* fa) {
    return vdf::instance<TutorialRecord>(fa);
}

void free_tables(TutorialRecord* r) {
    std::free(r->upper_table);
    r->upper_table = nullptr;
    r->lower_table = nullptr;
}

// Config's two flags, in order.
constexpr VdfSetting tutorial_settings[] = {
    VDF_WHOLE("expand", TutorialRecord, expand, 0, 1, 0,
              "1: output twice as wide, the source beside the adjusted picture"),
    VDF_WHOLE("third", TutorialRecord, third, 0, 1, 0,
              "1: the correction at a third of its strength"),
};
constexpr VdfSettings tutorial_settings_table =
    vdf::settings_table("Lumvia Filter", tutorial_settings);

// Config(expand, third): any non-zero argument sets its flag.
void VDF_CDECL tutorial_config_script(IScriptInterpreter*, void* fa, CScriptValue* argv, int argc) {
    void* record = static_cast<FilterActivation*>(fa)->filter_data;
    for (int i = 0; i < tutorial_settings_table.count; ++i)
        vdf::store_setting(tutorial_settings[i], record, vdf::script_int(argv, argc, i) != 0);
}

VDF_CONFIG_SCRIPT(tutorial_script, tutorial_config_script, "0ii")

bool VDF_CDECL tutorial_fss(FilterActivation* fa, const FilterFunctions*, char* buf, int buflen) {
    return vdf::write_settings_config_line(buf, buflen, tutorial_settings_table, fa->filter_data);
}

void VDF_CDECL tutorial_string(const FilterActivation* fa, const FilterFunctions*, char* buf) {
    static const char* const kTexts[] = {" (normal)", " (expand)", " (third)", " (expand+third)"};
    const TutorialRecord* r = record_of(fa);
    vdf::format_list_text(buf, "%s", kTexts[(r->expand ? 1 : 0) + 2 * (r->third ? 1 : 0)]);
}

std::int32_t VDF_CDECL tutorial_param(FilterActivation* fa, const FilterFunctions*) {
    VFBitmap& dst = *fa->dst;
    if (record_of(fa)->expand) dst.w *= 2;
    // Rows of the output start on 8-byte boundaries.
    dst.pitch = (4 * static_cast<std::ptrdiff_t>(dst.w) + 7) & ~static_cast<std::ptrdiff_t>(7);
    dst.modulo = dst.pitch - 4 * static_cast<std::ptrdiff_t>(dst.w);
    return 1; // separate source and destination buffers
}

int VDF_CDECL tutorial_start(FilterActivation* fa, const FilterFunctions*) {
    TutorialRecord* r = record_of(fa);
    free_tables(r);
    auto* block = static_cast<std::int32_t*>(vdf::allocate(512 * sizeof(std::int32_t)));
    if (!block) return 1;
    r->upper_table = block;
    r->lower_table = block + 256;
    // Halves, or with `third` thirds, of every byte value. The record carries them for the
    // run; the auto-adjust step itself does not read them.
    for (int i = 0; i < 256; ++i) {
        if (r->third) {
            r->upper_table[i] = ((i + 512) / 3) * 256;
            r->lower_table[i] = i / 3;
        } else {
            r->upper_table[i] = ((i + 256) / 2) * 256;
            r->lower_table[i] = i / 2;
        }
    }
    vdf::start_instance_pool(fa->filter_data);
    return 0;
}

int VDF_CDECL tutorial_end(FilterActivation* fa, const FilterFunctions*) {
    free_tables(record_of(fa));
    vdf::end_instance_pool(fa->filter_data);
    return 0;
}

int VDF_CDECL tutorial_run(const FilterActivation* fa, const FilterFunctions*) {
    const TutorialRecord* r = record_of(fa);
    const VFBitmap& src = *fa->src;
    const VFBitmap& dst = *fa->dst;
    auto* src_bytes = reinterpret_cast<const std::uint8_t*>(src.data);
    auto* dst_bytes = reinterpret_cast<std::uint8_t*>(dst.data);
    // The output frame is the one paramProc asked for; should the host hand over a smaller one,
    // only what fits is written.
    const int w = src.w < dst.w ? src.w : dst.w;
    const int h = src.h < dst.h ? src.h : dst.h;
    if (w <= 0 || h <= 0) return 0;
    tutorial::auto_adjust_threaded(dst_bytes, dst.pitch, src_bytes, src.pitch, w, h, r->third != 0,
                                   vdf::instance_pool(fa->filter_data));
    // With `expand`, the source beside the adjusted picture.
    if (r->expand && dst.w >= 2 * w) {
        const std::size_t row_bytes = 4 * static_cast<std::size_t>(w);
        for (int y = 0; y < h; ++y)
            std::memcpy(dst_bytes + dst.pitch * y + row_bytes, src_bytes + src.pitch * y,
                        row_bytes);
    }
    return 0;
}

FilterDefinition tutorial_definition = {
    .name = "Lumvia Filter",
    .desc = "Automatically adjusts the static picture",
    .maker = "Dusker",
    .inst_data_size = sizeof(TutorialRecord),
    .runProc = vdf::guarded<tutorial_run>,
    .paramProc = tutorial_param,
    .stringProc = tutorial_string,
    .startProc = vdf::guarded<tutorial_start>,
    .endProc = tutorial_end,
    .script_obj = &tutorial_script,
    .fssProc = tutorial_fss,
};

} // namespace

VDF_DEFINE_MODULE(tutorial_definition, kFilterDefinitionShortSize, 7, 4)
VDF_DEFINE_SETTINGS(tutorial_settings_table)
