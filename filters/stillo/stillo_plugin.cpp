// The dynamic noise reduction plug-in: its definition and callbacks.
#include "allocate.h"
#include "plugin_util.h"
#include "stillo_algorithm.h"
#include "stillo_record.h"
#include "vdf.h"
#include "vdf_module.h"
#include "vdf_settings.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

StilloRecord* record_of(const FilterActivation* fa) {
    return vdf::instance<StilloRecord>(fa);
}

int VDF_CDECL stillo_init(FilterActivation* fa, const FilterFunctions*) {
    record_of(fa)->threshold = kStilloDefaultThreshold;
    return 0;
}

int VDF_CDECL stillo_start(FilterActivation* fa, const FilterFunctions*) {
    StilloRecord* r = record_of(fa);
    const VFBitmap& src = *fa->src;
    std::free(r->reference);
    r->reference = nullptr;
    // The size is kept in 32 bits: a frame that does not fit cannot be filtered.
    long long size = static_cast<long long>(src.pitch) * src.h;
    if (size <= 0 || size > INT32_MAX) return 1;
    r->reference_size = static_cast<std::int32_t>(size);
    r->reference = static_cast<std::uint8_t*>(vdf::allocate(static_cast<size_t>(size)));
    if (!r->reference) return 1;
    std::memset(r->reference, 0, static_cast<size_t>(size));
    return 0;
}

int VDF_CDECL stillo_run(const FilterActivation* fa, const FilterFunctions*) {
    StilloRecord* r = record_of(fa);
    if (r->threshold == 0 || !r->reference) {
        vdf::pass_through(*fa->src, *fa->dst);
        return 0;
    }
    // The frame is one flat run of bytes, padding and fourth bytes included. A frame smaller
    // than the one the run started with is filtered only as far as it reaches; the bytes of a
    // larger one beyond the reference pass unchanged.
    auto* src = reinterpret_cast<const std::uint8_t*>(fa->src->data);
    auto* dst = reinterpret_cast<std::uint8_t*>(fa->dst->data);
    long long frame = static_cast<long long>(fa->src->pitch) * fa->src->h;
    if (dst != src) {
        const long long destination = static_cast<long long>(fa->dst->pitch) * fa->dst->h;
        if (destination < frame) frame = destination;
    }
    if (frame <= 0) return 0;
    size_t count = static_cast<size_t>(frame < r->reference_size ? frame : r->reference_size);
    stillo::filter_bytes(dst, r->reference, src, count, r->threshold);
    if (dst != src && static_cast<size_t>(frame) > count)
        std::memcpy(dst + count, src + count, static_cast<size_t>(frame) - count);
    return 0;
}

int VDF_CDECL stillo_end(FilterActivation* fa, const FilterFunctions*) {
    StilloRecord* r = record_of(fa);
    std::free(r->reference);
    r->reference = nullptr;
    return 0;
}

void VDF_CDECL stillo_string(const FilterActivation* fa, const FilterFunctions*, char* buf);

FilterDefinition stillo_definition = {
    .name = "dynamic noise reduction",
    .desc = "Reduces noise in the image without blurring.",
    .maker = "Perrick",
    .inst_data_size = sizeof(StilloRecord),
    .initProc = stillo_init,
    .runProc = vdf::guarded<stillo_run>,
    .configProc = VDF_DIALOG_CONFIG(stillo_config_dialog),
    .stringProc = stillo_string,
    .startProc = vdf::guarded<stillo_start>,
    .endProc = stillo_end,
};

constexpr VdfSetting stillo_settings[] = {
    VDF_WHOLE("threshold", StilloRecord, threshold, 0, 31, kStilloDefaultThreshold,
              "largest change of a byte from the last output that is still smoothed; 0 = off"),
};
constexpr VdfSettings stillo_settings_table =
    vdf::settings_table("dynamic noise reduction", stillo_settings);

void VDF_CDECL stillo_string(const FilterActivation* fa, const FilterFunctions*, char* buf) {
    vdf::write_settings_list_text(buf, stillo_settings_table, fa->filter_data);
}

} // namespace

VDF_DEFINE_MODULE(stillo_definition, kFilterDefinitionShortSize, 4, 4)
VDF_DEFINE_SETTINGS(stillo_settings_table)
