// The settings arithmetic of the Config call and the filter-list text.
#pragma once

#include "corvane_record.h"
#include "vdf_settings.h"

namespace corvane {

// Script limits: the noise levels go up to 1, the blending quotients up to 0.33.
constexpr double kScriptNoiseLimit = 1.0;
constexpr double kScriptBlendLimit = 0.33;

// A script argument in hundredths: argument / 100 in double precision, held to 0 … upper and
// stored as a 32-bit float.
float from_script(int argument, double upper);

// The seven Config arguments, in order.
void apply_config(CorvaneRecord* record, const int (&args)[7]);

inline constexpr char kFilterName[] = "Ostrel Corvane";

// The seven settings, in Config's order, with the dialog's ranges (the levels and quotients 0
// to 1, read as the dialog reads a typed number into a 32-bit float).
inline constexpr VdfSetting kSettings[] = {
    VDF_WHOLE("method", CorvaneRecord, method, 0, 1, 0, "0 = k-nearest neighbours, 1 = quick NLM"),
    VDF_WHOLE("interlace", CorvaneRecord, preserve_interlace, 0, 1, 1,
              "1: denoise the two fields separately"),
    VDF_WHOLE("invert", CorvaneRecord, invert_fields, 0, 1, 0,
              "1: interleave the denoised fields swapped"),
    VDF_DECIMAL("knn_noise", CorvaneRecord, knn_noise_level, 0, 1, 0.32,
                "noise level of the k-nearest-neighbour method"),
    VDF_DECIMAL("qnlm_noise", CorvaneRecord, qnlm_noise_level, 0, 1, 0.75,
                "noise level of the quick NLM method"),
    VDF_DECIMAL("knn_blend", CorvaneRecord, knn_blend, 0, 1, 0.2,
                "blending quotient of the k-nearest-neighbour method"),
    VDF_DECIMAL("qnlm_blend", CorvaneRecord, qnlm_blend, 0, 1, 0.2,
                "blending quotient of the quick NLM method"),
};
inline constexpr VdfSettings kSettingsTable = vdf::settings_table(kFilterName, kSettings);

// The filter-list text into an 80-byte buffer; nothing for a method other than 0 or 1.
void list_text(const CorvaneRecord* record, char* buffer);

// The dialog's limits for its four fields: 0 … 1, a number that is no number giving 0.
float dialog_level(float typed);

} // namespace corvane
