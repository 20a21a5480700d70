// The noise generation plug-in: its definition and callbacks.
#include "allocate.h"
#include "granulo_pixels.h"
#include "granulo_random.h"
#include "granulo_record.h"
#include "granulo_stains.h"
#include "granulo_tables.h"
#include "instance_pools.h"
#include "plugin_util.h"
#include "vdf.h"
#include "vdf_module.h"
#include "vdf_settings.h"

#include <cstdlib>
#include <cstring>

namespace {

// One generator per calling thread, starting at 1 on a thread's first draw and never reseeded:
// every instance on a thread continues the same sequence. Each callback copies it into a local
// once and writes it back once: a thread-local access costs a call in some builds, and a local
// stays in a register through the drawing loops.
thread_local granulo::Random thread_random;

GranuloRecord* record_of(const FilterActivation* fa) {
    return vdf::instance<GranuloRecord>(fa);
}

// The tables go through the run allocator: the heap would hand their pages back when they are
// freed, and every restart would fault them in again.
void free_tables(double* (&tables)[3]) {
    for (double*& table : tables) {
        vdf::release_run(table);
        table = nullptr;
    }
}

void free_all_tables(GranuloRecord* r) {
    free_tables(r->white_tables);
    free_tables(r->pink_tables);
    free_tables(r->stain_tables);
}

bool allocate_tables(double* (&tables)[3]) {
    for (double*& table : tables) {
        table = static_cast<double*>(vdf::allocate_run(granulo::kTableSize * sizeof(double)));
        if (!table) return false;
    }
    return true;
}

bool has_tables(double* const (&tables)[3]) {
    return tables[0] && tables[1] && tables[2];
}

granulo::KindTables view(double* const (&tables)[3]) {
    return {tables[0], tables[1], tables[2]};
}

int VDF_CDECL granulo_init(FilterActivation* fa, const FilterFunctions*) {
    GranuloRecord* r = record_of(fa);
    r->pink_y = 20, r->pink_u = 10, r->pink_v = 10;
    r->stain_y = 20, r->stain_u = 10, r->stain_v = 10;
    r->stain_size = 9;
    r->white_y = 20, r->white_u = 20, r->white_v = 20;
    // The tables always have 4096 entries (an index is a draw masked with 4095); these fields
    // only record that, and nothing changes them.
    r->pink_table_size = r->white_table_size = r->stain_table_size = granulo::kTableSize;
    r->white_noise = 0, r->pink_noise = 0, r->stains = 1;
    return 0;
}

int VDF_CDECL granulo_start(FilterActivation* fa, const FilterFunctions*) {
    GranuloRecord* r = record_of(fa);
    free_all_tables(r);
    // A frame whose stain scratch this build cannot address is refused here, not on each frame.
    const VFBitmap& src = *fa->src;
    if (r->stains &&
        !granulo::stain_scratch_fits(src.w, src.h, granulo::stain_spacing(r->stain_size)))
        return 1;
    // Every table is in place before the first draw, so a refused allocation draws nothing.
    if ((r->white_noise && !allocate_tables(r->white_tables)) ||
        (r->pink_noise && !allocate_tables(r->pink_tables)) ||
        (r->stains && !allocate_tables(r->stain_tables))) {
        free_all_tables(r);
        return 1;
    }
    granulo::Random random = thread_random;
    if (r->white_noise)
        granulo::build_white_tables(random, {r->white_y, r->white_u, r->white_v},
                                    r->white_tables[0], r->white_tables[1], r->white_tables[2]);
    if (r->pink_noise)
        granulo::build_normal_tables(random, {r->pink_y, r->pink_u, r->pink_v}, r->pink_tables[0],
                                     r->pink_tables[1], r->pink_tables[2]);
    if (r->stains)
        granulo::build_normal_tables(random, {r->stain_y, r->stain_u, r->stain_v},
                                     r->stain_tables[0], r->stain_tables[1], r->stain_tables[2]);
    thread_random = random;
    vdf::start_instance_pool(fa->filter_data);
    return 0;
}

// Draws the noise of one frame onto the destination; 1 when scratch memory was refused.
int add_noise(const FilterActivation* fa, granulo::Random& random) {
    GranuloRecord* r = record_of(fa);
    // The noise goes onto the destination: a separate one gets a copy of the source, which stays
    // as it is (the host may still hold it), first or (stains alone) in the stains' own pass.
    const VFBitmap& src = *fa->src;
    const VFBitmap& dst = *fa->dst;
    vdf::WorkerPool* pool = vdf::instance_pool(fa->filter_data);
    granulo::Frame frame{reinterpret_cast<std::uint8_t*>(dst.data), src.w < dst.w ? src.w : dst.w,
                         src.h < dst.h ? src.h : dst.h, dst.pitch};
    // A kind runs when its flag is set and its tables were built at the start of the run.
    const bool white = r->white_noise && has_tables(r->white_tables);
    const bool pink = r->pink_noise && has_tables(r->pink_tables);
    const int spacing = granulo::stain_spacing(r->stain_size);
    const bool stains = r->stains && has_tables(r->stain_tables) && spacing > 0;
    // Stains alone on a separate destination of the source's size read the source themselves:
    // the copy and the stains are one pass over the frame instead of two.
    const bool stains_copy = stains && !white && !pink && src.data && dst.data &&
                             src.data != dst.data && src.w == dst.w && src.h == dst.h;
    if (stains_copy)
        return granulo::add_stains(frame, view(r->stain_tables), spacing, random,
                                   granulo::Kernel::automatic, pool,
                                   reinterpret_cast<const std::uint8_t*>(src.data), src.pitch)
                   ? 0
                   : 1;
    vdf::pass_through(src, dst, pool);
    const granulo::KindTables white_view = white ? view(r->white_tables) : granulo::KindTables{};
    const granulo::KindTables pink_view = pink ? view(r->pink_tables) : granulo::KindTables{};
    // Bands of rows on the run's threads draw from this thread's generator at their own places
    // in its sequence and leave it where the single-threaded run would.
    if (!granulo::add_pixel_noise(frame, white ? &white_view : nullptr, pink ? &pink_view : nullptr,
                                  random, granulo::Kernel::automatic, pool))
        return 1;
    if (stains && !granulo::add_stains(frame, view(r->stain_tables), spacing, random,
                                       granulo::Kernel::automatic, pool))
        return 1;
    return 0;
}

int VDF_CDECL granulo_run(const FilterActivation* fa, const FilterFunctions*) {
    granulo::Random random = thread_random;
    const int result = add_noise(fa, random);
    thread_random = random;
    return result;
}

int VDF_CDECL granulo_end(FilterActivation* fa, const FilterFunctions*) {
    free_all_tables(record_of(fa));
    vdf::end_instance_pool(fa->filter_data);
    return 0;
}

FilterDefinition granulo_definition = {
    .name = "Granulo",
    .desc = "",
    .maker = "Tovra",
    .inst_data_size = sizeof(GranuloRecord),
    .initProc = granulo_init,
    .runProc = vdf::guarded<granulo_run>,
    .configProc = VDF_DIALOG_CONFIG(granulo_config_dialog),
    .startProc = vdf::guarded<granulo_start>,
    .endProc = granulo_end,
};

// The dialog's number fields take any unsigned 32-bit number; values above 2147483647 are
// stored as their 32-bit pattern (negative), as the dialog stores them.
constexpr double kAnyAmount = 4294967295.0;

#define GRANULO_AMOUNT(name, field, default_value, meaning)                                        \
    VDF_WHOLE(name, GranuloRecord, field, 0, kAnyAmount, default_value, meaning)

constexpr VdfSetting granulo_settings[] = {
    VDF_WHOLE("white", GranuloRecord, white_noise, 0, 1, 0, "1: add white noise"),
    GRANULO_AMOUNT("white_y", white_y, 20, "half-width of the white noise on Y"),
    GRANULO_AMOUNT("white_u", white_u, 20, "half-width of the white noise on U"),
    GRANULO_AMOUNT("white_v", white_v, 20, "half-width of the white noise on V"),
    VDF_WHOLE("pink", GranuloRecord, pink_noise, 0, 1, 0,
              "1: add pink (normally distributed) noise"),
    GRANULO_AMOUNT("pink_y", pink_y, 20, "variance of the pink noise on Y"),
    GRANULO_AMOUNT("pink_u", pink_u, 10, "variance of the pink noise on U"),
    GRANULO_AMOUNT("pink_v", pink_v, 10, "variance of the pink noise on V"),
    VDF_WHOLE("stains", GranuloRecord, stains, 0, 1, 1, "1: add stains"),
    GRANULO_AMOUNT("stain_y", stain_y, 20, "variance of the stains on Y"),
    GRANULO_AMOUNT("stain_u", stain_u, 10, "variance of the stains on U"),
    GRANULO_AMOUNT("stain_v", stain_v, 10, "variance of the stains on V"),
    GRANULO_AMOUNT("stain_size", stain_size, 9, "spacing of the stain grid in pixels"),
};
#undef GRANULO_AMOUNT
constexpr VdfSettings granulo_settings_table = vdf::settings_table("Granulo", granulo_settings);

} // namespace

VDF_DEFINE_MODULE(granulo_definition, kFilterDefinitionShortSize, 7, 4)
VDF_DEFINE_SETTINGS(granulo_settings_table)
