// The deblocking plug-in: its definition, callbacks and script function.
#include "allocate.h"
#include "deblock_bands.h"
#include "deblock_record.h"
#include "instance_pools.h"
#include "plugin_util.h"
#include "vdf.h"
#include "vdf_module.h"
#include "vdf_settings.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

DeblockRecord* record_of(const FilterActivation* fa) {
    return vdf::instance<DeblockRecord>(fa);
}

// The record has no field for the frame size a run starts with, so it rides in a small header
// in front of the last plane's samples (the reference V plane); the plane pointer in the record
// still points at W x H samples. runProc filters only frames of that size.
struct RunSize {
    std::int32_t w, h;
    std::int32_t unused[2]; // keeps the samples 16-byte aligned behind the header
};

RunSize* run_size(const DeblockRecord* r) {
    return r->reference_v ? reinterpret_cast<RunSize*>(r->reference_v) - 1 : nullptr;
}

std::int32_t** plane_fields(DeblockRecord* r, int k) {
    std::int32_t** fields[] = {&r->y_plane,     &r->u_plane,     &r->v_plane,
                               &r->reference_y, &r->reference_u, &r->reference_v};
    return fields[k];
}

constexpr int kPlanes = 6;

void free_planes(DeblockRecord* r) {
    vdf::release_run(run_size(r));
    r->reference_v = nullptr;
    for (int k = 0; k < kPlanes - 1; ++k) {
        vdf::release_run(*plane_fields(r, k));
        *plane_fields(r, k) = nullptr;
    }
}

// Allocates the six planes in the documented order; on a failure frees what it got.
bool allocate_planes(DeblockRecord* r, int w, int h) {
    if (w <= 0 || h <= 0) return false;
    const std::uint64_t bytes =
        4ull * static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
    if (bytes > SIZE_MAX - sizeof(RunSize)) return false;
    for (int k = 0; k < kPlanes - 1; ++k) {
        *plane_fields(r, k) =
            static_cast<std::int32_t*>(vdf::allocate_run(static_cast<size_t>(bytes)));
        if (!*plane_fields(r, k)) {
            free_planes(r);
            return false;
        }
    }
    auto* size =
        static_cast<RunSize*>(vdf::allocate_run(sizeof(RunSize) + static_cast<size_t>(bytes)));
    if (!size) {
        free_planes(r);
        return false;
    }
    *size = {w, h, {0, 0}};
    r->reference_v = reinterpret_cast<std::int32_t*>(size + 1);
    return true;
}

int VDF_CDECL deblock_start(FilterActivation* fa, const FilterFunctions*) {
    DeblockRecord* r = record_of(fa);
    free_planes(r); // a run that was never ended
    if (!allocate_planes(r, fa->src->w, fa->src->h)) return 1;
    r->run_counter = 0;
    r->sample_sum = 0;
    r->sample_count = 0;
    r->sample_flag = 0;
    r->adaptive_level = kDeblockInitialLevel;
    // The defaults flag stays as it is: clearing it here would make the next opening of the
    // dialog throw away the options the user chose before the run or preview.
    vdf::start_instance_pool(fa->filter_data);
    return 0;
}

int VDF_CDECL deblock_run(const FilterActivation* fa, const FilterFunctions*) {
    DeblockRecord* r = record_of(fa);
    const RunSize* size = run_size(r);
    const VFBitmap& src = *fa->src;
    const VFBitmap& dst = *fa->dst;
    if (!size || src.w != size->w || src.h != size->h || dst.w != size->w || dst.h != size->h) {
        vdf::pass_through(src, dst); // not the frames the run started with: passed on unchanged
        return 0;
    }

    const bool sampling = r->run_counter % kDeblockSampleInterval == 0;
    r->sample_flag = sampling ? 1 : 0;
    const deblock::Planes planes = {r->y_plane,     r->u_plane,     r->v_plane, r->reference_y,
                                    r->reference_u, r->reference_v, size->w,    size->h};
    const deblock::Options options = {r->u_deblock != 0, r->v_deblock != 0, r->diagonal != 0};
    const deblock::FrameRows rows = {reinterpret_cast<const std::uint8_t*>(src.data), src.pitch,
                                     reinterpret_cast<std::uint8_t*>(dst.data), dst.pitch};
    deblock::Sample sample;
    // Bands of rows on the run's threads: the same bytes and the same sample as on one.
    deblock::filter_frame_threaded(planes, options, r->adaptive_level, sampling ? &sample : nullptr,
                                   rows, vdf::instance_pool(fa->filter_data));
    if (sampling) {
        r->sample_flag = 0;
        r->adaptive_level = deblock::level_from_sample(sample);
        r->sample_sum = 0;
        r->sample_count = 0;
    }
    // Wraps instead of overflowing after 2^31 frames.
    r->run_counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(r->run_counter) + 1u);
    return 0;
}

int VDF_CDECL deblock_end(FilterActivation* fa, const FilterFunctions*) {
    free_planes(record_of(fa));
    vdf::end_instance_pool(fa->filter_data);
    return 0;
}

// The filter list shows the name alone.
void VDF_CDECL deblock_string(const FilterActivation*, const FilterFunctions*, char*) {}

// A setting by name does what the dialog does: options that are not yet the user's first
// take the dialog's defaults, then the one option changes and the options are the user's.
template <std::uint8_t DeblockRecord::*Option>
void VDF_CDECL deblock_set_option(void* record, double value) {
    auto* r = static_cast<DeblockRecord*>(record);
    deblock_take_defaults(r);
    r->*Option = value != 0 ? 1 : 0;
}

// Config's three options, in order. A new instance has all three off; the first one set (as
// the dialog's first opening) turns U and V on before it changes.
constexpr VdfSetting deblock_settings[] = {
    VDF_WHOLE("u", DeblockRecord, u_deblock, 0, 1, 0,
              "1: deblock the U plane (setting any option first turns U and V on)",
              deblock_set_option<&DeblockRecord::u_deblock>),
    VDF_WHOLE("v", DeblockRecord, v_deblock, 0, 1, 0, "1: deblock the V plane",
              deblock_set_option<&DeblockRecord::v_deblock>),
    VDF_WHOLE("diagonal", DeblockRecord, diagonal, 0, 1, 0, "1: smooth the block corners too",
              deblock_set_option<&DeblockRecord::diagonal>),
};
constexpr VdfSettings deblock_settings_table = vdf::settings_table(kDeblockName, deblock_settings);

bool VDF_CDECL deblock_script_line(FilterActivation* fa, const FilterFunctions*, char* buf,
                                   int buflen) {
    return vdf::write_settings_config_line(buf, buflen, deblock_settings_table, fa->filter_data);
}

void VDF_CDECL deblock_config_script(IScriptInterpreter*, void* activation, CScriptValue* argv,
                                     int argc) {
    DeblockRecord* r = record_of(static_cast<FilterActivation*>(activation));
    r->u_deblock = vdf::script_int(argv, argc, 0) != 0 ? 1 : 0;
    r->v_deblock = vdf::script_int(argv, argc, 1) != 0 ? 1 : 0;
    r->diagonal = vdf::script_int(argv, argc, 2) != 0 ? 1 : 0;
    // Options restored from a script are the user's own: opening the dialog keeps them.
    r->defaults_flag = 1;
}

VDF_CONFIG_SCRIPT(deblock_script, deblock_config_script, "0iii")

FilterDefinition deblock_definition = {
    .name = kDeblockName,
    .desc = "Reduces blocking-artifact on the frame",
    .maker = "Tovra",
    .inst_data_size = sizeof(DeblockRecord),
    .runProc = vdf::guarded<deblock_run>,
    .configProc = VDF_DIALOG_CONFIG(deblock_config_dialog),
    .stringProc = deblock_string,
    .startProc = vdf::guarded<deblock_start>,
    .endProc = deblock_end,
    .script_obj = &deblock_script,
    .fssProc = deblock_script_line,
};

} // namespace

VDF_DEFINE_MODULE(deblock_definition, kFilterDefinitionShortSize, 7, 4)
VDF_DEFINE_SETTINGS(deblock_settings_table)
