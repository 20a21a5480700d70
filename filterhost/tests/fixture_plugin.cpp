// A small plug-in for testing the filter host itself: two filters in one module, a script call,
// a paramProc that widens the frame into a separate buffer, and a startProc that can refuse.
#include "plugin_util.h"
#include "vdf.h"
#include "vdf_module.h"
#include "vdf_settings.h"

#include <cstdint>

namespace {

// The host test reads add, widen and refuse_start through its own struct of three 32-bit ints, so
// these three must stay first and in this order.
struct FixtureRecord {
    std::int32_t add;          // added to every byte of the picture
    std::int32_t widen;        // non-zero: output twice as wide, right half inverted
    std::int32_t refuse_start; // startProc's result
    double gain;
    std::int32_t fail_at; // runProc fails on this frame of a run, counted from 1 (0: never)
};

FixtureRecord* record_of(const FilterActivation* fa) {
    return vdf::instance<FixtureRecord>(fa);
}

// Only add and gain are set; they match the defaults the settings table declares, and the other
// fields keep what the new instance holds.
int VDF_CDECL fixture_init(FilterActivation* fa, const FilterFunctions*) {
    record_of(fa)->add = 1;
    record_of(fa)->gain = 1;
    return 0;
}

// Returning 1 asks for a separate destination, widened here to twice the source's width with 4
// bytes a pixel: a 3-pixel source gives w 6 and pitch 24. Returning 0 leaves the frame in place.
std::int32_t VDF_CDECL fixture_param(FilterActivation* fa, const FilterFunctions*) {
    if (!record_of(fa)->widen) return 0;
    fa->dst->w = fa->src->w * 2;
    fa->dst->pitch = 4 * static_cast<std::ptrdiff_t>(fa->dst->w);
    return 1;
}

// Any non-zero result refuses the start; the host test sets 5 and expects no run.
int VDF_CDECL fixture_start(FilterActivation* fa, const FilterFunctions*) {
    return record_of(fa)->refuse_start;
}

int VDF_CDECL fixture_run(const FilterActivation* fa, const FilterFunctions*) {
    const FixtureRecord* r = record_of(fa);
    // lCurrentFrame counts from 0, so fail_at 3 fails when lCurrentFrame is 2.
    if (r->fail_at > 0 && fa->pfsi->lCurrentFrame + 1 == r->fail_at) return 1;
    const VFBitmap& src = *fa->src;
    const VFBitmap& dst = *fa->dst;
    for (int y = 0; y < src.h; ++y) {
        const std::uint8_t* in = vdf::row(src, y);
        std::uint8_t* out = vdf::row(dst, y);
        for (int i = 0; i < 4 * src.w; ++i) {
            // Each byte is read before its own byte is written, so in-place frames, where src and
            // dst are one buffer, still come out right.
            std::uint8_t v = in[i];
            // The sum wraps modulo 256: 250 with add 10 gives 4.
            out[i] = static_cast<std::uint8_t>(v + r->add);
            // The inverted copy lands 4 × src.w bytes into the row, the right half of the widened
            // destination.
            if (r->widen) out[4 * src.w + i] = static_cast<std::uint8_t>(255 - v);
        }
    }
    return 0;
}

void VDF_CDECL fixture_string(const FilterActivation* fa, const FilterFunctions*, char* buf) {
    vdf::format_list_text(buf, " (add %d)", record_of(fa)->add);
}

bool VDF_CDECL fixture_fss(FilterActivation* fa, const FilterFunctions*, char* buf, int buflen) {
    const FixtureRecord* r = record_of(fa);
    // Only the three script arguments go into the line; gain and fail_at are not carried.
    return vdf::write_config_line(buf, buflen, {r->add, r->widen, r->refuse_start});
}

void VDF_CDECL fixture_config(IScriptInterpreter*, void* lpVoid, CScriptValue* argv, int argc) {
    FixtureRecord* r = record_of(static_cast<FilterActivation*>(lpVoid));
    r->add = vdf::script_int(argv, argc, 0);
    r->widen = vdf::script_int(argv, argc, 1);
    r->refuse_start = vdf::script_int(argv, argc, 2);
}

// The signature "0iii" matches the three integers fixture_config reads.
VDF_CONFIG_SCRIPT(fixture_script, fixture_config, "0iii")

FilterDefinition fixture_definition = {
    .name = "host fixture",
    .desc = "Adds a constant to every byte.",
    .maker = "test",
    .inst_data_size = sizeof(FixtureRecord),
    .initProc = fixture_init,
    .runProc = fixture_run,
    .paramProc = fixture_param,
    .stringProc = fixture_string,
    .startProc = fixture_start,
    .script_obj = &fixture_script,
    .fssProc = fixture_fss,
};

constexpr VdfSetting fixture_settings[] = {
    VDF_WHOLE("add", FixtureRecord, add, -255, 255, 1, "added to every byte"),
    VDF_WHOLE("widen", FixtureRecord, widen, 0, 1, 0, "1: output twice as wide"),
    VDF_WHOLE("refuse", FixtureRecord, refuse_start, 0, 1, 0, "startProc's result"),
    VDF_DECIMAL("gain", FixtureRecord, gain, 0, 2.5, 1, "unused; a decimal setting in steps",
                nullptr, 0.25),
    VDF_WHOLE("fail_at", FixtureRecord, fail_at, 0, 1000, 0,
              "runProc fails on this frame of a run, counted from 1; 0: never"),
};

// A second filter with nothing but runProc: it blackens the frame in place.
int VDF_CDECL blacken_run(const FilterActivation* fa, const FilterFunctions*) {
    // It writes into src, so with separate buffers the destination keeps whatever it held before.
    for (int y = 0; y < fa->src->h; ++y) {
        std::uint8_t* row = vdf::row(*fa->src, y);
        for (int i = 0; i < 4 * fa->src->w; ++i)
            row[i] = 0;
    }
    return 0;
}

FilterDefinition blacken_definition = {
    .name = "host fixture two",
    .desc = "Blackens the frame.",
    .maker = "test",
    .runProc = blacken_run,
};

// The second filter has no settings.
constexpr VdfSettings fixture_tables[] = {
    vdf::settings_table("host fixture", fixture_settings),
    {kVdfSettingsVersion, sizeof(VdfSetting), 0, 0, "host fixture two", nullptr},
};

// Kept so that the module's deinit can remove exactly what was added.
FilterDefinition* registered[2] = {};

} // namespace

extern "C" VDF_EXPORT int VDF_CDECL VirtualdubFilterModuleInit2(FilterModule* fm,
                                                                const FilterFunctions* ff,
                                                                int& vdfd_ver, int& vdfd_compat) {
    registered[0] = ff->addFilter(fm, &fixture_definition, kFilterDefinitionLongSize);
    registered[1] = ff->addFilter(fm, &blacken_definition, kFilterDefinitionShortSize);
    // If either registration is refused the module reports failure and sets no version.
    if (!registered[0] || !registered[1]) return 1;
    vdfd_ver = 8;
    vdfd_compat = 4;
    return 0;
}

extern "C" VDF_EXPORT void VDF_CDECL VirtualdubFilterModuleDeinit(FilterModule*,
                                                                  const FilterFunctions* ff) {
    // Each entry is cleared after removal, so a second deinit removes nothing.
    for (FilterDefinition*& fd : registered) {
        if (fd) ff->removeFilter(fd);
        fd = nullptr;
    }
}

extern "C" VDF_EXPORT const VdfSettings* VDF_CDECL VdfToolkitSettings(std::int32_t index) {
    // Index 0 is the first filter's table and 1 the second's, in registration order; any other
    // index has none.
    return index == 0 || index == 1 ? &fixture_tables[index] : nullptr;
}
