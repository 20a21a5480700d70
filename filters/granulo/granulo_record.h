// The instance record of the noise generation filter, shared by the callbacks and the settings
// dialog. Its layout is fixed: the fields, their order and their types are the host-visible
// record, with nothing inserted.
#pragma once

#include "vdf.h"

#include <cstddef>
#include <cstdint>

struct GranuloRecord {
    double* pink_tables[3];  // Y, U, V, owned; built by startProc when pink_noise is set
    double* stain_tables[3]; // the same for stains
    double* white_tables[3]; // the same for white_noise
    std::int32_t pink_y, pink_u, pink_v;    // variances of the pink noise
    std::int32_t stain_y, stain_u, stain_v; // variances of the stain nodes
    std::int32_t stain_size;                // spacing of the stain grid in pixels
    std::int32_t white_y, white_u, white_v; // half-widths of the white noise
    std::int32_t pink_table_size, white_table_size, stain_table_size; // always 4096
    std::uint8_t white_noise, pink_noise, stains;                     // which kinds run
};

// The layout in every build: nine pointers, thirteen 32-bit fields, three bytes.
static_assert(offsetof(GranuloRecord, pink_y) == 9 * sizeof(void*));
static_assert(offsetof(GranuloRecord, stain_size) == 9 * sizeof(void*) + 6 * 4);
static_assert(offsetof(GranuloRecord, white_noise) == 9 * sizeof(void*) + 13 * 4);
static_assert(offsetof(GranuloRecord, stains) == 9 * sizeof(void*) + 13 * 4 + 2);

#ifdef _WIN32
// The settings dialog; returns 0 after OK, 1 after Cancel.
int granulo_config_dialog(FilterActivation* fa, HWND parent);
#endif
