/*
 * Turns Config arguments and typed dialog values into record values, and writes the filter-list
 * line. from_script converts hundredths and holds them to a limit, and apply_config stores the
 * seven arguments in order. list_text shows only the active method's level and quotient, and
 * dialog_level holds a typed value to 0 … 1.
 */
#include "corvane_settings.h"

#include "plugin_util.h"

namespace corvane {

// Worked cases: 45 gives 0.45; 50 with upper 0.33 gives 0.33; −5 gives 0.
float from_script(int argument, double upper) {
    double value = argument / 100.0;
    if (value < 0.0) value = 0.0;
    if (value > upper) value = upper;
    return static_cast<float>(value);
}

void apply_config(CorvaneRecord* r, const int (&args)[7]) {
    // The first three arguments are stored as given; only the four levels pass through
    // from_script.
    r->method = args[0];
    r->preserve_interlace = args[1];
    r->invert_fields = args[2];
    r->knn_noise_level = from_script(args[3], kScriptNoiseLimit);
    r->qnlm_noise_level = from_script(args[4], kScriptNoiseLimit);
    r->knn_blend = from_script(args[5], kScriptBlendLimit);
    r->qnlm_blend = from_script(args[6], kScriptBlendLimit);
}

void list_text(const CorvaneRecord* r, char* buffer) {
    const char* kind = r->preserve_interlace ? "Interlaced" : "Non-Interlaced";
    if (r->method == 0)
        vdf::format_list_text(buffer, " (KNN, Noise = %1.2f, Blend. quot. = %1.2f, %s)",
                              static_cast<double>(r->knn_noise_level),
                              static_cast<double>(r->knn_blend), kind);
    else if (r->method == 1)
        vdf::format_list_text(buffer, " (QNLM, Noise = %1.2f, Blend. quot. = %1.2f, %s)",
                              static_cast<double>(r->qnlm_noise_level),
                              static_cast<double>(r->qnlm_blend), kind);
}

float dialog_level(float typed) {
    // NaN is the only value unequal to itself. It must be caught first, since it fails both
    // comparisons below and would otherwise be returned as typed.
    if (!(typed == typed)) return 0.0f;
    if (typed > 1.0f) return 1.0f;
    if (typed < 0.0f) return 0.0f;
    return typed;
}

} // namespace corvane
