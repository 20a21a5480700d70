// The dynamic noise reduction plug-in: its definition and callbacks.
#include "allocate.h"
#include "plugin_util.h"
#include "stillo_algorithm.h"
#include "stillo_record.h"
#include "vdf.h"
#include "vdf_module.h"
#include "vdf_settings.h"

#include <cstddef>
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

// The record has no field for it, so a small header in front of the reference says how much of
// it holds a frame already. A run starts from black, but clearing the whole reference at the
// start costs a third of a frame, paid again at every seek of a host that restarts the run
// before each frame that is not the next one. Instead the reference becomes black as the first
// frames reach it: the bytes beyond `filled` are taken as black, never read.
struct ReferenceHeader {
    alignas(std::max_align_t) std::size_t filled;
};

ReferenceHeader* header_of(const StilloRecord* r) {
    return r->reference ? reinterpret_cast<ReferenceHeader*>(r->reference) - 1 : nullptr;
}

void free_reference(StilloRecord* r) {
    vdf::release_run(header_of(r));
    r->reference = nullptr;
}

int VDF_CDECL stillo_start(FilterActivation* fa, const FilterFunctions*) {
    StilloRecord* r = record_of(fa);
    const VFBitmap& src = *fa->src;
    free_reference(r);
    // The size is kept in 32 bits: a frame that does not fit cannot be filtered.
    long long size = static_cast<long long>(src.pitch) * src.h;
    if (size <= 0 || size > INT32_MAX) return 1;
    r->reference_size = static_cast<std::int32_t>(size);
    auto* header = static_cast<ReferenceHeader*>(
        vdf::allocate_run(sizeof(ReferenceHeader) + static_cast<size_t>(size)));
    if (!header) return 1;
    header->filled = 0;
    r->reference = reinterpret_cast<std::uint8_t*>(header + 1);
    return 0;
}

int VDF_CDECL stillo_run(const FilterActivation* fa, const FilterFunctions*) {
    StilloRecord* r = record_of(fa);
    ReferenceHeader* header = header_of(r);
    if (r->threshold == 0 || !header) {
        vdf::pass_through(*fa->src, *fa->dst);
        // The reference stays black through frames that are passed on.
        if (header) {
            std::memset(r->reference + header->filled, 0,
                        static_cast<size_t>(r->reference_size) - header->filled);
            header->filled = static_cast<size_t>(r->reference_size);
        }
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
    const size_t filled = header->filled < count ? header->filled : count;
    stillo::filter_bytes(dst, r->reference, src, filled, r->threshold);
    stillo::filter_bytes_from_black(dst + filled, r->reference + filled, src + filled,
                                    count - filled, r->threshold);
    if (count > header->filled) header->filled = count;
    if (dst != src && static_cast<size_t>(frame) > count)
        std::memcpy(dst + count, src + count, static_cast<size_t>(frame) - count);
    return 0;
}

int VDF_CDECL stillo_end(FilterActivation* fa, const FilterFunctions*) {
    free_reference(record_of(fa));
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
